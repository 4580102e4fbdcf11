#include "features/agent/workbench/presentation/run_workspace/run_workspace_sections.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::run_workspace {

using core::theme::TextRole;

namespace {

QWidget* column(QWidget* parent, int spacing = 6) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(spacing);
  return box;
}

QVBoxLayout* vbox(QWidget* w) { return static_cast<QVBoxLayout*>(w->layout()); }

QProgressBar* bar(QWidget* parent, double fraction, const QString& name) {
  auto* progress = new QProgressBar(parent);
  progress->setRange(0, 1000);
  progress->setValue(static_cast<int>(fraction * 1000.0 + 0.5));
  progress->setTextVisible(false);
  progress->setFixedHeight(6);
  progress->setAccessibleName(name);
  return progress;
}

}  // namespace

CollapsibleEntry* rememberedEntry(QWidget* parent, Expansions* expansions, const QString& key, const QString& icon,
                                  const QString& title, const QString& subtitle, bool expandedAtFirst) {
  const bool expanded = expansions ? expansions->value(key, expandedAtFirst) : expandedAtFirst;
  auto* entry = new CollapsibleEntry(key, icon, title, subtitle, expanded, parent);
  if (expansions) entry->onToggled([expansions, key](bool on) { expansions->insert(key, on); });
  return entry;
}

// ---- Plan ---------------------------------------------------------------------------------------

QWidget* planSection(QWidget* parent, const RunPlan& plan, Expansions* expansions, const RunWorkspaceOpeners& openers) {
  const TextTable table = textTableOf(parent);
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("llm_run_plan_graph"));
  card->setProperty("surface", "card");
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(Spacing::mdPlus, Spacing::sm, Spacing::mdPlus, Spacing::md);
  auto* entry = rememberedEntry(card, expansions, QStringLiteral("llm_run_plan_entry"), QStringLiteral("account_tree"),
                                tr(table, "llm.run_plan.title", "执行计划"), planSubtitle(table, plan), true);
  cardLayout->addWidget(entry);
  QVBoxLayout* body = entry->body();
  if (const QString note = plan.reconciliation.summary.trimmed(); !note.isEmpty()) {
    auto* label = textLabel(card, note, TextRole::bodySmall, reconciliationTone(plan.reconciliation.status));
    label->setObjectName(QStringLiteral("llm_run_plan_reconciliation"));
    body->addWidget(label);
  }
  if (const QString rationale = plan.rationale.trimmed(); !rationale.isEmpty()) {
    body->addWidget(textLabel(card, rationale, TextRole::bodySmall, Tone::onSurfaceVariant));
  }
  const auto latest = latestAttempts(plan);
  for (const RunPlanNode& node : plan.nodes) {
    const std::optional<RunPlanAttempt> attempt =
        latest.contains(node.nodeId) ? std::optional<RunPlanAttempt>(latest.value(node.nodeId)) : std::nullopt;
    const RunPlanNodeStatus status = effectiveNodeStatus(node, attempt);
    auto* row = new QWidget(card);
    row->setObjectName(QStringLiteral("llm_run_plan_node"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xxs));
    rowLayout->setSpacing(Spacing::md);
    const Tone tone = status == RunPlanNodeStatus::failed ? Tone::error
                      : status == RunPlanNodeStatus::succeeded ? Tone::success
                      : status == RunPlanNodeStatus::running ? Tone::primary
                                                              : Tone::onSurfaceVariant;
    rowLayout->addWidget(iconLabel(row, planStatusIcon(status), 18, toneColor(parent, tone)), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    texts->addWidget(textLabel(row, node.title, TextRole::bodyMedium, Tone::onSurfaceVariant));
    texts->itemAt(0)->widget()->setStyleSheet(QString());
    if (const QString subtitle = planNodeSubtitle(table, node, attempt); !subtitle.isEmpty()) {
      texts->addWidget(textLabel(row, subtitle, TextRole::bodySmall));
    }
    rowLayout->addLayout(texts, 1);
    auto* label = textLabel(row, planStatusLabel(table, status), TextRole::labelSmall);
    label->setWordWrap(false);
    rowLayout->addWidget(label, 0, Qt::AlignTop);
    body->addWidget(row);
  }
  if (!plan.runId.isEmpty()) {
    auto* buttons = new QWidget(card);
    auto* wrap = new core::widgets::WrapLayout(buttons, 8, 6);
    wrap->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
    const QString runId = plan.runId;
    auto* history = actionButton(buttons, "text", QStringLiteral("history"),
                                 tr(table, "llm.run_plan.history_action", "查看修订记录"), QStringLiteral("llm_run_plan_history"));
    QObject::connect(history, &QPushButton::clicked, history, [history, runId, open = openers.openPlanRevision] {
      if (open) open(history, runId);
    });
    auto* correct = actionButton(buttons, "outlined", QStringLiteral("edit_note"),
                                 tr(table, "llm.run_plan.correct_action", "补充或纠正计划"), QStringLiteral("llm_run_plan_correct"));
    QObject::connect(correct, &QPushButton::clicked, correct, [correct, runId, open = openers.openRunGuidance] {
      if (open) open(correct, runId);
    });
    wrap->addWidget(history);
    wrap->addWidget(correct);
    body->addWidget(buttons);
  }
  return card;
}

