/*
 * Shows one approval as a tile with the controls its record allows, and sends the chosen decision
 * or answers through the approval gateway. New records, countdown ticks and clicks lead through
 * scheduleUpdate to updateView, which refreshes the texts, rebuilds the controls only when their
 * structure changed, and otherwise just sets their state. Manual, automatic and answer requests
 * share busy_, so the tile has one of them in flight at a time. The coroutines work on a copy of
 * the record and check a QPointer after waiting, because the tile can be replaced or destroyed
 * meanwhile. An accepted request invalidates the run providers.
 */
#include "features/agent/workbench/presentation/run_workspace/run_workspace_approval_tile.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/i18n/language_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/domain/capabilities/connector_gateway.h"
#include "features/agent/domain/session/run_list_providers.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/workbench/domain/gateways/run_approval_resolution_provider.h"
#include "features/agent/workbench/presentation/run_workspace/run_approval_rules.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_services.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::run_workspace {

namespace {

using core::debug::MCPDebugKeys;

core::feedback::AppFeedbackNotifier& feedbackOf(core::state::ProviderContainer& scope) {
  return scope.read(core::feedback::appFeedbackProvider.notifier());
}

// Decides whether a new record is still the same countdown: only the id, the deadline setting and
// the status count, so a changed title or risk level leaves the timer running.
bool sameForTimer(const RunApproval& a, const RunApproval& b) {
  return a.approvalId == b.approvalId && a.autoResolveAfter == b.autoResolveAfter && a.status == b.status;
}

}  // namespace

// Builds only the empty frame; texts and controls come with updateView. clock_ is seeded here
// because that can run before the tile is shown and a timer sets the time.
RunWorkspaceApprovalTile::RunWorkspaceApprovalTile(RunApproval approval, QWidget* parent)
    : ConsumerWidget(parent), approval_(std::move(approval)), clock_(core::async::clock().now()) {
  setObjectName(MCPDebugKeys::llmRunApproval(approval_.approvalId));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  tile_ = new RunWorkspaceTile(this);
  tile_->setIcon(QStringLiteral("priority_high"));
  column->addWidget(tile_);
}

// Typed answers, secret or not, are wiped from the widgets here. The fields are still alive at
// this point, since Qt deletes child widgets only after this body has run.
RunWorkspaceApprovalTile::~RunWorkspaceApprovalTile() {
  timer_.cancel();
  autoTimer_.cancel();
  for (const QPointer<QWidget>& field : std::as_const(fields_)) {
    if (auto* line = qobject_cast<QLineEdit*>(field.data())) line->clear();
    if (auto* text = qobject_cast<QPlainTextEdit*>(field.data())) text->clear();
  }
}

void RunWorkspaceApprovalTile::setApproval(RunApproval approval) {
  // An equal record must stop here: going on would raise the revision and rebuild the controls for
  // nothing.
  if (approval == approval_) return;
  const bool timerSame = sameForTimer(approval, approval_);
  approval_ = std::move(approval);
  setObjectName(MCPDebugKeys::llmRunApproval(approval_.approvalId));
  // The revision is part of the key that updateView compares, so a record that differs in any way
  // gets new controls.
  ++recordRevision_;
  // A failed automatic approval blocks only the exact record it failed on; a changed one may be
  // tried again.
  if (autoFailedOn_ && !(*autoFailedOn_ == approval_)) autoFailedOn_.reset();
  if (!timerSame) {
    // resolved_ survives changes that don't touch the countdown. If only the title changes after
    // an accepted decision, the tile does not approve automatically a second time.
    resolved_ = false;
    // A hidden tile needs no timer yet, as showEvent starts it.
    if (isVisible()) resetAutoResolutionTimer();
  }
  scheduleUpdate();
}

void RunWorkspaceApprovalTile::showEvent(QShowEvent* event) {
  ConsumerWidget::showEvent(event);
  everShown_ = true;
  if (!timer_.isActive()) resetAutoResolutionTimer();
}

void RunWorkspaceApprovalTile::hideEvent(QHideEvent* event) {
  ConsumerWidget::hideEvent(event);
  // Off screen the countdown costs nothing; it restarts from the clock when shown again.
  timer_.cancel();
}

