#pragma once

// The changes the sidebar's rows start: pin, unpin, archive and delete of a task (delete asks
// first), renaming a task, and renaming a project by hand or from its last request. Each
// reports its outcome through the app's feedback; dialogs only collect the value.

#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/session/chat_session_gateways.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace core::widgets {
class ResponsiveDialog;
}

namespace features::agent {

QCoro::Task<> mutateSidebarTask(QWidget* context, ChatThread thread, ThreadLifecycleAction action);
QCoro::Task<> renameSidebarTask(QWidget* context, ChatThread thread);

// The task rename dialog: the title as typed, or none when cancelled.
QCoro::Task<std::optional<QString>> showTaskRenameDialog(QWidget* context, QString title);
inline constexpr int kTaskTitleMaxLength = 120;

// Opens the project rename dialog and returns at once. The shown title changes at once; a
// refused or failed rename puts the old title back and shows the error.
core::widgets::ResponsiveDialog* showProjectRenameDialog(QWidget* context, const ChatProject& project);
// The rename the dialog's confirm starts with the trimmed title.
QCoro::Task<> renameProject(QWidget* context, ChatProject project, QString title);

// Names the project from the last request of its task, on this machine.
QCoro::Task<> localProjectRename(QWidget* context, ChatProject project);

}  // namespace features::agent
