/*
 * Runs the deletion of a project as one coroutine that asks, calls and reports in turn.
 * confirmProjectDelete() stops early while an answer is being generated, then takes the typed name
 * and the choice about the workspace folder before it calls the project list. Each dialog class
 * pairs an open(), which builds and shows the dialog at once, with a show(), which awaits its
 * result code and turns it into a value. A purge that comes back incomplete leads to the result
 * dialog, whose retry repeats the call with the same request id and choice. The sidebar can go
 * away during any wait, so the flow checks it again before going on.
 */
#include "features/agent/workbench/presentation/project_list/project_deletion_dialogs.h"

#include "core/feedback/caught_failure.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/page_flow.h"
#include "core/widgets/plain_text.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/project_list/sidebar_dialog_frame.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QUuid>
#include <QVBoxLayout>

namespace features::agent {

using core::debug::MCPDebugKeys;

namespace {

// Result codes for QDialog-style done(). Rejected and Accepted are 0 and 1, so the codes here
// start well above them and a plain close can't be taken for a choice or a retry.
constexpr int kDispositionCodeBase = 100;
constexpr int kRetryCode = 200;

QString text(const QWidget* context, const QString& key, const std::optional<QString>& fallback = std::nullopt,
             const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, key, fallback, args);
}

// The label has no parent yet; adding it to the dialog's column layout gives it one, and with it
// an owner.
QLabel* wrapped(const QString& value, const QString& name = {}) {
  auto* label = core::widgets::plainLabel(value);
  label->setWordWrap(true);
  label->setObjectName(name);
  return label;
}

}  // namespace

// Returns with the dialog already open and does not wait for an answer; show() does the waiting.
// The choice travels in the dialog's result code, so no state is kept outside the dialog.
core::widgets::ResponsiveDialog* ProjectDeletionDispositionDialog::open(QWidget* context, const ChatProject& project) {
  const bool managed = project.workspace.ownership == WorkspaceOwnership::managed;
  auto built = makeSidebarDialog(context, {.name = QStringLiteral("llm_project_delete_files"),
                                           .icon = QStringLiteral("folder_delete"),
                                           .title = text(context, QStringLiteral("project.delete.files_title")),
                                           .cancelLabel = text(context, QStringLiteral("common.cancel"), QStringLiteral("取消")),
                                           .confirmLabel = text(context, QStringLiteral("project.delete.execute_keep")),
                                           .danger = false});
  built.confirm->setObjectName(MCPDebugKeys::llmProjectDeleteExecute(project.id));
  built.column->addWidget(wrapped(text(context, QStringLiteral("project.delete.files_message"))));
  // The group belongs to the dialog and lives as long as its handlers need it. Button ids are the
  // enum values, which lets checkedId() be compared with the enum and sent through the result
  // code.
  auto* group = new QButtonGroup(built.dialog);
  auto* keep = new QRadioButton(text(context, QStringLiteral("project.delete.keep_files")));
  keep->setObjectName(MCPDebugKeys::llmProjectDeleteDisposition(QStringLiteral("keep")));
  // Checked before the idToggled connection exists, so the handler does not run for it. The
  // confirm button's first label is therefore set above to the matching execute_keep text.
  keep->setChecked(true);
  group->addButton(keep, static_cast<int>(ProjectWorkspaceDisposition::keep));
  built.column->addWidget(keep);
  // Without the second radio button, checkedId() can't become deleteManaged, so a workspace with
  // other ownership gets a note instead and its dialog can't ask for the folder to be deleted.
  if (managed) {
    auto* remove = new QRadioButton(text(context, QStringLiteral("project.delete.delete_managed_files")));
    remove->setObjectName(MCPDebugKeys::llmProjectDeleteDisposition(QStringLiteral("delete_managed")));
    group->addButton(remove, static_cast<int>(ProjectWorkspaceDisposition::deleteManaged));
    built.column->addWidget(remove);
    auto* explanation = wrapped(text(context, QStringLiteral("project.delete.managed_files_explanation")));
    explanation->setContentsMargins(28, 0, 0, 0);
    explanation->setProperty("textRole", QStringLiteral("bodySmall"));
    built.column->addWidget(explanation);
  } else {
    auto* note = wrapped(text(context, QStringLiteral("project.delete.user_workspace_retained")),
                         QStringLiteral("llm_project_delete_user_workspace_note"));
    note->setProperty("textRole", QStringLiteral("bodySmall"));
    built.column->addWidget(note);
  }
  QPointer<QPushButton> confirm(built.confirm);
  // Switching the choice emits idToggled for the button turned off and for the one turned on. The
  // handler ignores both arguments and reads checkedId(), so the label follows the group's current
  // choice whichever signal comes last.
  QObject::connect(group, &QButtonGroup::idToggled, built.dialog, [confirm, group, context](int, bool) {
    if (!confirm) return;
    const bool deleting = group->checkedId() == static_cast<int>(ProjectWorkspaceDisposition::deleteManaged);
    confirm->setText(text(context, deleting ? QStringLiteral("project.delete.execute_managed")
                                            : QStringLiteral("project.delete.execute_keep")));
  });
  auto* dialog = built.dialog;
  // The group is exclusive and starts with keep checked, so checkedId() is a real enum value here,
  // not the -1 of an empty selection.
  QObject::connect(built.confirm, &QPushButton::clicked, dialog,
                   [dialog, group] { dialog->done(kDispositionCodeBase + group->checkedId()); });
  dialog->open();
  return dialog;
}

