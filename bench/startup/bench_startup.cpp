// Starts App and a minimal Qt Widgets program a few times each, offscreen, and prints the
// milliseconds from process start to the first shown main window (App's splash) and to the usable
// first page (App's home page painted, the minimal window's first turn), and the peak resident
// memory (VmHWM) there, with App's ratios to the minimal program's first frame and memory.
// App starts twice over:
// - warm home: a data folder App has run in before, whose node agent still runs (App never stops
//   it when it quits), as when the user starts App again;
// - fresh home: a new data folder each time, so App copies its node agent and starts its service.
// The steps of App's start (CORVANE_STARTUP_TRACE) are printed for the median run of each.
// GStreamer's registry, which the demo node agent builds when it first starts under a new home,
// is kept in one folder for all runs: it is the machine's, not App's data folder's.
// An argument names another App program to measure instead (an older build, for a before/after).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kLimitMs = 60'000;
constexpr char kTraceMark[] = "startup-trace: ";

struct Sample {
  double shownMs = 0;
  double usableMs = 0;
  double peakMiB = 0;
  // Each step of the start with the milliseconds at which its line arrived.
  std::vector<std::pair<double, QByteArray>> steps;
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

// The program's output, line by line, each stamped when it arrived.
class Lines {
 public:
  Lines(QProcess& process, const QElapsedTimer& clock) : process_(process), clock_(clock) {}

  // Reads until a line holds the marker; the time of that line, none on exit or time-out.
  std::optional<double> waitFor(const QByteArray& marker) {
    for (;;) {
      for (; checked_ < lines_.size(); ++checked_) {
        if (lines_[checked_].second.contains(marker)) {
          return lines_[checked_++].first;
        }
      }
      if (process_.state() == QProcess::NotRunning || clock_.elapsed() > kLimitMs) {
        return std::nullopt;
      }
      process_.waitForReadyRead(20);
      read();
    }
  }

  [[nodiscard]] std::vector<std::pair<double, QByteArray>> steps() const {
    std::vector<std::pair<double, QByteArray>> out;
    for (const auto& [ms, line] : lines_) {
      if (const auto at = line.indexOf(kTraceMark); at >= 0) {
        out.emplace_back(ms, line.mid(at + static_cast<qsizetype>(sizeof(kTraceMark)) - 1).trimmed());
      }
    }
    return out;
  }

  [[nodiscard]] QByteArray tail() const {
    QByteArray out;
    for (size_t i = lines_.size() > 30 ? lines_.size() - 30 : 0; i < lines_.size(); ++i) {
      out += lines_[i].second + '\n';
    }
    return out;
  }

 private:
  void read() {
    pending_ += process_.readAll();
    const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
      lines_.emplace_back(now, pending_.left(end));
      pending_.remove(0, end + 1);
    }
  }

  QProcess& process_;
  const QElapsedTimer& clock_;
  QByteArray pending_;
  std::vector<std::pair<double, QByteArray>> lines_;
  size_t checked_ = 0;
};

QString dataFolderOf(const QString& home) {
  return QDir(home).filePath(QStringLiteral("Library/Containers/com.vantrel.corvane/Data"));
}

void stopNodeAgentOf(const QString& home) {
  QFile pidFile(QDir(dataFolderOf(home)).filePath(QStringLiteral("node_agent/pid")));
  if (pidFile.open(QIODevice::ReadOnly)) {
    const qint64 agent = pidFile.readAll().trimmed().toLongLong();
    if (agent > 0) {
      ::kill(static_cast<pid_t>(agent), SIGTERM);
    }
  }
}

QString& gstreamerRegistry() {
  static QTemporaryDir folder;
  static QString path = folder.filePath(QStringLiteral("registry.bin"));
  return path;
}

