#pragma once

// What the screens and the status bar derive from the task map: counts per category, LAN
// transfers per direction and peer, knowledge-base imports per root task.

#include "features/task_monitor/domain/task_models.h"

#include <array>

namespace features::task_monitor {

inline constexpr int kRootSearchDepth = 10;

struct SummarySegment final {
  QString count;  // decimal text
  QString key;    // i18n key with "{count}"
  bool operator==(const SummarySegment&) const = default;
};

// Same length and, position by position, the same id, status, category, progress and counts;
// texts, times and details do not count.
[[nodiscard]] bool summaryEqual(const QList<TaskSnapshotInfo>& a, const QList<TaskSnapshotInfo>& b);

struct KBImportGroup final {
  QString rootId;
  std::optional<QString> knowledgeBaseName;
  // What the root task is called (else the first member that has a name): a group without a
  // knowledge-base name is still shown by a name, not by its id.
  std::optional<QString> rootName;
  QList<TaskSnapshotInfo> tasks;
  int activeCount = 0;
  int completedCount = 0;
  int failedCount = 0;
  double progress = 0;  // mean percent of all members
  int totalChunks = 0;
  int completedChunks = 0;

  [[nodiscard]] QString title() const { return knowledgeBaseName.value_or(rootName.value_or(rootId)); }
  [[nodiscard]] QList<SummarySegment> summarySegments() const;
  // Summary equality: what a group card or the ticker shows of it.
  bool operator==(const KBImportGroup& o) const;
};

struct LanTransferGroup final {
  QString key;  // "download" or "upload", ":", the peer
  bool isDownload = true;
  QString peerId;  // "unknown:" and the task id for a task that names no peer
  std::optional<QString> peerName;
  QList<TaskSnapshotInfo> tasks;
  double progress = 0;
  qint64 speedBytesPerSecond = 0;  // of the active members
  int activeCount = 0;
  int completedCount = 0;
  int failedCount = 0;

  [[nodiscard]] QList<SummarySegment> summarySegments() const;
  // Summary equality; direction and peer are in the key.
  bool operator==(const LanTransferGroup& o) const;
};

struct TaskProjectionsV2 final {
  std::array<int, kTaskCategoryCount> categoryCounts{};
  int totalCount = 0;
  int activeCount = 0;
  QList<LanTransferGroup> lanGroups;
  QList<KBImportGroup> kbGroups;

  [[nodiscard]] int countOf(TaskCategory category) const { return categoryCounts[static_cast<int>(category)]; }
  bool operator==(const TaskProjectionsV2&) const = default;
};

struct ScopedTaskCounts final {
  std::array<int, kTaskCategoryCount> categories{};
  int total = 0;
  [[nodiscard]] int countOf(TaskCategory category) const { return categories[static_cast<int>(category)]; }
  bool operator==(const ScopedTaskCounts&) const = default;
};

[[nodiscard]] bool isKbRelatedCategory(TaskCategory category);
// Follows parent ids through the map, at most 10 links from depth 0; may answer a parent that is
// not in the map.
[[nodiscard]] QString findRootId(const QString& taskId, const TaskMap& tasks, int depth = 0);
[[nodiscard]] TaskProjectionsV2 buildProjections(const TaskMap& tasks);
// buildProjections(next) worked out from `last`, those of `base`, when next was made from base by
// withUpdates and no changed task can alter a group (none is a transfer or knowledge-base task,
// none changed its parent); nullopt when the whole map is to be read again.
[[nodiscard]] std::optional<TaskProjectionsV2> updateProjections(const TaskProjectionsV2& last, const TaskMap& base,
                                                                 const TaskMap& next);
[[nodiscard]] ScopedTaskCounts countTasksForScope(const QList<TaskSnapshotInfo>& tasks, TaskCountScope scope);
[[nodiscard]] ScopedTaskCounts countTasksForScope(const TaskMap& tasks, TaskCountScope scope);
// countTasksForScope(next) from `last`, those of `base`, when next was made from base by withUpdates.
[[nodiscard]] std::optional<ScopedTaskCounts> updateTaskCounts(const ScopedTaskCounts& last, const TaskMap& base,
                                                               const TaskMap& next, TaskCountScope scope);

}  // namespace features::task_monitor
