#pragma once

// The thread views of the chat: each project's task list and thread tree, a thread's ancestry,
// and the sidebar's projection of every project's tasks. Cached per key until invalidated.

#include "core/state/state.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/session/chat_session_gateways.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::agent {

struct ThreadSidebarEntry final {
  ChatProject project;
  ChatThread thread;

  // The thread's project id, U+0000 and its thread id.
  [[nodiscard]] QString identity() const;
  bool operator==(const ThreadSidebarEntry&) const = default;
};

struct ThreadSidebarProjection final {
  QList<ThreadSidebarEntry> pinnedEntries;
  QList<ThreadSidebarEntry> recentEntries;  // at most 8
  QStringList failedProjectIds;             // in project-list order

  bool operator==(const ThreadSidebarProjection&) const = default;
};

inline constexpr int kSidebarRecentLimit = 8;

// An active root user thread with both ids.
[[nodiscard]] bool isSidebarTask(const ChatThread& thread);

// Failed ids stay empty here.
[[nodiscard]] ThreadSidebarProjection buildThreadSidebarProjection(const QList<ChatProject>& projects,
                                                                   const QHash<QString, QList<ChatThread>>& threads);

enum class SidebarNewTaskRouteKind { useCurrent, chooseWorkspace, createWorkspace, blocked };

struct SidebarNewTaskRoute final {
  SidebarNewTaskRouteKind kind = SidebarNewTaskRouteKind::blocked;
  std::optional<ChatProject> project;  // useCurrent only

  bool operator==(const SidebarNewTaskRoute&) const = default;
};

[[nodiscard]] SidebarNewTaskRoute resolveSidebarNewTaskRoute(
    const std::optional<ChatProject>& currentProject, const core::state::AsyncValue<QList<ChatProject>>& projects);

extern const core::state::Family<core::state::FutureProvider<QList<ChatThread>>, QString> projectTaskListProvider;

extern const core::state::Family<core::state::FutureProvider<QList<ChatThread>>, QString> threadTreeProvider;

// An empty thread id gives the empty list without a call.
extern const core::state::Family<core::state::FutureProvider<QList<ChatThread>>, QString> threadAncestryProvider;

QCoro::Task<ThreadSidebarProjection> loadThreadSidebarProjection(core::state::Ref& ref);

extern const core::state::FutureProvider<ThreadSidebarProjection> threadSidebarProjectionProvider;

// Invalidates a project's task list and thread tree and the sidebar projection together.
template <class R>
void invalidateThreadViews(R& refOrContainer, const QString& projectId) {
  refOrContainer.invalidate(projectTaskListProvider(projectId));
  refOrContainer.invalidate(threadTreeProvider(projectId));
  refOrContainer.invalidate(threadSidebarProjectionProvider);
}

}  // namespace features::agent
