/*
 * Runs the sidebar's changes as coroutines that may ask in a dialog, pass the change to a
 * controller or notifier, and report the outcome as feedback. State is reached through the
 * provider container found from the calling widget; without one the action ends silently. The four
 * coroutines that change state keep a QPointer to that widget, because it can be destroyed while
 * they are suspended. A project rename shows its new title before the request is answered and
 * takes it back when needed, while a task rename leaves the title alone until the controller has
 * acted.
 */
#include "features/agent/workbench/presentation/project_list/sidebar_task_actions.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/field_enter.h"
#include "features/agent/domain/session/message_list.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/thread_branch_controller.h"
#include "features/agent/workbench/presentation/project_list/sidebar_dialog_frame.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace features::agent {

namespace {

// Differs from QDialog's Rejected (0) and Accepted (1), so a dialog that closes in an ordinary
// way, such as by Escape, is not taken for a save.
constexpr int kSavedCode = 300;

QString text(const QWidget* context, const QString& key, const std::optional<QString>& fallback = std::nullopt,
             const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, key, fallback, args);
}

core::feedback::AppFeedbackNotifier& feedback(core::state::ProviderContainer& container) {
  return container.read(core::feedback::appFeedbackProvider.notifier());
}

// Gives an empty text when no failure translator is set, so the {error} part of a message is then
// blank and the raw exception is not shown.
QString publicMessage(core::state::ProviderContainer& container, const std::exception_ptr& error) {
  const auto failures = container.read(chatSessionGatewaysProvider).failures;
  return failures ? failures->publicMessage(error) : QString();
}

// Dialogs and texts with arguments are built outside the coroutines: braced temporaries inside
// a coroutine's full expressions are where compilers still go wrong.
core::widgets::ResponsiveDialog* openDeleteConfirmation(QWidget* context, const QString& threadId) {
  core::widgets::AppDialog::DangerOptions options;
  options.cancelLabel = text(context, QStringLiteral("common.cancel"));
  options.confirmLabel = text(context, QStringLiteral("llm.thread_lifecycle.delete"));
  // The thread id is part of the key, so the confirm button can be told apart from that of another
  // task.
  options.confirmKey = core::debug::MCPDebugKeys::llmThreadLifecycleAction(threadId, QStringLiteral("delete_confirm"));
  return core::widgets::AppDialog::confirmDanger(
      context, text(context, QStringLiteral("llm.sidebar.delete_title"), QStringLiteral("删除任务？")),
      text(context, QStringLiteral("llm.sidebar.delete_message"), QStringLiteral("任务将移入最近删除，并可在任务管理中恢复。")),
      options);
}

// Reads the translator for the exception and fills {error} with its text. The context is needed
// for the lookup, so each caller checks that its widget still exists first.
void postError(QWidget* context, core::state::ProviderContainer& container, const QString& key,
               const std::optional<QString>& fallback, const std::exception_ptr& error) {
  const core::i18n::I18nArgs args{{QStringLiteral("error"), publicMessage(container, error)}};
  feedback(container).error(text(context, key, fallback, args));
}

SidebarDialog makeTaskRenameDialog(QWidget* context) {
  SidebarDialogSpec spec;
  spec.name = QStringLiteral("llm_thread_rename");
  spec.icon = QStringLiteral("edit");
  spec.title = text(context, QStringLiteral("llm.thread_tree.rename"), QStringLiteral("重命名任务"));
  spec.cancelLabel = text(context, QStringLiteral("common.cancel"), QStringLiteral("取消"));
  spec.confirmLabel = text(context, QStringLiteral("common.save"), QStringLiteral("保存"));
  return makeSidebarDialog(context, spec);
}

// Shared by the manual rename and the generated title, so that both describe the same outcome in
// the same words.
QString titleNotStoredText(const QWidget* context) {
  return text(context, QStringLiteral("llm.feedback.title_list_not_loaded"), QStringLiteral("项目列表尚未读取，标题未更改"));
}