std::optional<Sample> runOnce(const QString& program, const QString& home, const QByteArray& shown,
                              const QByteArray& usable) {
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", home);
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("GST_REGISTRY", gstreamerRegistry());
  environment.insert("CORVANE_STARTUP_TRACE", "1");
  environment.insert("FAKE_NODE_AGENT_SCENARIO",
                     QFileInfo(QStringLiteral(CORVANE_APP_BINARY)).dir().filePath("scenarios/demo.json"));
  // A fresh home otherwise opens the storage set-up, and the home page never comes.
  environment.insert("FAKE_NODE_AGENT_FLAGS", "storage=ready");
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  QElapsedTimer clock;
  clock.start();
  process.start(program, {});
  Lines lines(process, clock);
  std::optional<Sample> sample;
  if (process.waitForStarted(10'000)) {
    if (const auto shownMs = lines.waitFor(shown)) {
      if (const auto usableMs = lines.waitFor(usable)) {
        QThread::msleep(500);  // let the first frames settle before reading the peak
        if (const auto peak = vmHwmMiB(process.processId())) {
          sample = Sample{*shownMs, *usableMs, *peak, lines.steps()};
        }
      }
    }
  }
  process.kill();
  process.waitForFinished(10'000);
  if (!sample) {
    std::fprintf(stderr, "bench_startup: %s did not start:\n%s\n", qPrintable(program), lines.tail().constData());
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
  std::vector<std::pair<double, QByteArray>> steps;  // of the run with the median usable time
};

Figures summarise(const std::vector<Sample>& samples) {
  std::vector<double> shown;
  std::vector<double> usable;
  std::vector<double> peaks;
  for (const auto& s : samples) {
    shown.push_back(s.shownMs);
    usable.push_back(s.usableMs);
    peaks.push_back(s.peakMiB);
  }
  Figures figures{median(shown), median(usable), median(peaks), {}};
  for (const auto& s : samples) {
    if (s.usableMs == figures.usableMs) {
      figures.steps = s.steps;
    }
  }
  return figures;
}

std::optional<Figures> measureMinimal() {
  std::vector<Sample> samples;
  for (int i = 0; i < kRuns; ++i) {
    QTemporaryDir home;
    const auto sample = runOnce(MINIMAL_WINDOW_BINARY, home.path(), "window shown", "application ready");
    if (!sample) {
      return std::nullopt;
    }
    samples.push_back(*sample);
  }
  return summarise(samples);
}

// Each run in a new home; its node agent is stopped after it.
std::optional<Figures> measureFresh(const QString& program) {
  std::vector<Sample> samples;
  for (int i = 0; i < kRuns; ++i) {
    QTemporaryDir home;
    const auto sample = runOnce(program, home.path(), "主窗口已显示", "首页已可用");
    stopNodeAgentOf(home.path());
    if (!sample) {
      return std::nullopt;
    }
    samples.push_back(*sample);
  }
  return summarise(samples);
}

// One home, first set up by a run that is not counted; the node agent runs on between the runs.
std::optional<Figures> measureWarm(const QString& program) {
  QTemporaryDir home;
  std::vector<Sample> samples;
  bool ok = runOnce(program, home.path(), "主窗口已显示", "首页已可用").has_value();
  for (int i = 0; ok && i < kRuns; ++i) {
    const auto sample = runOnce(program, home.path(), "主窗口已显示", "首页已可用");
    ok = sample.has_value();
    if (ok) {
      samples.push_back(*sample);
    }
  }
  stopNodeAgentOf(home.path());
  if (!ok) {
    return std::nullopt;
  }
  return summarise(samples);
}

void printSteps(const char* title, const Figures& figures) {
  std::printf("steps of App's start, %s (median run; ms from process start, ms since the step before):\n", title);
  double before = 0;
  for (const auto& [ms, step] : figures.steps) {
    std::printf("  %8.1f %+8.1f  %s\n", ms, ms - before, step.constData());
    before = ms;
  }
  std::printf("  %8.1f %+8.1f  home page usable\n", figures.usableMs, figures.usableMs - before);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  const QString program = arguments.size() > 1 ? arguments.at(1) : QStringLiteral(CORVANE_APP_BINARY);
  const auto minimal = measureMinimal();
  const auto warm = minimal ? measureWarm(program) : std::nullopt;
  const auto fresh = warm ? measureFresh(program) : std::nullopt;
  if (!minimal || !warm || !fresh) {
    return 1;
  }
  std::printf("%-30s %12s %12s %12s %14s %14s\n", "median of 5 runs", "shown ms", "usable ms", "VmHWM MiB",
              "usable/min 1st", "VmHWM/min");
  const auto row = [&](const char* name, const Figures& f) {
    std::printf("%-30s %12.1f %12.1f %12.1f %14.2f %14.2f\n", name, f.shownMs, f.usableMs, f.peakMiB,
                f.usableMs / minimal->shownMs, f.peakMiB / minimal->peakMiB);
  };
  row("minimal Qt Widgets window", *minimal);
  row("App, warm home", *warm);
  row("App, fresh home", *fresh);
  // The targets: App's first frame within 1.3 times the minimal window's; from a warm home the
  // usable home page within 8 times the minimal window's first frame and 2.5 times its memory;
  // from a fresh home within 1.2 s.
  std::printf("first frame within 1.3x the minimal window: %s\n", warm->shownMs <= 1.3 * minimal->shownMs ? "yes" : "no");
  std::printf("warm home usable within 8x the minimal first frame: %s; memory within 2.5x: %s\n",
              warm->usableMs <= 8 * minimal->shownMs ? "yes" : "no", warm->peakMiB <= 2.5 * minimal->peakMiB ? "yes" : "no");
  std::printf("fresh home usable within 1.2 s: %s\n", fresh->usableMs <= 1200 ? "yes" : "no");
  printSteps("warm home", *warm);
  printSteps("fresh home", *fresh);
  return 0;
}
