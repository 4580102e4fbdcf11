/*
 * Value types for one run's workspace, its cost accounting and the counters gathered over several
 * runs. RunWorkspace collects the parts of a run, with optionals for those that may be absent, and
 * derives its answers from them on each call. The cost and metrics records hold figures as
 * delivered: nothing here adds up, converts or checks them. The diagnostic report reads both and
 * uses the settlement state's name function for its text.
 */
#pragma once

// What the run workspace panel shows of one run, the run's cost accounting and a thread's
// runtime counters.

#include "features/agent/domain/models/run_approval.h"
#include "features/agent/domain/models/run_info.h"
#include "features/agent/domain/models/stream_event.h"

#include <QList>
#include <QString>

#include <optional>

namespace features::agent {

enum class RunContextWindowMetadataSource { unspecified, verifiedProvider, conservativeFallback };
enum class RunContextWindowLifecycle { unspecified, initial, checkpointRestored, checkpointCreated };
// A new value also needs a case in runCostSettlementStateName, or reports will show it as
// "unspecified".
enum class RunCostSettlementState { unspecified, reserved, committed, released, partial, uncollected };
[[nodiscard]] QString runCostSettlementStateName(RunCostSettlementState state);

struct RunContextWindow final {
  RunContextWindowMetadataSource metadataSource = RunContextWindowMetadataSource::unspecified;
  int modelContextWindow = 0;
  int estimatedHistoryTokens = 0;
  int autoCompactLimit = 0;
  int preparedHistoryLimit = 0;
  int recentHistoryTarget = 0;
  bool compressionRecommended = false;
  QString windowId;
  QString previousWindowId;
  RunContextWindowLifecycle lifecycle = RunContextWindowLifecycle::unspecified;

  bool operator==(const RunContextWindow&) const = default;
};

struct RunWorkspace final {
  std::optional<RunInfo> run;
  QList<RunToolCall> toolCalls;
  QList<RunSubAgent> subAgents;
  QList<ArtifactInfo> artifacts;
  QList<RunApproval> approvals;
  // Presence is what counts: a window whose fields are all zero still makes hasActivity() true.
  std::optional<RunContextWindow> contextWindow;

  bool operator==(const RunWorkspace&) const = default;

  [[nodiscard]] bool hasActivity() const;
  [[nodiscard]] QList<RunApproval> pendingApprovals() const;
};

struct RunCostLine final {
  QString abilityId;
  QList<LocalizedText> labels;
  qint64 reservedAmount = 0;
  qint64 committedAmount = 0;
  qint64 releasedAmount = 0;
  qint64 uncollectedAmount = 0;
  qint64 usageItems = 0;
  qint64 usageBytes = 0;
  RunCostSettlementState settlementState = RunCostSettlementState::unspecified;

  bool operator==(const RunCostLine&) const = default;
};

// The totals are stored beside the lines and not computed from them, so code that changes a line
// must update the totals itself.
struct RunCostSummary final {
  QString runId;
  QList<RunCostLine> lines;
  qint64 reservedAmount = 0;
  qint64 committedAmount = 0;
  qint64 releasedAmount = 0;
  qint64 uncollectedAmount = 0;
  RunCostSettlementState settlementState = RunCostSettlementState::unspecified;

  bool operator==(const RunCostSummary&) const = default;

  // Looks at the lines alone. A summary with a committedAmount of 50 but no lines counts as empty,
  // and the diagnostic report then leaves out its cost section.
  [[nodiscard]] bool hasActivity() const { return !lines.isEmpty(); }
};

// Counters start at zero, and a runCount of zero keeps the whole section out of the diagnostic
// report. The report prints runCount against maxRuns, for example "3/20". The four restart
// counters correspond to the specified values of RunRestartRecoveryDecision.
struct RunRuntimeMetricsSummary final {
  QString threadId;
  qint64 maxRuns = 0;
  qint64 runCount = 0;
  qint64 totalDurationMs = 0;
  qint64 averageTimeToFirstOutputMs = 0;
  qint64 timeToFirstOutputSampleCount = 0;
  qint64 promptTokenCount = 0;
  qint64 completionTokenCount = 0;
  qint64 totalTokenCount = 0;
  qint64 modelRequestCount = 0;
  qint64 modelRetryCount = 0;
  qint64 modelRecoveryCount = 0;
  qint64 toolCallCount = 0;
  qint64 toolBlockedCount = 0;
  qint64 toolFailedCount = 0;
  qint64 toolReplayedCount = 0;
  qint64 sandboxDenialCount = 0;
  qint64 compactionAttemptCount = 0;
  qint64 compactionFailureCount = 0;
  qint64 deferredToolActivationCount = 0;
  qint64 restartResumedCount = 0;
  qint64 restartCheckpointUnavailableCount = 0;
  qint64 restartUnsafeToReplayCount = 0;
  qint64 restartSecretInputRequiredCount = 0;

  bool operator==(const RunRuntimeMetricsSummary&) const = default;
};

}  // namespace features::agent