QString titleKeptOtherText(const QWidget* context) {
  return text(context, QStringLiteral("llm.feedback.title_kept_other"),
              QStringLiteral("标题未按所填保存：本地服务保存了另一个标题，列表显示它保存的标题"));
}

// Changes the current project if it is the one being renamed. It copies the present value instead
// of the one passed in, so other fields that changed since the dialog opened are kept.
void previewTitle(CurrentProjectNotifier& current, const ChatProject& project, const QString& title) {
  if (const auto now = currentProjectValue(current.state()); now && now->id == project.id) {
    current.setProject(now->copyWith({.title = title}));
  }
}

// Undoes previewTitle as long as its title is still showing. Example: "A" was previewed as "B"; if
// the title has meanwhile become "C", the comparison fails and "C" stays.
void restoreTitle(CurrentProjectNotifier& current, const ChatProject& project, const QString& title) {
  if (const auto now = currentProjectValue(current.state()); now && now->id == project.id && now->title == title) {
    current.setProject(now->copyWith({.title = project.title}));
  }
}

}  // namespace

// The thread is taken by value because the coroutine goes on after the caller's own copy may be
// gone.
QCoro::Task<> mutateSidebarTask(QWidget* context, ChatThread thread, ThreadLifecycleAction action) {
  QPointer<QWidget> shown(context);
  auto* container = core::state::findScope(context);
  if (container == nullptr) co_return;
  // Deletion is the one action that asks first; pin, unpin and archive go straight to the
  // controller.
  if (action == ThreadLifecycleAction::deleteThread) {
    auto* ask = openDeleteConfirmation(context, thread.threadId);
    const auto confirmed = co_await core::widgets::AppDialog::result(ask);
    // Anything but an explicit true counts as a refusal, including a dialog that ended without an
    // answer. The widget is tested as well because it may have been closed while the question was
    // open.
    if (confirmed != true || !shown) co_return;
  }
  const QString replacementTitle = text(context, QStringLiteral("llm.sidebar.new_task_default"), QStringLiteral("新任务"));
  try {
    const auto result = co_await container->read(threadBranchControllerProvider.notifier())
                            .mutateLifecycle(thread, action, replacementTitle);
    // An empty result ends without any message, neither success nor failure.
    if (!result) co_return;
    // Pending means the change went through but the local state has not caught up yet, so the user
    // gets a warning in place of plain success.
    if (result->reconciliation == ThreadLifecycleReconciliation::pending) {
      feedback(*container).warning(text(context, QStringLiteral("llm.thread_lifecycle.local_reconcile_pending")));
    } else {
      feedback(*container).success(text(context, QStringLiteral("llm.thread_lifecycle.updated")));
    }
  } catch (...) {
    feedback(*container).error(text(context, QStringLiteral("llm.thread_lifecycle.update_failed")));
  }
}

// Builds the dialog, waits for it to finish and returns the text. An empty field that is saved
// gives an empty string, which differs from the none of a cancelled dialog.
QCoro::Task<std::optional<QString>> showTaskRenameDialog(QWidget* context, QString title) {
  auto built = makeTaskRenameDialog(context);
  auto* caption = new QLabel(text(context, QStringLiteral("common.name"), QStringLiteral("名称")));
  // The title is cut to the limit before it enters the field, so a title of 130 characters starts
  // at "120/120".
  auto* field = new QLineEdit(title.left(kTaskTitleMaxLength));
  field->setObjectName(QStringLiteral("llm_thread_rename_field"));
  field->setMaxLength(kTaskTitleMaxLength);
  field->setAccessibleName(caption->text());
  caption->setBuddy(field);
  auto* counter = new QLabel;
  counter->setAlignment(Qt::AlignRight);
  counter->setObjectName(QStringLiteral("llm_thread_rename_counter"));
  // The size counts UTF-16 units, so a character outside the basic plane, such as many emoji, adds
  // two.
  const auto count = [counter, field] {
    counter->setText(QStringLiteral("%1/%2").arg(field->text().size()).arg(kTaskTitleMaxLength));
  };
  // The first call fills the counter, because textChanged is emitted for later changes and not for
  // the text the field was created with.
  count();
  QObject::connect(field, &QLineEdit::textChanged, counter, count);
  built.column->addWidget(caption);
  built.column->addWidget(field);
  built.column->addWidget(counter);
  auto* dialog = built.dialog;
  // Lives in the coroutine frame, which stays suspended until the dialog finishes, so the click
  // handler can write to it by reference. The text is taken at the click, so the field is not read
  // after the dialog has ended.
  QString saved;
  QObject::connect(built.confirm, &QPushButton::clicked, dialog, [dialog, field, &saved] {
    saved = field->text();
    dialog->done(kSavedCode);
  });
  // open() shows the dialog without blocking; the wait happens in the co_await below, and the
  // event loop keeps running meanwhile.
  dialog->open();
  field->setFocus(Qt::OtherFocusReason);
  const int code = co_await core::widgets::dialogFinished(dialog);
  if (code != kSavedCode) co_return std::nullopt;
  co_return saved;
}

