// Starts App and a minimal Qt Widgets program a few times each, offscreen with a fresh home
// folder, and prints the milliseconds from process start to the first shown main window (App's
// splash) and to the usable first page (App's home page painted, the minimal window's first turn),
// and the peak resident memory (VmHWM) there, with App's ratio to the minimal program.
// App's node agent copy (the fake node agent) is started by App and stopped here afterwards.
// An argument names another App program to measure instead (an older build, for a before/after).
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kRuns = 3;
constexpr int kLimitMs = 60'000;

struct Sample {
  double shownMs = 0;
  double usableMs = 0;
  double peakMiB = 0;
};

std::optional<double> vmHwmMiB(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) {
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
  }
  return std::nullopt;
}

// Waits for a marker in the program's merged output; false on exit or time-out.
bool waitFor(QProcess& process, QByteArray& output, const QByteArray& marker, const QElapsedTimer& clock) {
  while (!output.contains(marker)) {
    if (process.state() == QProcess::NotRunning || clock.elapsed() > kLimitMs) {
      return false;
    }
    process.waitForReadyRead(20);
    output += process.readAll();
  }
  return true;
}

std::optional<Sample> runOnce(const QString& program, const QByteArray& shown, const QByteArray& usable) {
  QTemporaryDir home;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", home.path());
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("FAKE_NODE_AGENT_SCENARIO",
                     QFileInfo(QStringLiteral(CORVANE_APP_BINARY)).dir().filePath("scenarios/demo.json"));
  // A fresh home otherwise opens the storage set-up, and the home page never comes.
  environment.insert("FAKE_NODE_AGENT_FLAGS", "storage=ready");
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  QByteArray output;
  QElapsedTimer clock;
  clock.start();
  process.start(program, {});
  std::optional<Sample> sample;
  if (process.waitForStarted(10'000) && waitFor(process, output, shown, clock)) {
    const double shownMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (waitFor(process, output, usable, clock)) {
      const double usableMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
      QThread::msleep(500);  // let the first frames settle before reading the peak
      if (const auto peak = vmHwmMiB(process.processId())) {
        sample = Sample{shownMs, usableMs, *peak};
      }
    }
  }
  process.kill();
  process.waitForFinished(10'000);
  QFile pidFile(home.filePath("Library/Containers/com.vantrel.corvane/Data/node_agent/pid"));
  if (pidFile.open(QIODevice::ReadOnly)) {
    const qint64 agent = pidFile.readAll().trimmed().toLongLong();
    if (agent > 0) {
      ::kill(static_cast<pid_t>(agent), SIGTERM);
    }
  }
  if (!sample) {
    std::fprintf(stderr, "bench_startup: %s did not start:\n%s\n", qPrintable(program), output.right(2000).constData());
  }
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Figures {
  double shownMs = 0;
  double usableMs = 0;
  double peakMiB = 0;
};

std::optional<Figures> measure(const QString& program, const QByteArray& shown, const QByteArray& usable) {
  std::vector<double> times;
  std::vector<double> usables;
  std::vector<double> peaks;
  for (int i = 0; i < kRuns; ++i) {
    const auto sample = runOnce(program, shown, usable);
    if (!sample) {
      return std::nullopt;
    }
    times.push_back(sample->shownMs);
    usables.push_back(sample->usableMs);
    peaks.push_back(sample->peakMiB);
  }
  return Figures{median(times), median(usables), median(peaks)};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const auto minimal = measure(MINIMAL_WINDOW_BINARY, "window shown", "application ready");
  const QStringList arguments = QCoreApplication::arguments();
  const QString program = arguments.size() > 1 ? arguments.at(1) : QStringLiteral(CORVANE_APP_BINARY);
  const auto app = measure(program, "主窗口已显示", "首页已可用");
  if (!minimal || !app) {
    return 1;
  }
  std::printf("%-28s %12s %12s %12s\n", "median of 3 runs", "shown ms", "usable ms", "VmHWM MiB");
  std::printf("%-28s %12.1f %12.1f %12.1f\n", "minimal Qt Widgets window", minimal->shownMs, minimal->usableMs,
              minimal->peakMiB);
  std::printf("%-28s %12.1f %12.1f %12.1f\n", "App (Corvane)", app->shownMs, app->usableMs, app->peakMiB);
  std::printf("%-28s %12.2f %12.2f %12.2f\n", "ratio App / minimal", app->shownMs / minimal->shownMs,
              app->usableMs / minimal->usableMs, app->peakMiB / minimal->peakMiB);
  // The target: App's first frame within 1.3 times the minimal window's.
  std::printf("first frame within 1.3x the minimal window: %s\n", app->shownMs <= 1.3 * minimal->shownMs ? "yes" : "no");
  return 0;
}
