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

// Milliseconds beyond the timer's own 5 ms.
inline double maxLoopLag(const std::function<QCoro::Task<>()>& work, std::chrono::minutes limit = std::chrono::minutes(30)) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.elapsed();
  qint64 worst = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    worst = std::max(worst, now - last);
    last = now;
  });
  ticker.start(5);
  auto task = work();
  core::async::blockingWait(task, limit);
  ticker.stop();
  return static_cast<double>(std::max<qint64>(0, worst - 5));
}

}  // namespace corvane_bench
