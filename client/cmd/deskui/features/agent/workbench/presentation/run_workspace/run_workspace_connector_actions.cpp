/*
 * Turns the run's stored wire records into a collapsible section of action cards and sends a
 * card's start or cancel to the connector gateway. updateView parses the records and syncs the
 * cards by action id, and each card syncs its audit rows by event sequence, so widgets survive an
 * update in place. A button press goes through the section to mutate, which marks the id in
 * inFlight_, awaits the gateway and then invalidates the providers that depend on the action. Both
 * inFlight_ and openedTrails_ live in the section, not in the cards, so they outlast a card that
 * is removed and made again.
 */
#include "features/agent/workbench/presentation/run_workspace/run_workspace_connector_actions.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/domain/capabilities/connector_gateway.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_texts.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::run_workspace {

using core::theme::TextRole;

namespace {

// One audit event of an action, keyed by its sequence.
class ConnectorEventRow final : public QWidget {
 public:
  // Lays out empty labels only; the texts come from show, which also runs when an existing row is
  // updated.
  explicit ConnectorEventRow(QWidget* parent) : QWidget(parent) {
    auto* rowLayout = new QHBoxLayout(this);
    rowLayout->setContentsMargins(Insets::none);
    rowLayout->setSpacing(Spacing::md);
    badge_ = new QLabel(this);
    badge_->setTextFormat(Qt::PlainText);
    core::theme::setVariant(badge_, "variant", "chip");
    rowLayout->addWidget(badge_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    state_ = textLabel(this, {}, TextRole::bodyMedium);
    state_->setStyleSheet(QString());
    texts->addWidget(state_);
    detail_ = textLabel(this, {}, TextRole::bodySmall);
    texts->addWidget(detail_);
    rowLayout->addLayout(texts, 1);
  }

  // This overload hides QWidget::show() for the class, so a caller holding a ConnectorEventRow
  // must pass the table and the event.
  void show(const TextTable& table, const ConnectorActionEventView& event) {
    setLabelText(badge_, QString::number(event.sequence));
    setLabelText(state_, connectorStateLabel(table, event.state));
    // An event without a creation time leaves the time part empty; the request id is still shown.
    const QString time = event.createdAtMicros ? auditEventTime(*event.createdAtMicros) : QString();
    setLabelText(detail_, run_workspace::tr(table, "connector.actions.audit_event", "{time} · 请求 {request}",
                                            {{"time", time}, {"request", auditEventRequestId(event.snapshot)}}));
  }

 private:
  QLabel* badge_ = nullptr;
  QLabel* state_ = nullptr;
  QLabel* detail_ = nullptr;
};

}  // namespace

// One action's card, kept while its id is listed; the buttons act on the action it shows now.
class RunWorkspaceConnectorActions::ActionCard final : public QFrame {
 public:
  // Builds the parts that stay the same for one action id, including the object names made from
  // it. State, labels and button visibility are left to show, which has to run before the card is
  // meaningful.
  ActionCard(RunWorkspaceConnectorActions* owner, const TextTable& table, const ConnectorActionView& action, bool trailOpen)
      : QFrame(owner), owner_(owner) {
    const QString& actionId = action.actionId;
    setProperty("surface", "card");
    setObjectName(QStringLiteral("connector-action-") + actionId);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
    column->setSpacing(Spacing::xs);

    auto* header = new QHBoxLayout();
    header->setSpacing(Spacing::md);
    icon_ = new QLabel(this);
    header->addWidget(icon_);
    title_ = textLabel(this, {}, TextRole::titleSmall);
    title_->setStyleSheet(QString());
    header->addWidget(title_, 1);
    chip_ = core::widgets::plainLabel({}, this);
    core::theme::setVariant(chip_, "variant", "chip");
    header->addWidget(chip_);
    column->addLayout(header);

    target_ = textLabel(this, {}, TextRole::bodySmall);
    column->addWidget(target_);
    binding_ = textLabel(this, {}, TextRole::bodySmall);
    binding_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(binding_);
    approval_ = textLabel(this, {}, TextRole::bodySmall);
    column->addWidget(approval_);

    buttons_ = new QWidget(this);
    auto* wrap = new core::widgets::WrapLayout(buttons_, 8, 6);
    wrap->setContentsMargins(Spacing::none, Spacing::xxs, Spacing::none, Spacing::none);
    start_ = actionButton(buttons_, "tonal", QStringLiteral("play_arrow"), {}, QStringLiteral("connector-action-start-") + actionId);
    // Reads action_ at the moment of the click, so the request carries the id and digest last
    // shown. The section takes the action by value, so the request does not depend on this card
    // staying alive. The returned task is dropped and the coroutine runs on by itself.
    connect(start_, &QPushButton::clicked, this, [this] { (void)owner_->start(action_); });
    wrap->addWidget(start_);
    cancel_ = actionButton(buttons_, "outlined", QStringLiteral("cancel"), {}, QStringLiteral("connector-action-cancel-") + actionId);
    connect(cancel_, &QPushButton::clicked, this, [this] { (void)owner_->cancel(action_); });
    wrap->addWidget(cancel_);
    column->addWidget(buttons_);

    column->addWidget(divider(this));
    const QString trailKey = QStringLiteral("connector-action-events-") + actionId;
    // Made with its texts: the header takes its height from them.
    trail_ = new CollapsibleEntry(trailKey, QStringLiteral("receipt_long"), trailTitle(table), trailDigest(table, action),
                                  trailOpen, this);
    // Captures the section and a copy of the key rather than the card. The choice is recorded in
    // the section, which hands it back as trailOpen if a card for this id is built again.
    trail_->onToggled([owner, trailKey](bool on) {
      if (on) {
        owner->openedTrails_.insert(trailKey);
      } else {
        owner->openedTrails_.remove(trailKey);
      }
    });
    // The row list needs the body of the trail as its parent, so it can only be made once trail_
    // exists; hence the optional.
    events_.emplace(trail_->body());
    column->addWidget(trail_);
  }

