/*
 * Declares free functions that turn run records into the strings, icon names, tones and flags the
 * panel shows. Functions that need translated wording take the text table first, and records come
 * in by const reference or as plain values, so a result reflects its arguments at the moment of
 * the call and has to be asked for again when a record changes. Some results feed later calls: the
 * map from latestAttempts supplies the optional attempt for a node's status and subtitle, and the
 * map from conceptLabels supplies the names for edge titles. Colours leave here as a Tone, which
 * keeps theme lookups in the widgets.
 */
#pragma once

// What the run workspace panel says about a run, its plan, metrics, tool calls, artifacts,
// instruction sources, concept graph, execution routes, sub-agents and connector actions: every
// text and icon choice, computed from the records alone so that the widgets only lay them out.

#include "core/i18n/i18n_service.h"
#include "features/agent/domain/models/execution_route.h"
#include "features/agent/domain/models/project_memory.h"
#include "features/agent/domain/models/run_info.h"
#include "features/agent/domain/models/run_plan.h"
#include "features/agent/domain/models/run_workspace.h"
#include "features/agent/workbench/data/run_workspace/run_workspace_wire.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::agent::run_workspace {

using TextTable = std::optional<core::i18n::I18nService>;

// A lookup with its fallback (the fallback, with placeholders filled, without a table).
[[nodiscard]] QString tr(const TextTable& table, const char* key, const char* fallback,
                         const core::i18n::I18nArgs& args = {});

// Colours that a text or a dot takes, resolved against the theme by the widgets.
enum class Tone { onSurfaceVariant, primary, success, warning, error };

// The panel and its tile.
[[nodiscard]] Tone runStatusTone(const QString& status);
// The status is a free string here and in runStatusTone, unlike the enum statuses of the plan, so
// the compiler cannot point out a status that one of the two does not handle. Change both
// together.
[[nodiscard]] QString runStatusTooltip(const TextTable& table, const QString& status);
[[nodiscard]] bool isCompactTileWidth(int width);
[[nodiscard]] int tileBadgeColumnWidth(int tileWidth);
[[nodiscard]] QString tileTitle(const TextTable& table, const QString& title);
[[nodiscard]] QString metricChipText(const TextTable& table, const QString& label, qint64 count);

// The plan.
[[nodiscard]] QHash<QString, RunPlanAttempt> latestAttempts(const RunPlan& plan);
// An empty optional means that the node has no attempt. When filling it from the latestAttempts
// map, test for the key first: QHash::value() returns a default-constructed attempt for a missing
// key, and that would arrive here as a real attempt.
[[nodiscard]] RunPlanNodeStatus effectiveNodeStatus(const RunPlanNode& node, const std::optional<RunPlanAttempt>& attempt);
// The label and planStatusIcon see only the status, not the node, so pass the same value to both,
// or text and icon will disagree.
[[nodiscard]] QString planStatusLabel(const TextTable& table, RunPlanNodeStatus status);
[[nodiscard]] QString planStatusIcon(RunPlanNodeStatus status);
[[nodiscard]] QString planAssigneeLabel(const TextTable& table, RunPlanAssigneeKind kind);
[[nodiscard]] QString planRevisionSourceLabel(const TextTable& table, RunPlanRevisionSource source);
[[nodiscard]] Tone reconciliationTone(RunPlanReconciliationStatus status);
[[nodiscard]] QString planSubtitle(const TextTable& table, const RunPlan& plan);
[[nodiscard]] QString planNodeSubtitle(const TextTable& table, const RunPlanNode& node,
                                       const std::optional<RunPlanAttempt>& attempt);

// Run metrics.
[[nodiscard]] QString formatBytes(qint64 bytes);
[[nodiscard]] QString durationLabel(qint64 milliseconds);
[[nodiscard]] QString shortWindowId(const QString& windowId);
// The four amounts share one type, so the compiler accepts them in any order. Keep reserved,
// committed, released, uncollected.
[[nodiscard]] QString settlementLine(const TextTable& table, RunCostSettlementState state, qint64 reserved,
                                     qint64 committed, qint64 released, qint64 uncollected);
[[nodiscard]] QString costSummaryLine(const TextTable& table, const RunCostSummary& summary);
// The summary line is a plain string and carries no tone. Call this with the same summary that
// produced the line to decide whether it is shown as an error.
[[nodiscard]] bool costSummaryLineIsError(const RunCostSummary& summary);
[[nodiscard]] QString costLineSettlement(const TextTable& table, const RunCostLine& line);
[[nodiscard]] QString costUncollectedWarning(const TextTable& table, qint64 amount);
// The registered tool feature's name, else the label of the language, else the ability id.
[[nodiscard]] QString costAbilityName(const QString& abilityId, const QList<LocalizedText>& labels, int language);
[[nodiscard]] QString costUsageLine(const TextTable& table, const RunCostLine& line);
// The part comes first and the whole second; swapped arguments still compile. The result is a
// double because a share such as 1 of 4 is 0.25, which qint64 division would cut to 0.
[[nodiscard]] double fractionOf(qint64 part, qint64 whole);
[[nodiscard]] QString contextWindowSummary(const TextTable& table, const RunContextWindow& window);
[[nodiscard]] QString contextWindowDetail(const TextTable& table, const RunContextWindow& window);
[[nodiscard]] QString restartDecisionLabel(const TextTable& table, RunRestartRecoveryDecision decision);
[[nodiscard]] QString timingSummary(const TextTable& table, const RunExecutionTiming& timing);
// One row of the timing breakdown. The label is finished text that the row owns, so it needs no
// table afterwards, while the duration stays a number that can still be formatted or compared with
// a total.
struct TimingPhase final {
  QString label;
  qint64 milliseconds = 0;
};
[[nodiscard]] QList<TimingPhase> timingPhases(const TextTable& table, const RunExecutionTiming& timing);
[[nodiscard]] QStringList timingCountLines(const TextTable& table, const RunExecutionTiming& timing);
[[nodiscard]] QString runtimeMetricsSummary(const TextTable& table, const RunRuntimeMetricsSummary& summary);
[[nodiscard]] QStringList runtimeMetricsLines(const TextTable& table, const RunRuntimeMetricsSummary& summary);

