/*
 * Builds the modal dialog that asks the user to approve or reject a terminal command, lifecycle
 * hook or tool call, and sends the answer back. dialogOptions() lays out the widgets before the
 * dialog object exists, and the constructor then takes over the pointers it needs and starts a
 * one-second countdown. The buttons and the expired countdown all go through respond(), which
 * guards against double answers and starts send(). Their shared state is submitting_,
 * answerStarted_, remainingSeconds_ and errorText_, and render() turns it into what the widgets
 * show. nodeAgentStays() can close the dialog unanswered at several points along the way.
 */
#include "features/notification/presentation/tool_approval_dialog.h"

#include "core/async/combinators.h"
#include "core/async/frame.h"
#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_gone.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/dialog_body_scroll.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/notification/domain/approval_rules.h"
#include "features/notification/domain/notification_providers.h"
#include "features/notification/presentation/approval_sections.h"
#include "features/notification/presentation/notification_texts.h"
#include "features/notification/presentation/notification_widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::notification {

using core::theme::TextRole;

namespace {

// High risk has no case of its own: it shares the error colour with any level not named here, so
// an unexpected value looks severe rather than harmless.
ThemeColor riskColor(ApprovalRiskLevel level) {
  switch (level) {
    case ApprovalRiskLevel::low:
      return infoColor();
    case ApprovalRiskLevel::medium:
      return warningColor();
    default:
      return errorColor();
  }
}

// High risk outranks the kind: a high-risk terminal command gets the warning sign, while a medium
// one gets the terminal icon. Kinds without a case, tool calls among them, fall back to the
// extension icon.
QString headerIcon(const ApprovalEvent& event, ApprovalRiskLevel level) {
  if (level == ApprovalRiskLevel::high) {
    return QStringLiteral("warning_amber");
  }
  switch (event.kind) {
    case ApprovalKind::terminalCommand:
      return QStringLiteral("terminal");
    case ApprovalKind::lifecycleHook:
      return QStringLiteral("webhook");
    default:
      return QStringLiteral("extension");
  }
}

QWidget* heading(const QString& title, QWidget* parent) {
  return textLabel(title, {.role = TextRole::titleSmall, .weight = 600}, parent);
}

// The tinted risk banner: the sign, the level's title and its body.
QWidget* riskBanner(QWidget* parent, const QWidget* texts, const ApprovalEvent& event, ApprovalRiskLevel level) {
  // Here and in the helpers below, translations go through `texts`, the widget the dialog was
  // opened from, because `parent` is still a loose widget outside any window while the content is
  // being built.
  const ThemeColor color = riskColor(level);
  auto* box = new TintBox(color, 0.12, {}, 10, parent);
  box->setObjectName(QStringLiteral("tool_approval_risk_banner"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::all(Spacing::lg));
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(iconLabel(level == ApprovalRiskLevel::high ? QStringLiteral("warning_amber")
                                                          : QStringLiteral("info_outline"),
                           20, color, box),
                 0, Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(Spacing::xs);
  // The keys are put together from prefix, level word and suffix. If riskLevelWord() gives "high"
  // for a tool call, the title key is "notification.tool_approval.risk.high.title". Terminal
  // commands have their own set of texts, so a new level word needs a title and a body under both
  // prefixes.
  const QString prefix = event.kind == ApprovalKind::terminalCommand
                             ? QStringLiteral("notification.terminal_approval.risk.")
                             : QStringLiteral("notification.tool_approval.risk.");
  const QString word = riskLevelWord(level);
  lines->addWidget(textLabel(ntr(texts, prefix + word + QStringLiteral(".title")),
                             {.role = TextRole::titleSmall, .color = color, .weight = 700, .wrap = true}, box));
  lines->addWidget(textLabel(ntr(texts, prefix + word + QStringLiteral(".body")),
                             {.role = TextRole::bodySmall, .color = mutedColor(), .wrap = true}, box));
  row->addLayout(lines, 1);
  return box;
}

// A kind without a case of its own reads as invalid, so a newly added kind shows up that way until
// it gets its own text here.
QString validationLabel(const QWidget* context, ParameterValidationKind kind) {
  switch (kind) {
    case ParameterValidationKind::notApplicable:
      return ntr(context, QStringLiteral("notification.tool_approval.review.parameter.not_applicable"));
    case ParameterValidationKind::boundedStructure:
      return ntr(context, QStringLiteral("notification.tool_approval.review.parameter.bounded_structure"));
    case ParameterValidationKind::hostPolicyAnalyzed:
      return ntr(context, QStringLiteral("notification.tool_approval.review.parameter.host_policy_analyzed"));
    default:
      return ntr(context, QStringLiteral("notification.tool_approval.review.invalid"));
  }
}

// Shows the review's recommendation as advice. Nothing here touches the buttons: a review that
// recommends approval still leaves the decision to the user or the countdown.
QWidget* reviewBanner(QWidget* parent, const QWidget* texts, const ApprovalReview& review) {
  ThemeColor color = primaryColor();
  QString icon = QStringLiteral("fact_check");
  QString headline;
  switch (review.recommendation) {
    case ReviewRecommendation::approve:
      color = successColor();
      icon = QStringLiteral("recommend");
      headline = ntr(texts, QStringLiteral("notification.tool_approval.review.approve"));
      break;
    case ReviewRecommendation::reject:
      color = errorColor();
      icon = QStringLiteral("block");
      headline = ntr(texts, QStringLiteral("notification.tool_approval.review.reject"));
      break;
    // Anything but a clear approve or reject counts as a manual decision, and keeps the primary
    // colour and the icon set above.
    default:
      headline = ntr(texts, QStringLiteral("notification.tool_approval.review.manual"));
      break;
  }
  // Absent parts read as empty ones here; the approve button already stays off for them.
  const auto history = review.historyEvidence.value_or(HistoryEvidence{});
  const auto safety = review.parameterSafety.value_or(ParameterSafetySummary{});
  // The four texts become one label, one per line. The headline comes first, and each branch of
  // the switch above must set it or the banner would start with a blank line.
  const QStringList lines{
      headline,
      ntr(texts, QStringLiteral("notification.tool_approval.review.advisory")),
      ntr(texts, QStringLiteral("notification.tool_approval.review.parameter_summary"), {{QStringLiteral("validation"), validationLabel(texts, safety.validationKind)}}),
      ntr(texts, QStringLiteral("notification.tool_approval.review.history_summary"), {{QStringLiteral("approved"), QString::number(history.approvedCount)},
            {QStringLiteral("rejected"), QString::number(history.rejectedCount)},
            {QStringLiteral("cancelled"), QString::number(history.cancelledCount)}}),
  };
  auto* box = new TintBox(color, 0.10, {}, 10, parent);
  box->setObjectName(QStringLiteral("tool_approval_review"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(iconLabel(icon, 18, color, box), 0, Qt::AlignTop);
  row->addWidget(textLabel(lines.join(QLatin1Char('\n')), {.role = TextRole::bodySmall, .wrap = true}, box), 1);
  return box;
}

QWidget* sourceBadge(QWidget* parent, const QWidget* texts, ApprovalCallSource source) {
  auto* chip = new TintBox(neutralColor(), 0.14, {}, 8, parent);
  chip->setObjectName(QStringLiteral("tool_approval_source"));
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(Spacing::md, Spacing::xs, Spacing::mdPlus, Spacing::xs);
  row->setSpacing(Spacing::sm);
  row->addWidget(iconLabel(QStringLiteral("account_tree"), 16, mutedColor(), chip));
  const QString label = ntr(texts, approvalSourceKey(source));
  row->addWidget(textLabel(label, {.role = TextRole::labelMedium}, chip));
  // Screen readers meet the chip as one piece of static text: its name says what the value means,
  // and its description carries the source itself.
  core::widgets::setAccessibleRole(chip, QAccessible::StaticText);
  chip->setAccessibleName(ntr(texts, QStringLiteral("notification.tool_approval.source.label")));
  chip->setAccessibleDescription(label);
  // Maximum keeps the chip from growing wider than its content, so the tint hugs the text instead
  // of filling the row.
  chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return chip;
}

// The identifiers are listed as they came, one per line, behind fixed labels that do not go
// through translation.
QString hookLines(const LifecycleHookApprovalDetails& hook) {
  return QStringList{
      QStringLiteral("Hook: ") + hook.hookId,
      QStringLiteral("Handler: ") + hook.handlerId,
      QStringLiteral("Event: ") + hook.eventName,
      QStringLiteral("Invocation: ") + hook.invocationId,
  }
      .join(QLatin1Char('\n'));
}

}  // namespace

// Carries widget pointers from dialogOptions() to the constructor body. The struct does not own
// the widgets. `trust` stays null unless the event is a terminal command, so code using it has to
// check first.
struct ToolApprovalDialog::Parts {
  QPushButton* reject = nullptr;
  core::widgets::BusyButton* approve = nullptr;
  QCheckBox* trust = nullptr;
  QLabel* countdown = nullptr;
  QLabel* error = nullptr;
};

// Delegates so that a Parts object is already there when the base class is initialised. The base
// needs finished Options, and the members that will hold the widget pointers cannot be assigned
// before the base has been built.
ToolApprovalDialog::ToolApprovalDialog(QWidget* context, ApprovalEvent event, Responder responder)
    : ToolApprovalDialog(context, event, std::move(responder), std::make_shared<Parts>()) {}

// Order matters here: the base comes first, so dialogOptions() reads `event` while it is still
// whole, and the move into event_ follows. Swapping the two would lay the dialog out from an
// emptied event.
ToolApprovalDialog::ToolApprovalDialog(QWidget* context, ApprovalEvent event, Responder responder,
                                       std::shared_ptr<Parts> parts)
    : ResponsiveDialog(context, dialogOptions(context, event, *parts)),
      event_(std::move(event)),
      responder_(std::move(responder)) {
  setObjectName(QStringLiteral("tool_approval_dialog"));
  // Has to come before the default responder and nodeAgentStays() are used, as both look up the
  // provider scope starting from this dialog.
  core::widgets::shareScope(this, context);
  reject_ = parts->reject;
  approve_ = parts->approve;
  trust_ = parts->trust;
  countdownLabel_ = parts->countdown;
  errorLabel_ = parts->error;
  // Worked out once, as the event does not change while the dialog is open. When it is false,
  // render() keeps the approve button off throughout, while rejecting stays possible.
  approvable_ = hasValidHostMetadata(event_);
  // A caller may pass its own responder; without one, the answer goes to the notification list's
  // notifier.
  if (!responder_) {
    QPointer<QWidget> scopeOwner(this);
    // The lambda captures nothing and receives what it needs as parameters. A coroutine copies its
    // parameters into its own frame, whereas captures would live in the closure and could vanish
    // while the call is suspended. The node agent bound here is the one stamped on the event, so
    // the answer names the agent that asked.
    responder_ = core::async::bindFrame(
        [](auto scopeOwner, auto nodeAgent, QString id, bool approved, bool remember,
           QString space) -> QCoro::Task<bool> {
          auto* container = scopeOwner ? core::state::findScope(scopeOwner) : nullptr;
          if (container == nullptr) {
            // Thrown inside the task, so it reaches the catch in send() and appears as a failed
            // answer if the dialog is still there.
            throw std::logic_error("no provider scope");
          }
          co_return co_await container->read(notificationListProvider.notifier())
              .respondToApproval(std::move(id), approved, remember, std::move(space), nodeAgent);
        },
        scopeOwner, event_.nodeAgent);
  }
  // An event without a node agent stamp needs no watch, since nodeAgentStays() lets it through in
  // any case.
  if (auto* container = core::state::findScope(context); container != nullptr && event_.nodeAgent) {
    QPointer<ToolApprovalDialog> self(this);
    nodeAgentWatch_ = std::make_shared<core::state::ProviderSubscription>(
        container->listen(core::connection::nodeAgentInstanceProvider, [self](const std::uint64_t&) {
          if (self) self->nodeAgentStays();
        }));
  }
  connect(reject_, &QPushButton::clicked, this, [this] { respond(false); });
  connect(approve_, &QPushButton::clicked, this, [this] { respond(true); });
  // The countdown's style sheet and the reject icon are coloured by hand, so they keep the old
  // theme's colours until render() sets them again.
  core::theme::onThemeChange(this, [this] { render(); });
  // The clock starts at construction, not at first show. The callback holds a bare `this`, which
  // is why the destructor has to cancel it.
  countdown_ = core::async::periodic(std::chrono::seconds(1), [this] { tick(); });
  // Comes last because it uses the widget pointers, approvable_ and the theme, and it gives the
  // countdown label its first text.
  render();
}

ToolApprovalDialog::~ToolApprovalDialog() {
  // Both callbacks lead back into this object, so they are stopped before its members go away.
  countdown_.cancel();
  if (nodeAgentWatch_) nodeAgentWatch_->close();
}

// Tells whether the node agent that raised the event can still take an answer. On false the
// countdown is already stopped and a visible dialog already closed, so callers must return at once
// without sending anything.
bool ToolApprovalDialog::nodeAgentStays() {
  // The connector's own answer: its provider may tell a change a turn later than an event stamped with it.
  auto* container = core::state::findScope(this);
  const auto current = container != nullptr
                           ? container->read(core::connection::nodeAgentConnectorProvider)->nodeAgentInstance()
                           : std::uint64_t{0};
  if (!event_.nodeAgent || core::connection::stillAnswerable(event_.nodeAgent, current)) return true;
  // Nobody who asked is left to answer: closed unanswered, and nothing goes to its successor.
  countdown_.cancel();
  // A dialog not yet shown has nothing to close; showEvent() asks again and closes it then.
  if (isVisible()) done(QDialog::Rejected);
  return false;
}

// The base handles the event first. After that the dialog either closes again for want of a node
// agent or makes sure that a key press meant for another window does not answer it: Enter triggers
// a default button, and the space bar a focused one.
void ToolApprovalDialog::showEvent(QShowEvent* event) {
  ResponsiveDialog::showEvent(event);
  // Raised by a node agent already gone: it closes as it would have the moment that one went.
  if (!nodeAgentStays()) return;
  // The first focus goes to what the dialog shows, never to an answer.
  // No button may become the default either (Qt makes the first auto-default one so on show).
  for (QPushButton* button : findChildren<QPushButton*>()) {
    button->setDefault(false);
    button->setAutoDefault(false);
  }
  // Focus is moved only when it is missing or sits on an answer. If another widget already has it,
  // such as the trust checkbox, it stays there.
  if (QWidget* focused = focusWidget(); focused == nullptr || focused == approve_ || focused == reject_) {
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("tool_approval_scroll"))) {
      scroll->setFocusPolicy(Qt::StrongFocus);
      scroll->setFocus(Qt::OtherFocusReason);
    }
  }
}

QPushButton* ToolApprovalDialog::approveButton() const { return approve_; }

// Runs before the dialog exists, so it works from its arguments alone and hands results back
// through Options and `parts`. The title row, the scroll area and the two buttons are created
// without a parent and leave through Options; everything else hangs below one of them.
core::widgets::ResponsiveDialog::Options ToolApprovalDialog::dialogOptions(QWidget* context,
                                                                           const ApprovalEvent& event,
                                                                           Parts& parts) {
  // One effective level drives the header icon, the banner, the tint of the reasons and the look
  // of the approve button, so they cannot contradict each other.
  const auto level = effectiveRiskLevel(event);
  const ThemeColor color = riskColor(level);
  const bool terminal = event.kind == ApprovalKind::terminalCommand;
  const bool hook = event.kind == ApprovalKind::lifecycleHook;
  const bool toolCall = event.kind == ApprovalKind::toolCall;

  QString title;
  if (terminal) {
    title = ntr(context, QStringLiteral("notification.terminal_approval.title"));
  } else if (hook) {
    title = ntr(context, QStringLiteral("notification.lifecycle_hook_approval.title"));
  } else {
    title = ntr(context, QStringLiteral("notification.tool_approval.title"));
  }
  auto* titleRow = new QWidget;
  auto* titleLayout = new QHBoxLayout(titleRow);
  titleLayout->setContentsMargins(Insets::none);
  titleLayout->setSpacing(Spacing::lg);
  titleLayout->addWidget(iconLabel(headerIcon(event, level), 34, color, titleRow));
  auto* titleLabel = textLabel(title, {.role = TextRole::titleLarge, .weight = 600, .wrap = true}, titleRow);
  titleLayout->addWidget(titleLabel, 1);

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
  column->setSpacing(Spacing::lg);
  column->addWidget(riskBanner(content, context, event, level));
  if (!event.riskReasons.isEmpty()) {
    // A non-empty list of reasons can still leave the view with nothing to show. It is deleted
    // then, so that it takes up neither a row nor spacing in the column.
    if (auto* view = new ToolApprovalRiskReasons(event.riskReasons, color, context, content); view->isEmpty()) {
      delete view;
    } else {
      column->addWidget(view);
    }
  }
  if (!event.requiredAccesses.isEmpty()) {
    column->addWidget(new AgentResourceAccessList(event.requiredAccesses, context, content));
  }
  if (event.review) {
    column->addWidget(reviewBanner(content, context, *event.review));
  }
  column->addWidget(sourceBadge(content, context, event.source), 0, Qt::AlignLeft);

  if (terminal) {
    column->addWidget(heading(ntr(context, QStringLiteral("notification.terminal_approval.command")), content));
    column->addWidget(new CopyableCodeBox(event.command,
                                          QStringLiteral("notification.copy_command"), context, content));
  } else if (hook) {
    column->addWidget(heading(ntr(context, QStringLiteral("notification.lifecycle_hook_approval.hook")), content));
    if (event.lifecycleHook) {
      column->addWidget(textLabel(ntr(context, QStringLiteral("notification.lifecycle_hook_approval.once_only")),
                                  {.role = TextRole::bodySmall, .color = mutedColor(), .wrap = true}, content));
      column->addWidget(new ScrollableCodeBox(hookLines(*event.lifecycleHook),
                                              {.role = TextRole::bodySmall, .monospace = true}, true, content));
    } else {
      column->addWidget(new ScrollableCodeBox(
          ntr(context, QStringLiteral("notification.tool_approval.invalid_metadata")), {},
          true, content));
    }
  } else {
    column->addWidget(heading(ntr(context, QStringLiteral("notification.tool_approval.tool")), content));
    const QString tool = event.toolName.isEmpty() ? ntr(context, QStringLiteral("notification.tool_approval.unknown_tool"))
                                                  : event.toolName;
    column->addWidget(new ScrollableCodeBox(tool, {.weight = 700, .monospace = true}, true, content));
  }
  if (toolCall) {
    column->addWidget(heading(ntr(context, QStringLiteral("notification.tool_approval.arguments")), content));
    // A call without arguments is shown as an empty JSON object, so the box and its copy button
    // are not blank.
    const QString arguments = event.arguments.isEmpty() ? QStringLiteral("{}") : event.arguments;
    column->addWidget(new CopyableCodeBox(arguments, QStringLiteral("notification.copy_arguments"), context, content));
    column->addWidget(textLabel(ntr(context, QStringLiteral("notification.tool_approval.untrusted_hint")),
                                {.role = TextRole::bodySmall, .color = mutedColor(), .wrap = true}, content));
  }
  if (!event.workspace.isEmpty()) {
    column->addWidget(heading(ntr(context, QStringLiteral("notification.terminal_approval.workspace")), content));
    column->addWidget(new ScrollableCodeBox(event.workspace,
                                            {.role = TextRole::bodySmall, .color = mutedColor(), .monospace = true},
                                            true, content));
  }
  if (terminal) {
    // Only terminal commands offer a pattern to trust. The checkbox has no text of its own because
    // a QCheckBox cannot wrap its label; the wrapped labels beside it do that job, and the
    // accessible name set below gives screen readers the title.
    parts.trust = new QCheckBox(content);
    parts.trust->setObjectName(QStringLiteral("tool_approval_trust_pattern"));
    auto* trustRow = new QHBoxLayout;
    trustRow->setSpacing(Spacing::md);
    trustRow->addWidget(parts.trust, 0, Qt::AlignTop);
    auto* trustTexts = new QVBoxLayout;
    trustTexts->setSpacing(Spacing::xxs);
    const QString trustTitle = ntr(context, QStringLiteral("notification.terminal_approval.trust_pattern"));
    trustTexts->addWidget(textLabel(trustTitle, {.role = TextRole::bodyMedium, .wrap = true}, content));
    trustTexts->addWidget(textLabel(ntr(context, QStringLiteral("notification.terminal_approval.trust_hint")),
                                    {.role = TextRole::bodySmall, .color = mutedColor(), .wrap = true}, content));
    trustRow->addLayout(trustTexts, 1);
    parts.trust->setAccessibleName(trustTitle);
    column->addLayout(trustRow);
  }
  if (!hasValidHostMetadata(event)) {
    auto* warning = textLabel(ntr(context, QStringLiteral("notification.tool_approval.invalid_metadata")),
                              {.role = TextRole::bodyMedium, .color = errorColor(), .weight = 700, .wrap = true},
                              content);
    warning->setObjectName(QStringLiteral("tool_approval_invalid_metadata"));
    column->addWidget(warning);
  }
  // Countdown and error start out empty, and render() fills them. The hidden error label takes no
  // room in the layout until an answer fails.
  parts.countdown = textLabel(QString(), {.role = TextRole::bodySmall}, content);
  parts.countdown->setObjectName(QStringLiteral("tool_approval_countdown"));
  parts.countdown->setAlignment(Qt::AlignHCenter);
  column->addWidget(parts.countdown);
  parts.error = textLabel(QString(), {.role = TextRole::bodyMedium, .color = errorColor(), .weight = 600, .wrap = true},
                          content);
  parts.error->setObjectName(QStringLiteral("tool_approval_error"));
  parts.error->hide();
  column->addWidget(parts.error);

  // As tall as the details up to the maximum, lower when the window has less room: the title and
  // the buttons stay on screen.
  auto* scroll = new core::widgets::DialogBodyScroll(content);
  scroll->setObjectName(QStringLiteral("tool_approval_scroll"));
  scroll->setMaximumHeight(core::widgets::responsiveDialogMaxHeight(context, 260, 560));

  parts.reject = new QPushButton(ntr(context, QStringLiteral("notification.reject")));
  // Gray is just a starting colour, as there is no themed widget to ask yet. The render() call at
  // the end of the constructor replaces the icon with one in the primary colour.
  parts.reject->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), QColor(Qt::gray), 18));
  parts.reject->setProperty("variant", QStringLiteral("text"));
  parts.reject->setAutoDefault(false);
  core::debug::applyDebugKey(parts.reject, QStringLiteral("tool_approval_reject"));
  parts.approve = new core::widgets::BusyButton(ntr(context, QStringLiteral("notification.approve")));
  // For high risk the approve button takes the danger look, so approving does not pass for the
  // ordinary choice.
  parts.approve->setProperty("variant",
                             level == ApprovalRiskLevel::high ? QStringLiteral("danger") : QStringLiteral("filled"));
  parts.approve->setAutoDefault(false);
  parts.approve->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("play_arrow"), QColor(Qt::white), 18));
  core::debug::applyDebugKey(parts.approve, QStringLiteral("tool_approval_approve"));
  core::widgets::setDialogActionRole(parts.approve, core::widgets::DialogActionRole::approve);

  Options o;
  o.title = titleRow;
  o.content = scroll;
  o.actions = {parts.reject, parts.approve};
  // The title widget is a row of icon and label, so the plain text is passed along separately.
  o.semanticLabel = title;
  o.barrierDismissible = false;
  // It arrives over whatever the user is typing.
  o.unasked = true;
  return o;
}