// Safe to call repeatedly, since the old timer goes first. Only a pending approval with a deadline
// gets a new one; for others the call just refreshes clock_.
void RunWorkspaceApprovalTile::resetAutoResolutionTimer() {
  timer_.cancel();
  clock_ = core::async::clock().now();
  if (approval_.status != RunApprovalStatus::pending) return;
  if (!autoResolutionDeadline(approval_)) return;
  QPointer<RunWorkspaceApprovalTile> self(this);
  // The first tick comes after one second, then one per second. The callback holds a QPointer, so
  // a tick that arrives after the tile is gone does nothing.
  timer_ = core::async::clock().schedule(std::chrono::seconds(1), std::chrono::seconds(1), [self] {
    if (self) self->tick();
  });
}

void RunWorkspaceApprovalTile::tick() {
  if (!isVisible()) {
    timer_.cancel();
    return;
  }
  clock_ = core::async::clock().now();
  scheduleUpdate();
  // Expiry makes no decision here. The tile stops ticking and has the run state fetched again,
  // while the update scheduled above recomputes the controls with the expired time.
  if (autoResolutionExpired(approval_, clock_)) {
    timer_.cancel();
    reloadRunState();
  }
}

// Marks the run list, the open run and the pending approvals as stale together, so that the three
// views don't disagree. Without a scope there is nothing to invalidate.
void RunWorkspaceApprovalTile::reloadRunState() {
  auto* container = scope();
  if (!container) return;
  container->invalidate(currentProjectRunListProvider);
  container->invalidate(currentRunWorkspaceProvider);
  container->invalidate(pendingRunApprovalsProvider);
}

void RunWorkspaceApprovalTile::updateView() {
  const TextTable table = watch(core::i18n::effectiveI18nProvider);
  const core::i18n::Language language = watch(core::i18n::languageProvider);
  bool autoApproveRun = false;
  // The automatic approval flag is kept per run, so a record without a run id cannot have one and
  // counts as off.
  if (!approval_.runId.isEmpty()) autoApproveRun = watch(runAutoApprovalProvider(approval_.runId));

  tile_->setTitle(approvalTitle(table, approval_));
  // The subtitle and the action set below both use clock_ rather than the current time, so within
  // one pass the countdown text and the controls agree on whether the deadline has passed.
  tile_->setSubtitle(approvalSubtitle(table, approval_, static_cast<int>(language), clock_));
  tile_->setBadge(approvalRiskLabel(table, approval_.riskLevel));
  tile_->setAccessibleName(tile_->titleText());

  // Which controls exist follows the record, the decisions it allows and the language; a chip
  // chosen, a request in flight or a countdown tick only sets states on them, so the focus and a
  // text being typed stay.
  const ApprovalActionSet set = approvalActionSet(approval_, clock_);
  // With revision 2, an action set of value 3 and no text table, the key is "2|3|-1". A tick
  // leaves it unchanged until the deadline moves the approval to another set.
  const QString structure = QStringLiteral("%1|%2|%3")
                                .arg(recordRevision_)
                                .arg(static_cast<int>(set))
                                .arg(table ? static_cast<int>(table->language()) : -1);
  if (structure != actionsBuiltFor_) {
    actionsBuiltFor_ = structure;
    rebuildActions(set);
  }
  refreshActions();
  maybeAutoApprove(autoApproveRun);
}

// Runs on each update, so it must tolerate being called often: autoScheduled_ keeps a second timer
// from being queued, and resolved_ keeps an accepted approval from being sent again.
void RunWorkspaceApprovalTile::maybeAutoApprove(bool autoApproveRun) {
  if (!autoApproveRun || busy_ || resolved_ || autoScheduled_ || !canAutoApprove(approval_)) return;
  // Without this a failure would loop, because resolveAs ends with scheduleUpdate, which leads
  // back here.
  if (autoFailedOn_ && *autoFailedOn_ == approval_) return;
  autoScheduled_ = true;
  QPointer<RunWorkspaceApprovalTile> self(this);
  // The zero delay moves the request out of the running updateView, since resolveAs changes busy_
  // and schedules another update.
  autoTimer_ = core::async::clock().schedule(core::async::Duration(0), std::nullopt, [self] {
    if (!self) return;
    self->autoScheduled_ = false;
    // A click may have started a request, or the tile may have been hidden, since this was
    // scheduled. autoScheduled_ is already cleared, so a later update can schedule it anew.
    if (self->busy_ || !self->isVisible()) return;
    (void)self->resolveAs(RunApprovalDecision::approve, true);
  });
}

