/*
 * Implements the task record's comparison and the immutable map that holds the records. A map is
 * filled in a fresh Data block and then held through a const pointer, so copies of a map share it
 * and withUpdates makes a successor without touching its base. Serial numbers tie a successor to
 * its base, which lets changesFrom hand a reader the changed ids instead of the whole map.
 */
#include "features/task_monitor/domain/task_models.h"

#include <QSet>

namespace features::task_monitor {

namespace {

// Maps live on the Qt thread only.
quint64 nextMapSerial() {
  // The first serial is 1, which keeps 0 free to mean no base.
  static quint64 serial = 0;
  return ++serial;
}

}  // namespace

TaskSnapshotInfo TaskSnapshotInfo::copyWith(std::optional<CategoryDetail> newDetail) const {
  TaskSnapshotInfo copy = *this;
  if (newDetail) {
    copy.detail = std::move(newDetail);
  }
  return copy;
}

const LanTransferDetail* TaskSnapshotInfo::lanDetail() const {
  return detail ? std::get_if<LanTransferDetail>(&*detail) : nullptr;
}

const KnowledgeBaseDetail* TaskSnapshotInfo::kbDetail() const {
  return detail ? std::get_if<KnowledgeBaseDetail>(&*detail) : nullptr;
}

// Written out by hand, so a field added to the record takes no part until it is added here.
bool TaskSnapshotInfo::operator==(const TaskSnapshotInfo& o) const {
  return id == o.id && parentId == o.parentId && status == o.status && category == o.category &&
         errorType == o.errorType && documentFailureReason == o.documentFailureReason &&
         displayName == o.displayName && progress == o.progress && message == o.message &&
         errorMessage == o.errorMessage && successCount == o.successCount && failureCount == o.failureCount &&
         totalCount == o.totalCount && retryCount == o.retryCount && startedAt == o.startedAt &&
         finishedAt == o.finishedAt && nextRetryAt == o.nextRetryAt && childIds == o.childIds &&
         childIdsTruncated == o.childIdsTruncated && dependencyIds == o.dependencyIds && spaceId == o.spaceId &&
         detail == o.detail;
}

TaskMap::TaskMap() {
  auto data = std::make_shared<Data>();
  data->serial = nextMapSerial();
  d_ = std::move(data);
}

TaskMap::TaskMap(QList<TaskSnapshotInfo> tasks) {
  auto data = std::make_shared<Data>();
  data->tasks.reserve(tasks.size());
  data->index.reserve(tasks.size());
  for (auto& task : tasks) {
    const auto found = data->index.constFind(task.id);
    if (found != data->index.constEnd()) {
      data->tasks[*found] = std::make_shared<const TaskSnapshotInfo>(std::move(task));
      continue;
    }
    data->index.insert(task.id, data->tasks.size());
    data->tasks.append(std::make_shared<const TaskSnapshotInfo>(std::move(task)));
  }
  // Counted after the loop, because a later duplicate may have replaced a finished task: completed
  // followed by processing under one id counts 0.
  for (const auto& task : data->tasks) {
    data->terminalCount += task->isTerminal() ? 1 : 0;
  }
  data->serial = nextMapSerial();
  d_ = std::move(data);
}

TaskMap TaskMap::withUpdates(const QList<TaskSnapshotInfo>& updates) const {
  auto data = std::make_shared<Data>(*d_);
  data->serial = nextMapSerial();
  data->baseSerial = d_->serial;
  // The copied block still carries the base's own change list.
  data->changed.clear();
  data->changed.reserve(updates.size());
  QSet<QString> seen;
  for (const auto& task : updates) {
    if (!seen.contains(task.id)) {
      seen.insert(task.id);
      data->changed.append(task.id);
    }
    // A replaced task leaves the index shared with the base map; only a new id copies it.
    const auto found = std::as_const(data->index).constFind(task.id);
    // Adds the new state and takes off the old: completed replaced by pending gives +0 and -1. A
    // repeated id is weighed against its previous update, so a pending task completed twice in one
    // batch adds 1 in all.
    data->terminalCount += task.isTerminal() ? 1 : 0;
    if (found != data->index.constEnd()) {
      data->terminalCount -= data->tasks.at(*found)->isTerminal() ? 1 : 0;
      data->tasks[*found] = std::make_shared<const TaskSnapshotInfo>(task);
    } else {
      data->index.insert(task.id, data->tasks.size());
      data->tasks.append(std::make_shared<const TaskSnapshotInfo>(task));
    }
  }
  return TaskMap(std::shared_ptr<const Data>(std::move(data)));
}

// Knows one step only: after two withUpdates calls the last map answers null for the first.
const QStringList* TaskMap::changesFrom(const TaskMap& base) const {
  return d_->baseSerial != 0 && d_->baseSerial == base.d_->serial ? &d_->changed : nullptr;
}

const TaskSnapshotInfo* TaskMap::find(const QString& id) const {
  const auto found = d_->index.constFind(id);
  return found == d_->index.constEnd() ? nullptr : d_->tasks.at(*found).get();
}

QStringList TaskMap::ids() const {
  QStringList out;
  out.reserve(d_->tasks.size());
  for (const auto& task : d_->tasks) {
    out.append(task->id);
  }
  return out;
}

QList<TaskSnapshotInfo> TaskMap::Values::toList() const {
  QList<TaskSnapshotInfo> out;
  out.reserve(slots_->size());
  for (const auto& task : *slots_) {
    out.append(*task);
  }
  return out;
}

}  // namespace features::task_monitor