// Runs once a second. With 2 seconds left it counts down to 1 and redraws; the next tick finds 1
// and refuses, so the label never shows 0. A tick that finds the dialog hidden or an answer begun
// stops the timer, and nothing starts it again.
void ToolApprovalDialog::tick() {
  if (!isVisible() || submitting_ || answerStarted_) {
    countdown_.cancel();
    return;
  }
  if (remainingSeconds_ > 1) {
    --remainingSeconds_;
    render();
    return;
  }
  // Stopped before refusing, so that no further tick can follow while the refusal is on its way.
  countdown_.cancel();
  // The automatic refusal is an answer like any other: none for a node agent that is gone.
  if (!nodeAgentStays()) return;
  respond(false);
}

// The single way to an answer, for both buttons and the countdown. The checks come before any
// state changes, so a call that is turned away leaves submitting_ and answerStarted_ as they were.
void ToolApprovalDialog::respond(bool approved) {
  if (submitting_) {
    // One answer at a time: a second press or the countdown never sends a second one meanwhile.
    return;
  }
  // Without an approval id there is nothing an answer could refer to, so the dialog closes as
  // rejected and nothing is sent, whichever button was pressed.
  if (event_.approvalId.isEmpty()) {
    countdown_.cancel();
    done(QDialog::Rejected);
    return;
  }
  // Asked again at the moment of the press, as the node agent may have changed since the dialog
  // opened.
  if (!nodeAgentStays()) return;
  // The countdown stops for good once an answer has started, also when sending it fails.
  answerStarted_ = true;
  countdown_.cancel();
  submitting_ = true;
  // Clears the message of an earlier failed attempt, so the error does not stay on screen during a
  // retry. The render() below also locks the buttons before the sending begins.
  errorText_.reset();
  render();
  // Without a checkbox the wish to remember is false, and rememberFor() has the last word, since
  // it also sees the event and the answer.
  const bool remember = rememberFor(event_, trust_ != nullptr && trust_->checkState() == Qt::Checked, approved);
  // The returned task is dropped on purpose of neither success nor failure being needed here: a
  // QCoro task starts at once and runs on without its handle, and send() deals with its own
  // exceptions.
  send(approved, remember);
}

