#include "features/task_monitor/domain/task_models.h"

namespace features::task_monitor {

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

TaskMap::TaskMap() : d_(std::make_shared<const Data>()) {}

TaskMap::TaskMap(QList<TaskSnapshotInfo> tasks) {
  auto data = std::make_shared<Data>();
  data->tasks.reserve(tasks.size());
  data->index.reserve(tasks.size());
  for (auto& task : tasks) {
    const auto found = data->index.constFind(task.id);
    if (found != data->index.constEnd()) {
      data->tasks[*found] = std::move(task);
      continue;
    }
    data->index.insert(task.id, data->tasks.size());
    data->tasks.append(std::move(task));
  }
  d_ = std::move(data);
}

const TaskSnapshotInfo* TaskMap::find(const QString& id) const {
  const auto found = d_->index.constFind(id);
  return found == d_->index.constEnd() ? nullptr : &d_->tasks.at(*found);
}

QStringList TaskMap::ids() const {
  QStringList out;
  out.reserve(d_->tasks.size());
  for (const auto& task : d_->tasks) {
    out.append(task.id);
  }
  return out;
}

}  // namespace features::task_monitor
