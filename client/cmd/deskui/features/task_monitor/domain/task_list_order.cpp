/*
 * Keeps a sorted list of entries in step with successive task maps. update asks the new map what
 * changed since the last one it saw, then either moves just those tasks or rebuilds everything.
 * entries_ and keys_ run in parallel and keyById_ holds the key of each listed task, so the three
 * must change together.
 */
#include "features/task_monitor/domain/task_list_order.h"

#include <algorithm>

namespace features::task_monitor {

namespace {

qint64 missingCreatedKey() {
  static const qint64 missing = QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
  return missing;
}

}  // namespace

bool TaskListOrder::belongs(const TaskSnapshotInfo& task) const {
  const bool inScope = scope_ == TaskCountScope::active ? task.isActive() : task.isTerminal();
  return inScope && (selected_ == TaskCategory::unspecified || task.category == selected_);
}

TaskListOrder::SortKey TaskListOrder::keyOf(const TaskSnapshotInfo& task, qsizetype index) const {
  const qint64 created =
      task.createdAt && task.createdAt->isValid() ? task.createdAt->toMSecsSinceEpoch() : missingCreatedKey();
  return {created, index};
}

bool TaskListOrder::update(const TaskMap& map, TaskCategory selected) {
  // Must be asked before map_ is replaced below, as it compares against the previous map. A
  // changed filter skips it, since tasks outside the change list may then enter or leave.
  const QStringList* changed = map_ && selected == selected_ ? map.changesFrom(*map_) : nullptr;
  selected_ = selected;
  const bool first = !map_;
  map_ = map;
  if (changed == nullptr) {
    const auto before = entries_;
    rebuild(map);
    return first || entries_ != before;
  }
  bool moved = false;
  for (const auto& id : *changed) {
    // move stands first so that || cannot skip it once something has moved.
    moved = move(map, id) || moved;
  }
  return moved;
}

void TaskListOrder::rebuild(const TaskMap& map) {
  entries_.clear();
  keys_.clear();
  keyById_.clear();
  QList<std::pair<SortKey, TaskListEntry>> rows;
  const auto& tasks = map.values();
  for (qsizetype i = 0; i < tasks.size(); ++i) {
    const auto& task = tasks.at(i);
    if (belongs(task)) {
      rows.append({keyOf(task, i), {task.id, task.status, task.category}});
    }
  }
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  entries_.reserve(rows.size());
  keys_.reserve(rows.size());
  for (auto& [key, entry] : rows) {
    keyById_.insert(entry.id, key);
    keys_.append(key);
    entries_.append(std::move(entry));
  }
}

bool TaskListOrder::move(const TaskMap& map, const QString& id) {
  const TaskSnapshotInfo* task = map.find(id);
  std::optional<SortKey> next;
  if (task != nullptr && belongs(*task)) {
    next = keyOf(*task, map.indexOf(id));
  }
  const auto old = keyById_.constFind(id);
  const bool listed = old != keyById_.constEnd();
  if (listed) {
    // The index makes keys unique, so the lower bound is the task's own row.
    const qsizetype at = std::lower_bound(keys_.cbegin(), keys_.cend(), *old) - keys_.cbegin();
    // An unchanged key keeps the row in place, and new progress alone reports no change.
    if (next && *next == *old) {
      const TaskListEntry entry{task->id, task->status, task->category};
      if (entries_.at(at) == entry) return false;
      entries_[at] = entry;
      return true;
    }
    keys_.removeAt(at);
    entries_.removeAt(at);
    keyById_.erase(old);
  }
  if (next) {
    const qsizetype at = std::lower_bound(keys_.cbegin(), keys_.cend(), *next) - keys_.cbegin();
    keys_.insert(at, *next);
    entries_.insert(at, {task->id, task->status, task->category});
    keyById_.insert(id, *next);
  }
  return listed || next.has_value();
}

}  // namespace features::task_monitor
