#pragma once

// The ticker's lines from the task monitor's groups: LAN transfers per peer and direction,
// knowledge-base imports per knowledge base.

#include "features/shell/domain/shell_text.h"
#include "features/shell/domain/transfer_ticker.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace features::shell {

enum class TickerTaskStatus { pending, running, retrying, completed, failed, cancelled, retryExhausted };
[[nodiscard]] bool isTerminal(TickerTaskStatus status);
[[nodiscard]] QString tickerTaskStatusName(TickerTaskStatus status);

struct TickerTask final {
  QString id;
  TickerTaskStatus status = TickerTaskStatus::pending;
  std::optional<QDateTime> nextRetryAt;
};

struct TickerLanGroup final {
  QString groupKey;
  bool isDownload = true;
  QString peerId;
  std::optional<QString> peerName;
  QList<TickerTask> tasks;
  double progress = 0;  // percent, 0 to 100
  double speedBytesPerSecond = 0;
  int activeCount = 0;
  int completedCount = 0;
  int failedCount = 0;
};

struct TickerKbGroup final {
  QString knowledgeBaseId;
  std::optional<QString> name;
  QList<TickerTask> tasks;
  double progress = 0;  // percent
  int totalChunks = 0;
  int doneChunks = 0;
  int activeCount = 0;
  int completedCount = 0;
  int failedCount = 0;
};

// Speed as text (the shared formatter of sizes and speeds).
using SpeedFormatter = std::function<QString(double bytesPerSecond)>;

// texts: the current language's text table; without one the lines show their keys.
[[nodiscard]] QList<TransferStatusLine> buildLanLines(const QList<TickerLanGroup>& groups, const SpeedFormatter& speed,
                                                      const TextTable* texts = nullptr);
[[nodiscard]] QList<TransferStatusLine> buildKbLines(const QList<TickerKbGroup>& groups,
                                                     const TextTable* texts = nullptr);
// LAN lines first, then import lines, each in list order.
[[nodiscard]] QList<TransferStatusLine> buildTransferLines(const QList<TickerLanGroup>& lan,
                                                           const QList<TickerKbGroup>& kb, const SpeedFormatter& speed,
                                                           const TextTable* texts = nullptr);

}  // namespace features::shell
