/*
 * Builds the collaboration form as plain widgets first, hands them to the base dialog, and then
 * wires them to a small set of choices: target, kind, trigger flag and request id. Opening goes
 * through show(), which displays the dialog, starts the thread listing beside it and deletes the
 * dialog once it has finished. User input runs through the choose and set methods, which drop the
 * request id, while refresh() derives visibility, enabled state and button text from the current
 * state. send() checks the input, copies it into one message and lets the base's save run carry
 * it. Both coroutines can resume late, so the open_ flag, cleared in done(), decides whether an
 * answer may still touch the dialog.
 */
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_dialog.h"

#include "core/async/frame.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_activity.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace dialog_parts = core::widgets::dialog_parts;
namespace parts = core::widgets::settings_parts;
using core::debug::MCPDebugKeys;
namespace {

// A null fallback is passed on as "no fallback" rather than as an empty string. The context widget
// is what the translation is looked up through, so it has to be a live widget.
QString text(const QWidget* context, const char* key, const char* fallback = nullptr,
             const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key),
                        fallback ? std::optional<QString>(QString::fromUtf8(fallback)) : std::nullopt, args);
}

// The order is the order of the rows in the kind box: row i stands for kKinds[i], and the
// activated handler indexes this array directly. The last entry must stay userGuidance, because
// the constructor preselects the last row while kindValue_ starts as userGuidance.
constexpr AgentMessageKind kKinds[] = {AgentMessageKind::delegation, AgentMessageKind::followUp,
                                       AgentMessageKind::progress,   AgentMessageKind::result,
                                       AgentMessageKind::blocked,    AgentMessageKind::cancelRequest,
                                       AgentMessageKind::userGuidance};
// Runs parallel to kKinds, entry for entry, and supplies the debug key of each row. A kind added
// to one array needs its name at the same position in the other, since the constructor reads this
// one by row number.
constexpr const char* kKindNames[] = {"AGENT_MESSAGE_KIND_DELEGATION", "AGENT_MESSAGE_KIND_FOLLOW_UP",
                                      "AGENT_MESSAGE_KIND_PROGRESS",   "AGENT_MESSAGE_KIND_RESULT",
                                      "AGENT_MESSAGE_KIND_BLOCKED",    "AGENT_MESSAGE_KIND_CANCEL_REQUEST",
                                      "AGENT_MESSAGE_KIND_USER_GUIDANCE"};

// The line starts hidden and without text; refresh() and validate() fill it in when there is
// something to report.
QLabel* errorLine(QWidget* parent, const char* objectName) {
  auto* label = parts::textLabel(parent, core::theme::TextRole::bodySmall, "error");
  label->setObjectName(QString::fromLatin1(objectName));
  label->hide();
  return label;
}

}  // namespace

// Example: a thread with id "t2", a title of two spaces and a parent gives "t2", then the user
// thread word, then the child suffix. The Chinese strings are fallbacks, so a translation that
// exists for the key takes their place.
QString collaborationThreadLabel(const QWidget* context, const CollaborationThread& thread) {
  QString label = core::utils::isBlank(thread.title) ? thread.threadId : thread.title;
  label += QStringLiteral(" · ");
  label += thread.isAgent ? text(context, "llm.collaboration.thread_kind.agent", "子 Agent")
                          : text(context, "llm.collaboration.thread_kind.user", "会话");
  if (!thread.parentThreadId.isEmpty()) label += text(context, "llm.collaboration.thread_child", " · 子会话");
  return label;
}

// Carries the widgets from the public constructor to the private one. The base dialog wants its
// options, content and buttons included, when it is constructed, so the widgets have to exist
// before any member of the dialog does. The pointers are plain references into the widget tree;
// activity stays null for a blank thread id.
struct ThreadCollaborationDialog::Parts {
  Options options;
  QComboBox* target = nullptr;
  QProgressBar* targetLoading = nullptr;
  QLabel* targetError = nullptr;
  QComboBox* kind = nullptr;
  QPlainTextEdit* message = nullptr;
  QLabel* counter = nullptr;
  QLabel* messageError = nullptr;
  QCheckBox* trigger = nullptr;
  QLineEdit* correlation = nullptr;
  QLineEdit* replyTo = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* send = nullptr;
  QToolButton* copy = nullptr;
  ThreadCollaborationActivity* activity = nullptr;
};

