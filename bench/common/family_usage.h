#pragma once

// CPU time and memory of this process and its children together (App and the readers it starts):
// the children that still run are read from /proc, the ones reaped from getrusage. For a benchmark
// that measures what a piece of work costs after it was given up, and the memory it took.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace corvane_bench {

namespace detail {

// A number field of /proc/<pid>/status in kB ("VmHWM:", "VmRSS:"), 0 when it is not there.
inline qint64 statusKb(const QString& pid, const char* field) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
  }
  return 0;
}

// The pids of this process's children that run now (each thread lists those it started, or took
// over from a thread that ended), and their user and system time in clock ticks. Cheap: no walk of
// every process.
template <class F>
void forEachChild(F visit) {
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
    if (!children.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& pid : children.readAll().split(' ')) {
      if (pid.trimmed().isEmpty()) continue;
      QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.trimmed())));
      if (!stat.open(QIODevice::ReadOnly)) continue;
      const QByteArray line = stat.readAll();
      // After the command's closing parenthesis: state, ppid, ... utime (14th field), stime (15th).
      const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
      if (fields.size() < 13) continue;
      visit(QString::fromLatin1(pid.trimmed()), fields[11].toLongLong() + fields[12].toLongLong());
    }
  }
}

}  // namespace detail

// CPU milliseconds of this process and of every child it has or had.
inline double familyCpuMs() {
  timespec own{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
  double ms = static_cast<double>(own.tv_sec) * 1e3 + static_cast<double>(own.tv_nsec) / 1e6;
  rusage reaped{};
  getrusage(RUSAGE_CHILDREN, &reaped);
  ms += static_cast<double>(reaped.ru_utime.tv_sec + reaped.ru_stime.tv_sec) * 1e3 +
        static_cast<double>(reaped.ru_utime.tv_usec + reaped.ru_stime.tv_usec) / 1e3;
  const double tickMs = 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
  detail::forEachChild([&](const QString&, qint64 ticks) { ms += static_cast<double>(ticks) * tickMs; });
  return ms;
}

// This process's peak resident memory from now on, beside its resident memory now, and the largest
// peak of a child seen meanwhile (sampled every 20 ms: a child killed between two samples is seen
// as of the last one).
class PeakMemory final {
 public:
  PeakMemory() {
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly)) reset.write("5");
    startKb_ = detail::statusKb(QStringLiteral("self"), "VmRSS:");
    sampler_ = std::thread([this] {
      while (!stop_.load()) {
        detail::forEachChild([this](const QString& pid, qint64) {
          childKb_.store(std::max(childKb_.load(), detail::statusKb(pid, "VmHWM:")));
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  PeakMemory(const PeakMemory&) = delete;
  PeakMemory& operator=(const PeakMemory&) = delete;
  ~PeakMemory() { stop(); }

  // Growth of this process's peak over where it started, and the largest child's peak, in MB.
  [[nodiscard]] double ownGrowthMb() const {
    return static_cast<double>(std::max<qint64>(0, detail::statusKb(QStringLiteral("self"), "VmHWM:") - startKb_)) / 1024.0;
  }
  [[nodiscard]] double childPeakMb() const { return static_cast<double>(childKb_.load()) / 1024.0; }
  void stop() {
    stop_.store(true);
    if (sampler_.joinable()) sampler_.join();
  }

 private:
  qint64 startKb_ = 0;
  std::atomic<qint64> childKb_{0};
  std::atomic<bool> stop_{false};
  std::thread sampler_;
};

}  // namespace corvane_bench