QCoro::Task<void> ToolApprovalDialog::send(bool approved, bool remember) {
  // The dialog can be destroyed while the answer is awaited. Everything needed for the call is
  // therefore copied into locals first, and after the co_await the members are reached through
  // `self` alone, once it has been checked.
  QPointer<ToolApprovalDialog> self(this);
  auto responder = responder_;
  const QString id = event_.approvalId;
  const QString space = event_.spaceId;
  try {
    // The call is made inside the try block, so a responder that throws straight away ends in the
    // same catch as one that fails later.
    auto call = [responder, id, approved, remember, space] { return responder(id, approved, remember, space); };
    auto answer = call();
    (void)co_await core::async::withTimeout(std::move(answer),
                                            std::chrono::duration_cast<core::async::Duration>(kRespondLimit));
    if (self && self->isVisible()) {
      // Accepted means that the call came back without an exception, not that the user approved: a
      // rejection ends here too.
      self->done(QDialog::Accepted);
    } else if (self) {
      self->submitting_ = false;
    }
  } catch (...) {
    if (self) {
      // Clearing the flag lets render() switch the buttons on again for another try.
      // answerStarted_ stays set, so the retry has no time limit.
      self->submitting_ = false;
      self->errorText_ = ntr(self, QStringLiteral("notification.terminal_approval.respond_failed"), {{QStringLiteral("error"), core::services::publicErrorMessage(std::current_exception())}});
      self->render();
    }
  }
}

