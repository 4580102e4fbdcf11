/*
 * Builds the sidebar's task lists from every project's threads and decides where a new task should
 * go. The loader coroutine waits for the project list, starts one task-list read per project,
 * gathers the results and hands them to a pure function that filters, removes duplicates, sorts
 * and cuts. A read that fails costs only its own project, whose id is reported next to the
 * entries. The provider definitions at the end wrap the gateway calls and the loader, so
 * invalidating them makes the lists load again.
 */
#include "features/agent/domain/session/thread_query_providers.h"

#include "features/agent/domain/session/project_providers.h"

#include <QSet>

#include <algorithm>

namespace features::agent {
namespace {

// Stands in for a missing time, so a thread without dates sorts as the oldest.
const QDateTime& epoch() {
  static const QDateTime start = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  return start;
}

// The later of the two times counts: updated at 10:00 with a last message at 10:05 gives 10:05,
// and a thread with neither gives the epoch.
QDateTime recentTime(const ChatThread& thread) {
  const QDateTime updated = thread.updatedAt.value_or(epoch());
  const QDateTime lastMessage = thread.lastMessageAt.value_or(epoch());
  return std::max(updated, lastMessage);
}

// UTF-16 code units, lexicographically.
bool identityLess(const ThreadSidebarEntry& a, const ThreadSidebarEntry& b) {
  return QString::compare(a.identity(), b.identity(), Qt::CaseSensitive) < 0;
}

}  // namespace

// The separator keeps different pairs apart: without it, project "a" with thread "bc" and project
// "ab" with thread "c" would both give "abc".
QString ThreadSidebarEntry::identity() const { return thread.projectId + QChar(0) + thread.threadId; }

bool isSidebarTask(const ChatThread& thread) {
  return !thread.projectId.isEmpty() && !thread.threadId.isEmpty() && thread.parentThreadId.isEmpty() &&
         thread.isUserThread && thread.lifecycle == ThreadLifecycle::active;
}

ThreadSidebarProjection buildThreadSidebarProjection(const QList<ChatProject>& projects,
                                                     const QHash<QString, QList<ChatThread>>& threads) {
  QList<ThreadSidebarEntry> entries;
  QSet<QString> seen;
  for (const ChatProject& project : projects) {
    for (const ChatThread& thread : threads.value(project.id)) {
      // A thread filed under another project's key is dropped, so an entry's project and thread
      // agree.
      if (thread.projectId != project.id || !isSidebarTask(thread)) continue;
      ThreadSidebarEntry entry{project, thread};
      const QString identity = entry.identity();
      // The first occurrence wins, so a project listed twice or a repeated thread gives one entry.
      if (seen.contains(identity)) continue;
      seen.insert(identity);
      entries.append(entry);
    }
  }
  ThreadSidebarProjection projection;
  for (const ThreadSidebarEntry& entry : entries) {
    (entry.thread.isPinned ? projection.pinnedEntries : projection.recentEntries).append(entry);
  }
  std::sort(projection.pinnedEntries.begin(), projection.pinnedEntries.end(),
            [](const ThreadSidebarEntry& a, const ThreadSidebarEntry& b) {
              // A pinned thread without a pin time is placed by its recent time: pinned at 09:00
              // ranks below one with no pin time but a message at 09:30.
              const QDateTime pinnedA = a.thread.pinnedAt.value_or(recentTime(a.thread));
              const QDateTime pinnedB = b.thread.pinnedAt.value_or(recentTime(b.thread));
              if (pinnedA != pinnedB) return pinnedA > pinnedB;
              const QDateTime recentA = recentTime(a.thread);
              const QDateTime recentB = recentTime(b.thread);
              if (recentA != recentB) return recentA > recentB;
              // Duplicates are gone by now, so identities differ and this last key settles every
              // tie; std::sort alone gives equal elements no fixed order.
              return identityLess(a, b);
            });
  std::sort(projection.recentEntries.begin(), projection.recentEntries.end(),
            [](const ThreadSidebarEntry& a, const ThreadSidebarEntry& b) {
              const QDateTime recentA = recentTime(a.thread);
              const QDateTime recentB = recentTime(b.thread);
              if (recentA != recentB) return recentA > recentB;
              return identityLess(a, b);
            });
  // Cut only after sorting, so the newest entries stay. Pinned entries have no limit and don't use
  // up this one.
  if (projection.recentEntries.size() > kSidebarRecentLimit) projection.recentEntries.resize(kSidebarRecentLimit);
  return projection;
}

SidebarNewTaskRoute resolveSidebarNewTaskRoute(const std::optional<ChatProject>& currentProject,
                                               const core::state::AsyncValue<QList<ChatProject>>& projects) {
  // The default route has kind blocked, so no choice is offered until the list is loaded without
  // error.
  if (projects.isLoading() || projects.hasError() || !projects.hasValue()) return {};
  const QList<ChatProject>& list = projects.requireValue();
  // The current project counts only while the list still holds its id; otherwise the choice falls
  // to the list: empty means create, not empty means choose.
  if (currentProject && !currentProject->id.isEmpty()) {
    for (const ChatProject& project : list) {
      if (project.id == currentProject->id) {
        return SidebarNewTaskRoute{.kind = SidebarNewTaskRouteKind::useCurrent, .project = currentProject};
      }
    }
  }
  if (list.isEmpty()) return SidebarNewTaskRoute{.kind = SidebarNewTaskRouteKind::createWorkspace};
  return SidebarNewTaskRoute{.kind = SidebarNewTaskRouteKind::chooseWorkspace};
}

namespace {

// The flag tells a failed read from a project that has no tasks, since both carry an empty list.
struct ProjectThreadsResult {
  QString projectId;
  QList<ChatThread> threads;
  bool failed = false;
};

QCoro::Task<ProjectThreadsResult> readTasks(QString projectId, QCoro::Task<QList<ChatThread>> read) {
  try {
    // The id is copied, not moved: if the wait throws, the fallback result below still needs it.
    co_return ProjectThreadsResult{projectId, co_await std::move(read), false};
  } catch (...) {
    // Marked failed below: the project's tasks show as not read, not as none.
  }
  co_return ProjectThreadsResult{projectId, {}, true};
}

}  // namespace

QCoro::Task<ThreadSidebarProjection> loadThreadSidebarProjection(core::state::Ref& ref) {
  auto waitProjects = ref.watch(projectListProvider.future());
  // The parameter is a reference that the coroutine frame doesn't keep alive, so a copy is taken
  // before the first wait and used after it.
  auto self = ref;
  // An error here isn't caught: without the project list the whole projection fails.
  const QList<ChatProject> projects = co_await std::move(waitProjects);
  // Every task list is watched (and so started) before the first wait, so they load together.
  std::vector<QCoro::Task<ProjectThreadsResult>> reads;
  for (const ChatProject& project : projects) {
    reads.push_back(readTasks(project.id, self.watch(projectTaskListProvider(project.id).future())));
  }
  QHash<QString, QList<ChatThread>> threads;
  QStringList failed;
  for (auto& read : reads) {
    // Waiting in list order keeps the failed ids in that order, whichever read ends first.
    ProjectThreadsResult result = co_await std::move(read);
    if (result.failed) {
      failed.append(result.projectId);
    } else {
      threads.insert(result.projectId, result.threads);
    }
  }
  ThreadSidebarProjection projection = buildThreadSidebarProjection(projects, threads);
  projection.failedProjectIds = failed;
  co_return projection;
}

}  // namespace features::agent