// Replaces the controls for the given set. Answers survive because they live outside the rows:
// typed text in fields_, chosen options in selections_ and yes or no in yesNo_.
void RunWorkspaceApprovalTile::rebuildActions(ApprovalActionSet set) {
  const TextTable table = textTableOf(this);
  chips_.clear();
  controls_.clear();
  const QString id = approval_.approvalId;
  QList<QWidget*> buttons;
  auto connectDecision = [this](QPushButton* b, RunApprovalDecision d) {
    connect(b, &QPushButton::clicked, this, [this, d] { (void)resolve(d); });
  };
  // Registers a button with its own condition. refreshActions combines that with busy_, so a
  // button that is unusable by itself stays disabled when a request ends.
  auto control = [this](QPushButton* b, bool usable = true) {
    controls_.append({b, usable});
    return b;
  };
  core::widgets::rebuildKeepingPlace(tile_->extraArea(), [&] {
    // Fields outlive a rebuild: out of the old rows before these go.
    for (const QPointer<QWidget>& field : std::as_const(fields_)) {
      if (field) field->setParent(this);
      if (field) field->hide();
    }
    // Hidden by default, as only the user input case fills the extra area and shows it again.
    tile_->extraArea()->parentWidget()->hide();
    switch (set) {
      case ApprovalActionSet::none: break;
      case ApprovalActionSet::runCost: {
        auto* reject = control(actionButton(this, "text", {}, run_workspace::tr(table, "llm.approval.reject", "拒绝"),
                                            MCPDebugKeys::llmRunApprovalDecision(id, QStringLiteral("reject"))));
        connectDecision(reject, RunApprovalDecision::reject);
        // When the quote isn't covered, the button stays visible to give the reason, but it is
        // registered as unusable and gets no click handler.
        const bool covered = costQuoteCovered(approval_);
        auto* approve = control(actionButton(this, "filled", QStringLiteral("account_balance_wallet"),
                                             covered ? run_workspace::tr(table, "llm.approval.approve_cost", "批准并执行")
                                                     : run_workspace::tr(table, "llm.approval.insufficient_credit", "积分不足"),
                                             MCPDebugKeys::llmRunApprovalDecision(id, QStringLiteral("approve"))),
                                covered);
        if (covered) connectDecision(approve, RunApprovalDecision::approve);
        buttons = {reject, approve};
        break;
      }
      case ApprovalActionSet::dataProcessing: {
        auto* reject = control(actionButton(this, "text", {}, run_workspace::tr(table, "llm.approval.data_processing_reject", "不发送"),
                                            MCPDebugKeys::llmRunApprovalDecision(id, QStringLiteral("reject"))));
        connectDecision(reject, RunApprovalDecision::reject);
        auto* approve = control(actionButton(this, "filled", QStringLiteral("cloud_upload"),
                                             run_workspace::tr(table, "llm.approval.data_processing_approve", "仅本轮允许"),
                                             MCPDebugKeys::llmRunApprovalDecision(id, QStringLiteral("approve"))));
        connectDecision(approve, RunApprovalDecision::approve);
        buttons = {reject, approve};
        break;
      }
      case ApprovalActionSet::userInput: {
        QVBoxLayout* extra = tile_->extraArea();
        if (approval_.mcpElicitation && approval_.mcpElicitation->mode == MCPElicitationMode::urlAuthentication) {
          // Only an address that may be opened gets a button, and the button names where it goes.
          if (const auto link = safeAuthenticationLink(approval_.mcpElicitation->authenticationUrl)) {
            auto* open = control(actionButton(this, "outlined", QStringLiteral("open_in_new"),
                                              run_workspace::tr(table, "llm.approval.open_authentication_host", "Open authentication ({host})",
                                                                {{"host", link->host}}),
                                              MCPDebugKeys::llmRunApprovalDecision(id, QStringLiteral("authenticate"))));
            // The label names only the host, so the tooltip gives the full address before the user
            // opens it.
            core::widgets::setPlainToolTip(open, link->url);
            connect(open, &QPushButton::clicked, this, [this] { (void)openAuthenticationUrl(); });
            extra->addWidget(open, 0, Qt::AlignLeft);
          }
        }
        for (const UserQuestionItem& question : approval_.questions) extra->addWidget(questionField(question));
        // This case puts its buttons into a row below the questions and leaves the outer list
        // empty, so setActions clears the tile's usual action row.
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(Insets::none);
        auto* cancel = control(actionButton(row, "text", {}, run_workspace::tr(table, "common.cancel", "Cancel"),
                                            MCPDebugKeys::llmRunApprovalDecision(id, QStringLiteral("cancel"))));
        connectDecision(cancel, RunApprovalDecision::cancel);
        auto* submit = control(actionButton(row, "filled", QStringLiteral("send"),
                                            run_workspace::tr(table, "llm.approval.submit_answer", "提交回答"),
                                            MCPDebugKeys::llmRunApprovalDecision(id, QStringLiteral("answer"))));
        // Submitting doesn't go through connectDecision, because the answers have to be collected
        // and checked before anything is sent.
        connect(submit, &QPushButton::clicked, this, [this] { (void)answerUserQuestion(); });
        rowLayout->addWidget(cancel);
        rowLayout->addStretch(1);
        rowLayout->addWidget(submit);
        extra->addWidget(row);
        extra->parentWidget()->show();
        break;
      }
      case ApprovalActionSet::standard: {
        auto* reject = control(actionButton(this, "text", {}, run_workspace::tr(table, "llm.approval.reject", "拒绝"),
                                            MCPDebugKeys::llmRunApprovalDecision(id, QStringLiteral("reject"))));
        connectDecision(reject, RunApprovalDecision::reject);
        auto* automatic = control(actionButton(this, "outlined", QStringLiteral("auto_awesome"),
                                               run_workspace::tr(table, "llm.approval.auto_approve_run", "本轮自动确认"),
                                               MCPDebugKeys::llmRunApprovalDecision(id, QStringLiteral("auto_approve"))));
        connect(automatic, &QPushButton::clicked, this, [this] { (void)enableAutoApproval(); });
        auto* approve = control(actionButton(this, "filled", {}, run_workspace::tr(table, "llm.approval.approve", "通过"),
                                             MCPDebugKeys::llmRunApprovalDecision(id, QStringLiteral("approve"))));
        connectDecision(approve, RunApprovalDecision::approve);
        buttons = {reject, automatic, approve};
        break;
      }
    }
  });
  tile_->setActions(buttons);
}