// ---- Metrics ------------------------------------------------------------------------------------

QWidget* costSection(QWidget* parent, const RunCostSummary& summary, int language) {
  const TextTable table = textTableOf(parent);
  auto* box = column(parent, 6);
  box->setObjectName(QStringLiteral("llm_run_cost"));
  vbox(box)->addWidget(sectionTitle(box, QStringLiteral("account_balance_wallet"), tr(table, "llm.run_workspace.cost", "费用明细")));
  vbox(box)->addWidget(textLabel(box, costSummaryLine(table, summary), TextRole::bodySmall,
                                 costSummaryLineIsError(summary) ? Tone::error : Tone::onSurfaceVariant));
  if (summary.uncollectedAmount > 0) {
    auto* warning = textLabel(box, costUncollectedWarning(table, summary.uncollectedAmount), TextRole::bodySmall, Tone::error);
    warning->setObjectName(QStringLiteral("run_cost_uncollected_failure"));
    vbox(box)->addWidget(warning);
  }
  const auto& scheme = core::theme::ThemeContextX::scheme(parent);
  for (const RunCostLine& line : summary.lines) {
    auto* card = new QFrame(box);
    card->setObjectName(QStringLiteral("llm_run_cost_line"));
    card->setStyleSheet(QStringLiteral("#llm_run_cost_line{background:%1;border-radius:8px;}")
                            .arg(core::theme::toQColor(scheme.surfaceContainerHigh).name(QColor::HexArgb)));
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::sm));
    inner->setSpacing(Spacing::xxs);
    auto* title = textLabel(card, costAbilityName(line.abilityId, line.labels, language), TextRole::bodyMedium);
    title->setStyleSheet(QString());
    inner->addWidget(title);
    if (const QString usage = costUsageLine(table, line); !usage.isEmpty()) {
      inner->addWidget(textLabel(card, usage, TextRole::bodySmall));
    }
    inner->addWidget(textLabel(card, costLineSettlement(table, line), TextRole::bodySmall,
                               line.uncollectedAmount >= 1 ? Tone::error : Tone::onSurfaceVariant));
    vbox(box)->addWidget(card);
  }
  return box;
}

QWidget* contextWindowSection(QWidget* parent, const RunContextWindow& window, Expansions* expansions) {
  const TextTable table = textTableOf(parent);
  auto* entry = rememberedEntry(parent, expansions, QStringLiteral("llm_run_context_window"), QStringLiteral("data_usage"),
                                tr(table, "llm.run_workspace.context_window.title", "上下文窗口"),
                                contextWindowSummary(table, window), false);
  const QString title = tr(table, "llm.run_workspace.context_window.title", "上下文窗口");
  entry->body()->addWidget(bar(entry, fractionOf(window.estimatedHistoryTokens, window.preparedHistoryLimit), title));
  entry->body()->addWidget(textLabel(entry, contextWindowDetail(table, window), TextRole::bodySmall));
  return entry;
}

QWidget* executionTimingSection(QWidget* parent, const RunExecutionTiming& timing, Expansions* expansions) {
  const TextTable table = textTableOf(parent);
  auto* entry = rememberedEntry(parent, expansions, QStringLiteral("llm_run_execution_timing"), QStringLiteral("speed"),
                                tr(table, "llm.run_workspace.timing.title", "执行耗时"), timingSummary(table, timing), false);
  for (const TimingPhase& phase : timingPhases(table, timing)) {
    auto* row = column(entry, 2);
    auto* line = new QHBoxLayout();
    line->addWidget(textLabel(row, phase.label, TextRole::bodySmall), 1);
    auto* value = textLabel(row, durationLabel(phase.milliseconds), TextRole::bodySmall);
    value->setWordWrap(false);
    line->addWidget(value);
    vbox(row)->addLayout(line);
    vbox(row)->addWidget(bar(row, fractionOf(phase.milliseconds, timing.totalDurationMs), phase.label));
    entry->body()->addWidget(row);
  }
  for (const QString& line : timingCountLines(table, timing)) entry->body()->addWidget(textLabel(entry, line, TextRole::bodySmall));
  return entry;
}