// The project is taken by value, so the coroutine holds its own copy while it is suspended.
QCoro::Task<std::optional<ProjectWorkspaceDisposition>> ProjectDeletionDispositionDialog::show(QWidget* context,
                                                                                              ChatProject project) {
  const int code = co_await core::widgets::dialogFinished(open(context, project));
  if (code == kDispositionCodeBase + static_cast<int>(ProjectWorkspaceDisposition::keep)) {
    co_return ProjectWorkspaceDisposition::keep;
  }
  if (code == kDispositionCodeBase + static_cast<int>(ProjectWorkspaceDisposition::deleteManaged)) {
    co_return ProjectWorkspaceDisposition::deleteManaged;
  }
  // Any other code, such as that of a cancelled or closed dialog, means no choice was made; the
  // caller then stops before anything is deleted.
  co_return std::nullopt;
}

// Translation keys are built from the numeric values: a resource of kind 2 with outcome 1 joins
// the texts of project.delete.resource.2 and project.delete.outcome.1 with a colon. A new kind or
// outcome therefore needs its own translation entry. Every status except blocked gets the partial
// message, which suits the delete flow because it returns on completed before opening this dialog.
QStringList ProjectPurgeResultDialog::lines(const QWidget* context, const ProjectPurgeReport& report) {
  QStringList out{text(context, report.status == ProjectPurgeStatus::blocked ? QStringLiteral("project.delete.blocked_message")
                                                                              : QStringLiteral("project.delete.partial_message"))};
  for (const ProjectPurgeResource& resource : report.resources) {
    out.append(text(context, QStringLiteral("project.delete.resource.") + QString::number(resource.kind)) +
               QStringLiteral(": ") +
               text(context, QStringLiteral("project.delete.outcome.") + QString::number(resource.outcome)));
  }
  for (const ProjectPurgeBlocker& blocker : report.blockers) {
    out.append(text(context, QStringLiteral("project.delete.blocker"), QStringLiteral("{kind}：{count}"),
                    {{QStringLiteral("kind"),
                      text(context, QStringLiteral("project.delete.blocker_kind.") + QString::number(blocker.kind))},
                     {QStringLiteral("count"), blocker.count}}));
  }
  return out;
}

core::widgets::ResponsiveDialog* ProjectPurgeResultDialog::open(QWidget* context, const ProjectPurgeReport& report) {
  auto built = makeSidebarDialog(
      context, {.name = QStringLiteral("llm_project_purge_result"),
                .icon = QStringLiteral("report_problem"),
                .title = text(context, QStringLiteral("project.delete.incomplete_title")),
                .cancelLabel = text(context, QStringLiteral("common.close")),
                .confirmLabel = report.retryRequired ? text(context, QStringLiteral("common.retry"), QStringLiteral("重试"))
                                                     : QString()});
  for (const QString& line : lines(context, report)) built.column->addWidget(wrapped(line));
  auto* dialog = built.dialog;
  // Without a confirm button nothing can finish the dialog with kRetryCode, so show() then returns
  // false and the delete flow ends.
  if (built.confirm) {
    built.confirm->setObjectName(QStringLiteral("llm_project_purge_retry"));
    QObject::connect(built.confirm, &QPushButton::clicked, dialog, [dialog] { dialog->done(kRetryCode); });
  }
  dialog->open();
  return dialog;
}

QCoro::Task<bool> ProjectPurgeResultDialog::show(QWidget* context, ProjectPurgeReport report) {
  co_return co_await core::widgets::dialogFinished(open(context, report)) == kRetryCode;
}

