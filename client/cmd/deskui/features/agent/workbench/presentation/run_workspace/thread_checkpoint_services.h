#pragma once

// What the checkpoint dialog reads and changes of a thread's checkpoints, in the client's own
// records. The run workspace data library binds it to the thread gateway; tests override.

#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace features::agent {

// The node agent's numbers; anything else reads as unspecified.
enum class ThreadCheckpointStatus : int { unspecified = 0, running = 1, completed = 2, failed = 3, stale = 4, cancelled = 5 };
enum class ThreadCheckpointTrigger : int { unspecified = 0, automatic = 1, manual = 2, recovery = 3 };
enum class ThreadCheckpointEligibility : int { unspecified = 0, eligible = 1, blocked = 2 };

struct CheckpointThread final {
  QString threadId;
  qint64 version = 0;
  QString activeCheckpointId;
  bool operator==(const CheckpointThread&) const = default;
};

struct ThreadCheckpointRecord final {
  QString checkpointId;
  QString threadId;
  QString parentCheckpointId;
  int sourceStartOffset = 0;
  int sourceEndOffset = 0;
  qint64 sourceHistoryRevision = 0;
  qint64 inputTokens = 0;
  qint64 outputTokens = 0;
  QString taskContext;
  ThreadCheckpointTrigger trigger = ThreadCheckpointTrigger::unspecified;
  ThreadCheckpointStatus status = ThreadCheckpointStatus::unspecified;
  std::optional<int> failureCode;  // the error code of a carried failure
  bool operator==(const ThreadCheckpointRecord&) const = default;
};

struct ThreadCheckpointRestorePreviewRecord final {
  ThreadCheckpointRecord checkpoint;
  qint64 threadVersion = 0;
  qint64 historyRevision = 0;
  int totalMessageCount = 0;
  int messagesAfterCheckpoint = 0;
  int modelContextWindow = 0;
  int preparedHistoryLimit = 0;
  int recentHistoryTarget = 0;
  QString currentProviderId;
  QString currentModelName;
  bool modelChangedSinceCheckpoint = false;
  // The configured profile's id, the built-in profile's protocol name, or "unspecified".
  QString permissionLabel;
  ThreadCheckpointEligibility eligibility = ThreadCheckpointEligibility::unspecified;
  QList<int> blockers;  // the node agent's blocker numbers, in its order
};

struct ThreadCheckpointRestoreCall final {
  QString requestId;
  QString threadId;
  QString checkpointId;
  qint64 expectedThreadVersion = 0;
  qint64 expectedHistoryRevision = 0;
};

struct ThreadCheckpointRetryCall final {
  QString requestId;
  QString threadId;
  QString failedCheckpointId;
  qint64 expectedThreadVersion = 0;
};

struct ThreadCheckpointServices final {
  // The project's active root user threads.
  std::function<QCoro::Task<QList<CheckpointThread>>(QString projectId)> listUserThreads;
  std::function<QCoro::Task<QList<ThreadCheckpointRecord>>(QString threadId)> listCheckpoints;
  std::function<QCoro::Task<ThreadCheckpointRestorePreviewRecord>(QString checkpointId, QString threadId)> preview;
  std::function<QCoro::Task<>(ThreadCheckpointRestoreCall)> restore;
  std::function<QCoro::Task<>(ThreadCheckpointRetryCall)> retry;
  std::function<QCoro::Task<>(QString threadId, qint64 expectedThreadVersion, QString requestId)> compact;
};

class ThreadGateway;

[[nodiscard]] ThreadCheckpointServices processThreadCheckpointServices();
// Over one thread gateway, which outlives what is returned.
[[nodiscard]] ThreadCheckpointServices threadCheckpointServicesOn(ThreadGateway& threads);

extern const core::state::Provider<ThreadCheckpointServices> threadCheckpointServicesProvider;

}  // namespace features::agent