  // Brings the whole card up to date with a record. It runs for new and kept cards on each update
  // of the section, so it must set or hide everything that depends on state.
  void show(const TextTable& table, const ConnectorActionRecordView& record, bool busy) {
    // Stored first because the button handlers act on this copy.
    action_ = record.action;
    const ConnectorActionView& action = record.action;
    const QString icon = connectorStateIcon(action.state);
    // The icon is drawn again only when its name changes; iconName_ starts empty, so the first
    // named icon is always drawn.
    if (icon != iconName_) {
      iconName_ = icon;
      core::theme::MaterialIcons::setOn(icon_, icon, 18, toneColor(this, Tone::onSurfaceVariant));
    }
    setLabelText(title_, action.integrationId + QStringLiteral(" · ") + connectorOperationLabel(table, action.operation));
    core::widgets::setPlainText(chip_, connectorStateLabel(table, action.state));
    setLabelText(target_, connectorTargetLabel(table, action.target));
    setLabelText(binding_, run_workspace::tr(table, "connector.actions.run_binding", "运行 {run} · 动作 {action}",
                                             {{"run", action.runId}, {"action", action.actionId}}));
    // The approval line belongs to the waiting state alone. In other states its old text stays in
    // the label but is hidden, and it is written afresh when the action waits again.
    const bool waiting = action.state == kConnectorWaitingApproval;
    if (waiting) {
      setLabelText(approval_, record.approvalState == kConnectorApprovalApproved
                                  ? run_workspace::tr(table, "connector.actions.approved_not_started", "已批准，尚未开始")
                                  : run_workspace::tr(table, "connector.actions.waiting_approval", "等待审批"));
    }
    approval_->setVisible(waiting);
    setButton(start_, run_workspace::tr(table, "connector.actions.start", "开始"), connectorCanStart(record), busy);
    setButton(cancel_, run_workspace::tr(table, "connector.actions.cancel", "取消动作"), connectorCanCancel(record), busy);
    // Must follow both setButton calls. It asks isHidden, not isVisible: isVisible is also false
    // while a parent is hidden, so a card inside a collapsed section would wrongly lose its button
    // row. If neither button is offered, the row goes and leaves no gap.
    buttons_->setVisible(!start_->isHidden() || !cancel_->isHidden());
    trail_->setTexts(trailTitle(table), trailDigest(table, action));
    // Keyed by sequence: if events 1 and 2 are shown and 1, 2 and 3 arrive, the first two rows are
    // updated and one is created.
    events_->sync(record.events, [](const ConnectorActionEventView& e) { return QString::number(e.sequence); },
                  [this](const ConnectorActionEventView&) { return new ConnectorEventRow(trail_); },
                  [&table](ConnectorEventRow& row, const ConnectorActionEventView& e) { row.show(table, e); });
  }

