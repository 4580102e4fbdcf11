#pragma once

// How long the Qt thread went without turning its loop: a 1 ms timer records the longest gap
// between its ticks while the loop runs until a condition holds. Wall time on purpose (the stall
// a user sees), so it bypasses core/async's clock.

#include "core/async/event_loop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace deskui_testing {

// A stall past this is the window held by work on the Qt thread: far under the seconds such a
// parse took, and wide enough for a loaded two-core machine. The figures themselves are benchmarks.
inline constexpr qint64 kWindowHeldMs = 500;

struct LoopStall {
  qint64 longestMs = 0;
  bool reached = false;
  // From start() to the turn done() first held; -1 when it did not.
  qint64 settledMs = -1;
};

// Runs start from a loop turn, then turns the loop until done() holds (or limitMs passed), and
// afterMs longer for work the view finishes after it: the longest gap seen in all that.
inline LoopStall longestStallUntil(const std::function<void()>& start, const std::function<bool()>& done,
                                   qint64 limitMs = 30000, qint64 afterMs = 150) {
  LoopStall out;
  QElapsedTimer sinceTick;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    out.longestMs = std::max(out.longestMs, sinceTick.elapsed());
    sinceTick.restart();
  });
  bool started = false;
  QElapsedTimer sinceStart;
  QTimer::singleShot(2, [&] {
    sinceStart.start();
    start();
    started = true;
  });
  sinceTick.start();
  ticker.start();
  QElapsedTimer total;
  total.start();
  const auto turn = [] {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  };
  while ((!started || !done()) && total.elapsed() < limitMs) turn();
  out.reached = started && done();
  if (out.reached) out.settledMs = sinceStart.elapsed();
  QElapsedTimer after;
  after.start();
  while (after.elapsed() < afterMs) turn();
  return out;
}

}  // namespace deskui_testing
