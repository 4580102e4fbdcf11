/*
 * Cuts a task map down to what the display may hold, with separate limits for unfinished and
 * finished tasks. Unfinished tasks are chosen first, in priority order and together with their
 * unfinished ancestors. Finished ancestors of the chosen tasks then go ahead of other finished
 * tasks, and the rest fill the remaining places. compareTaskWindowPriority ranks both groups.
 */
#include "features/task_monitor/domain/task_display_window.h"

#include <algorithm>

namespace features::task_monitor {

namespace {

// A missing or invalid time counts as 0, which puts the task behind those with a creation time
// after 1970.
qint64 createdKey(const TaskSnapshotInfo& task) {
  return task.createdAt && task.createdAt->isValid() ? task.createdAt->toMSecsSinceEpoch() : 0;
}

}  // namespace

// Negative means a goes first: recent tasks, then newer ones, then the larger id. Ids compare as
// text, so at equal times "t2" precedes "t10". The id step keeps the order stable between runs.
int compareTaskWindowPriority(const TaskSnapshotInfo& a, const TaskSnapshotInfo& b, const QSet<QString>& recent) {
  const bool aRecent = recent.contains(a.id);
  const bool bRecent = recent.contains(b.id);
  if (aRecent != bRecent) {
    return aRecent ? -1 : 1;
  }
  const qint64 ta = createdKey(a);
  const qint64 tb = createdKey(b);
  if (ta != tb) {
    return ta > tb ? -1 : 1;
  }
  const int byId = QString::compare(a.id, b.id, Qt::CaseSensitive);
  return byId > 0 ? -1 : (byId < 0 ? 1 : 0);
}

TaskMap limitTaskProjectionForDisplay(const TaskMap& tasks, const QSet<QString>& recent) {
  // A map within both limits, the usual case on every flush, is not walked.
  const int finishedCount = tasks.terminalCount();
  if (tasks.size() - finishedCount <= kDisplayUnfinishedLimit && finishedCount <= kDisplayFinishedLimit) {
    return tasks;
  }
  QHash<QString, const TaskSnapshotInfo*> unfinished;
  QList<const TaskSnapshotInfo*> unfinishedOrder;
  QList<const TaskSnapshotInfo*> finished;
  for (const auto& task : tasks.values()) {
    if (task.isTerminal()) {
      finished.append(&task);
    } else {
      unfinished.insert(task.id, &task);
      unfinishedOrder.append(&task);
    }
  }
  if (unfinishedOrder.size() <= kDisplayUnfinishedLimit && finished.size() <= kDisplayFinishedLimit) {
    return tasks;
  }

  const auto before = [&recent](const TaskSnapshotInfo* a, const TaskSnapshotInfo* b) {
    return compareTaskWindowPriority(*a, *b, recent) < 0;
  };
  std::sort(unfinishedOrder.begin(), unfinishedOrder.end(), before);

  QList<const TaskSnapshotInfo*> kept;
  QSet<QString> keptIds;
  QList<const TaskSnapshotInfo*> chain;
  for (const auto* task : unfinishedOrder) {
    if (kept.size() >= kDisplayUnfinishedLimit) {
      break;
    }
    chain.clear();
    const TaskSnapshotInfo* current = task;
    // Climbs from the task through unfinished parents, stopping at the length limit or at an
    // ancestor already kept, so shared ancestors are added once.
    while (current != nullptr && chain.size() < kDisplayChainLimit && !keptIds.contains(current->id)) {
      // A parent loop would list the same task twice.
      if (std::find(chain.cbegin(), chain.cend(), current) != chain.cend()) {
        break;
      }
      chain.append(current);
      current = current->hasParent() ? unfinished.value(*current->parentId, nullptr) : nullptr;
    }
    // A chain goes in whole or not at all. With 2 places left a chain of 3 is skipped, but the
    // loop goes on because a later single task may still fit.
    if (kept.size() + chain.size() > kDisplayUnfinishedLimit) {
      continue;
    }
    // The chain was collected from child to parent; reading it backwards puts each parent before
    // its child.
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
      kept.append(*it);
      keptIds.insert((*it)->id);
    }
  }

  QSet<QString> pinned;
  for (const auto* task : kept) {
    const TaskSnapshotInfo* current = task;
    // Looks parents up in the full map, so it passes through finished and unfinished ones alike.
    // The link limit also ends a parent loop.
    for (int link = 0; link < kDisplayChainLimit && current->hasParent(); ++link) {
      const auto* parent = tasks.find(*current->parentId);
      if (parent == nullptr) {
        break;
      }
      if (parent->isTerminal()) {
        pinned.insert(parent->id);
      }
      current = parent;
    }
  }
  std::sort(finished.begin(), finished.end(), [&](const TaskSnapshotInfo* a, const TaskSnapshotInfo* b) {
    const bool ap = pinned.contains(a->id);
    const bool bp = pinned.contains(b->id);
    // Pinned parents sort first so that the cut below drops other finished tasks before them. If
    // the pinned ones alone exceed the limit, they are cut too.
    if (ap != bp) {
      return ap;
    }
    return compareTaskWindowPriority(*a, *b, recent) < 0;
  });

  QList<TaskSnapshotInfo> out;
  out.reserve(kept.size() + std::min<qsizetype>(finished.size(), kDisplayFinishedLimit));
  for (const auto* task : kept) {
    out.append(*task);
  }
  for (qsizetype i = 0; i < finished.size() && i < kDisplayFinishedLimit; ++i) {
    out.append(*finished.at(i));
  }
  return TaskMap(std::move(out));
}

}  // namespace features::task_monitor