// Tool calls, artifacts, instruction sources and the concept graph.
[[nodiscard]] QString toolCallIcon(const RunToolCall& call);
// There is no table parameter here, unlike the detail, subtitle and badge of the same call, so a
// title that needs translated wording would require a changed signature.
[[nodiscard]] QString toolCallTitle(const RunToolCall& call);
[[nodiscard]] QString toolSourceLabel(const TextTable& table, ToolCallSource source);
[[nodiscard]] QString terminalIsolationLabel(const TextTable& table, TerminalIsolationMode mode);
[[nodiscard]] QString toolCallDetail(const TextTable& table, const RunToolCall& call);
[[nodiscard]] QString toolCallSubtitle(const TextTable& table, const RunToolCall& call);
[[nodiscard]] QString toolCallBadge(const TextTable& table, const RunToolCall& call);
[[nodiscard]] QString artifactTitle(const ArtifactInfo& artifact);
[[nodiscard]] QString artifactSubtitle(const ArtifactInfo& artifact);
[[nodiscard]] QString instructionKindLabel(const TextTable& table, RunInstructionSourceKind kind);
[[nodiscard]] QString instructionSourceFirstLine(const TextTable& table, const RunInstructionSource& source);
[[nodiscard]] QString instructionSourceDigestLine(const RunInstructionSource& source);
[[nodiscard]] QString conceptIcon(const QString& type);
[[nodiscard]] QHash<QString, QString> conceptLabels(const ProjectConceptGraph& graph);
// The labels come from conceptLabels. Build that map once per graph and reuse it for its edges; it
// is a copy, so rebuild it after the graph changes.
[[nodiscard]] QString conceptEdgeTitle(const ProjectConceptEdge& edge, const QHash<QString, QString>& labels);
[[nodiscard]] QString conceptEdgeSubtitle(const ProjectConceptEdge& edge);
[[nodiscard]] QString conceptEdgeBadge(const ProjectConceptEdge& edge);

// Execution routes.
[[nodiscard]] QString routeLabel(const TextTable& table, RouteReceiptKind kind);
[[nodiscard]] QString routeIcon(RouteReceiptKind kind);
[[nodiscard]] QString routeStateLabel(const TextTable& table, RouteReceiptState state);
[[nodiscard]] QString routeCleanupLabel(const TextTable& table, RouteCleanupState state);
[[nodiscard]] QString routeChargeLabel(const TextTable& table, RouteDhtChargeDisposition charge);
[[nodiscard]] QString routeStageLabel(const TextTable& table, RouteFailureStage stage);
[[nodiscard]] QString routeReasonLabel(const TextTable& table, RouteFailureReason reason);
// Unlike the stage and reason labels, this one accepts an absent code, so callers can pass a
// receipt's optional code without testing it first.
[[nodiscard]] QString routeFailureLabel(const TextTable& table, const std::optional<ExecutionRouteFailureCode>& code);
[[nodiscard]] QString routeReceiptAccessibleLabel(const TextTable& table, const ExecutionRouteReceiptView& receipt);
// The subtitle parts and the facts are lists, which leaves separators and line breaks to the
// caller, whereas the accessible label is one finished string.
[[nodiscard]] QStringList routeReceiptSubtitleParts(const TextTable& table, const ExecutionRouteReceiptView& receipt);
[[nodiscard]] QStringList routeReceiptFacts(const TextTable& table, const ExecutionRouteReceiptView& receipt);

// Sub-agents.
[[nodiscard]] bool isSubAgentActive(const RunSubAgent& agent);
// The answer depends on the run version the caller supplies as well as on the agent, so ask again
// when either changes.
[[nodiscard]] bool canGuideSubAgent(const RunSubAgent& agent, qint64 expectedRunVersion);
[[nodiscard]] QString subAgentTitle(const TextTable& table, const RunSubAgent& agent);
[[nodiscard]] QString subAgentStatusLabel(const TextTable& table, const RunSubAgent& agent);
[[nodiscard]] QString subAgentVisibleSummary(const TextTable& table, const RunSubAgent& agent);

// Connector actions.
[[nodiscard]] QString hexOf(const QByteArray& bytes);
// State and operation are both plain ints: passing one where the other belongs compiles, and a
// value without a known meaning can reach these functions.
[[nodiscard]] QString connectorStateLabel(const TextTable& table, int state);
[[nodiscard]] QString connectorStateIcon(int state);
[[nodiscard]] QString connectorOperationLabel(const TextTable& table, int operation);
[[nodiscard]] QString connectorTargetLabel(const TextTable& table, const ConnectorTargetView& target);
[[nodiscard]] bool connectorCanStart(const ConnectorActionRecordView& record);
[[nodiscard]] bool connectorCanCancel(const ConnectorActionRecordView& record);
// Local time, ISO 8601 without a zone, with milliseconds and, when not zero, microseconds.
[[nodiscard]] QString auditEventTime(qint64 microsSinceEpoch);
// Takes the action view, not the record view that the start and cancel checks take.
[[nodiscard]] QString auditEventRequestId(const ConnectorActionView& snapshot);

}  // namespace features::agent::run_workspace
