#pragma once

// What every list of this benchmark shares: the loop turns that follow an event, the cost per
// event and its report.

#include "common/loop_lag_probe.h"
#include "core/async/event_loop.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>

namespace update_in_place {

// Runs the loop until nothing queued is left: the view's update, layout and paint.
inline void pump() {
  for (int i = 0; i < 3; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

struct Measure {
  QElapsedTimer clock;
  double sumUs = 0;
  double worstUs = 0;
  int events = 0;
  void start() { clock.start(); }
  void stop() {
    const double us = static_cast<double>(clock.nsecsElapsed()) / 1000.0;
    sumUs += us;
    worstUs = std::max(worstUs, us);
    ++events;
  }
};

// Mean cost per event by "list/rows".
inline std::map<std::string, double>& meanUs() {
  static std::map<std::string, double> out;
  return out;
}

inline void report(benchmark::State& state, const Measure& m, const corvane_bench::LoopLagProbe& lag,
                   const std::string& list) {
  const double mean = m.sumUs / std::max(1, m.events);
  state.counters["rows"] = static_cast<double>(state.range(0));
  state.counters["events"] = m.events;
  state.counters["us_per_event"] = mean;
  state.counters["worst_ms"] = m.worstUs / 1000.0;
  state.counters["lag_ms"] = static_cast<double>(lag.worstMs());
  meanUs()[list + "/" + std::to_string(state.range(0))] = mean;
}

}  // namespace update_in_place
