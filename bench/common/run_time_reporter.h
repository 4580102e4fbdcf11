#pragma once

// Keeps the console output and remembers each benchmark's real time per iteration, so that a
// benchmark's main can print the ratio of two of them.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace corvane_bench {

class RunTimeReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
        perRun[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> perRun;
};

}  // namespace corvane_bench
