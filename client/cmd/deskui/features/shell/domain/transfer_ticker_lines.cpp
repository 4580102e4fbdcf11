/*
 * Turns LAN and knowledge base groups into ticker lines, at most one per group, with the LAN lines
 * first. Each builder ranks a group's states in a chain of conditions, ongoing work before
 * failures and failures before successes, so the first match decides the whole line. Finished
 * lines also get a key built from their tasks, by which the ticker's limiter recognises the same
 * result when the lines are built again.
 */
#include "features/shell/domain/transfer_ticker_lines.h"

#include "features/shell/domain/shell_text.h"

#include <algorithm>
#include <cmath>

namespace features::shell {

namespace {

// Ticker texts have no fallback: without a table the key shows.
QString text(const TextTable* texts, const QString& key, const QHash<QString, QString>& args = {}) {
  return shellText(key, key, args, texts);
}

// Takes a percentage, not a fraction: 45.5 gives "46%".
QString percentText(double progress) { return QString::number(std::lround(progress)) + QLatin1Char('%'); }

QString terminalKey(const QString& prefix, const QString& id, const QList<TickerTask>& tasks) {
  QStringList keys;
  for (const auto& task : tasks) {
    if (isTerminal(task.status)) {
      // The status is part of the key, so a failed task that later completes makes a new key and
      // the line is counted from zero.
      keys << task.id + QLatin1Char(':') + tickerTaskStatusName(task.status);
    }
  }
  // Without sorting, the same tasks in another order would look like new work and show again.
  // Completed tasks b and a of group g give "lan:g:a:completed,b:completed".
  keys.sort();
  return prefix + QLatin1Char(':') + id + QLatin1Char(':') + keys.join(QLatin1Char(','));
}

}  // namespace

bool isTerminal(TickerTaskStatus status) {
  // A retrying task is still open work and stays out of the limiter keys.
  return status == TickerTaskStatus::completed || status == TickerTaskStatus::failed ||
         status == TickerTaskStatus::cancelled || status == TickerTaskStatus::retryExhausted;
}

// The names go into the limiter keys, so two statuses must not share one.
QString tickerTaskStatusName(TickerTaskStatus status) {
  switch (status) {
    case TickerTaskStatus::pending:
      return QStringLiteral("pending");
    case TickerTaskStatus::running:
      return QStringLiteral("running");
    case TickerTaskStatus::retrying:
      return QStringLiteral("retrying");
    case TickerTaskStatus::completed:
      return QStringLiteral("completed");
    case TickerTaskStatus::failed:
      return QStringLiteral("failed");
    case TickerTaskStatus::cancelled:
      return QStringLiteral("cancelled");
    case TickerTaskStatus::retryExhausted:
      return QStringLiteral("retryExhausted");
  }
  return {};
}

QList<TransferStatusLine> buildLanLines(const QList<TickerLanGroup>& groups, const SpeedFormatter& speed,
                                        const TextTable* texts) {
  QList<TransferStatusLine> lines;
  for (const auto& group : groups) {
    // The id replaces only a missing name; an empty one is used as it is.
    const QString name = group.peerName.value_or(group.peerId);
    const QString direction =
        text(texts, group.isDownload ? QStringLiteral("task_monitor.lan.download_from") : QStringLiteral("task_monitor.lan.upload_to"),
             {{QStringLiteral("name"), name}});
    TransferStatusLine line;
    // Active work hides earlier failures: with one active and two failed transfers the failures
    // show only once the active one has ended.
    if (group.activeCount >= 1) {
      line.icon = group.isDownload ? QStringLiteral("downloading") : QStringLiteral("upload");
      line.color = group.isDownload ? StatusColorRole::primary : StatusColorRole::warning;
      line.title = (group.isDownload ? QStringLiteral("↓ ") : QStringLiteral("↑ ")) + name;
      if (group.activeCount >= 2) {
        // No separator is added here, so the suffix text has to bring its own spacing.
        line.title += text(texts, QStringLiteral("task_monitor.status_bar.active_count_suffix"),
                           {{QStringLiteral("count"), QString::number(group.activeCount)}});
      }
      // The group counts in percent, the line from 0 to 1: 45 becomes 0.45.
      line.progress = group.progress / 100;
      line.percentText = percentText(group.progress);
      // Without a formatter, or at speed 0, the line has no secondary text.
      if (group.speedBytesPerSecond > 0 && speed) {
        line.secondaryText = speed(group.speedBytesPerSecond);
      }
    } else if (group.failedCount >= 1) {
      // One failure is enough for the warning, whose text gets both counts.
      line.icon = QStringLiteral("warning_amber");
      line.color = StatusColorRole::warning;
      line.title = text(texts, QStringLiteral("task_monitor.status_bar.transfer_completed_failed"),
                        {{QStringLiteral("title"), direction},
                         {QStringLiteral("completed"), QString::number(group.completedCount)},
                         {QStringLiteral("failed"), QString::number(group.failedCount)}});
      line.terminal = true;
    } else if (group.completedCount >= 1) {
      line.icon = QStringLiteral("check_circle");
      line.color = StatusColorRole::success;
      line.title = text(texts, QStringLiteral("task_monitor.status_bar.transfer_completed"),
                        {{QStringLiteral("title"), direction},
                         {QStringLiteral("completed"), QString::number(group.completedCount)}});
      line.terminal = true;
    } else {
      // With all three counts at zero there is nothing to report.
      continue;
    }
    if (line.terminal) {
      // Other lines need no key, since the ticker asks the limiter only about finished ones.
      line.terminalKey = terminalKey(QStringLiteral("lan"), group.groupKey, group.tasks);
    }
    lines.append(line);
  }
  return lines;
}

QList<TransferStatusLine> buildKbLines(const QList<TickerKbGroup>& groups, const TextTable* texts) {
  QList<TransferStatusLine> lines;
  for (const auto& group : groups) {
    const QString title = group.name.value_or(group.knowledgeBaseId);
    int retrying = 0;
    std::optional<QDateTime> nextRetry;
    for (const auto& task : group.tasks) {
      if (task.status == TickerTaskStatus::retrying) {
        ++retrying;
        // Keeps the earliest time: 10:05 and then 10:02 leaves 10:02. A retrying task without a
        // time still counts but can't change it.
        if (task.nextRetryAt && (!nextRetry || *task.nextRetryAt < *nextRetry)) {
          nextRetry = task.nextRetryAt;
        }
      }
    }
    TransferStatusLine line;
    // Retries rank above active work, so a group with both shows as retrying, without progress or
    // percentage.
    if (retrying > 0) {
      line.icon = QStringLiteral("schedule");
      line.color = StatusColorRole::warning;
      line.title = text(texts, QStringLiteral("task_monitor.status_bar.retrying_label"),
                        {{QStringLiteral("title"), title}, {QStringLiteral("count"), QString::number(retrying)}});
      if (nextRetry) {
        // Shown as local clock time without a date.
        line.secondaryText =
            text(texts, QStringLiteral("task_monitor.status_bar.next_retry"),
                 {{QStringLiteral("time"), nextRetry->toLocalTime().toString(QStringLiteral("HH:mm:ss"))}});
      }
    } else if (group.activeCount >= 1) {
      line.icon = QStringLiteral("menu_book");
      line.color = StatusColorRole::tertiary;
      line.title = text(texts, QStringLiteral("task_monitor.status_bar.kb_active"),
                        {{QStringLiteral("title"), title}, {QStringLiteral("count"), QString::number(group.activeCount)}});
      line.progress = group.progress / 100;
      line.percentText = percentText(group.progress);
      // Until the first chunk is done the line shows only the percentage.
      if (group.doneChunks >= 1) {
        line.secondaryText = text(texts, QStringLiteral("task_monitor.status_bar.chunk_progress"),
                                  {{QStringLiteral("done"), QString::number(group.doneChunks)},
                                   {QStringLiteral("total"), QString::number(group.totalChunks)}});
      }
    } else if (group.failedCount >= 1) {
      line.icon = QStringLiteral("warning_amber");
      line.color = StatusColorRole::warning;
      line.title = text(texts, QStringLiteral("task_monitor.status_bar.kb_failed"),
                        {{QStringLiteral("title"), title},
                         {QStringLiteral("completed"), QString::number(group.completedCount)},
                         {QStringLiteral("failed"), QString::number(group.failedCount)}});
      line.terminal = true;
    } else if (group.completedCount >= 1) {
      line.icon = QStringLiteral("check_circle_outline");
      line.color = StatusColorRole::success;
      line.title = text(texts, QStringLiteral("task_monitor.status_bar.kb_completed"), {{QStringLiteral("title"), title}});
      line.terminal = true;
    } else {
      continue;
    }
    if (line.terminal) {
      // The "kb" prefix keeps these keys apart from LAN ones when the ids are equal.
      line.terminalKey = terminalKey(QStringLiteral("kb"), group.knowledgeBaseId, group.tasks);
    }
    lines.append(line);
  }
  return lines;
}

QList<TransferStatusLine> buildTransferLines(const QList<TickerLanGroup>& lan, const QList<TickerKbGroup>& kb,
                                             const SpeedFormatter& speed, const TextTable* texts) {
  auto lines = buildLanLines(lan, speed, texts);
  // The ticker rotates in list order, so this order is also the order of display.
  lines.append(buildKbLines(kb, texts));
  return lines;
}

}  // namespace features::shell
