/*
 * Builds task snapshots and events for tests, with defaults for what a test does not care about.
 */
#pragma once

#include "features/task_monitor/domain/task_models.h"

namespace features::task_monitor::testing {

inline TaskSnapshotInfo task(const QString& id, MonitorTaskStatus status = MonitorTaskStatus::processing,
                             TaskCategory category = TaskCategory::fileProcessing, std::optional<qint64> createdSecs = {},
                             std::optional<QString> parent = {}) {
  TaskSnapshotInfo t;
  t.id = id;
  t.status = status;
  t.category = category;
  t.parentId = std::move(parent);
  // Seconds count from the epoch in UTC, so 60 means 00:01:00 on 1 January 1970; without a value
  // createdAt keeps its default.
  if (createdSecs) {
    t.createdAt = QDateTime::fromSecsSinceEpoch(*createdSecs, Qt::UTC);
  }
  return t;
}

// Takes the snapshot by value, so a caller can pass a temporary or keep its own copy for later
// changes.
inline TaskEventInfo eventOf(TaskSnapshotInfo t, std::optional<CategoryDetail> detail = {},
                             TaskEventType type = TaskEventType::progress) {
  return TaskEventInfo{type, std::move(t), std::move(detail)};
}

}  // namespace features::task_monitor::testing