 private:
  static QString trailTitle(const TextTable& table) { return run_workspace::tr(table, "connector.actions.audit", "审计记录"); }
  static QString trailDigest(const TextTable& table, const ConnectorActionView& action) {
    return run_workspace::tr(table, "connector.actions.digest", "动作摘要 {digest}", {{"digest", hexOf(action.actionSha256)}});
  }

  // Offered decides whether the button is seen, busy whether it can be pressed, so a button stays
  // in place while its request runs. The visible text is escaped because Qt reads an ampersand
  // there as a shortcut mark; the accessible name takes the plain label. Texts are set only when
  // they differ.
  static void setButton(QPushButton* button, const QString& label, bool offered, bool busy) {
    const QString text = core::widgets::escapeMnemonics(label);
    if (button->text() != text) button->setText(text);
    if (button->accessibleName() != label) button->setAccessibleName(label);
    button->setEnabled(!busy);
    button->setVisible(offered);
  }

  RunWorkspaceConnectorActions* owner_;
  ConnectorActionView action_;
  QString iconName_;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* chip_ = nullptr;
  QLabel* target_ = nullptr;
  QLabel* binding_ = nullptr;
  QLabel* approval_ = nullptr;
  QWidget* buttons_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* cancel_ = nullptr;
  CollapsibleEntry* trail_ = nullptr;
  std::optional<core::widgets::KeyedRowList<ConnectorEventRow>> events_;
};

// Makes just the layout. The section entry and the cards need translated texts and parsed records,
// so the first updateView creates them.
RunWorkspaceConnectorActions::RunWorkspaceConnectorActions(QList<WireMessageCopy> records, QWidget* parent)
    : ConsumerWidget(parent), records_(std::move(records)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
}

// Defined here because the header only declares ActionCard, while destroying cards_ can need the
// full type.
RunWorkspaceConnectorActions::~RunWorkspaceConnectorActions() = default;

// An equal list causes no update. Otherwise the records are kept in wire form and parsed in the
// scheduled updateView.
void RunWorkspaceConnectorActions::setRecords(QList<WireMessageCopy> records) {
  if (records == records_) return;
  records_ = std::move(records);
  scheduleUpdate();
}

// False until the first updateView has created the entry.
bool RunWorkspaceConnectorActions::isExpanded() const { return entry_ && entry_->isExpanded(); }

void RunWorkspaceConnectorActions::updateView() {
  // Watched rather than read once, so a change of language runs this update again and renews the
  // texts.
  const TextTable table = watch(core::i18n::effectiveI18nProvider);
  const QList<ConnectorActionRecordView> records = readConnectorActionRecords(records_);
  const QString title = run_workspace::tr(table, "connector.actions.title", "连接器动作");
  const QString count =
      run_workspace::tr(table, "connector.actions.count", "{count} 个动作", {{"count", QString::number(records.size())}});
  // One finished and one waiting action open the section at first; with all finished, or with no
  // records at all, any_of is false and it starts closed. Later updates change only the title and
  // count.
  if (!entry_) {
    // Open at first while some action can still change; afterwards the user's choice stands.
    const bool open = std::any_of(records.begin(), records.end(), [](const auto& r) { return !r.action.isTerminal(); });
    entry_ = new CollapsibleEntry(QStringLiteral("connector-action-audit-section"), QStringLiteral("link"), title, count, open, this);
    layout()->addWidget(entry_);
    cards_.emplace(entry_->body());
  } else {
    entry_->setTexts(title, count);
  }
  // The opened state is looked up only when a card is created, under the same key the card builds
  // for its trail, so the two strings must stay equal. The in-flight state is looked up on each
  // update, which is why mutate schedules one whenever it changes inFlight_.
  cards_->sync(records, [](const ConnectorActionRecordView& r) { return r.action.actionId; },
               [this, &table](const ConnectorActionRecordView& r) {
                 return new ActionCard(this, table, r.action,
                                       openedTrails_.contains(QStringLiteral("connector-action-events-") + r.action.actionId));
               },
               [this, &table](ActionCard& card, const ConnectorActionRecordView& r) {
                 card.show(table, r, inFlight_.contains(r.action.actionId));
               });
}

QCoro::Task<> RunWorkspaceConnectorActions::start(ConnectorActionView action) { return mutate(std::move(action), true); }
QCoro::Task<> RunWorkspaceConnectorActions::cancel(ConnectorActionView action) { return mutate(std::move(action), false); }

// Shared path of start and cancel. The action is a by-value parameter, so it lives in the
// coroutine frame across the await, whatever happens to the card it came from.
QCoro::Task<> RunWorkspaceConnectorActions::mutate(ConnectorActionView action, bool starting) {
  auto* container = scope();
  // The id alone is the key, so a running start also turns away a cancel of the same action, and a
  // double click sends one request. Without a scope nothing is marked or sent.
  if (!container || inFlight_.contains(action.actionId)) co_return;
  // The section can be destroyed while the gateway works. After the await, members and the
  // container are touched only once this pointer has been checked.
  QPointer<RunWorkspaceConnectorActions> self(this);
  inFlight_.insert(action.actionId);
  scheduleUpdate();
  try {
    ConnectorGateway* connectors = container->read(connectorGatewayProvider);
    // The request names the action by id and digest together, so it refers to the content that was
    // shown and not just to the id. Only a start also passes the approval id.
    const ConnectorActionRef ref{action.actionId, action.actionSha256};
    if (starting) {
      (void)co_await connectors->startAction(ref, action.approvalId);
    } else {
      (void)co_await connectors->cancelAction(ref);
    }
    if (self) {
      // A start or cancel can affect the action list, the run and its pending approvals, so all
      // three are made to load again instead of being patched here.
      container->invalidate(currentConnectorActionsProvider);
      container->invalidate(currentRunWorkspaceProvider);
      container->invalidate(pendingRunApprovalsProvider);
    }
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // If the section is gone, the failure is dropped silently: there is no widget left to take the
    // text table from.
    if (self) {
      container->read(core::feedback::appFeedbackProvider.notifier())
          .error(core::feedback::AppFeedbackMessageForm::explainsItself,
                 run_workspace::tr(textTableOf(this), "connector.actions.failed", "连接器动作失败：{error}",
                                   {{"error", core::services::publicErrorMessage(failure)}}));
    }
  }
  // Reached after success and failure alike, since the handler above swallows the exception. If
  // the id were not removed, the card's buttons would stay disabled and later requests for it
  // would return at the top.
  if (!self) co_return;
  inFlight_.remove(action.actionId);
  scheduleUpdate();
}

}  // namespace features::agent::run_workspace