// Delegates to the private constructor with widgets built by a lambda that runs before the base
// class exists. That is why texts are looked up through parent and not through this. The project
// is passed on as a copy: the order in which arguments are evaluated is not fixed, and moving it
// here could empty the thread id before the lambda reads it.
ThreadCollaborationDialog::ThreadCollaborationDialog(QWidget* parent, ChatProject project)
    : ThreadCollaborationDialog(parent, project, [parent, &project] {
        auto p = std::make_unique<Parts>();
        // Trimmed, so an id of spaces counts as no thread at all: the copy button is disabled and
        // no activity section is made.
        const QString current = core::utils::trimmed(project.threadId);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(Insets::none);
        column->setSpacing(Spacing::md);
        auto* description = parts::textLabel(content, core::theme::TextRole::bodyMedium);
        description->setText(text(parent, "llm.collaboration.description"));
        description->setWordWrap(true);
        column->addWidget(description);

        auto* currentLabel = parts::textLabel(content, core::theme::TextRole::labelLarge);
        currentLabel->setText(text(parent, "llm.collaboration.current_thread"));
        column->addWidget(currentLabel);
        QVBoxLayout* boxColumn = nullptr;
        QFrame* box = parts::card(content, 8, &boxColumn);
        auto* boxRow = new QHBoxLayout;
        auto* id = parts::textLabel(box, core::theme::TextRole::bodySmall);
        id->setObjectName(QStringLiteral("llm_thread_current_id"));
        id->setText(current);
        id->setWordWrap(true);
        // Room for two wrapped lines plus 2 pixels: with a line spacing of 16 the label stops
        // growing at 34. A longer id can still be copied whole with the button.
        id->setMaximumHeight(id->fontMetrics().lineSpacing() * 2 + 2);
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        boxRow->addWidget(id, 1);
        p->copy = parts::iconButton(box, QStringLiteral("content_copy"), QStringLiteral("llm_thread_copy_id"));
        p->copy->setToolTip(text(parent, "llm.collaboration.copy_thread_id"));
        p->copy->setAccessibleName(p->copy->toolTip());
        p->copy->setEnabled(!current.isEmpty());
        boxRow->addWidget(p->copy);
        boxColumn->addLayout(boxRow);
        column->addWidget(box);

        if (!current.isEmpty()) {
          p->activity = new ThreadCollaborationActivity(project.id, current, content);
          column->addWidget(p->activity);
        }

        p->targetLoading = new QProgressBar(content);
        p->targetLoading->setObjectName(QStringLiteral("llm_thread_target_loading"));
        // An equal minimum and maximum of 0 turns a QProgressBar into a busy indicator, which fits
        // a listing whose length is not known.
        p->targetLoading->setRange(0, 0);
        p->targetLoading->setTextVisible(false);
        p->targetLoading->setFixedHeight(3);
        p->targetLoading->setAccessibleName(text(parent, "llm.collaboration.target_thread"));
        column->addWidget(p->targetLoading);
        p->target = new QComboBox(content);
        p->target->setObjectName(QStringLiteral("llm_thread_target"));
        auto* targetRow = new QHBoxLayout;
        targetRow->addWidget(parts::iconLabel(content, QStringLiteral("hub"), 18));
        targetRow->addWidget(dialog_parts::fieldCaption(content, text(parent, "llm.collaboration.target_thread"), p->target));
        targetRow->addStretch(1);
        column->addLayout(targetRow);
        column->addWidget(p->target);
        p->targetError = errorLine(content, "llm_thread_target_error");
        column->addWidget(p->targetError);

        p->kind = new QComboBox(content);
        p->kind->setObjectName(QStringLiteral("llm_thread_message_kind"));
        // Rows are added in array order, which keeps a row number valid as an index into kKinds.
        for (const auto k : kKinds) p->kind->addItem(collaborationKindLabel(parent, k));
        column->addWidget(dialog_parts::fieldCaption(content, text(parent, "llm.collaboration.message_kind", "协作动作"), p->kind));
        column->addWidget(p->kind);

        p->message = new QPlainTextEdit(content);
        p->message->setObjectName(QStringLiteral("llm_thread_message"));
        p->message->setPlaceholderText(text(parent, "llm.collaboration.message_hint"));
        // Tab moves on to the next control instead of typing a tab character, so the keyboard can
        // leave the field.
        p->message->setTabChangesFocus(true);
        // Sizes follow the font: three to eight lines plus 16 pixels. With a line spacing of 18
        // that is 70 to 160 pixels, after which the text scrolls.
        const int line = p->message->fontMetrics().lineSpacing();
        p->message->setMinimumHeight(line * 3 + 16);
        p->message->setMaximumHeight(line * 8 + 16);
        column->addWidget(dialog_parts::fieldCaption(content, text(parent, "llm.collaboration.message"), p->message));
        column->addWidget(p->message);
        auto* messageFoot = new QHBoxLayout;
        p->messageError = errorLine(content, "llm_thread_message_error");
        messageFoot->addWidget(p->messageError, 1);
        p->counter = parts::textLabel(content, core::theme::TextRole::bodySmall, "muted");
        p->counter->setObjectName(QStringLiteral("llm_thread_message_counter"));
        messageFoot->addWidget(p->counter, 0, Qt::AlignRight);
        column->addLayout(messageFoot);

        p->trigger = new QCheckBox(text(parent, "llm.collaboration.trigger_turn", "唤醒并继续目标会话"), content);
        p->trigger->setObjectName(QStringLiteral("llm_thread_trigger_turn"));
        p->trigger->setAccessibleName(p->trigger->text());
        // Matches the initial triggerTurn_ of true. No handler is connected yet, so this does not
        // go through setTriggerTurn().
        p->trigger->setChecked(true);
        column->addWidget(p->trigger);
        auto* triggerHint = parts::textLabel(content, core::theme::TextRole::bodySmall, "muted");
        triggerHint->setText(text(parent, "llm.collaboration.trigger_turn_hint", "关闭时仅投递消息，不启动新的运行"));
        triggerHint->setWordWrap(true);
        column->addWidget(triggerHint);

        p->correlation = new QLineEdit(content);
        p->correlation->setObjectName(QStringLiteral("llm_thread_correlation"));
        column->addWidget(dialog_parts::fieldCaption(content, text(parent, "llm.collaboration.correlation", "关联 ID（可选）"), p->correlation));
        column->addWidget(p->correlation);
        p->replyTo = new QLineEdit(content);
        p->replyTo->setObjectName(QStringLiteral("llm_thread_reply_to"));
        column->addWidget(dialog_parts::fieldCaption(content, text(parent, "llm.collaboration.reply_to", "回复消息 ID（可选）"), p->replyTo));
        column->addWidget(p->replyTo);

        auto* hintRow = new QHBoxLayout;
        hintRow->addWidget(parts::iconLabel(content, QStringLiteral("shield"), 18, parts::IconTone::primary), 0, Qt::AlignTop);
        auto* security = parts::textLabel(content, core::theme::TextRole::bodySmall);
        security->setText(text(parent, "llm.collaboration.security_hint"));
        security->setWordWrap(true);
        hintRow->addWidget(security, 1);
        column->addLayout(hintRow);

        p->cancel =
            dialog_parts::actionButton("text", QStringLiteral("llm_thread_cancel"), text(parent, "common.cancel"));
        p->send = parts::button(nullptr, "filled", QStringLiteral("send"));
        p->send->setObjectName(QStringLiteral("llm_thread_send"));
        auto* title = dialog_parts::title(text(parent, "llm.collaboration.title"), false);
        // The content and both buttons were made without a parent and reach the base dialog
        // through these options. The title's text doubles as the label for assistive technology.
        p->options = Options{.icon = QStringLiteral("hub"),
                             .title = title,
                             .content = content,
                             .actions = {p->cancel, p->send},
                             .semanticLabel = title->text(),
                             .scrollable = true,
                             .barrierDismissible = true};
        return p;
      }()) {}

