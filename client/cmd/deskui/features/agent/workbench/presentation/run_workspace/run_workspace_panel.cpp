#include "features/agent/workbench/presentation/run_workspace/run_workspace_panel.h"

#include "core/i18n/i18n_providers.h"
#include "core/i18n/language_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/domain/session/execution_route_state.h"
#include "features/agent/domain/session/run_list_providers.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/run_workspace/project_memory_review_section.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_approval_tile.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_connector_actions.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_sub_agent_tile.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::run_workspace {

namespace {

using core::theme::TextRole;

template <class T, class V>
T latestOr(const core::state::AsyncValue<V>& value, T fallback) {
  return value.valueOrNone().value_or(std::move(fallback));
}

// Takes a kept widget out of a layout that is about to go, so that it survives it.
template <class W>
void keepAside(QWidget* holder, const QPointer<W>& widget) {
  if (!widget) return;
  widget->hide();
  widget->setParent(holder);
}

}  // namespace

RunWorkspacePanel::RunWorkspacePanel(QWidget* parent, RunWorkspaceOpeners openers)
    : ConsumerWidget(parent), openers_(std::move(openers)) {
  setObjectName(QStringLiteral("llm-run-workspace"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(Insets::none);
  root_->setSpacing(Spacing::none);
  core::theme::onThemeChange(this, [this] { scheduleUpdate(); });
}

QSize RunWorkspacePanel::sizeHint() const { return empty_ ? QSize(0, 0) : ConsumerWidget::sizeHint(); }
QSize RunWorkspacePanel::minimumSizeHint() const { return empty_ ? QSize(0, 0) : ConsumerWidget::minimumSizeHint(); }

void RunWorkspacePanel::paintEvent(QPaintEvent*) {
  if (empty_) return;
  QPainter p(this);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  p.fillRect(rect(), core::theme::toQColor(scheme.surface));
  p.setPen(core::theme::toQColor(core::theme::ThemeContextX::semantic(this).divider));
  const auto axis = core::widgets::AdaptiveSidePanelScope::maybeAxisOf(this);
  if (axis == core::widgets::SidePanelAxis::vertical) {
    p.drawLine(rect().topLeft(), rect().topRight());
  } else {
    p.drawLine(rect().topLeft(), rect().bottomLeft());
  }
}

void RunWorkspacePanel::clearView() {
  for (const auto& tile : std::as_const(approvalTiles_)) keepAside(this, tile);
  for (const auto& tile : std::as_const(subAgentTiles_)) keepAside(this, tile);
  keepAside(this, connectorActions_);
  keepAside(this, memoryReview_);
  if (view_) {
    root_->removeWidget(view_);
    view_->deleteLater();
    view_ = nullptr;
  }
  scroll_ = nullptr;
}

void RunWorkspacePanel::showLoading() {
  clearView();
  view_ = new QWidget(this);
  auto* column = new QVBoxLayout(view_);
  column->addStretch(1);
  auto* busy = new QProgressBar(view_);
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  busy->setMaximumWidth(120);
  busy->setAccessibleName(run_workspace::tr(textTableOf(this), "common.loading", "加载中"));
  column->addWidget(busy, 0, Qt::AlignCenter);
  column->addStretch(1);
  root_->addWidget(view_);
}

void RunWorkspacePanel::showError(const QString& message) {
  clearView();
  view_ = new QWidget(this);
  auto* column = new QVBoxLayout(view_);
  column->setContentsMargins(Insets::all(Spacing::xl));
  column->addWidget(textLabel(view_, message, TextRole::bodyMedium, Tone::error));
  auto* again = actionButton(view_, "text", QStringLiteral("refresh"), run_workspace::tr(textTableOf(this), "common.retry", "Retry"),
                             QStringLiteral("llm-run-workspace-retry"));
  connect(again, &QPushButton::clicked, this, [this] { retry(); });
  column->addWidget(again, 0, Qt::AlignLeft);
  column->addStretch(1);
  root_->addWidget(view_);
}

void RunWorkspacePanel::retry() {
  auto* container = scope();
  if (!container) return;
  container->invalidate(currentProjectRunListProvider);
  container->invalidate(currentRunWorkspaceProvider);
  container->invalidate(currentRunPlanProvider);
  container->invalidate(currentRunCostSummaryProvider);
  container->invalidate(currentProjectConceptGraphProvider);
  container->invalidate(currentProjectMemoryCandidatesProvider);
  container->invalidate(pendingRunApprovalsProvider);
  container->invalidate(currentConnectorActionsProvider);
  container->invalidate(currentProjectGoalsProvider);
}

QWidget* RunWorkspacePanel::header(const QString& status, bool collapsed) {
  const TextTable table = textTableOf(this);
  auto* row = new QWidget(view_);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Spacing::lgPlus, Spacing::mdPlus, Spacing::md, Spacing::mdPlus);
  layout->setSpacing(Spacing::md);
  layout->addWidget(iconLabel(row, QStringLiteral("account_tree"), 20, toneColor(this, Tone::primary)));
  auto* title = textLabel(row, run_workspace::tr(table, "llm.run_workspace.title", "执行工作区"), TextRole::titleSmall,
                          Tone::onSurfaceVariant, true);
  title->setWordWrap(false);
  layout->addWidget(title);
  layout->addWidget(new StatusDot(status, row));
  layout->addStretch(1);
  auto* toggle = new QToolButton(row);
  toggle->setObjectName(QStringLiteral("llm-run-workspace-collapse"));
  core::theme::setVariant(toggle, "variant", "icon");
  const QString tip = collapsed ? run_workspace::tr(table, "common.expand", "展开") : run_workspace::tr(table, "common.collapse", "收起");
  toggle->setToolTip(tip);
  toggle->setAccessibleName(tip);
  toggle->setIcon(core::theme::MaterialIcons::icon(collapsed ? QStringLiteral("expand_more") : QStringLiteral("expand_less"),
                                                   toneColor(this, Tone::onSurfaceVariant), 20));
  connect(toggle, &QToolButton::clicked, this, [this] {
    if (auto* container = scope()) {
      auto& collapsedState = container->read(runWorkspaceCollapsedProvider.notifier());
      collapsedState.setState(!collapsedState.state());
    }
  });
  layout->addWidget(toggle);
  return row;
}

void RunWorkspacePanel::updateView() {
  (void)watch(currentRunWatcherProvider);
  const auto workspaceValue = watch(currentRunWorkspaceProvider);
  const auto graph = latestOr(watch(currentProjectConceptGraphProvider), ProjectConceptGraph{});
  const auto cost = latestOr(watch(currentRunCostSummaryProvider), RunCostSummary{});
  const auto metrics = latestOr(watch(currentProjectRuntimeMetricsProvider), RunRuntimeMetricsSummary{});
  const auto memories = latestOr(watch(currentProjectMemoryCandidatesProvider), QList<ProjectMemory>{});
  const bool collapsed = watch(runWorkspaceCollapsedProvider);
  const auto plan = latestOr(watch(currentRunPlanProvider), RunPlan::empty());
  const auto connectorValue = watch(currentConnectorActionsProvider);
  const auto connectors = latestOr(connectorValue, QList<WireMessageCopy>{});
  const std::optional<QString> connectorFailure =
      connectorValue.hasError() ? std::optional<QString>(core::services::publicErrorMessage(connectorValue.error()->exception))
                                : std::nullopt;
  const auto authority = watch(currentExecutionRouteAuthorityProvider);
  const auto routes = watch(currentExecutionRouteStateProvider);
  const TextTable table = watch(core::i18n::effectiveI18nProvider);
  // The table in effect names the language of the texts; cost labels follow it.
  const int language = table ? static_cast<int>(table->language()) : static_cast<int>(watch(core::i18n::languageProvider));

  const int scrollPosition = scroll_ ? scroll_->verticalScrollBar()->value() : 0;
  // A field being typed in (an answer to a question) keeps the focus through the rebuild.
  QPointer<QWidget> focused = QApplication::focusWidget();
  if (focused && !isAncestorOf(focused)) focused = nullptr;
  const bool wasEmpty = empty_;
  empty_ = false;
  if (workspaceValue.hasError() && !workspaceValue.isReloading()) {
    showError(core::services::publicErrorMessage(workspaceValue.error()->exception));
  } else if (!workspaceValue.hasValue() || workspaceValue.isReloading()) {
    showLoading();
  } else {
    const RunWorkspace workspace = workspaceValue.valueOrNone().value_or(RunWorkspace{});
    const bool nothing = !workspace.hasActivity() && !plan.hasActivity() && graph.nodes.isEmpty() && graph.edges.isEmpty() &&
                         cost.lines.isEmpty() && metrics.runCount < 1 && connectors.isEmpty() && !connectorFailure &&
                         !routes && memories.isEmpty();
    clearView();
    if (nothing) {
      empty_ = true;
    } else {
      view_ = new QWidget(this);
      auto* column = new QVBoxLayout(view_);
      column->setContentsMargins(Insets::none);
      column->setSpacing(Spacing::none);
      column->addWidget(header(workspace.run ? workspace.run->status : QString(), collapsed));
      if (!collapsed) {
        column->addWidget(divider(view_));
        scroll_ = new QScrollArea(view_);
        core::widgets::setAccessibleRole(scroll_, QAccessible::Section);
        scroll_->setObjectName(QStringLiteral("llm-run-workspace-content"));
        scroll_->setAccessibleName(run_workspace::tr(table, "llm.run_workspace.title", "执行工作区"));
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget(scroll_);
        auto* sections = new QVBoxLayout(content);
        sections->setContentsMargins(Spacing::lgPlus, Spacing::lg, Spacing::lgPlus, Spacing::xl);
        sections->setSpacing(Spacing::lgPlus);

        auto* chips = new QWidget(content);
        auto* wrap = new core::widgets::WrapLayout(chips, 6, 6);
        wrap->setContentsMargins(Insets::none);
        wrap->addWidget(metricChip(chips, QStringLiteral("build"), run_workspace::tr(table, "llm.run_workspace.tools", "工具"),
                                   workspace.toolCalls.size()));
        wrap->addWidget(metricChip(chips, QStringLiteral("hub"), run_workspace::tr(table, "llm.run_workspace.subtasks", "子任务"),
                                   workspace.subAgents.size()));
        wrap->addWidget(metricChip(chips, QStringLiteral("insert_drive_file"),
                                   run_workspace::tr(table, "llm.run_workspace.artifacts", "产物"), workspace.artifacts.size()));
        wrap->addWidget(metricChip(chips, QStringLiteral("rule_folder"),
                                   run_workspace::tr(table, "llm.run_workspace.pending", "待处理"),
                                   workspace.pendingApprovals().size()));
        wrap->addWidget(metricChip(chips, QStringLiteral("account_tree"),
                                   run_workspace::tr(table, "llm.run_workspace.concepts", "概念"), graph.nodes.size()));
        wrap->addWidget(metricChip(chips, QStringLiteral("fact_check"),
                                   run_workspace::tr(table, "llm.run_workspace.memories", "记忆"), memories.size()));
        sections->addWidget(chips);

        if (routes && authority) {
          QPointer<RunWorkspacePanel> self(this);
          const ExecutionRouteAuthority routeAuthority = *authority;
          sections->addWidget(executionRouteSection(
              content, *routes,
              [self, routeAuthority] {
                if (!self || !self->scope()) return;
                self->scope()->read(executionRouteControllerProvider(routeAuthority).notifier()).reload();
              },
              &expansions_));
        }
        if (plan.hasActivity()) sections->addWidget(planSection(content, plan, &expansions_, openers_));
        if (workspace.run && !workspace.run->instructionSources.isEmpty()) {
          sections->addWidget(instructionSourcesSection(content, workspace.run->instructionSources, &expansions_));
        }
        if (workspace.contextWindow) sections->addWidget(contextWindowSection(content, *workspace.contextWindow, &expansions_));
        if (workspace.run && workspace.run->executionTiming) {
          sections->addWidget(executionTimingSection(content, *workspace.run->executionTiming, &expansions_));
        }
        if (metrics.runCount > 0) sections->addWidget(runtimeMetricsSection(content, metrics, &expansions_));
        if (!memories.isEmpty()) {
          if (!memoryReview_) memoryReview_ = new ProjectMemoryReviewSection(memories, content);
          memoryReview_->setMemories(memories);
          memoryReview_->setParent(content);
          sections->addWidget(memoryReview_);
          memoryReview_->show();
        }
        if (!cost.lines.isEmpty()) sections->addWidget(costSection(content, cost, language));
        if (!graph.nodes.isEmpty() || !graph.edges.isEmpty()) sections->addWidget(conceptGraphSection(content, graph, &expansions_));

        const QList<RunApproval> pending = workspace.pendingApprovals();
        QHash<QString, QPointer<RunWorkspaceApprovalTile>> keptApprovals;
        if (!pending.isEmpty()) {
          auto* box = new QWidget(content);
          auto* boxColumn = new QVBoxLayout(box);
          boxColumn->setContentsMargins(Insets::none);
          boxColumn->setSpacing(Spacing::sm);
          boxColumn->addWidget(sectionTitle(box, QStringLiteral("rule_folder"),
                                            run_workspace::tr(table, "llm.run_workspace.pending", "待处理")));
          for (const RunApproval& approval : pending) {
            QPointer<RunWorkspaceApprovalTile> tile = approvalTiles_.take(approval.approvalId);
            if (!tile) tile = new RunWorkspaceApprovalTile(approval, box);
            tile->setApproval(approval);
            tile->setParent(box);
            boxColumn->addWidget(tile);
            tile->show();
            keptApprovals.insert(approval.approvalId, tile);
          }
          sections->addWidget(box);
        }
        for (const auto& gone : std::as_const(approvalTiles_)) {
          if (gone) gone->deleteLater();
        }
        approvalTiles_ = keptApprovals;

        if (!connectors.isEmpty()) {
          if (!connectorActions_) connectorActions_ = new RunWorkspaceConnectorActions(connectors, content);
          connectorActions_->setRecords(connectors);
          connectorActions_->setParent(content);
          sections->addWidget(connectorActions_);
          connectorActions_->show();
        }
        if (connectorFailure) {
          auto* card = new QFrame(content);
          card->setProperty("surface", "card");
          card->setObjectName(QStringLiteral("connector-actions-load-failed"));
          auto* row = new QHBoxLayout(card);
          row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
          row->addWidget(iconLabel(card, QStringLiteral("error_outline"), 18, toneColor(this, Tone::error)), 0, Qt::AlignTop);
          auto* texts = new QVBoxLayout();
          texts->addWidget(textLabel(card, run_workspace::tr(table, "connector.actions.load_failed", "无法读取连接器动作"),
                                     TextRole::bodyMedium, Tone::error, true));
          texts->addWidget(textLabel(card, *connectorFailure, TextRole::bodySmall));
          row->addLayout(texts, 1);
          sections->addWidget(card);
        }

        QHash<QString, QPointer<RunWorkspaceSubAgentTile>> keptAgents;
        if (!workspace.subAgents.isEmpty()) {
          auto* box = new QWidget(content);
          auto* boxColumn = new QVBoxLayout(box);
          boxColumn->setContentsMargins(Insets::none);
          boxColumn->setSpacing(Spacing::sm);
          boxColumn->addWidget(
              sectionTitle(box, QStringLiteral("hub"), run_workspace::tr(table, "llm.run_workspace.sub_agents", "子 Agent")));
          const qint64 version = workspace.run ? workspace.run->version : 0;
          for (const RunSubAgent& agent : workspace.subAgents) {
            QPointer<RunWorkspaceSubAgentTile> tile = subAgentTiles_.take(agent.subAgentId);
            if (!tile) tile = new RunWorkspaceSubAgentTile(agent, version, box);
            tile->setSubAgent(agent, version);
            tile->setParent(box);
            boxColumn->addWidget(tile);
            tile->show();
            keptAgents.insert(agent.subAgentId, tile);
          }
          sections->addWidget(box);
        }
        for (const auto& gone : std::as_const(subAgentTiles_)) {
          if (gone) gone->deleteLater();
        }
        subAgentTiles_ = keptAgents;

        if (!workspace.toolCalls.isEmpty()) {
          auto* entry = rememberedEntry(content, &expansions_, QStringLiteral("llm_run_technical_details"), QStringLiteral("code"),
                                        run_workspace::tr(table, "llm.run_workspace.technical_details", "技术详情"),
                                        run_workspace::tr(table, "llm.run_workspace.technical_details_description",
                                                          "工具执行明细默认隐藏，仅用于诊断和审计"),
                                        false);
          for (const RunToolCall& call : workspace.toolCalls) entry->body()->addWidget(toolCallTile(entry, call));
          sections->addWidget(entry);
        }
        if (!workspace.artifacts.isEmpty()) {
          auto* box = new QWidget(content);
          auto* boxColumn = new QVBoxLayout(box);
          boxColumn->setContentsMargins(Insets::none);
          boxColumn->setSpacing(Spacing::sm);
          boxColumn->addWidget(sectionTitle(box, QStringLiteral("insert_drive_file"),
                                            run_workspace::tr(table, "llm.run_workspace.artifacts", "产物")));
          for (const ArtifactInfo& artifact : workspace.artifacts) boxColumn->addWidget(artifactTile(box, artifact));
          sections->addWidget(box);
        }
        sections->addStretch(1);
        scroll_->setWidget(content);
        column->addWidget(scroll_, 1);
        scroll_->verticalScrollBar()->setValue(scrollPosition);
      } else {
        column->addStretch(1);
      }
      root_->addWidget(view_);
    }
  }
  if (empty_) {
    // Kept tiles have nowhere to stand; they go, and their state with them.
    for (const auto& tile : std::as_const(approvalTiles_)) {
      if (tile) tile->deleteLater();
    }
    approvalTiles_.clear();
    for (const auto& tile : std::as_const(subAgentTiles_)) {
      if (tile) tile->deleteLater();
    }
    subAgentTiles_.clear();
  }
  if (memories.isEmpty() && memoryReview_) {
    memoryReview_->deleteLater();
    memoryReview_ = nullptr;
  }
  if (connectors.isEmpty() && connectorActions_) {
    connectorActions_->deleteLater();
    connectorActions_ = nullptr;
  }
  if (focused && focused->isVisible()) focused->setFocus(Qt::OtherFocusReason);
  if (wasEmpty != empty_) updateGeometry();
  update();
}

}  // namespace features::agent::run_workspace

namespace features::agent::run_workspace {

const core::state::StateProvider<bool> runWorkspaceCollapsedProvider([](core::state::Ref&) { return false; },
                                                                     {.name = "runWorkspaceCollapsedProvider",
                                                                      .autoDispose = true});

}  // namespace features::agent::run_workspace
