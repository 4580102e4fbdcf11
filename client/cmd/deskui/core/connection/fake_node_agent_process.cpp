/*
 * Runs the fake node agent as a child process and talks to it through files in one directory: a
 * scenario it is given, a port file that shows it is ready, and a journal of what it received.
 * Signals make it stop or reload, and waits poll those files through spinUntil, which keeps Qt
 * events flowing in the test's thread. A separate helper collects log lines through the log
 * service's console sink for as long as it lives.
 */
#include "core/connection/fake_node_agent_process.h"

#include "core/log/app_log_service.h"
#include "core/log/rotating_file_log_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace core::connection::testing {

namespace {
QString readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeAll(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    file.write(text.toUtf8());
  }
}
}  // namespace

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of 0. Event handlers run inside this call and may change what the condition reads.
bool spinUntil(const std::function<bool()>& condition, int limitMs) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > limitMs) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ::usleep(2000);
  }
  return true;
}

FakeNodeAgentProcess::FakeNodeAgentProcess() = default;

FakeNodeAgentProcess::~FakeNodeAgentProcess() { stop(); }

QString FakeNodeAgentProcess::dataDir() const { return root_.filePath(QStringLiteral("data")); }

bool FakeNodeAgentProcess::start(const QString& scenarioJson) {
  stop();
  const QString scenario = root_.filePath(QStringLiteral("scenario.json"));
  writeAll(scenario, scenarioJson);
  const QString portFile = dataDir() + QStringLiteral("/node_agent/port");
  const int before = readAll(portFile).trimmed().toInt();
  // A port left by an earlier run would pass for readiness at once, so the file goes before the
  // new process starts.
  QFile::remove(portFile);
  // The paths are converted before the fork: in a child forked from a threaded process, allocating
  // memory could hang on a lock another thread held.
  const QByteArray data = dataDir().toLocal8Bit();
  const QByteArray scenarioPath = scenario.toLocal8Bit();
  const QByteArray journal = root_.filePath(QStringLiteral("journal.jsonl")).toLocal8Bit();
  const pid_t pid = ::fork();
  // The child only redirects its output and replaces itself. If exec fails, _exit ends it without
  // running the exit handlers and buffers copied from the test.
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(FAKE_NODE_AGENT_BINARY, FAKE_NODE_AGENT_BINARY, "serve", "--data-dir", data.constData(), "--scenario",
            scenarioPath.constData(), "--journal", journal.constData(), "--port", "0", nullptr);
    ::_exit(127);
  }
  pid_ = pid;
  // A loaded machine (parallel builds and tests) can take longer than 15 s to start the process.
  const bool ready = spinUntil(
      [&] {
        // A missing or empty file reads as 0, which keeps the wait going.
        const int p = readAll(portFile).trimmed().toInt();
        return p > 0;
      },
      60000);
  port_ = readAll(portFile).trimmed().toInt();
  (void)before;
  return ready;
}

void FakeNodeAgentProcess::stop() {
  // Covers 0 (nothing running) and -1 (a failed fork); kill() would take either as a group of
  // processes. It also lets the destructor follow an explicit stop().
  if (pid_ <= 0) {
    return;
  }
  ::kill(static_cast<pid_t>(pid_), SIGTERM);
  int status = 0;
  ::waitpid(static_cast<pid_t>(pid_), &status, 0);
  pid_ = 0;
}

// The count is taken before the signal, so an entry written quickly is still seen as new: with one
// earlier reload, before is 1 and the wait ends at 2.
bool FakeNodeAgentProcess::reload(const QString& scenarioJson) {
  const auto reloads = [&] {
    return readAll(root_.filePath(QStringLiteral("journal.jsonl"))).count(QStringLiteral("\"reloaded\""));
  };
  const auto before = reloads();
  writeAll(root_.filePath(QStringLiteral("scenario.json")), scenarioJson);
  ::kill(static_cast<pid_t>(pid_), SIGHUP);
  return spinUntil([&] { return reloads() > before; });
}

void FakeNodeAgentProcess::writePortFile(int port) const {
  writeAll(dataDir() + QStringLiteral("/node_agent/port"), QString::number(port) + QLatin1Char('\n'));
}

void FakeNodeAgentProcess::removePortFile() const { QFile::remove(dataDir() + QStringLiteral("/node_agent/port")); }

void FakeNodeAgentProcess::writeMachineId(const QString& id) const {
  writeAll(dataDir() + QStringLiteral("/machine_id"), id);
}

// Reads the whole journal afresh on each call. Blank or incomplete lines parse to an empty object
// and drop out for want of a "method"; an empty argument matches every request.
std::vector<QJsonObject> FakeNodeAgentProcess::requests(const QString& method) const {
  std::vector<QJsonObject> out;
  const auto lines = readAll(root_.filePath(QStringLiteral("journal.jsonl"))).split(QLatin1Char('\n'));
  for (const auto& line : lines) {
    const auto object = QJsonDocument::fromJson(line.toUtf8()).object();
    if (!object.contains(QStringLiteral("method"))) {
      continue;
    }
    if (method.isEmpty() || object.value(QStringLiteral("method")).toString() == method) {
      out.push_back(object);
    }
  }
  return out;
}

bool FakeNodeAgentProcess::waitForRequests(const QString& method, int count) const {
  return spinUntil([&] { return static_cast<int>(requests(method).size()) >= count; });
}

// Binding to port 0 lets the kernel pick a free port, getsockname reads which one, and closing the
// socket leaves nothing listening there.
int FakeNodeAgentProcess::closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

LogCapture::LogCapture() : lines_(std::make_shared<QStringList>()) {
  auto& service = log::AppLogService::instance();
  // The sink holds its own share of the list, so the list lasts as long as either the sink or this
  // object.
  service.output().setConsoleSink([lines = lines_](const QString& line) {
    QString plain = log::RotatingFileLogOutput::stripColourCodes(line);
    // The length test comes first and keeps plain[4] in range. A 30-character line with '-' as its
    // fifth character keeps its last 7; other lines stay whole.
    lines->append(plain.size() > 23 && plain[4] == QLatin1Char('-') ? plain.mid(23) : plain);
  });
}

// Clears the sink; one that was set before the capture is not put back.
LogCapture::~LogCapture() { log::AppLogService::instance().output().setConsoleSink(nullptr); }

QStringList LogCapture::containing(const QString& text) const {
  QStringList out;
  for (const auto& line : *lines_) {
    if (line.contains(text)) {
      out.append(line);
    }
  }
  return out;
}

}  // namespace core::connection::testing