// Initialisation follows the order in which the header declares the members, and the steps depend
// on it. The base reads p->options before p is moved into parts_; project_ is filled before
// currentThreadId_ is trimmed from it; the widget pointers are read from parts_, as p is empty by
// then. Reordering the declarations would break this.
ThreadCollaborationDialog::ThreadCollaborationDialog(QWidget* parent, ChatProject project, std::unique_ptr<Parts> p)
    : ResponsiveDialog(parent, p->options),
      project_(std::move(project)),
      currentThreadId_(core::utils::trimmed(project_.threadId)),
      parts_(std::move(p)),
      target_(parts_->target),
      targetLoading_(parts_->targetLoading),
      targetError_(parts_->targetError),
      kind_(parts_->kind),
      message_(parts_->message),
      counter_(parts_->counter),
      messageError_(parts_->messageError),
      trigger_(parts_->trigger),
      correlation_(parts_->correlation),
      replyTo_(parts_->replyTo),
      cancel_(parts_->cancel),
      send_(parts_->send),
      copy_(parts_->copy),
      activity_(parts_->activity) {
  setObjectName(QStringLiteral("llm_thread_collaboration_dialog"));
  setAccessibleName(text(parent, "llm.collaboration.title"));
  // Seven kinds give index 6, userGuidance, in step with the default of kindValue_. The handlers
  // are connected further down, so this counts as no choice by the user.
  kind_->setCurrentIndex(static_cast<int>(std::size(kKinds)) - 1);
  for (int i = 0; i < kind_->count(); ++i) {
    // The debug key sits one role above Qt::UserRole. The target box uses the same role for its
    // keys and keeps Qt::UserRole itself for the thread id.
    kind_->setItemData(i, QStringLiteral("llm_thread_message_kind_") + MCPDebugKeys::slug(QLatin1String(kKindNames[i])),
                       Qt::UserRole + 1);
  }
  // Lets the activity section close this dialog. Without a section there is nothing to connect.
  if (activity_) activity_->setCloseRequest([this] { accept(); });
  connect(copy_, &QToolButton::clicked, this, [this] { copyThreadId(); });
  // activated is emitted for a choice made by the user, not for setCurrentIndex(), so setting the
  // boxes from code does not come back through these handlers.
  connect(target_, &QComboBox::activated, this, [this](int i) { chooseTarget(target_->itemData(i).toString()); });
  connect(kind_, &QComboBox::activated, this, [this](int i) { chooseKind(kKinds[i]); });
  // Runs for typing, pasting and setPlainText() alike, so the length limit and the reset of the
  // request id hold for text set by code too.
  connect(message_, &QPlainTextEdit::textChanged, this, [this] {
    // The length is counted in UTF-16 units, as QString does, so a character outside the basic
    // plane counts as two. A text of 16394 units is cut to its first 16384.
    if (message_->toPlainText().size() > kThreadMessageMaxLength) {
      // The field holds at most the limit: longer input is cut.
      const QSignalBlocker quiet(message_);
      message_->setPlainText(message_->toPlainText().left(kThreadMessageMaxLength));
      // Replacing the whole text puts the cursor back at the start, and further typing would land
      // there; it is moved to the end, where the cut was made.
      message_->moveCursor(QTextCursor::End);
    }
    forgetRequestId();
    refresh();
  });
  connect(trigger_, &QCheckBox::toggled, this, [this](bool on) { setTriggerTurn(on); });
  // textEdited reports edits by the user and stays silent on setText(). Code that fills this field
  // or the reply field with setText() therefore leaves the request id as it is.
  connect(correlation_, &QLineEdit::textEdited, this, [this] { forgetRequestId(); });
  connect(replyTo_, &QLineEdit::textEdited, this, [this] { forgetRequestId(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
  // handle.
  connect(send_, &QPushButton::clicked, this, [this] { (void)send(); });
  // A save that starts or ends changes which controls are enabled, so both moments bring the form
  // up to date.
  connect(this, &ResponsiveDialog::savingChanged, this, [this] { refresh(); });
  refresh();
}

// Covers a dialog deleted without passing through done(), for example together with its owner
// window. QPointer guards are cleared later, in the base class destructors.
ThreadCollaborationDialog::~ThreadCollaborationDialog() { open_ = false; }

// The flag drops before the base closes the dialog, so a thread list or an answer to a send that
// arrives from here on is ignored. The activity section is stopped before the base takes over.
void ThreadCollaborationDialog::done(int result) {
  open_ = false;
  if (activity_) activity_->stop();
  ResponsiveDialog::done(result);
}

// Derives the view from the state and can be called at any time. While neither threads_ nor
// threadsFailed_ is set the busy bar stands in for the target box; after a result or a failure the
// box shows, in the failed case with the reason under it.
void ThreadCollaborationDialog::refresh() {
  targetLoading_->setVisible(!threads_ && !threadsFailed_);
  target_->setVisible(threads_ || threadsFailed_);
  if (threadsFailed_) {
    targetError_->setText(text(this, "llm.collaboration.target_load_failed", "无法加载项目会话"));
    targetError_->show();
  }
  counter_->setText(QStringLiteral("%1/%2").arg(message_->toPlainText().size()).arg(kThreadMessageMaxLength));
  // Cancel is locked together with the inputs while a save runs. The copy button is not in the
  // list and stays usable, since copying the id does not affect the message.
  for (QWidget* w : std::initializer_list<QWidget*>{target_, kind_, message_, trigger_, correlation_, replyTo_, cancel_}) {
    w->setEnabled(!saving());
  }
  // A missing target or message does not disable the button. Pressing it then runs validate(),
  // which says what is lacking; a greyed button would give no reason.
  send_->setEnabled(!saving() && !currentThreadId_.isEmpty());
  send_->setText(triggerTurn_ ? text(this, "llm.collaboration.send", "发送并继续目标会话")
                              : text(this, "llm.collaboration.deliver_only", "仅投递消息"));
}

// Fills the target box from the project's threads. Any exception from the listing ends in the same
// failed state. After the await the dialog may be gone, so self is tested before any member is
// read.
QCoro::Task<> ThreadCollaborationDialog::loadThreads() {
  QPointer<ThreadCollaborationDialog> self(this);
  auto* container = core::state::findScope(this);
  if (!container) co_return;
  const auto services = container->read(threadCollaborationServicesProvider);
  std::optional<QList<CollaborationThread>> listed;
  try {
    listed = co_await services.listProjectThreads(project_.id);
  } catch (...) {
    listed.reset();
  }
  if (!self || !open_) co_return;
  if (!listed) {
    threadsFailed_ = true;
    refresh();
    co_return;
  }
  // An engaged but empty list means "loaded", which is what ends the busy bar, even if the project
  // has no other thread.
  threads_ = QList<CollaborationThread>{};
  const QSignalBlocker quiet(target_);
  target_->clear();
  for (const auto& t : *listed) {
    // A thread cannot be its own target. With t1 current and t1, t2, t3 listed, the box gets two
    // rows, t2 and t3.
    if (t.threadId == currentThreadId_) continue;
    threads_->append(t);
    const QString label = collaborationThreadLabel(this, t);
    // The row shows at most 420 pixels of the label and the tooltip carries the whole of it. The
    // thread id goes in as the row's user data, which is what the activated handler and findData()
    // read.
    target_->addItem(target_->fontMetrics().elidedText(label, Qt::ElideRight, 420), t.threadId);
    target_->setItemData(target_->count() - 1, core::widgets::plainToolTip(label), Qt::ToolTipRole);
    target_->setItemData(target_->count() - 1, QStringLiteral("llm_thread_target_") + MCPDebugKeys::slug(t.threadId), Qt::UserRole + 1);
  }
  // QComboBox selects the first row added to an empty box by itself. Clearing that keeps the box
  // in step with targetId_, which is still unset, so a target has to be picked deliberately.
  target_->setCurrentIndex(-1);
  refresh();
}

// Serves both the box's handler and direct calls. From the handler the row is already current and
// the box is left alone; from code the matching row is selected with signals blocked. An empty id
// clears the choice.
void ThreadCollaborationDialog::chooseTarget(const QString& threadId) {
  targetId_ = threadId.isEmpty() ? std::nullopt : std::optional<QString>(threadId);
  const int index = target_->findData(threadId);
  if (index != target_->currentIndex()) {
    const QSignalBlocker quiet(target_);
    target_->setCurrentIndex(index);
  }
  targetError_->hide();
  forgetRequestId();
}

// Finds the row of the kind in kKinds and moves the box there if it shows another. The request id
// is dropped even when the kind given is the one already chosen.
void ThreadCollaborationDialog::chooseKind(AgentMessageKind kind) {
  kindValue_ = kind;
  for (int i = 0; i < static_cast<int>(std::size(kKinds)); ++i) {
    if (kKinds[i] == kind && kind_->currentIndex() != i) {
      const QSignalBlocker quiet(kind_);
      kind_->setCurrentIndex(i);
    }
  }
  forgetRequestId();
}

// The check box reports toggled for changes made by code as well, so without the blocker a direct
// call would enter this method a second time. The refresh at the end switches the send button's
// text.
void ThreadCollaborationDialog::setTriggerTurn(bool on) {
  triggerTurn_ = on;
  if (trigger_->isChecked() != on) {
    const QSignalBlocker quiet(trigger_);
    trigger_->setChecked(on);
  }
  forgetRequestId();
  refresh();
}

// Judges both fields before returning, so a form lacking target and message shows both errors at
// once. Lines whose field is now filled are hidden again.
bool ThreadCollaborationDialog::validate() {
  const bool hasTarget = targetId_.has_value();
  const bool hasMessage = !core::utils::isBlank(message_->toPlainText());
  // After a failed listing the target line keeps the load failure, which explains the empty box
  // better than a request to pick a target.
  if (!threadsFailed_) {
    targetError_->setText(text(this, "llm.collaboration.target_required"));
    targetError_->setVisible(!hasTarget);
  }
  messageError_->setText(text(this, "llm.collaboration.message_required"));
  messageError_->setVisible(!hasMessage);
  return hasTarget && hasMessage;
}

void ThreadCollaborationDialog::copyThreadId() {
  if (currentThreadId_.isEmpty()) return;
  QApplication::clipboard()->setText(currentThreadId_);
  // The id has been copied by now; a closed dialog just does not announce it.
  if (!open_) return;
  if (auto* container = core::state::findScope(this)) {
    container->read(core::feedback::appFeedbackProvider.notifier()).success(text(this, "llm.collaboration.copied"));
  }
}

// The order of the checks matters: validate() changes the error lines, so it is reached only when
// no save is running and there is a current thread. A second press during a send ends at the first
// check.
QCoro::Task<> ThreadCollaborationDialog::send() {
  if (saving() || currentThreadId_.isEmpty() || !validate()) co_return;
  QPointer<ThreadCollaborationDialog> self(this);
  auto* container = core::state::findScope(this);
  if (!container) co_return;
  // Created on the first attempt and kept when that fails, so a retry of unchanged input carries
  // the same id. An edit has reset it by then, and the changed message gets a new one.
  if (!requestId_) requestId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const auto services = container->read(threadCollaborationServicesProvider);
  const auto gateways = container->read(chatSessionGatewaysProvider);
  // Copied so that the success text chosen later matches what was sent, whatever the flag says by
  // then.
  const bool trigger = triggerTurn_;
  // A snapshot of the form. validate() has ensured a target, so the empty string in value_or() is
  // not used.
  const ThreadMessageSend message{.content = message_->toPlainText(),
                                  .correlationId = correlation_->text(),
                                  .kind = kindValue_,
                                  .projectId = project_.id,
                                  .replyToMessageId = replyTo_->text(),
                                  .requestId = *requestId_,
                                  .sourceThreadId = project_.threadId,
                                  .targetThreadId = targetId_.value_or(QString()),
                                  .triggerTurn = trigger};
  // The frame holds the dialog open until the answer and continues only while it lives.
  co_await runSave<void>(
      core::async::bindFrame(
          [](ThreadCollaborationServices services, ThreadMessageSend message) -> QCoro::Task<void> {
            // The lambda captures nothing and takes its data as parameters. A coroutine's
            // parameters live in its frame, while captures live in the closure object, which may
            // be gone when the coroutine resumes.
            co_await services.send(std::move(message));
          },
          services, message),
      [self, container, trigger] {
        if (!self->open_) return;
        container->read(core::feedback::appFeedbackProvider.notifier())
            .success(trigger ? text(self, "llm.collaboration.sent_and_started") : text(self, "llm.collaboration.sent"));
        self->accept();
      },
      [self, container, gateways](std::exception_ptr failure) {
        // A failure leaves the dialog open with its fields and request id untouched, ready for
        // another press of the button.
        if (!self->open_) return;
        container->read(core::feedback::appFeedbackProvider.notifier())
            .error(core::feedback::AppFeedbackMessageForm::explainsItself,
                   text(self, "llm.collaboration.failed", nullptr,
                        {{QStringLiteral("error"), gateways.failures->publicMessage(failure)}}));
      });
}

// The task lasts as long as the dialog is open. The listing is started after open() and not
// awaited, so the form can be used while it loads. The dialog is held by a QPointer because its
// parent may delete it before it finishes.
QCoro::Task<> ThreadCollaborationDialog::show(QWidget* context, ChatProject project) {
  QPointer<ThreadCollaborationDialog> dialog = new ThreadCollaborationDialog(context, std::move(project));
  dialog->open();
  (void)dialog->loadThreads();
  (void)co_await core::widgets::dialogFinished(dialog);
  // Deletion is deferred to the event loop, so the dialog can return from the handlers that closed
  // it.
  if (dialog) dialog->deleteLater();
}

}  // namespace features::agent