QWidget* runtimeMetricsSection(QWidget* parent, const RunRuntimeMetricsSummary& summary, Expansions* expansions) {
  const TextTable table = textTableOf(parent);
  auto* entry = rememberedEntry(parent, expansions, QStringLiteral("llm_run_runtime_metrics"), QStringLiteral("monitor_heart"),
                                tr(table, "llm.run_workspace.runtime_metrics.title", "项目运行健康"),
                                runtimeMetricsSummary(table, summary), false);
  for (const QString& line : runtimeMetricsLines(table, summary)) {
    entry->body()->addWidget(textLabel(entry, line, TextRole::bodySmall));
  }
  return entry;
}

// ---- Entities -----------------------------------------------------------------------------------

QWidget* instructionSourcesSection(QWidget* parent, const QList<RunInstructionSource>& sources, Expansions* expansions) {
  const TextTable table = textTableOf(parent);
  auto* entry = rememberedEntry(parent, expansions, QStringLiteral("llm_run_instruction_sources"), QStringLiteral("policy"),
                                tr(table, "llm.run_workspace.instruction_sources", "指令来源"),
                                tr(table, "llm.run_workspace.instruction_sources_description", "仅展示来源与摘要，不展示提示词正文"),
                                false);
  for (const RunInstructionSource& source : sources) {
    auto* row = column(entry, 1);
    row->setObjectName(core::debug::MCPDebugKeys::llmRunInstructionSource(source.sourceId));
    auto* title = textLabel(row, instructionKindLabel(table, source.kind), TextRole::bodyMedium);
    title->setStyleSheet(QString());
    vbox(row)->addWidget(title);
    vbox(row)->addWidget(textLabel(row, instructionSourceFirstLine(table, source), TextRole::bodySmall));
    auto* digest = textLabel(row, instructionSourceDigestLine(source), TextRole::bodySmall);
    digest->setTextInteractionFlags(Qt::TextSelectableByMouse);
    vbox(row)->addWidget(digest);
    entry->body()->addWidget(row);
  }
  return entry;
}

QWidget* conceptGraphSection(QWidget* parent, const ProjectConceptGraph& graph, Expansions* expansions) {
  const TextTable table = textTableOf(parent);
  auto* entry = rememberedEntry(parent, expansions, QStringLiteral("llm_run_concept_graph"), QStringLiteral("account_tree"),
                                tr(table, "llm.run_workspace.concept_graph", "项目概念图"), {}, false);
  entry->setTitleTone(Tone::onSurfaceVariant, true);
  const auto labels = conceptLabels(graph);
  auto* chips = new QWidget(entry);
  auto* wrap = new core::widgets::WrapLayout(chips, 6, 6);
  wrap->setContentsMargins(Insets::none);
  const auto& scheme = core::theme::ThemeContextX::scheme(parent);
  for (int i = 0; i < graph.nodes.size() && i < 10; ++i) {
    const ProjectConceptNode& node = graph.nodes.at(i);
    auto* chip = new QFrame(chips);
    chip->setObjectName(QStringLiteral("llm_concept_node"));
    chip->setStyleSheet(QStringLiteral("#llm_concept_node{border:1px solid %1;border-radius:8px;}")
                            .arg(core::theme::toQColor(scheme.outlineVariant).name(QColor::HexArgb)));
    core::widgets::setPlainToolTip(chip, node.sourceUri.isEmpty() ? node.type : node.sourceUri);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(Spacing::sm, Spacing::xxs, Spacing::md, Spacing::xxs);
    row->setSpacing(Spacing::xs);
    row->addWidget(iconLabel(chip, conceptIcon(node.type), 14, toneColor(parent, Tone::primary)));
    auto* text = new core::widgets::ElidedText(node.label, chip);
    text->setMaxLines(1);
    text->setTextRole(TextRole::labelMedium);
    text->setMaximumWidth(180);
    row->addWidget(text);
    wrap->addWidget(chip);
  }
  entry->body()->addWidget(chips);
  for (int i = 0; i < graph.edges.size() && i < 8; ++i) {
    const ProjectConceptEdge& edge = graph.edges.at(i);
    auto* tile = new RunWorkspaceTile(entry);
    tile->setIcon(QStringLiteral("link"));
    tile->setTitle(conceptEdgeTitle(edge, labels));
    tile->setSubtitle(conceptEdgeSubtitle(edge));
    tile->setBadge(conceptEdgeBadge(edge));
    entry->body()->addWidget(tile);
  }
  return entry;
}

void showToolCall(RunWorkspaceTile& tile, const RunToolCall& call) {
  const TextTable table = textTableOf(&tile);
  tile.setIcon(toolCallIcon(call));
  tile.setTitle(toolCallTitle(call));
  tile.setSubtitle(toolCallSubtitle(table, call));
  tile.setBadge(toolCallBadge(table, call));
}

