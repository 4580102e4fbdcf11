#pragma once

// Our command beside the other tool's on the same input, as fresh processes taken in turn (ours,
// theirs, ours, …) so that a machine whose speed drifts slows both alike. The figures are the
// medians of the runs and the median of the per-pair ratios; peak memory is each process's own
// (wait4).

#include "common/process_measure.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace corvane_bench {

struct SideBySide {
  bool ran = false;     // both programs started and exited 0 every time
  int failedExit = 0;   // the exit code of the first failed run
  std::vector<double> oursMs, theirsMs, oursMb, theirsMb, timeRatio, memoryRatio;
};

inline double medianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline SideBySide runSideBySide(const QStringList& ours, const QStringList& theirs, int runs) {
  SideBySide s;
  if (theirs.isEmpty() || theirs.first().isEmpty()) return s;
  // One warm-up each: file cache and shared libraries in memory for both.
  (void)runMeasured(ours);
  (void)runMeasured(theirs);
  for (int i = 0; i < runs; ++i) {
    const Measured a = runMeasured(ours);
    const Measured b = runMeasured(theirs);
    if (!a.ran || !b.ran || a.exitCode != 0 || b.exitCode != 0) {
      s.failedExit = a.exitCode != 0 ? a.exitCode : b.exitCode;
      return s;
    }
    s.oursMs.push_back(a.wallMs);
    s.theirsMs.push_back(b.wallMs);
    s.oursMb.push_back(a.peakMb);
    s.theirsMb.push_back(b.peakMb);
    s.timeRatio.push_back(a.wallMs / b.wallMs);
    s.memoryRatio.push_back(a.peakMb / b.peakMb);
  }
  s.ran = true;
  return s;
}

inline void printSideBySideHeader(const char* other) {
  std::printf("%-44s | %9s %9s %-17s | %7s %7s %6s\n", "operation", "ours ms", other, " time ours/theirs",
              "ours MB", "MB", "ratio");
}

// time: median of the pair ratios [lowest – highest]; memory: median of the pair ratios.
inline void printSideBySide(const char* name, const SideBySide& s) {
  if (!s.ran) {
    std::printf("%-44s | %s (exit %d)\n", name, s.failedExit == 0 ? "other tool not installed" : "failed",
                s.failedExit);
    return;
  }
  const auto [lo, hi] = std::minmax_element(s.timeRatio.begin(), s.timeRatio.end());
  std::printf("%-44s | %9.0f %9.0f  %5.2fx [%.2f-%.2f] | %7.0f %7.0f %5.2fx\n", name, medianOf(s.oursMs),
              medianOf(s.theirsMs), medianOf(s.timeRatio), *lo, *hi, medianOf(s.oursMb), medianOf(s.theirsMb),
              medianOf(s.memoryRatio));
}

}  // namespace corvane_bench
