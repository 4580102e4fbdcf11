/*
 * Derives counts and groups from a task map, either in one full pass or by adjusting an earlier
 * result. buildProjections sorts the tasks into buckets and then turns each bucket into a LAN or
 * knowledge-base group. updateProjections and updateTaskCounts walk only the ids that changesFrom
 * reports, taking a task's old state out and putting its new state in. They answer nullopt when
 * that shortcut does not hold, and the caller then has to do the full pass. Nothing is remembered
 * between calls, so `last` must belong to exactly the `base` passed with it.
 */
#include "features/task_monitor/domain/task_projections_v2.h"

#include <algorithm>

namespace features::task_monitor {

namespace {

// A count of zero gets no segment, and the order is fixed: (2, 0, 1) gives "2" active, then "1"
// failed. With all three at zero the list is empty.
QList<SummarySegment> segmentsOf(int active, int completed, int failed) {
  QList<SummarySegment> out;
  if (active > 0) {
    out.append({QString::number(active), QStringLiteral("task_monitor.summary.active_count")});
  }
  if (completed > 0) {
    out.append({QString::number(completed), QStringLiteral("task_monitor.summary.completed_count")});
  }
  if (failed > 0) {
    out.append({QString::number(failed), QStringLiteral("task_monitor.summary.failed_count")});
  }
  return out;
}

struct Counts {
  int active = 0;
  int completed = 0;
  int failed = 0;
  double progressSum = 0;
  void add(const TaskSnapshotInfo& task) {
    // Added for every task, even one that falls in none of the three counts below, because the
    // callers divide by the number of all members. The three counts may therefore add up to less
    // than the group's size.
    progressSum += task.progress;
    if (task.isActive()) {
      ++active;
    } else if (task.status == MonitorTaskStatus::completed) {
      ++completed;
    } else if (task.status == MonitorTaskStatus::failed) {
      ++failed;
    }
  }
};

}  // namespace

bool summaryEqual(const QList<TaskSnapshotInfo>& a, const QList<TaskSnapshotInfo>& b) {
  // Must come first: the loop runs over a's length and reads b at the same index.
  if (a.size() != b.size()) {
    return false;
  }
  for (qsizetype i = 0; i < a.size(); ++i) {
    const auto& x = a.at(i);
    const auto& y = b.at(i);
    if (x.id != y.id || x.status != y.status || x.category != y.category || !(x.progress == y.progress) ||
        x.successCount != y.successCount || x.failureCount != y.failureCount || x.totalCount != y.totalCount) {
      return false;
    }
  }
  return true;
}

QList<SummarySegment> KBImportGroup::summarySegments() const {
  return segmentsOf(activeCount, completedCount, failedCount);
}

// The chunk totals come from the task details, which summaryEqual leaves out, so they need their
// own comparison here. A changed displayName matters only when it changes rootName.
bool KBImportGroup::operator==(const KBImportGroup& o) const {
  return rootId == o.rootId && knowledgeBaseName == o.knowledgeBaseName && rootName == o.rootName &&
         progress == o.progress &&
         activeCount == o.activeCount && completedCount == o.completedCount && failedCount == o.failedCount &&
         totalChunks == o.totalChunks && completedChunks == o.completedChunks && summaryEqual(tasks, o.tasks);
}

QList<SummarySegment> LanTransferGroup::summarySegments() const {
  return segmentsOf(activeCount, completedCount, failedCount);
}

// Speed is compared on its own because it comes from the LAN details, which summaryEqual does not
// look at.
bool LanTransferGroup::operator==(const LanTransferGroup& o) const {
  return key == o.key && progress == o.progress && speedBytesPerSecond == o.speedBytesPerSecond &&
         activeCount == o.activeCount && completedCount == o.completedCount && failedCount == o.failedCount &&
         summaryEqual(tasks, o.tasks);
}

// Decides both which tasks buildProjections groups by root and which changes make
// updateProjections give up. A category not listed here is counted but joins no import group.
bool isKbRelatedCategory(TaskCategory category) {
  switch (category) {
    case TaskCategory::knowledgeBase:
    case TaskCategory::fileProcessing:
    case TaskCategory::fileSplitting:
    case TaskCategory::embedding:
    case TaskCategory::ocr:
      return true;
    default:
      return false;
  }
}

QString findRootId(const QString& taskId, const TaskMap& tasks, int depth) {
  QString current = taskId;
  // The bound also ends a search through parents that form a cycle. In a chain t12, t11, ... t0, a
  // search from t12 at depth 0 takes ten links and answers t2, although t2 has a parent itself.
  for (int d = depth; d < kRootSearchDepth; ++d) {
    const auto* task = tasks.find(current);
    if (task == nullptr || !task->hasParent()) {
      return current;
    }
    current = *task->parentId;
  }
  return current;
}

TaskProjectionsV2 buildProjections(const TaskMap& tasks) {
  TaskProjectionsV2 out;
  struct LanBucket {
    QString key;
    bool isDownload;
    QString peerId;
    QList<TaskSnapshotInfo> tasks;
  };
  // The lists keep the buckets in the order their first task was met, and the hashes map a key to
  // its position. Positions stay valid because buckets are only ever appended.
  QList<LanBucket> lan;
  QHash<QString, qsizetype> lanIndex;
  QList<std::pair<QString, QList<TaskSnapshotInfo>>> kb;
  QHash<QString, qsizetype> kbIndex;

  for (const auto& task : tasks.values()) {
    ++out.categoryCounts[static_cast<int>(task.category)];
    if (task.isActive()) {
      ++out.activeCount;
    }
    if (task.category == TaskCategory::lanDownload || task.category == TaskCategory::lanUpload) {
      const bool download = task.category == TaskCategory::lanDownload;
      const auto* detail = task.lanDetail();
      // The task id in the fallback keeps tasks without a peer apart: a download with id 7 gets
      // the key "download:unknown:7" and so a group of its own.
      const QString peer = detail && detail->peerId && !detail->peerId->isEmpty()
                               ? *detail->peerId
                               : QStringLiteral("unknown:") + task.id;
      const QString key = (download ? QStringLiteral("download:") : QStringLiteral("upload:")) + peer;
      auto found = lanIndex.constFind(key);
      if (found == lanIndex.constEnd()) {
        // The size is read before the append, so it is the index the new bucket is about to take.
        // Appending first would store a position one too high.
        found = lanIndex.insert(key, lan.size());
        lan.append({key, download, peer, {}});
      }
      lan[*found].tasks.append(task);
    }
    if (isKbRelatedCategory(task.category)) {
      // The step to the parent is already one link, hence depth 1. The answer is the same as
      // searching from the task's own id at depth 0.
      const QString root = task.hasParent() ? findRootId(*task.parentId, tasks, 1) : task.id;
      auto found = kbIndex.constFind(root);
      if (found == kbIndex.constEnd()) {
        found = kbIndex.insert(root, kb.size());
        kb.append({root, {}});
      }
      kb[*found].second.append(task);
    }
  }
  out.totalCount = tasks.size();

  for (auto& bucket : lan) {
    LanTransferGroup group;
    group.key = bucket.key;
    group.isDownload = bucket.isDownload;
    group.peerId = bucket.peerId;
    Counts counts;
    for (const auto& task : bucket.tasks) {
      counts.add(task);
      const auto* detail = task.lanDetail();
      // The first member with a non-empty peer name decides; later names are ignored.
      if (!group.peerName && detail && detail->peerName && !detail->peerName->isEmpty()) {
        group.peerName = detail->peerName;
      }
      if (task.isActive() && detail) {
        group.speedBytesPerSecond += detail->speedBytesPerSecond;
      }
    }
    group.activeCount = counts.active;
    group.completedCount = counts.completed;
    group.failedCount = counts.failed;
    // Mean over all members: 100 and 50 give 75. It has to be worked out before the move below,
    // which takes the list out of the bucket.
    group.progress = bucket.tasks.isEmpty() ? 0 : counts.progressSum / static_cast<double>(bucket.tasks.size());
    group.tasks = std::move(bucket.tasks);
    out.lanGroups.append(std::move(group));
  }
  // Groups with more active tasks come first, and stability keeps equal ones in first-met order.
  // Knowledge-base groups are not sorted.
  std::stable_sort(out.lanGroups.begin(), out.lanGroups.end(),
                   [](const LanTransferGroup& a, const LanTransferGroup& b) { return a.activeCount > b.activeCount; });

  for (auto& [root, members] : kb) {
    KBImportGroup group;
    group.rootId = root;
    Counts counts;
    for (const auto& task : members) {
      counts.add(task);
      const QString name = task.displayName.trimmed();
      // The root's own name replaces one taken from an earlier member, while other members only
      // fill a gap: "a.pdf", then the root "Manuals", then "b.pdf" ends as "Manuals". A blank root
      // name leaves the member's name standing, and a root outside these categories is no member
      // and supplies none.
      if (!name.isEmpty() && (task.id == root || !group.rootName)) {
        group.rootName = name;
      }
      if (const auto* detail = task.kbDetail()) {
        if (!group.knowledgeBaseName && detail->knowledgeBaseName && !detail->knowledgeBaseName->isEmpty()) {
          group.knowledgeBaseName = detail->knowledgeBaseName;
        }
        // Summed over members of every status, and separate from progress, which is the mean of
        // the tasks' own percentages.
        group.totalChunks += detail->totalChunkCount;
        group.completedChunks += detail->embeddedCount;
      }
    }
    group.activeCount = counts.active;
    group.completedCount = counts.completed;
    group.failedCount = counts.failed;
    group.progress = members.isEmpty() ? 0 : counts.progressSum / static_cast<double>(members.size());
    group.tasks = std::move(members);
    out.kbGroups.append(std::move(group));
  }
  return out;
}

namespace {

template <class Tasks>
ScopedTaskCounts countIn(const Tasks& tasks, TaskCountScope scope) {
  ScopedTaskCounts out;
  for (const auto& task : tasks) {
    // The other scope asks isTerminal rather than "not active", so a task that is neither would be
    // counted in neither scope.
    const bool in = scope == TaskCountScope::active ? task.isActive() : task.isTerminal();
    if (in) {
      ++out.categories[static_cast<int>(task.category)];
      ++out.total;
    }
  }
  return out;
}

}  // namespace

std::optional<TaskProjectionsV2> updateProjections(const TaskProjectionsV2& last, const TaskMap& base,
                                                   const TaskMap& next) {
  const QStringList* changed = next.changesFrom(base);
  // Null means the difference is not known. An empty list is a valid answer and leaves the counts
  // as they were.
  if (changed == nullptr) {
    return std::nullopt;
  }
  const auto grouped = [](const TaskSnapshotInfo* t) {
    return t != nullptr && (t->category == TaskCategory::lanDownload || t->category == TaskCategory::lanUpload ||
                            isKbRelatedCategory(t->category));
  };
  // A task that is absent and one without a parent both give an empty string. That is sound for
  // the groups, since findRootId stops at the same id in either case, so adding or removing a
  // parentless, ungrouped task needs no full pass.
  const auto parentOf = [](const TaskSnapshotInfo* t) {
    return t != nullptr && t->hasParent() ? *t->parentId : QString();
  };
  TaskProjectionsV2 out = last;
  for (const auto& id : *changed) {
    const auto* before = base.find(id);
    const auto* after = next.find(id);
    // A root search may pass through any task: only one that keeps its parent leaves the groups alone.
    if (grouped(before) || grouped(after) || parentOf(before) != parentOf(after)) {
      return std::nullopt;
    }
    // An added task has no `before` and a removed one no `after`, so only one half applies. A task
    // going from active to completed leaves its category count unchanged and lowers activeCount by
    // one. Each id must be listed once, as a repeat would apply the difference twice.
    if (before != nullptr) {
      --out.categoryCounts[static_cast<int>(before->category)];
      out.activeCount -= before->isActive() ? 1 : 0;
    }
    if (after != nullptr) {
      ++out.categoryCounts[static_cast<int>(after->category)];
      out.activeCount += after->isActive() ? 1 : 0;
    }
  }
  out.totalCount = next.size();
  return out;
}

// Needs no check of groups or parents, because each task's share depends on that task alone.
// `last` must have been counted for the same scope.
std::optional<ScopedTaskCounts> updateTaskCounts(const ScopedTaskCounts& last, const TaskMap& base, const TaskMap& next,
                                                 TaskCountScope scope) {
  const QStringList* changed = next.changesFrom(base);
  if (changed == nullptr) {
    return std::nullopt;
  }
  const auto in = [scope](const TaskSnapshotInfo* t) {
    return t != nullptr && (scope == TaskCountScope::active ? t->isActive() : t->isTerminal());
  };
  ScopedTaskCounts out = last;
  for (const auto& id : *changed) {
    // Category and scope are judged on the old state here and on the new state below. A task that
    // finishes lowers the active total by one, or raises the terminal total by one.
    if (const auto* before = base.find(id); in(before)) {
      --out.categories[static_cast<int>(before->category)];
      --out.total;
    }
    if (const auto* after = next.find(id); in(after)) {
      ++out.categories[static_cast<int>(after->category)];
      ++out.total;
    }
  }
  return out;
}

ScopedTaskCounts countTasksForScope(const QList<TaskSnapshotInfo>& tasks, TaskCountScope scope) {
  return countIn(tasks, scope);
}

ScopedTaskCounts countTasksForScope(const TaskMap& tasks, TaskCountScope scope) {
  return countIn(tasks.values(), scope);
}

}  // namespace features::task_monitor