namespace features::agent {

const core::state::Family<core::state::FutureProvider<QList<ChatThread>>, QString> projectTaskListProvider(
    [](core::state::Ref& ref, const QString& projectId) -> QCoro::Task<QList<ChatThread>> {
      auto threads = ref.watch(chatSessionGatewaysProvider).threads;
      co_return co_await threads->listUserThreads(projectId);
    },
    {.name = "projectTaskListProvider", .sessionScoped = true});

const core::state::Family<core::state::FutureProvider<QList<ChatThread>>, QString> threadTreeProvider(
    [](core::state::Ref& ref, const QString& projectId) -> QCoro::Task<QList<ChatThread>> {
      auto threads = ref.watch(chatSessionGatewaysProvider).threads;
      co_return co_await threads->listThreadTree(projectId);
    },
    {.name = "threadTreeProvider", .sessionScoped = true});

const core::state::Family<core::state::FutureProvider<QList<ChatThread>>, QString> threadAncestryProvider(
    [](core::state::Ref& ref, const QString& threadId) -> QCoro::Task<QList<ChatThread>> {
      // Watched before the empty check, so even the empty answer depends on the gateways.
      auto threads = ref.watch(chatSessionGatewaysProvider).threads;
      if (threadId.isEmpty()) co_return QList<ChatThread>{};
      co_return co_await threads->getThreadAncestry(threadId);
    },
    {.name = "threadAncestryProvider", .sessionScoped = true});

const core::state::FutureProvider<ThreadSidebarProjection> threadSidebarProjectionProvider(
    loadThreadSidebarProjection, {.name = "threadSidebarProjectionProvider", .sessionScoped = true});

}  // namespace features::agent