void showArtifact(RunWorkspaceTile& tile, const ArtifactInfo& artifact) {
  tile.setIcon(QStringLiteral("insert_drive_file"));
  tile.setTitle(artifactTitle(artifact));
  tile.setSubtitle(artifactSubtitle(artifact));
  tile.setBadge(artifact.kind);
}

// ---- Execution routes ---------------------------------------------------------------------------

QWidget* executionRouteSection(QWidget* parent, const ExecutionRouteViewState& state, const std::function<void()>& reload,
                               Expansions* expansions) {
  const TextTable table = textTableOf(parent);
  const QString title = tr(table, "llm.execution_routes.title", "执行路由");
  auto* box = new QWidget(parent);
  core::widgets::setAccessibleRole(box, QAccessible::Section);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(Insets::none);
  boxLayout->setSpacing(Spacing::sm);
  box->setObjectName(QStringLiteral("llm_execution_routes"));
  box->setAccessibleName(title);

  auto* header = new QWidget(box);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(Insets::none);
  headerRow->setSpacing(Spacing::sm);
  headerRow->addWidget(iconLabel(header, QStringLiteral("alt_route"), 18, toneColor(parent, Tone::primary)));
  auto* titleLabel = textLabel(header, title, TextRole::titleSmall, Tone::onSurfaceVariant, true);
  headerRow->addWidget(titleLabel, 1);
  auto* retry = new QToolButton(header);
  retry->setObjectName(QStringLiteral("llm_execution_routes_retry"));
  core::theme::setVariant(retry, "variant", "icon");
  const QString reconcile = tr(table, "llm.execution_routes.reconcile", "重新对账");
  retry->setToolTip(reconcile);
  retry->setAccessibleName(reconcile);
  retry->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"), toneColor(parent, Tone::onSurfaceVariant), 18));
  retry->setEnabled(state.phase != ExecutionRoutePhase::loading);
  QObject::connect(retry, &QToolButton::clicked, retry, [reload] {
    if (reload) reload();
  });
  headerRow->addWidget(retry);
  vbox(box)->addWidget(header);

  if (state.phase == ExecutionRoutePhase::loading && state.routes.isEmpty()) {
    vbox(box)->addWidget(statusCard(box, {}, tr(table, "llm.execution_routes.loading", "正在读取 Node Agent 权威回执"), {}, true));
  }
  if (state.phase == ExecutionRoutePhase::reconciling) {
    vbox(box)->addWidget(statusCard(box, {}, tr(table, "llm.execution_routes.reconciling", "连接已恢复，正在只读对账"), {}, true));
  }
  if (state.phase == ExecutionRoutePhase::failed) {
    vbox(box)->addWidget(statusCard(box, QStringLiteral("error_outline"),
                                    tr(table, "llm.execution_routes.failed", "无法读取执行路由回执"),
                                    routeFailureLabel(table, state.failure), false));
  }
  if (state.pollLimitReached) {
    vbox(box)->addWidget(statusCard(box, QStringLiteral("pause_circle_outlined"),
                                    tr(table, "llm.execution_routes.polling_exhausted", "自动对账已暂停，可手动刷新"), {}, false));
  }
  if (state.phase == ExecutionRoutePhase::ready && state.routes.isEmpty()) {
    vbox(box)->addWidget(statusCard(box, QStringLiteral("info_outlined"),
                                    tr(table, "llm.execution_routes.empty", "此 Run 没有托管执行路由"), {}, false));
  }
  for (const ExecutionRouteReceiptView& receipt : state.routes) {
    const QString key = core::debug::MCPDebugKeys::llmExecutionRouteReceipt(receipt.operationId);
    auto* card = new QFrame(box);
    card->setProperty("surface", "card");
    card->setObjectName(key + QStringLiteral("_card"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(Spacing::mdPlus, Spacing::xs, Spacing::mdPlus, Spacing::sm);
    auto* entry = rememberedEntry(card, expansions, key, routeIcon(receipt.kind), routeLabel(table, receipt.kind),
                                  routeReceiptSubtitleParts(table, receipt).join(QStringLiteral(" · ")), false);
    entry->setAccessibleName(routeReceiptAccessibleLabel(table, receipt));
    for (const QString& fact : routeReceiptFacts(table, receipt)) {
      entry->body()->addWidget(textLabel(entry, QStringLiteral("• ") + fact, TextRole::bodySmall));
    }
    cardLayout->addWidget(entry);
    vbox(box)->addWidget(card);
  }
  return box;
}

}  // namespace features::agent::run_workspace
