#include "features/agent/workbench/presentation/run_workspace/run_workspace_connector_actions.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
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

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::run_workspace {

using core::theme::TextRole;

RunWorkspaceConnectorActions::RunWorkspaceConnectorActions(QList<WireMessageCopy> records, QWidget* parent)
    : ConsumerWidget(parent), records_(std::move(records)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
}

void RunWorkspaceConnectorActions::setRecords(QList<WireMessageCopy> records) {
  if (records == records_) return;
  records_ = std::move(records);
  scheduleUpdate();
}

bool RunWorkspaceConnectorActions::isExpanded() const { return entry_ && entry_->isExpanded(); }

void RunWorkspaceConnectorActions::updateView() {
  const TextTable table = watch(core::i18n::effectiveI18nProvider);
  const QList<ConnectorActionRecordView> records = readConnectorActionRecords(records_);
  if (!expanded_) {
    // Open at first while some action can still change; afterwards the user's choice stands.
    expanded_ = std::any_of(records.begin(), records.end(), [](const auto& r) { return !r.action.isTerminal(); });
  }
  if (entry_) {
    layout()->removeWidget(entry_);
    entry_->deleteLater();
  }
  entry_ = new CollapsibleEntry(QStringLiteral("connector-action-audit-section"), QStringLiteral("link"),
                                run_workspace::tr(table, "connector.actions.title", "连接器动作"),
                                run_workspace::tr(table, "connector.actions.count", "{count} 个动作",
                                                  {{"count", QString::number(records.size())}}),
                                *expanded_, this);
  entry_->onToggled([this](bool on) { expanded_ = on; });
  for (const ConnectorActionRecordView& record : records) entry_->body()->addWidget(recordCard(record));
  layout()->addWidget(entry_);
}

QWidget* RunWorkspaceConnectorActions::recordCard(const ConnectorActionRecordView& record) {
  const TextTable table = textTableOf(this);
  const ConnectorActionView& action = record.action;
  auto* card = new QFrame(this);
  card->setProperty("surface", "card");
  card->setObjectName(QStringLiteral("connector-action-") + action.actionId);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  column->setSpacing(Spacing::xs);

  auto* header = new QHBoxLayout();
  header->setSpacing(Spacing::md);
  header->addWidget(iconLabel(card, connectorStateIcon(action.state), 18, toneColor(this, Tone::onSurfaceVariant)));
  auto* title = textLabel(card, action.integrationId + QStringLiteral(" · ") + connectorOperationLabel(table, action.operation),
                          TextRole::titleSmall);
  title->setStyleSheet(QString());
  header->addWidget(title, 1);
  auto* chip = core::widgets::plainLabel(connectorStateLabel(table, action.state), card);
  core::theme::setVariant(chip, "variant", "chip");
  header->addWidget(chip);
  column->addLayout(header);

  column->addWidget(textLabel(card, connectorTargetLabel(table, action.target), TextRole::bodySmall));
  auto* binding = textLabel(card,
                            run_workspace::tr(table, "connector.actions.run_binding", "运行 {run} · 动作 {action}",
                                              {{"run", action.runId}, {"action", action.actionId}}),
                            TextRole::bodySmall);
  binding->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(binding);
  if (action.state == kConnectorWaitingApproval) {
    column->addWidget(textLabel(card,
                                record.approvalState == kConnectorApprovalApproved
                                    ? run_workspace::tr(table, "connector.actions.approved_not_started", "已批准，尚未开始")
                                    : run_workspace::tr(table, "connector.actions.waiting_approval", "等待审批"),
                                TextRole::bodySmall));
  }
  QList<QPushButton*> buttons;
  const bool busy = inFlight_.contains(action.actionId);
  if (connectorCanStart(record)) {
    auto* start = actionButton(card, "tonal", QStringLiteral("play_arrow"), run_workspace::tr(table, "connector.actions.start", "开始"),
                               QStringLiteral("connector-action-start-") + action.actionId);
    start->setEnabled(!busy);
    connect(start, &QPushButton::clicked, this, [this, action] { (void)this->start(action); });
    buttons.append(start);
  }
  if (connectorCanCancel(record)) {
    auto* stop = actionButton(card, "outlined", QStringLiteral("cancel"), run_workspace::tr(table, "connector.actions.cancel", "取消动作"),
                              QStringLiteral("connector-action-cancel-") + action.actionId);
    stop->setEnabled(!busy);
    connect(stop, &QPushButton::clicked, this, [this, action] { (void)cancel(action); });
    buttons.append(stop);
  }
  if (!buttons.isEmpty()) {
    auto* row = new QWidget(card);
    auto* wrap = new core::widgets::WrapLayout(row, 8, 6);
    wrap->setContentsMargins(Spacing::none, Spacing::xxs, Spacing::none, Spacing::none);
    for (QPushButton* b : buttons) wrap->addWidget(b);
    column->addWidget(row);
  }
  column->addWidget(divider(card));
  const QString trailKey = QStringLiteral("connector-action-events-") + action.actionId;
  auto* trail = new CollapsibleEntry(trailKey, QStringLiteral("receipt_long"),
                                     run_workspace::tr(table, "connector.actions.audit", "审计记录"),
                                     run_workspace::tr(table, "connector.actions.digest", "动作摘要 {digest}",
                                                       {{"digest", hexOf(action.actionSha256)}}),
                                     openedTrails_.contains(trailKey), card);
  trail->onToggled([this, trailKey](bool on) {
    if (on) {
      openedTrails_.insert(trailKey);
    } else {
      openedTrails_.remove(trailKey);
    }
  });
  for (const ConnectorActionEventView& event : record.events) {
    auto* row = new QWidget(trail);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(Insets::none);
    rowLayout->setSpacing(Spacing::md);
    auto* badge = new QLabel(QString::number(event.sequence), row);
    core::theme::setVariant(badge, "variant", "chip");
    rowLayout->addWidget(badge, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* state = textLabel(row, connectorStateLabel(table, event.state), TextRole::bodyMedium);
    state->setStyleSheet(QString());
    texts->addWidget(state);
    const QString time = event.createdAtMicros ? auditEventTime(*event.createdAtMicros) : QString();
    texts->addWidget(textLabel(row,
                               run_workspace::tr(table, "connector.actions.audit_event", "{time} · 请求 {request}",
                                                 {{"time", time}, {"request", auditEventRequestId(event.snapshot)}}),
                               TextRole::bodySmall));
    rowLayout->addLayout(texts, 1);
    trail->body()->addWidget(row);
  }
  column->addWidget(trail);
  return card;
}

QCoro::Task<> RunWorkspaceConnectorActions::start(ConnectorActionView action) { return mutate(std::move(action), true); }
QCoro::Task<> RunWorkspaceConnectorActions::cancel(ConnectorActionView action) { return mutate(std::move(action), false); }

QCoro::Task<> RunWorkspaceConnectorActions::mutate(ConnectorActionView action, bool starting) {
  auto* container = scope();
  if (!container || inFlight_.contains(action.actionId)) co_return;
  QPointer<RunWorkspaceConnectorActions> self(this);
  inFlight_.insert(action.actionId);
  scheduleUpdate();
  try {
    ConnectorGateway* connectors = container->read(connectorGatewayProvider);
    const ConnectorActionRef ref{action.actionId, action.actionSha256};
    if (starting) {
      (void)co_await connectors->startAction(ref, action.approvalId);
    } else {
      (void)co_await connectors->cancelAction(ref);
    }
    if (self) {
      container->invalidate(currentConnectorActionsProvider);
      container->invalidate(currentRunWorkspaceProvider);
      container->invalidate(pendingRunApprovalsProvider);
    }
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (self) {
      container->read(core::feedback::appFeedbackProvider.notifier())
          .error(core::feedback::AppFeedbackMessageForm::explainsItself,
                 run_workspace::tr(textTableOf(this), "connector.actions.failed", "连接器动作失败：{error}",
                                   {{"error", core::services::publicErrorMessage(failure)}}));
    }
  }
  if (!self) co_return;
  inFlight_.remove(action.actionId);
  scheduleUpdate();
}

}  // namespace features::agent::run_workspace