// Sets states on the existing widgets without replacing them, which keeps focus and cursor. It
// also corrects a chip's own toggle on click, since the stored answer decides what is checked.
void RunWorkspaceApprovalTile::refreshActions() {
  for (const Control& c : std::as_const(controls_)) {
    if (c.button) c.button->setEnabled(c.usable && !busy_);
  }
  for (const Chip& c : std::as_const(chips_)) {
    if (!c.button) continue;
    c.button->setEnabled(!busy_);
    // value() returns false for an unknown id, so without the contains() test the No chip would
    // look chosen before the user had answered.
    c.button->setChecked(c.yes ? yesNo_.contains(c.questionId) && yesNo_.value(c.questionId) == *c.yes
                               : selections_.value(c.questionId).contains(c.label));
  }
  for (const UserQuestionItem& q : std::as_const(approval_.questions)) {
    if (const QPointer<QWidget> field = fields_.value(q.questionId)) field->setEnabled(!busy_);
  }
}

// Options and yes or no become chips, and a question that has both gets two rows. The text field
// appears only when there are neither options nor a boolean kind.
QWidget* RunWorkspaceApprovalTile::questionField(const UserQuestionItem& q) {
  const TextTable table = textTableOf(this);
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Spacing::none, Spacing::none, Spacing::none, Spacing::md);
  column->setSpacing(Spacing::xs);
  auto* text = textLabel(box, q.question, core::theme::TextRole::labelMedium, Tone::onSurfaceVariant);
  text->setStyleSheet(QString());
  column->addWidget(text);
  auto chipRow = [box] {
    auto* chips = new QWidget(box);
    auto* wrap = new core::widgets::WrapLayout(chips, 6, 6);
    wrap->setContentsMargins(Insets::none);
    return chips;
  };
  // Only the visible text is shortened and escaped. The full label goes into the accessible name
  // and into chips_, because selections are compared by it.
  auto chip = [this](QWidget* host, const QString& label, const QString& questionId, std::optional<bool> yes) {
    auto* c = new QPushButton(
        core::widgets::escapeMnemonics(host->fontMetrics().elidedText(label, Qt::ElideRight, 164)), host);
    core::theme::setVariant(c, "variant", "chip");
    c->setCheckable(true);
    c->setAccessibleName(label);
    c->setMinimumWidth(80);
    // The limit follows the tile width at build time, within 80 to 180: a tile 150 wide gives 134,
    // one 400 wide gives 180, and one 60 wide gives 80.
    c->setMaximumWidth(std::max(80, std::min(180, tile_->width() - 16)));
    host->layout()->addWidget(c);
    chips_.append({c, questionId, label, yes});
    return c;
  };
  if (!q.options.isEmpty()) {
    auto* chips = chipRow();
    for (const UserOption& option : q.options) {
      auto* c = chip(chips, option.label, q.questionId, std::nullopt);
      const QString id = q.questionId;
      const QString label = option.label;
      // The handler keeps copies because q refers into approval_, which setApproval can replace
      // while the chip still exists.
      const UserQuestionItem question = q;
      connect(c, &QPushButton::clicked, this, [this, id, label, question] {
        // The new selection is worked out from the stored one and the question's rules, not from
        // the chip's checked state.
        selections_.insert(id, toggledOptions(selections_.value(id), question, label));
        scheduleUpdate();
      });
    }
    column->addWidget(chips);
  }
  if (q.inputKind == UserInputKind::boolean) {
    auto* chips = chipRow();
    const QString id = q.questionId;
    for (const bool value : {true, false}) {
      auto* c = chip(chips, value ? run_workspace::tr(table, "common.yes", "Yes") : run_workspace::tr(table, "common.no", "No"), id, value);
      connect(c, &QPushButton::clicked, this, [this, id, value] {
        yesNo_.insert(id, value);
        scheduleUpdate();
      });
    }
    column->addWidget(chips);
  }
  if (q.options.isEmpty() && q.inputKind != UserInputKind::boolean) {
    QWidget* field = textFieldFor(q);
    field->setParent(box);
    // Qt hides a widget when its parent changes, so a reused field would stay invisible without
    // this.
    field->show();
    column->addWidget(field);
  }
  return box;
}

