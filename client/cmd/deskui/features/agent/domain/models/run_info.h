/*
 * Holds what the client knows of a run and of the items in its workspace. RunInfo carries the
 * run's own state with its instruction sources and timing, while tool calls, sub-agents and secret
 * requirements are separate records that RunInfo does not contain. Types that describe tool
 * results, sources and outcomes come from stream_event.h. The records are plain values compared
 * field by field, and nothing here checks that their fields agree.
 */
#pragma once

// The client's records of one run and of the items of its workspace: tool calls, sub-agents,
// instruction sources, the execution timing, and the secret inputs its skills need.

#include "features/agent/domain/models/stream_event.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace features::agent {

enum class RunInstructionSourceKind { unspecified, platformPolicy, projectInstructions, goal, skillBundle, persona };
enum class RunInstructionTrustLevel { unspecified, platform, userConfigured };
enum class RunRestartRecoveryDecision {
  unspecified,
  resumedFromCheckpoint,
  interruptedCheckpointUnavailable,
  interruptedUnsafeToReplay,
  interruptedSecretInputRequired,
};
[[nodiscard]] QString restartRecoveryDecisionName(RunRestartRecoveryDecision decision);

struct RunInstructionSource final {
  QString sourceId;
  RunInstructionSourceKind kind = RunInstructionSourceKind::unspecified;
  RunInstructionTrustLevel trustLevel = RunInstructionTrustLevel::unspecified;
  QString effectiveContentSha256;  // lower-case hexadecimal
  qint64 effectiveContentBytes = 0;
  bool truncated = false;

  bool operator==(const RunInstructionSource&) const = default;
};

// Neither totalDurationMs nor totalTokenCount is computed from the other fields, so do not rely on
// the parts adding up to them.
struct RunExecutionTiming final {
  qint64 totalDurationMs = 0;
  qint64 timeToFirstOutputMs = 0;
  qint64 beforeFirstModelRequestMs = 0;
  qint64 modelSamplingMs = 0;
  qint64 toolBlockingMs = 0;
  qint64 concurrentModelToolMs = 0;
  qint64 betweenModelRequestsMs = 0;
  qint64 afterLastModelRequestMs = 0;
  qint64 modelRequestCount = 0;
  qint64 modelRetryCount = 0;
  qint64 modelRecoveryCount = 0;
  qint64 toolCallCount = 0;
  qint64 toolBlockedCount = 0;
  qint64 toolFailedCount = 0;
  qint64 toolReplayedCount = 0;
  qint64 compactionAttemptCount = 0;
  qint64 compactionFailureCount = 0;
  qint64 deferredToolActivationCount = 0;
  qint64 promptTokenCount = 0;
  qint64 completionTokenCount = 0;
  qint64 totalTokenCount = 0;
  qint64 sandboxDenialCount = 0;
  RunRestartRecoveryDecision restartRecoveryDecision = RunRestartRecoveryDecision::unspecified;

  bool operator==(const RunExecutionTiming&) const = default;
};

struct RunInfo final {
  QString runId;
  QString threadId;
  QString userMessageId;
  QString assistantMessageId;
  qint64 version = 0;
  // "pending", "running", "waiting_user", "completed", "failed", "cancelled", "interrupted" or
  // "unspecified".
  QString status;
  // Compared in order: the same sources listed differently make two runs unequal.
  QList<RunInstructionSource> instructionSources;
  // Absent differs from a timing whose numbers are all 0, so test it before showing durations.
  std::optional<RunExecutionTiming> executionTiming;
  std::optional<QDateTime> createdAt;

  bool operator==(const RunInfo&) const = default;
};

enum class RunToolCallStatus { unspecified, pending, running, completed, failed, blocked, aborted };

struct RunToolCall final {
  QString toolCallId;
  QString toolName;
  RunToolCallStatus status = RunToolCallStatus::unspecified;
  bool resultTruncated = false;
  qint64 resultOriginalBytes = 0;
  std::optional<TerminalToolResult> terminal;
  // Also false in a default-built call, so false alone does not tell a failed call from one still
  // pending; read it with status.
  bool success = false;
  std::optional<PublicErrorCode> failureCode;
  // Typed here, unlike callSource of RunToolApprovalDetails, which keeps the wire number as an
  // int.
  ToolCallSource source = ToolCallSource::unspecified;
  ToolCallOutcome outcome = ToolCallOutcome::unspecified;
  bool replayed = false;

  bool operator==(const RunToolCall&) const = default;
};

enum class RunSubAgentStatus { unspecified, pending, running, backgrounded, completed, failed, cancelled };

struct RunSubAgent final {
  QString subAgentId;
  QString runId;
  QString role;
  QString goal;
  RunSubAgentStatus status = RunSubAgentStatus::unspecified;
  QString lastActivity;
  QString summary;
  bool success = false;
  // status holds one value at a time, so this flag can still tell that the sub-agent was
  // backgrounded once status is completed or failed.
  bool backgrounded = false;

  bool operator==(const RunSubAgent&) const = default;
};

// One secret input that a skill of an earlier run needs; the client never stores the values.
struct SkillSecretInputRequirement final {
  QString skillId;
  QString skillTitle;
  QString dependencyId;
  QString key;
  QString environmentName;
  QString scriptRelativePath;
  QByteArray consumerSha256;
  // False by default, so an input counts as required unless it is marked otherwise.
  bool optional = false;

  bool operator==(const SkillSecretInputRequirement&) const = default;
};

}  // namespace features::agent
