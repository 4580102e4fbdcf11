#pragma once

// The run workspace beside the conversation: which run is current, one read-only view per kind
// of run or project data, the live watch of the current run that keeps them fresh, and the
// refresh that the send path calls. Every view keeps its value until invalidated.

#include "core/state/state.h"
#include "features/agent/domain/models/project_memory.h"
#include "features/agent/domain/models/run_approval.h"
#include "features/agent/domain/models/run_info.h"
#include "features/agent/domain/models/run_plan.h"
#include "features/agent/domain/models/run_stream.h"
#include "features/agent/domain/models/run_workspace.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace features::agent {

[[nodiscard]] bool isResumableRunStatus(const QString& status);
[[nodiscard]] bool isFinishedRunStatus(const QString& status);
[[nodiscard]] std::optional<RunInfo> selectResumableRun(const QList<RunInfo>& runs);
[[nodiscard]] std::optional<QString> selectCurrentRunId(const QList<RunInfo>& runs);
[[nodiscard]] bool shouldWatchRun(const std::optional<RunInfo>& run);
[[nodiscard]] bool shouldStartRunWatch(const std::optional<QString>& activeExecutionRunId,
                                       const std::optional<RunInfo>& run, const std::optional<QString>& currentRunId);

[[nodiscard]] std::optional<QString> watchCurrentRunId(core::state::Ref& ref);
extern const core::state::Provider<std::optional<QString>> currentRunIdProvider;

[[nodiscard]] bool watchCurrentRunIsActive(core::state::Ref& ref);
extern const core::state::Provider<bool> currentRunIsActiveProvider;

QCoro::Task<RunWorkspace> loadCurrentRunWorkspace(core::state::Ref& ref);
QCoro::Task<RunPlan> loadCurrentRunPlan(core::state::Ref& ref);
QCoro::Task<RunCostSummary> loadCurrentRunCostSummary(core::state::Ref& ref);
QCoro::Task<QList<WireMessageCopy>> loadCurrentConnectorActions(core::state::Ref& ref);
QCoro::Task<QList<RunApproval>> loadPendingRunApprovals(core::state::Ref& ref);
QCoro::Task<ProjectConceptGraph> loadCurrentProjectConceptGraph(core::state::Ref& ref);
QCoro::Task<QList<ProjectMemory>> loadCurrentProjectMemoryCandidates(core::state::Ref& ref);
QCoro::Task<RunRuntimeMetricsSummary> loadCurrentProjectRuntimeMetrics(core::state::Ref& ref);

extern const core::state::FutureProvider<RunWorkspace> currentRunWorkspaceProvider;
extern const core::state::FutureProvider<RunPlan> currentRunPlanProvider;
extern const core::state::FutureProvider<RunCostSummary> currentRunCostSummaryProvider;
// The connector action audit records of the current run.
extern const core::state::FutureProvider<QList<WireMessageCopy>> currentConnectorActionsProvider;
extern const core::state::FutureProvider<QList<RunApproval>> pendingRunApprovalsProvider;
extern const core::state::FutureProvider<ProjectConceptGraph> currentProjectConceptGraphProvider;
extern const core::state::FutureProvider<QList<ProjectMemory>> currentProjectMemoryCandidatesProvider;
extern const core::state::FutureProvider<RunRuntimeMetricsSummary> currentProjectRuntimeMetricsProvider;

QCoro::Task<QList<ProjectMemory>> loadProjectMemoryHistory(core::state::Ref& ref, const QString& projectId);
extern const core::state::Family<core::state::FutureProvider<QList<ProjectMemory>>, QString>
    projectMemoryHistoryProvider;

QCoro::Task<QList<RunPlanRevisionSummary>> loadRunPlanRevisionHistory(core::state::Ref& ref, const QString& runId);
extern const core::state::Family<core::state::FutureProvider<QList<RunPlanRevisionSummary>>, QString>
    runPlanRevisionHistoryProvider;

extern const core::state::Family<core::state::StateProvider<bool>, QString> runAutoApprovalProvider;

// The live watch of the current run: invalidates the views per signal and passes the signals on.
// A resync ends it and the re-read run list opens it again, after a wait that grows from one
// resync to the next; a row of resyncs ends it for good with a ReopenFailure (its error), and only
// a clean stretch of the watch starts a new row.
[[nodiscard]] core::async::Stream<RunWatchSignal> watchCurrentRun(core::state::Ref& ref);
extern const core::state::StreamProvider<RunWatchSignal> currentRunWatcherProvider;

// How the watch of one run reopens after resyncs; it outlives the watch, which every resync ends.
struct RunWatchResyncs;
extern const core::state::Provider<std::shared_ptr<RunWatchResyncs>> runWatchResyncsProvider;
// The user's "follow again": a watch that was given up opens again, as a new row.
void followCurrentRunAgain(core::state::ProviderContainer& container);

// Invalidates the run list and the eight views, in that order.
void refreshRunWorkspace(core::state::Ref& ref);

}  // namespace features::agent