// Returns the field already made for this question id, so its text outlives a rebuild. If that
// widget was destroyed, its QPointer is null and a new one is created.
QWidget* RunWorkspaceApprovalTile::textFieldFor(const UserQuestionItem& q) {
  if (const QPointer<QWidget> existing = fields_.value(q.questionId)) return existing.data();
  const TextTable table = textTableOf(this);
  const QString hint = run_workspace::tr(table, "llm.approval.answer_hint", "输入回答");
  QWidget* field = nullptr;
  Qt::InputMethodHints hints;
  // These hints only steer input methods such as on-screen keyboards; they don't stop other text
  // from being entered.
  if (q.inputKind == UserInputKind::integer) hints |= Qt::ImhDigitsOnly;
  if (q.inputKind == UserInputKind::number) hints |= Qt::ImhFormattedNumbersOnly;
  // Secrets need a QLineEdit, as QPlainTextEdit has no password echo mode. The other methods rely
  // on this choice when they look for line edits.
  if (isSecretQuestion(q)) {
    auto* line = new QLineEdit(this);
    line->setEchoMode(QLineEdit::Password);
    line->setInputMethodHints(hints | Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                              Qt::ImhNoAutoUppercase);
    line->setPlaceholderText(hint);
    line->setAccessibleName(q.question.isEmpty() ? hint : q.question);
    field = line;
  } else {
    auto* text = new QPlainTextEdit(this);
    text->setPlaceholderText(hint);
    text->setInputMethodHints(hints);
    // Tab should move on to the next control instead of inserting a tab character into the answer.
    text->setTabChangesFocus(true);
    // The field grows from one to three lines: a line spacing of 20 gives heights from 36 to 76.
    const int line = text->fontMetrics().lineSpacing();
    text->setMinimumHeight(line + 16);
    text->setMaximumHeight(line * 3 + 16);
    text->setAccessibleName(q.question.isEmpty() ? hint : q.question);
    field = text;
  }
  field->setObjectName(QStringLiteral("llm_run_approval_answer_") + core::debug::MCPDebugKeys::slug(q.questionId));
  fields_.insert(q.questionId, field);
  return field;
}