// Brings the widgets in line with the state and changes no state itself, so it can be called after
// any change. Code that alters the countdown, the error or submitting_ has to call it for the
// change to show.
void ToolApprovalDialog::render() {
  // The last ten seconds stand out: at 11 the text is muted and of normal weight, at 10 it turns
  // bold and takes the error colour.
  const bool urgent = remainingSeconds_ <= 10;
  countdownLabel_->setText(ntr(this, QStringLiteral("notification.terminal_approval.auto_deny_seconds"), {{QStringLiteral("seconds"), QString::number(remainingSeconds_)}}));
  countdownLabel_->setStyleSheet(
      QStringLiteral("QLabel { color: %1; }").arg((urgent ? errorColor()(this) : mutedColor()(this)).name(QColor::HexArgb)));
  QFont font = countdownLabel_->font();
  font.setBold(urgent);
  countdownLabel_->setFont(font);
  errorLabel_->setVisible(errorText_.has_value());
  if (errorText_) {
    core::widgets::setPlainText(errorLabel_, *errorText_);
  }
  // While an answer is on its way both buttons and the checkbox are off. Afterwards approve needs
  // valid host metadata as well, whereas reject comes back regardless.
  reject_->setEnabled(!submitting_);
  approve_->setEnabled(!submitting_ && approvable_);
  approve_->setBusy(submitting_);
  if (trust_ != nullptr) {
    trust_->setEnabled(!submitting_);
  }
  reject_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), primaryColor()(this), 18));
}

}  // namespace features::notification
