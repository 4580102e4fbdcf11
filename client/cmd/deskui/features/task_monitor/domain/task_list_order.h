#pragma once

// The order of one task list (active or finished tasks of a category, newest first) kept across
// maps: a map made from the last one by withUpdates moves only its changed tasks, so one task's
// progress costs the same in a list of 50 or 500.

#include "features/task_monitor/domain/task_models.h"

namespace features::task_monitor {

// What a list's view sorts and splits by; a progress or a text alone leaves it equal.
struct TaskListEntry final {
  QString id;
  MonitorTaskStatus status = MonitorTaskStatus::pending;
  TaskCategory category = TaskCategory::unspecified;
  bool operator==(const TaskListEntry&) const = default;
};

class TaskListOrder final {
 public:
  explicit TaskListOrder(TaskCountScope scope) : scope_(scope) {}

  // Brings the entries up to `map` and `selected`; true when they changed.
  bool update(const TaskMap& map, TaskCategory selected);
  [[nodiscard]] const QList<TaskListEntry>& entries() const { return entries_; }

 private:
  // Newer first, then earlier in the map: taskListFor's stable sort, as a total order.
  struct SortKey {
    qint64 created = 0;
    qsizetype index = 0;
    [[nodiscard]] bool operator<(const SortKey& o) const {
      return created != o.created ? created > o.created : index < o.index;
    }
    bool operator==(const SortKey&) const = default;
  };
  [[nodiscard]] bool belongs(const TaskSnapshotInfo& task) const;
  [[nodiscard]] SortKey keyOf(const TaskSnapshotInfo& task, qsizetype index) const;
  void rebuild(const TaskMap& map);
  bool move(const TaskMap& map, const QString& id);

  TaskCountScope scope_;
  TaskCategory selected_ = TaskCategory::unspecified;
  std::optional<TaskMap> map_;
  QList<TaskListEntry> entries_;
  QList<SortKey> keys_;  // beside entries_
  QHash<QString, SortKey> keyById_;
};

}  // namespace features::task_monitor
