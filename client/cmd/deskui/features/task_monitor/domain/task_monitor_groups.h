#pragma once

// The task monitor's groupings that the status bar condenses: LAN transfers per direction and
// peer, knowledge-base imports per knowledge base. The unified task map is not wired in yet, so
// both lists start empty; the app and tests override them.

#include "core/state/state.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace features::task_monitor {

enum class MonitorTaskStatus { pending, queued, processing, retrying, completed, failed, cancelled, retryExhausted };

// completed, failed, cancelled and retryExhausted.
[[nodiscard]] bool isTerminalStatus(MonitorTaskStatus status);
// pending, queued, processing and retrying.
[[nodiscard]] bool isActiveStatus(MonitorTaskStatus status);
[[nodiscard]] QString monitorTaskStatusName(MonitorTaskStatus status);

struct TaskSnapshotInfo final {
  QString taskId;
  MonitorTaskStatus status = MonitorTaskStatus::pending;
  std::optional<QDateTime> nextRetryAt;
  bool operator==(const TaskSnapshotInfo&) const = default;
};

struct LanTransferGroup final {
  QString groupKey;  // direction, ":", peer id
  bool isDownload = true;
  QString peerId;
  std::optional<QString> peerName;
  QList<TaskSnapshotInfo> tasks;
  double progress = 0;  // percent, 0 to 100
  double speedBytesPerSecond = 0;
  int activeCount = 0;
  int completedCount = 0;
  int failedCount = 0;
  bool operator==(const LanTransferGroup&) const = default;
};

struct KBImportGroup final {
  QString knowledgeBaseId;
  std::optional<QString> name;
  QList<TaskSnapshotInfo> tasks;
  int activeCount = 0;
  int completedCount = 0;
  int failedCount = 0;
  double progress = 0;  // percent
  int totalChunks = 0;
  int doneChunks = 0;
  [[nodiscard]] QString title() const { return name.value_or(knowledgeBaseId); }
  bool operator==(const KBImportGroup&) const = default;
};

inline const core::state::Provider<QList<LanTransferGroup>> lanTransferGroupsProvider(
    [](core::state::Ref&) { return QList<LanTransferGroup>(); }, {.name = "lanTransferGroupsProvider"});

inline const core::state::Provider<QList<KBImportGroup>> kbIngestGroupsProvider(
    [](core::state::Ref&) { return QList<KBImportGroup>(); }, {.name = "kbIngestGroupsProvider"});

}  // namespace features::task_monitor