namespace {

// Built outside the flow: the coroutine only awaits.
core::widgets::ResponsiveDialog* openNamedConfirmation(QWidget* sidebar, const ChatProject& project) {
  // The same arguments fill {name} in the question and in the prompt above the input, so both show
  // the title the user is asked to type.
  const core::i18n::I18nArgs name{{QStringLiteral("name"), project.title}};
  core::widgets::AppDialog::NamedDangerOptions options;
  options.confirmLabel = text(sidebar, QStringLiteral("project.delete.btn"));
  options.cancelKey = MCPDebugKeys::llmProjectDeleteCancel(project.id);
  options.confirmKey = MCPDebugKeys::llmProjectDeleteConfirm(project.id);
  return core::widgets::AppDialog::confirmNamedDanger(
      sidebar, text(sidebar, QStringLiteral("project.delete.title")),
      text(sidebar, QStringLiteral("project.delete.confirm"), std::nullopt, name), project.title,
      text(sidebar, QStringLiteral("common.type_name_to_confirm"), QStringLiteral("输入“{name}”以确认"), name),
      MCPDebugKeys::llmProjectDeleteNameInput(project.id), options);
}

core::widgets::ResponsiveDialog* openGeneratingNotice(QWidget* sidebar) {
  return core::widgets::AppDialog::info(sidebar, text(sidebar, QStringLiteral("project.delete.active_title")),
                                        text(sidebar, QStringLiteral("project.delete.active_message")));
}

// With a failures gateway, the exception is posted together with the text built from its public
// message. Without one, the {error} argument is empty and just the text is shown.
void reportDeleteFailure(QWidget* sidebar, core::state::ProviderContainer& container, const std::exception_ptr& error) {
  const auto failures = container.read(chatSessionGatewaysProvider).failures;
  const QString message = failures ? failures->publicMessage(error) : QString();
  const QString shown = text(sidebar, QStringLiteral("project.delete.failed"), std::nullopt, {{QStringLiteral("error"), message}});
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());
  if (failures) {
    core::feedback::postFailure(feedback, core::feedback::publicFailureTold(error, shown));
  } else {
    feedback.error(shown);
  }
}

}  // namespace

// The project is copied into the coroutine, so its id and title stay valid over the dialogs and
// the deletion call. A sidebar outside any provider scope ends the flow without a message.
QCoro::Task<> confirmProjectDelete(QWidget* sidebar, ChatProject project) {
  // The raw pointer would dangle if the sidebar were destroyed during an await; this one turns
  // null and is tested before the sidebar is used for the next step.
  QPointer<QWidget> shown(sidebar);
  auto* container = core::state::findScope(sidebar);
  if (container == nullptr) co_return;
  // A deletion's answer that comes after the sign-out or after the page was left offers nothing.
  const core::widgets::PageFlow flow(sidebar);
  if (container->read(isGeneratingProvider)) {
    co_await core::widgets::AppDialog::result(openGeneratingNotice(sidebar));
    co_return;
  }
  const auto confirmed = co_await core::widgets::AppDialog::result(openNamedConfirmation(sidebar, project));
  // An answer other than true ends the flow, so a dismissed confirmation counts as a refusal.
  if (confirmed != true || !shown) co_return;
  const auto disposition = co_await ProjectDeletionDispositionDialog::show(sidebar, project);
  if (!disposition || !shown) co_return;
  // One id for this deletion and each retry of it, so the node agent sees one request.
  const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  auto& list = container->read(projectListProvider.notifier());
  // Each pass is one deletion call. For example, a partial report followed by a retry leads to a
  // second call with the same requestId and disposition, and a completed report then ends the
  // flow. The condition also covers a sidebar destroyed while the result dialog was open.
  while (shown) {
    ProjectPurgeReport report;
    std::exception_ptr failure;
    try {
      report = co_await list.deleteProject(project.id, requestId, *disposition);
    } catch (...) {
      // The exception is kept rather than reported here, so that the check below comes first and
      // drops a failure just as it drops a report once the page has been left.
      failure = std::current_exception();
    }
    if (!shown || !flow.holds()) co_return;
    if (failure) {
      reportDeleteFailure(sidebar, *container, failure);
      // A call that throws ends the flow after its message; the retry dialog is reserved for calls
      // that returned a report.
      co_return;
    }
    if (report.status == ProjectPurgeStatus::completed) co_return;
    if (!co_await ProjectPurgeResultDialog::show(sidebar, report)) co_return;
  }
}

}  // namespace features::agent
