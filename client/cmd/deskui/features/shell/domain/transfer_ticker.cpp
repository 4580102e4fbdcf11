/*
 * Decides which ticker line shows and when finished ones drop out. New lines and timer ticks both
 * end in rebuild, which forgets the counts of finished lines that left, filters the visible list,
 * adjusts the timer and last counts the line on show. A finished line therefore uses up its limit
 * only while it is the one shown.
 */
#include "features/shell/domain/transfer_ticker.h"

namespace features::shell {

void StatusBarTerminalDisplayLimiter::markDisplayed(const QString& key, int tick) {
  if (!canDisplay(key)) {
    return;
  }
  const auto last = lastTick_.constFind(key);
  if (last != lastTick_.constEnd() && *last == tick) {
    return;
  }
  // A lone finished line is counted in ticks 0, 1 and 2; the rebuild of tick 3 leaves it out.
  counts_[key] = displayCountFor(key) + 1;
  lastTick_[key] = tick;
}

void StatusBarTerminalDisplayLimiter::retainKeys(const QSet<QString>& keys) {
  for (auto it = counts_.begin(); it != counts_.end();) {
    it = keys.contains(it.key()) ? std::next(it) : counts_.erase(it);
  }
  for (auto it = lastTick_.begin(); it != lastTick_.end();) {
    it = keys.contains(it.key()) ? std::next(it) : lastTick_.erase(it);
  }
}

void TransferTickerModel::setLines(QList<TransferStatusLine> lines) {
  lines_ = std::move(lines);
  rebuild();
}

int TransferTickerModel::shownIndex() const {
  if (visible_.isEmpty()) {
    return -1;
  }
  return rotationIndex_ % static_cast<int>(visible_.size());
}

std::optional<TransferStatusLine> TransferTickerModel::shownLine() const {
  const int index = shownIndex();
  if (index < 0) {
    return std::nullopt;
  }
  return visible_[index];
}

QString TransferTickerModel::shownRowKey() const {
  const int index = shownIndex();
  if (index < 0) {
    return {};
  }
  return QString::number(index) + QLatin1Char('-') + visible_[index].title;
}

void TransferTickerModel::rebuild() {
  QSet<QString> terminalKeys;
  for (const auto& line : lines_) {
    if (line.terminal) {
      terminalKeys.insert(line.limiterKey());
    }
  }
  limiter_.retainKeys(terminalKeys);

  visible_.clear();
  bool anyTerminal = false;
  for (const auto& line : lines_) {
    if (!line.terminal || limiter_.canDisplay(line.limiterKey())) {
      visible_.append(line);
      anyTerminal = anyTerminal || line.terminal;
    }
  }
  ensureTimer(static_cast<int>(visible_.size()), anyTerminal);

  const int index = shownIndex();
  if (index >= 0 && visible_[index].terminal) {
    limiter_.markDisplayed(visible_[index].limiterKey(), displayTick_);
  }
}

void TransferTickerModel::ensureTimer(int count, bool anyTerminal) {
  if (count >= 2 || anyTerminal) {
    // Keeping the running timer matters for frequent progress updates, which would otherwise
    // restart the period and hold up the rotation.
    if (timer_.isActive() && timerCount_ == count && timerTerminal_ == anyTerminal) {
      return;
    }
    timer_.cancel();
    timerCount_ = count;
    timerTerminal_ = anyTerminal;
    const auto alive = lifetime_.token();
    timer_ = core::async::periodic(kRotationPeriod, [this, alive] {
      if (alive) {
        tick();
      }
    });
    return;
  }
  timer_.cancel();
  timerCount_.reset();
  timerTerminal_ = false;
  rotationIndex_ = 0;
}

void TransferTickerModel::tick() {
  ++displayTick_;
  // This is the count of the last rebuild. If the rebuild below drops a line, shownIndex wraps the
  // index.
  const int count = timerCount_.value_or(0);
  rotationIndex_ = count >= 2 ? (rotationIndex_ + 1) % count : 0;
  rebuild();
  if (onChanged) {
    onChanged();
  }
}

}  // namespace features::shell