// Gives an empty string for a question answered by chips, as it has no field, so callers can ask
// for any question id.
QString RunWorkspaceApprovalTile::fieldText(const QString& questionId) const {
  const QPointer<QWidget> field = fields_.value(questionId);
  if (auto* line = qobject_cast<QLineEdit*>(field.data())) return line->text();
  if (auto* text = qobject_cast<QPlainTextEdit*>(field.data())) return text->toPlainText();
  return {};
}

// Clears password fields only; ordinary answers stay visible. The destructor, by contrast, clears
// both kinds.
void RunWorkspaceApprovalTile::clearSecretFields() {
  for (const QPointer<QWidget>& field : std::as_const(fields_)) {
    if (auto* line = qobject_cast<QLineEdit*>(field.data()); line && line->echoMode() == QLineEdit::Password) line->clear();
  }
}

// The decision buttons come through here as not automatic, so their failure doesn't block a later
// automatic approval.
QCoro::Task<> RunWorkspaceApprovalTile::resolve(RunApprovalDecision decision) { return resolveAs(decision, false); }

QCoro::Task<> RunWorkspaceApprovalTile::resolveAs(RunApprovalDecision decision, bool automatic) {
  auto* container = scope();
  if (busy_ || !container) co_return;
  QPointer<RunWorkspaceApprovalTile> self(this);
  // setApproval can replace approval_ during the waits below, and the connector step and the
  // failure mark must refer to the record that was decided.
  const RunApproval approval = approval_;
  // Set before the first wait, so a second click or a scheduled automatic approval returns at the
  // check above.
  busy_ = true;
  scheduleUpdate();
  // Separates a refused decision from a later connector failure. Once it is true, an error is
  // still reported, but the record isn't marked as failed for automatic approval.
  bool accepted = false;
  try {
    auto gateway = container->read(runApprovalResolutionGatewayProvider);
    (void)co_await gateway->resolveRunApproval(approval.approvalId, decision, approval.projectId, approval.runId, {});
    if (!self) co_return;
    accepted = true;
    resolved_ = true;
    // The connector follows only after the gateway took the decision: approval starts the action
    // under this approval id, and any other decision cancels it.
    if (approval.connectorAction) {
      ConnectorGateway* connectors = container->read(connectorGatewayProvider);
      const ConnectorActionRef ref{approval.connectorAction->actionId, approval.connectorAction->actionSha256};
      if (decision == RunApprovalDecision::approve) {
        (void)co_await connectors->startAction(ref, approval.approvalId);
      } else {
        (void)co_await connectors->cancelAction(ref);
      }
      if (!self) co_return;
      container->invalidate(currentConnectorActionsProvider);
    }
    container->invalidate(currentProjectRunListProvider);
    container->invalidate(currentRunWorkspaceProvider);
    container->invalidate(pendingRunApprovalsProvider);
    const TextTable table = textTableOf(this);
    // Every decision other than approve, including cancel, is reported with the rejected text.
    feedbackOf(*container).success(decision == RunApprovalDecision::approve ? run_workspace::tr(table, "llm.feedback.approved", "已通过")
                                                                            : run_workspace::tr(table, "llm.feedback.rejected", "已拒绝"));
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (self) {
      if (automatic && !accepted) autoFailedOn_ = approval;
      feedbackOf(*container).error(core::feedback::AppFeedbackMessageForm::explainsItself,
                                   run_workspace::tr(textTableOf(this), "llm.feedback.process_failed", "处理失败: {error}",
                                      {{"error", core::services::publicErrorMessage(failure)}}));
    }
  }
  if (!self) co_return;
  // Reached after success and failure alike, so the controls become usable again in both cases.
  busy_ = false;
  scheduleUpdate();
}

