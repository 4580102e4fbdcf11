#pragma once

// What the task sidebar shows, decided without widgets: the names and subtitles of project rows,
// the status of a task row, the row menus and which parts the sections show for a projection.

#include "core/state/async_value.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/thread_query_providers.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace features::agent {

// The last folder of the trimmed workspace path; the title when there is none.
[[nodiscard]] QString projectDirectoryName(const ChatProject& project);

// The line under a project row while its task count is unknown: message count, and the branch
// (with the changes of a dirty workspace) when git is on.
[[nodiscard]] QString projectSubtitle(const QWidget* context, const ChatProject& project);

// "idle", "active", … and "unknown" for anything else; the text key appends it.
[[nodiscard]] QString threadStatusWord(ThreadRunStatus status);
[[nodiscard]] QString threadStatusLabel(const QWidget* context, ThreadRunStatus status);

enum class ThreadRowIcon { running, waitingUser, failed, pinned, chat, chatOutline };
// The run state wins over the pin: a running pinned task shows that it runs.
[[nodiscard]] ThreadRowIcon threadRowIcon(const ChatThread& thread);

[[nodiscard]] QString threadRowTitle(const QWidget* context, const ChatThread& thread);
[[nodiscard]] QString threadUnreadText(const QWidget* context, int unreadCount);

struct SidebarMenuEntry final {
  QString labelKey;
  QString label;  // looked up
  QString value;  // empty for the divider
  bool destructive = false;
  QString key;    // automation key, when the entry has one

  [[nodiscard]] bool isDivider() const { return value.isEmpty(); }
};

[[nodiscard]] QList<SidebarMenuEntry> projectMenuEntries(const QWidget* context, const QString& projectId);
[[nodiscard]] QList<SidebarMenuEntry> threadMenuEntries(const QWidget* context, bool pinned);
// The lifecycle action of a task menu value; none for "rename" and unknown values.
[[nodiscard]] std::optional<ThreadLifecycleAction> threadMenuAction(const QString& value);

// A task shown under its project: an active root user thread of that project with an id.
[[nodiscard]] bool isProjectTreeTask(const ChatThread& thread, const QString& projectId);
[[nodiscard]] QList<ChatThread> projectTreeTasks(const QList<ChatThread>& threads, const QString& projectId);

// Which parts the sections show for the projection's state. A failed projection drops the
// pinned and recent lists even when an earlier value exists.
struct SidebarSectionsPlan final {
  QList<ThreadSidebarEntry> pinned;
  QList<ThreadSidebarEntry> recent;
  bool showProgress = false;
  bool showProjectionError = false;
  bool showPartialWarning = false;
};
[[nodiscard]] SidebarSectionsPlan planSidebarSections(const core::state::AsyncValue<ThreadSidebarProjection>& projection);

// The section id of a project's own task list.
[[nodiscard]] QString projectSectionId(const QString& projectId);

}  // namespace features::agent
