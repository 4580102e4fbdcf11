/*
 * Turns project, thread and projection values into what the sidebar displays: texts, icons, menu
 * entries and a plan of the sections. The functions keep no state and pass the widget context on
 * to the text lookup. Menu entries carry a language-independent value, and threadMenuAction turns
 * the value of a chosen task entry back into a lifecycle action, so the words in both places must
 * stay in step. planSidebarSections reduces the async state of the projection to two lists and
 * three flags that a view can draw directly.
 */
#include "features/agent/workbench/presentation/project_list/sidebar_rules.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"

#include <QDir>

namespace features::agent {

QString projectDirectoryName(const ChatProject& project) {
  const QString path = project.workspace.path.trimmed();
  if (!path.isEmpty()) {
    // On Windows "C:\work\site\" becomes "C:/work/site" and gives "site", while a bare "C:/" keeps
    // its slash in cleanPath and is cut to "C:" by the loop. For "/" the loop stops at size 1, the
    // last section is empty and the title is used instead.
    QString normal = QDir::cleanPath(QDir::fromNativeSeparators(path));
    while (normal.size() > 1 && normal.endsWith(QLatin1Char('/'))) normal.chop(1);
    const QString last = normal.section(QLatin1Char('/'), -1);
    if (!last.isEmpty()) return last;
  }
  return project.title;
}

QString projectSubtitle(const QWidget* context, const ChatProject& project) {
  const QString base = core::i18n::tr(context, QStringLiteral("project.message_count"), QStringLiteral("{count} 条消息"),
                                      {{QStringLiteral("count"), project.messageCount}});
  if (!project.workspace.gitEnabled) return base;
  // A git workspace without a branch name still shows that git is on, through the plain word
  // "git".
  const QString branch =
      project.workspace.currentBranch.isEmpty() ? QStringLiteral("git") : project.workspace.currentBranch;
  switch (project.workspace.gitState) {
    case WorkspaceGitState::dirty:
      // The base text becomes one argument of a larger text, so a translation may reorder the
      // parts. With 4 messages, branch "dev" and 2 changed files the fallback reads "4 条消息 · dev ·
      // 2 changes".
      return core::i18n::tr(context, QStringLiteral("project.git_dirty_suffix"),
                            QStringLiteral("{messageCount} · {branch} · {count} changes"),
                            {{QStringLiteral("messageCount"), base},
                             {QStringLiteral("branch"), branch},
                             {QStringLiteral("count"), project.workspace.changedFiles}});
    case WorkspaceGitState::ready:
      return base + QStringLiteral(" · ") + branch;
    default:
      return base;
  }
}

// These words are part of the text keys built in threadStatusLabel, so changing one also changes
// the key that is looked up. The switch has no default, which lets a compiler warn when a new
// status is not handled.
QString threadStatusWord(ThreadRunStatus status) {
  switch (status) {
    case ThreadRunStatus::idle: return QStringLiteral("idle");
    case ThreadRunStatus::active: return QStringLiteral("active");
    case ThreadRunStatus::waitingUser: return QStringLiteral("waiting_user");
    case ThreadRunStatus::completed: return QStringLiteral("completed");
    case ThreadRunStatus::failed: return QStringLiteral("failed");
    case ThreadRunStatus::cancelled: return QStringLiteral("cancelled");
    case ThreadRunStatus::unspecified: break;
  }
  return QStringLiteral("unknown");
}

QString threadStatusLabel(const QWidget* context, ThreadRunStatus status) {
  return core::i18n::tr(context, QStringLiteral("llm.thread_tree.status.") + threadStatusWord(status));
}

// Idle, completed, cancelled and unspecified tasks have no run icon of their own and fall through
// to the pin, then to the chat icons.
ThreadRowIcon threadRowIcon(const ChatThread& thread) {
  switch (thread.status) {
    case ThreadRunStatus::active: return ThreadRowIcon::running;
    case ThreadRunStatus::waitingUser: return ThreadRowIcon::waitingUser;
    case ThreadRunStatus::failed: return ThreadRowIcon::failed;
    default: break;
  }
  if (thread.isPinned) return ThreadRowIcon::pinned;
  // A thread without an id gets the outline icon, which tells it apart from a thread that has one.
  return thread.threadId.isEmpty() ? ThreadRowIcon::chatOutline : ThreadRowIcon::chat;
}

QString threadRowTitle(const QWidget* context, const ChatThread& thread) {
  return thread.title.isEmpty() ? core::i18n::tr(context, QStringLiteral("llm.thread_branch.untitled")) : thread.title;
}

QString threadUnreadText(const QWidget* context, int unreadCount) {
  // Zero and negative counts share the "no unread" text, so a number below 1 is not shown.
  if (unreadCount < 1) return core::i18n::tr(context, QStringLiteral("llm.sidebar.no_unread"), QStringLiteral("无未读"));
  return core::i18n::tr(context, QStringLiteral("llm.sidebar.unread_count"), QStringLiteral("{count} 条未读"),
                        {{QStringLiteral("count"), unreadCount}});
}

namespace {

// Builds one menu entry and looks its label up at once, so the label keeps the language of that
// moment. Without a fallback the lookup has just the key to go on.
SidebarMenuEntry entry(const QWidget* context, const QString& key, const QString& value,
                       const std::optional<QString>& fallback = std::nullopt, bool destructive = false,
                       const QString& automationKey = {}) {
  return SidebarMenuEntry{.labelKey = key,
                          .label = core::i18n::tr(context, key, fallback),
                          .value = value,
                          .destructive = destructive,
                          .key = automationKey};
}

}  // namespace

QList<SidebarMenuEntry> projectMenuEntries(const QWidget* context, const QString& projectId) {
  return {entry(context, QStringLiteral("project.rename_action"), QStringLiteral("rename")),
          entry(context, QStringLiteral("project.ai_rename"), QStringLiteral("ai_rename")),
          SidebarMenuEntry{},
          entry(context, QStringLiteral("common.delete"), QStringLiteral("delete"), std::nullopt, true,
                core::debug::MCPDebugKeys::llmProjectDeleteAction(projectId))};
}

QList<SidebarMenuEntry> threadMenuEntries(const QWidget* context, bool pinned) {
  SidebarMenuEntry rename = entry(context, QStringLiteral("llm.thread_tree.rename"), QStringLiteral("rename"));
  rename.label = core::i18n::tr(context, QStringLiteral("llm.thread_tree.rename"), QStringLiteral("重命名任务"));
  return {rename,
          pinned ? entry(context, QStringLiteral("llm.thread_lifecycle.unpin"), QStringLiteral("unpin"))
                 : entry(context, QStringLiteral("llm.thread_lifecycle.pin"), QStringLiteral("pin")),
          entry(context, QStringLiteral("llm.thread_lifecycle.archive"), QStringLiteral("archive")),
          SidebarMenuEntry{},
          entry(context, QStringLiteral("llm.thread_lifecycle.delete"), QStringLiteral("delete"), std::nullopt, true)};
}

// Meant for values from threadMenuEntries. The project menu also uses "delete", and passing that
// here would yield deleteThread, so the caller must know which menu a value came from.
std::optional<ThreadLifecycleAction> threadMenuAction(const QString& value) {
  if (value == QLatin1String("pin")) return ThreadLifecycleAction::pin;
  if (value == QLatin1String("unpin")) return ThreadLifecycleAction::unpin;
  if (value == QLatin1String("archive")) return ThreadLifecycleAction::archive;
  if (value == QLatin1String("delete")) return ThreadLifecycleAction::deleteThread;
  return std::nullopt;
}

bool isProjectTreeTask(const ChatThread& thread, const QString& projectId) {
  // The id test drops threads that have none yet, and the lifecycle test accepts nothing but
  // active, so an unspecified lifecycle is left out too.
  return thread.projectId == projectId && !thread.threadId.isEmpty() && thread.parentThreadId.isEmpty() &&
         thread.isUserThread && thread.lifecycle == ThreadLifecycle::active;
}

QList<ChatThread> projectTreeTasks(const QList<ChatThread>& threads, const QString& projectId) {
  QList<ChatThread> kept;
  for (const ChatThread& thread : threads) {
    if (isProjectTreeTask(thread, projectId)) kept.append(thread);
  }
  return kept;
}

// Example: a reload after a failure has both an error and the loading flag, so progress shows, the
// error does not, and an earlier value still fills the lists. Once loading ends with the error,
// the lists are emptied.
SidebarSectionsPlan planSidebarSections(const core::state::AsyncValue<ThreadSidebarProjection>& projection) {
  SidebarSectionsPlan plan;
  plan.showProjectionError = projection.hasError() && !projection.isLoading();
  plan.showProgress = projection.isLoading();
  const auto& value = projection.valueOrNone();
  if (value && !plan.showProjectionError) {
    plan.pinned = value->pinnedEntries;
    plan.recent = value->recentEntries;
  }
  // Depends on the value alone, so it can be set together with the progress or error flag when an
  // earlier value lists failed projects.
  plan.showPartialWarning = value && !value->failedProjectIds.isEmpty();
  return plan;
}

QString projectSectionId(const QString& projectId) { return QStringLiteral("project_") + projectId; }

}  // namespace features::agent
