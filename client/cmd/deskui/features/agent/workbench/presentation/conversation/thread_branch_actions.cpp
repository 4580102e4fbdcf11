/*
 * Runs two dialog-driven coroutines on the current thread: forking it at a message, and moving to
 * another thread of the project. Both return at once on a null container, show a dialog and go on
 * when it closes. The fork and the switch themselves are left to the thread branch controller,
 * while a fork's outcome or a failed listing is reported through the app feedback. What was read
 * before a suspension may be stale after it, so the picker checks its parent widget and the
 * session again once the list arrives.
 */
#include "features/agent/workbench/presentation/conversation/thread_branch_actions.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/session.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/domain/session/thread_branch_controller.h"

#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace {

QString t(core::state::ProviderContainer* ref, const char* key, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(ref, QString::fromLatin1(key), std::nullopt, args);
}

// One radio entry per thread; choosing any entry (the current one too) closes with it.
QCoro::Task<std::optional<ChatThread>> pickThread(QWidget* context, core::state::ProviderContainer* ref,
                                                  const QList<ChatThread>& threads, const QString& currentId) {
  // The reference parameters stay valid across the wait because showThreadPicker keeps the list
  // and the current project in its own frame while it awaits this task.
  auto* list = new QWidget();
  list->setObjectName(QStringLiteral("llm_thread_branch_picker_list"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  const QString title = t(ref, "llm.thread_branch.picker_title");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("forum"), title);
  options.content = list;
  options.semanticLabel = title;
  options.scrollable = true;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("llm_thread_branch_picker"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The choice travels beside the dialog's own result: the click handlers and this coroutine share
  // the slot, so it can still be read once the dialog, which deletes itself on close, is gone.
  // Dismissal leaves it empty.
  auto chosen = std::make_shared<std::optional<ChatThread>>();
  for (const auto& thread : threads) {
    const QString name = thread.title.isEmpty() ? t(ref, "llm.thread_branch.untitled") : thread.title;
    const QString count = t(ref, "llm.thread_branch.message_count", {{QStringLiteral("count"), QString::number(thread.messageCount)}});
    // An ampersand in a title would become a keyboard shortcut on a button, so the label is
    // escaped while the accessible name keeps the raw title.
    auto* entry = new QRadioButton(core::widgets::escapeMnemonics(name), list);
    entry->setObjectName(QStringLiteral("llm_thread_branch_") + core::debug::MCPDebugKeys::slug(thread.threadId));
    entry->setChecked(thread.threadId == currentId);
    entry->setAccessibleName(name);
    entry->setAccessibleDescription(count);
    auto* subtitle = new QLabel(count, list);
    subtitle->setProperty("tone", QStringLiteral("secondary"));
    subtitle->setContentsMargins(28, 0, 0, 8);
    column->addWidget(entry);
    column->addWidget(subtitle);
    // clicked also fires for the entry that is already checked, where toggled would stay silent.
    // The thread is captured as a copy, so the handler does not depend on the list.
    QObject::connect(entry, &QRadioButton::clicked, dialog, [dialog, chosen, thread] {
      *chosen = thread;
      dialog->done(core::widgets::AppDialog::kConfirmed);
    });
  }
  dialog->open();
  (void)co_await core::widgets::AppDialog::result(dialog);
  co_return *chosen;
}

}  // namespace

QCoro::Task<> ThreadBranchActions::forkFromMessage(QWidget* context, core::state::ProviderContainer* ref,
                                                   QString messageId) {
  if (ref == nullptr || ref->read(isGeneratingProvider)) co_return;
  QPointer<QWidget> self(context);
  auto* confirm = core::widgets::AppDialog::confirm(
      context, t(ref, "llm.thread_branch.confirm_title"), t(ref, "llm.thread_branch.confirm_message"),
      t(ref, "llm.thread_branch.confirm_action"),
      {.cancelLabel = t(ref, "common.cancel"), .cancelKey = QStringLiteral("llm_thread_branch_cancel"),
       .confirmKey = QStringLiteral("llm_thread_branch_confirm")});
  // The result is an optional: a cancel and a dialog closed without an answer both differ from
  // true and end here.
  if (co_await core::widgets::AppDialog::result(confirm) != std::optional<bool>(true)) co_return;
  auto& feedback = ref->read(core::feedback::appFeedbackProvider.notifier());
  try {
    const auto forked = co_await ref->read(threadBranchControllerProvider.notifier()).forkCurrentThreadAtMessage(messageId);
    if (forked) feedback.success(t(ref, "llm.thread_branch.created"));
  } catch (...) {
    feedback.error(t(ref, "llm.thread_branch.failed"));
  }
}

QCoro::Task<> ThreadBranchActions::showThreadPicker(QWidget* context, core::state::ProviderContainer* ref) {
  if (ref == nullptr) co_return;
  const auto current = currentProjectValue(ref->read(currentProjectProvider));
  if (!current || current->threadId.isEmpty()) co_return;
  QPointer<QWidget> self(context);
  const auto threads = ref->read(chatSessionGatewaysProvider).threads;
  // Taken before the list is requested and compared after the wait: if the session scope changed
  // in between, no picker opens.
  const auto session = ref->read(core::state::sessionScopeProvider);
  QList<ChatThread> listed;
  try {
    listed = co_await threads->listUserThreads(current->id);
  } catch (...) {
    ref->read(core::feedback::appFeedbackProvider.notifier()).error(t(ref, "llm.thread_branch.load_failed"));
    co_return;
  }
  // Another session's threads are not offered in this one.
  if (!self || listed.isEmpty() || ref->read(core::state::sessionScopeProvider) != session) co_return;
  // Picking the thread that is already current is passed on as well; a dismissed picker selects
  // nothing.
  const auto chosen = co_await pickThread(context, ref, listed, current->threadId);
  if (chosen) (void)ref->read(threadBranchControllerProvider.notifier()).selectThread(current->id, *chosen);
}

}  // namespace features::agent
