#pragma once

#include "core/async/clock.h"
#include "core/async/lifetime.h"
#include "features/shell/domain/connection_presentation.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace features::shell {

// One line of the transfer ticker.
struct TransferStatusLine final {
  QString icon;
  StatusColorRole color = StatusColorRole::primary;
  QString title;
  std::optional<double> progress;  // 0 to 1; none: indeterminate
  QString percentText;
  std::optional<QString> secondaryText;
  bool terminal = false;  // reports finished work
  std::optional<QString> terminalKey;

  // Identifies the line to the terminal display limiter.
  [[nodiscard]] QString limiterKey() const { return terminalKey.value_or(title); }
  bool operator==(const TransferStatusLine&) const = default;
};

// Counts in how many ticks each finished line was on show, so that it drops out after three.
class StatusBarTerminalDisplayLimiter final {
 public:
  static constexpr int kDisplayLimit = 3;

  [[nodiscard]] int displayCountFor(const QString& key) const { return counts_.value(key, 0); }
  [[nodiscard]] bool canDisplay(const QString& key) const { return displayCountFor(key) < kDisplayLimit; }
  // Counts the key once per tick, and only while it may still be displayed.
  void markDisplayed(const QString& key, int tick);
  // Forgets every key not in keys (finished work that left the lists).
  void retainKeys(const QSet<QString>& keys);

 private:
  QHash<QString, int> counts_;
  QHash<QString, int> lastTick_;
};

// The ticker's rotation: which lines are visible, which one shows, and the 3 s timer on the
// current clock that rotates them while there are two or more, or any finished line.
class TransferTickerModel final {
 public:
  static constexpr core::async::Duration kRotationPeriod{3000};

  TransferTickerModel() = default;
  TransferTickerModel(const TransferTickerModel&) = delete;
  TransferTickerModel& operator=(const TransferTickerModel&) = delete;

  // New lines from the task monitor; rebuilds at once (a rebuild never counts a tick twice).
  void setLines(QList<TransferStatusLine> lines);
  // Told after each timer tick's rebuild, for the view to redraw.
  std::function<void()> onChanged;

  [[nodiscard]] const QList<TransferStatusLine>& visibleLines() const { return visible_; }
  // None when nothing is visible (the ticker takes no space).
  [[nodiscard]] std::optional<TransferStatusLine> shownLine() const;
  // The slot key of the shown row: its number, "-" and its title.
  [[nodiscard]] QString shownRowKey() const;
  [[nodiscard]] int rotationIndex() const { return rotationIndex_; }
  [[nodiscard]] int displayTick() const { return displayTick_; }
  [[nodiscard]] bool isTimerRunning() const { return timer_.isActive(); }
  [[nodiscard]] const StatusBarTerminalDisplayLimiter& limiter() const { return limiter_; }

 private:
  void rebuild();
  void ensureTimer(int count, bool anyTerminal);
  void tick();
  [[nodiscard]] int shownIndex() const;

  QList<TransferStatusLine> lines_;
  QList<TransferStatusLine> visible_;
  StatusBarTerminalDisplayLimiter limiter_;
  int rotationIndex_ = 0;
  int displayTick_ = 0;
  core::async::Timer timer_;
  std::optional<int> timerCount_;
  bool timerTerminal_ = false;
  core::async::Lifetime lifetime_;
};

}  // namespace features::shell
