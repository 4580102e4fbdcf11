#pragma once

// What the comparison benchmarks measure of a run: a program as a fresh process (wall time, exit
// code and peak resident memory through wait4, its output thrown away), and the longest gap of a
// 5 ms timer on the Qt event loop while asynchronous work runs.

#include "core/async/wait.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

extern char** environ;

namespace corvane_bench {

struct Measured {
  bool ran = false;
  int exitCode = -1;
  double wallMs = 0;
  double peakMb = 0;
};

inline Measured runMeasured(const QStringList& argv) {
  Measured m;
  if (argv.isEmpty() || argv.first().isEmpty()) return m;
  std::vector<QByteArray> storage;
  for (const QString& a : argv) storage.push_back(a.toLocal8Bit());
  std::vector<char*> args;
  for (auto& s : storage) args.push_back(s.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  QElapsedTimer timer;
  timer.start();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return m;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  m.ran = true;
  m.wallMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return m;
}

// The gaps of a 5 ms timer on the loop while the work runs, in milliseconds beyond the timer's own.
struct LoopLag {
  double max = 0;
  double p99 = 0;
  int over50 = 0;  // gaps longer than 50 ms
};

inline LoopLag loopLag(const std::function<QCoro::Task<>()>& work, std::chrono::minutes limit = std::chrono::minutes(30)) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.elapsed();
  std::vector<qint64> gaps;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    gaps.push_back(std::max<qint64>(0, now - last - 5));
    last = now;
  });
  ticker.start(5);
  auto task = work();
  core::async::blockingWait(task, limit);
  ticker.stop();
  LoopLag lag;
  if (gaps.empty()) return lag;
  std::sort(gaps.begin(), gaps.end());
  lag.max = static_cast<double>(gaps.back());
  lag.p99 = static_cast<double>(gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)]);
  lag.over50 = static_cast<int>(std::count_if(gaps.begin(), gaps.end(), [](qint64 g) { return g > 50; }));
  return lag;
}

inline double maxLoopLag(const std::function<QCoro::Task<>()>& work, std::chrono::minutes limit = std::chrono::minutes(30)) {
  return loopLag(work, limit).max;
}

}  // namespace corvane_bench