// Turns on automatic approval for the whole run and approves this record at once. The flag is
// keyed by run id, so other tiles of the run that watch it react too.
QCoro::Task<> RunWorkspaceApprovalTile::enableAutoApproval() {
  auto* container = scope();
  if (!container || busy_ || !canAutoApprove(approval_)) co_return;
  container->read(runAutoApprovalProvider(approval_.runId).notifier()).setState(true);
  // Passed as automatic so that a failure is recorded. With the flag now on, the next update would
  // otherwise repeat the request straight away.
  co_await resolveAs(RunApprovalDecision::approve, true);
}

QCoro::Task<> RunWorkspaceApprovalTile::answerUserQuestion() {
  auto* container = scope();
  // Uses the current time, not clock_, which can lag by a second or more, so answers aren't sent
  // after the deadline.
  if (!container || busy_ || autoResolutionExpired(approval_, core::async::clock().now())) co_return;
  QuestionInputs inputs;
  for (const UserQuestionItem& q : approval_.questions) inputs.texts.insert(q.questionId, fieldText(q.questionId));
  inputs.selections = selections_;
  inputs.yesNo = yesNo_;
  const TextTable table = textTableOf(this);
  const auto answers = collectAnswers(approval_, inputs);
  // Incomplete answers end in a warning before busy_ is set; nothing is sent and the input stays
  // as it was.
  if (!answers) {
    feedbackOf(*container).warning(run_workspace::tr(table, "llm.feedback.answer_required", "请先完成回答"));
    co_return;
  }
  QPointer<RunWorkspaceApprovalTile> self(this);
  const RunApproval approval = approval_;
  busy_ = true;
  scheduleUpdate();
  try {
    auto gateway = container->read(runApprovalResolutionGatewayProvider);
    (void)co_await gateway->resolveRunApproval(approval.approvalId, RunApprovalDecision::answer, approval.projectId,
                                               approval.runId, *answers);
    if (!self) co_return;
    // Secrets are cleared only once the gateway has accepted them. After a failure they remain, so
    // the user can submit again without retyping.
    clearSecretFields();
    container->invalidate(currentProjectRunListProvider);
    container->invalidate(currentRunWorkspaceProvider);
    container->invalidate(pendingRunApprovalsProvider);
    feedbackOf(*container).success(run_workspace::tr(table, "llm.feedback.answer_submitted", "回答已提交"));
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (self) {
      feedbackOf(*container).error(core::feedback::AppFeedbackMessageForm::explainsItself,
                                   run_workspace::tr(table, "llm.feedback.submit_failed", "提交失败: {error}",
                                      {{"error", core::services::publicErrorMessage(failure)}}));
    }
  }
  if (!self) co_return;
  busy_ = false;
  scheduleUpdate();
}

// Opens the page without setting busy_ or deciding anything, so the approval stays open until the
// user submits or cancels.
QCoro::Task<> RunWorkspaceApprovalTile::openAuthenticationUrl() {
  auto* container = scope();
  if (!container || !approval_.mcpElicitation) co_return;
  // The link is derived again from the current record, which applies the same check as when the
  // button was built.
  const auto link = safeAuthenticationLink(approval_.mcpElicitation->authenticationUrl);
  if (!link) co_return;
  QPointer<RunWorkspaceApprovalTile> self(this);
  const RunWorkspaceUrlOpener open = container->read(runWorkspaceUrlOpenerProvider);
  const bool opened = co_await open(link->url);
  // Success is silent, and if the tile is gone by now the failure isn't reported either.
  if (!opened && self) {
    feedbackOf(*container).error(run_workspace::tr(textTableOf(this), "llm.feedback.open_link_failed", "Unable to open authentication link"));
  }
}

}  // namespace features::agent::run_workspace
