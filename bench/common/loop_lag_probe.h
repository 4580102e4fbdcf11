#pragma once

// What the benchmarks that drive a page report beside their times: the worst gap between two
// 1 ms ticks of the event loop while it runs, and the process's peak resident memory.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <string>

namespace corvane_bench {

class LoopLagProbe final {
 public:
  LoopLagProbe() {
    ticker_.setInterval(1);
    QObject::connect(&ticker_, &QTimer::timeout, [this] {
      worstMs_ = std::max(worstMs_, sinceTick_.elapsed() - 1);
      sinceTick_.restart();
    });
  }
  void start() {
    sinceTick_.start();
    ticker_.start();
  }
  void stop() { ticker_.stop(); }
  [[nodiscard]] qint64 worstMs() const { return worstMs_; }

 private:
  qint64 worstMs_ = 0;
  QElapsedTimer sinceTick_;
  QTimer ticker_;
};

// VmHWM of /proc/self/status, in KiB; 0 where it cannot be read.
[[nodiscard]] inline long peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

}  // namespace corvane_bench