// Asks for the title first and looks up the container afterwards, once it is known that the widget
// outlived the dialog.
QCoro::Task<> renameSidebarTask(QWidget* context, ChatThread thread) {
  QPointer<QWidget> shown(context);
  const auto title = co_await showTaskRenameDialog(context, thread.title);
  if (!title || !shown) co_return;
  auto* container = core::state::findScope(context);
  if (container == nullptr) co_return;
  try {
    co_await container->read(threadBranchControllerProvider.notifier()).renameThread(thread, *title);
  } catch (...) {
    // The task keeps its title; the list is not reloaded.
    if (shown) postError(context, *container, QStringLiteral("llm.thread_tree.rename_failed"), std::nullopt, std::current_exception());
  }
}

// Example, renaming "A" to "B": "B" shows at once. If it is stored, nothing more happens; if the
// request fails or the project is not listed, "A" returns with a message; if another title was
// kept, there is a warning and no return to "A". The title is expected to be trimmed already.
QCoro::Task<> renameProject(QWidget* context, ChatProject project, QString title) {
  // An empty or unchanged title ends here without a request and without a message.
  if (title.isEmpty() || title == project.title) co_return;
  QPointer<QWidget> shown(context);
  auto* container = core::state::findScope(context);
  if (container == nullptr) co_return;
  auto& current = container->read(currentProjectProvider.notifier());
  previewTitle(current, project, title);
  // The failure is kept so that putting the title back and checking the widget are written once
  // for both failed and refused renames.
  std::exception_ptr failure;
  auto stored = ProjectRetitle::notListed;
  try {
    stored = co_await container->read(projectListProvider.notifier()).retitleProject(project.id, title);
  } catch (...) {
    failure = std::current_exception();
  }
  // Success needs no message because the previewed title is already the right one.
  if (!failure && stored == ProjectRetitle::stored) co_return;
  // The early title was only a preview: the node agent kept the old one, or the one it answered shows.
  if (failure || stored != ProjectRetitle::keptOther) restoreTitle(current, project, title);
  // The title was put back above without this check, since the shared state outlives the widget;
  // just the messages below need the widget for their texts.
  if (!shown) co_return;
  if (failure) {
    postError(context, *container, QStringLiteral("project.rename.failed"), std::nullopt, failure);
  } else if (stored == ProjectRetitle::keptOther) {
    feedback(*container).warning(titleKeptOtherText(context));
  } else {
    feedback(*container).warning(titleNotStoredText(context));
  }
}

core::widgets::ResponsiveDialog* showProjectRenameDialog(QWidget* context, const ChatProject& project) {
  auto built = makeSidebarDialog(context, {.name = QStringLiteral("llm_project_rename"),
                                           .icon = QStringLiteral("drive_file_rename_outline"),
                                           .title = text(context, QStringLiteral("project.rename.title"), QStringLiteral("重命名项目")),
                                           .cancelLabel = text(context, QStringLiteral("common.cancel"), QStringLiteral("取消")),
                                           .confirmLabel = text(context, QStringLiteral("common.confirm"), QStringLiteral("确定"))});
  auto* field = new QLineEdit(project.title);
  field->setObjectName(QStringLiteral("llm_project_rename_field"));
  field->setPlaceholderText(text(context, QStringLiteral("project.rename.hint"), QStringLiteral("输入项目名称")));
  field->setAccessibleName(field->placeholderText());
  built.column->addWidget(field);
  auto* dialog = built.dialog;
  QPointer<QWidget> shown(context);
  // Copies the project, because the reference parameter is gone by the time the user confirms. The
  // widget is held by QPointer, as it may be destroyed before the dialog is.
  const auto submit = [dialog, field, shown, project] {
    // Read before the dialog closes. "  New  " is passed on as "New", and a field of spaces
    // becomes empty, which renameProject ignores.
    const QString title = field->text().trimmed();
    dialog->accept();
    // The returned task is not awaited: a QCoro task starts running when it is called and
    // continues on its own. renameProject turns a failed request into feedback, so nobody has to
    // wait here for its error.
    if (shown) renameProject(shown, project, title);
  };
  QObject::connect(built.confirm, &QPushButton::clicked, dialog, submit);
  // Enter submits once: the dialog's default does not press it again.
  core::widgets::keepEnterInField(field);
  QObject::connect(field, &QLineEdit::returnPressed, dialog, submit);
  dialog->open();
  field->setFocus(Qt::OtherFocusReason);
  return dialog;
}

// Works in two stages, each with its own error handling: read the conversation, then generate a
// title from it. Feedback that work has started appears between the two.
QCoro::Task<> localProjectRename(QWidget* context, ChatProject project) {
  QPointer<QWidget> shown(context);
  auto* container = core::state::findScope(context);
  if (container == nullptr) co_return;
  // The message list is read without naming a project, so the project has to be made current
  // before that.
  container->read(currentProjectProvider.notifier()).setProject(project);
  try {
    co_await container->read(messageListProvider.future());
  } catch (...) {
    // The conversation could not be read: nothing is named from it, and that is said.
    if (shown) {
      postError(context, *container, QStringLiteral("llm.feedback.ai_naming_failed"), QStringLiteral("本地命名失败: {error}"),
                std::current_exception());
    }
    co_return;
  }
  // The user may have switched projects while the messages loaded. The list would then belong to
  // another conversation, so the naming stops without a message.
  const auto now = currentProjectValue(container->read(currentProjectProvider));
  if (!shown || !now || now->id != project.id) co_return;
  feedback(*container).info(text(context, QStringLiteral("llm.feedback.ai_naming"), QStringLiteral("正在本地生成标题...")));
  try {
    const auto outcome = co_await container->read(messageListProvider.notifier()).generateTitleForProject(project);
    // The title may already have been written at this point; a vanished widget just means that the
    // outcome is not announced.
    if (!shown) co_return;
    // Only a title the node agent stored is said to be updated.
    switch (outcome) {
      case ProjectTitleOutcome::written:
        feedback(*container).success(text(context, QStringLiteral("llm.feedback.title_updated"), QStringLiteral("标题已更新")));
        break;
      // No request and a blank generated title have the same meaning for the user: there was
      // nothing to name the project from.
      case ProjectTitleOutcome::noRequest:
      case ProjectTitleOutcome::blankTitle:
        feedback(*container).warning(text(context, QStringLiteral("llm.feedback.title_no_request"),
                                          QStringLiteral("没有可用来命名的请求，标题未更改")));
        break;
      case ProjectTitleOutcome::listNotLoaded:
        feedback(*container).warning(titleNotStoredText(context));
        break;
      case ProjectTitleOutcome::keptOther:
        feedback(*container).warning(titleKeptOtherText(context));
        break;
    }
  } catch (...) {
    if (!shown) co_return;
    postError(context, *container, QStringLiteral("llm.feedback.ai_naming_failed"), QStringLiteral("本地命名失败: {error}"),
              std::current_exception());
  }
}

}  // namespace features::agent
