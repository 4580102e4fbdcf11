#include "core/update/supervised_fake_node_agent.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/update/node_agent_recovery.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <memory>

#include <csignal>
#include <unistd.h>

namespace core::update::testing {
namespace {

void writeFile(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    file.write(text);
  }
}

}  // namespace

SupervisedFakeNodeAgent::SupervisedFakeNodeAgent(const QString& scenarioJson, bool serviceMode,
                                                 std::vector<async::Duration> reconnectDelays) {
  const QString bin = root_.filePath(QStringLiteral("app/bin"));
  QDir().mkpath(bin);
  paths_.emplace(bin + QStringLiteral("/Corvane"), QMap<QString, QString>{}, QStringLiteral("linux"),
                 root_.filePath(QStringLiteral("data")));
  writeFile(root_.filePath(QStringLiteral("scenario.json")), scenarioJson.toUtf8());
  // The agents the supervisor starts find their directory, scenario and journal here.
  qputenv("FAKE_NODE_AGENT_DATA_DIR", dataDir().toUtf8());
  qputenv("FAKE_NODE_AGENT_SCENARIO", root_.filePath(QStringLiteral("scenario.json")).toUtf8());
  qputenv("FAKE_NODE_AGENT_JOURNAL", journal().toUtf8());
  restoreRuntimeCopy();
  if (!serviceMode) {
    writeFile(paths_->backgroundServiceDisabledMarker(), "disabled\n");
  }
  supervisor_ = std::make_unique<NodeAgentSupervisor>(*paths_);
  // The endpoint is process-wide: a port an earlier agent of this process left behind may by now
  // belong to another test's agent, which would answer for a node agent that is not there.
  connection::NodeAgentConnector::resetEndpointForTesting();
  connector_ = std::make_unique<connection::NodeAgentConnector>(connection::nodeAgentFilesIn(dataDir()),
                                                                std::move(reconnectDelays));
}

SupervisedFakeNodeAgent::~SupervisedFakeNodeAgent() {
  connector_.reset();
  (void)kill();
  qunsetenv("FAKE_NODE_AGENT_DATA_DIR");
  qunsetenv("FAKE_NODE_AGENT_SCENARIO");
  qunsetenv("FAKE_NODE_AGENT_JOURNAL");
}

QString SupervisedFakeNodeAgent::dataDir() const { return root_.filePath(QStringLiteral("data")); }
QString SupervisedFakeNodeAgent::journal() const { return root_.filePath(QStringLiteral("journal.jsonl")); }

bool SupervisedFakeNodeAgent::kill() const {
  const auto pid = agent();
  return pid && ::kill(static_cast<pid_t>(*pid), SIGKILL) == 0;
}

void SupervisedFakeNodeAgent::pointPortFileAtAClosedPort() const {
  writeFile(paths_->nodeAgentPortFile(), QByteArray::number(connection::testing::FakeNodeAgentProcess::closedPort()));
}

void SupervisedFakeNodeAgent::removeRuntimeCopy() const { QFile::remove(paths_->nodeAgentPath()); }

void SupervisedFakeNodeAgent::restoreRuntimeCopy() const {
  // A link, so that nothing big is copied and the running program is the fake itself.
  QDir().mkpath(QFileInfo(paths_->nodeAgentPath()).absolutePath());
  QFile::link(QStringLiteral(FAKE_NODE_AGENT_BINARY), paths_->nodeAgentPath());
}

bool advanceUntil(async::FakeClock& clock, const std::function<bool()>& condition, int speed, int realLimitMs) {
  QElapsedTimer timer;
  timer.start();
  qint64 last = 0;
  while (!condition()) {
    const qint64 now = timer.elapsed();
    if (now > realLimitMs) {
      return false;
    }
    clock.advance(std::chrono::milliseconds((now - last) * speed));
    last = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ::usleep(1000);
  }
  return true;
}

std::function<void()> realTimeOn(async::FakeClock& clock) {
  auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  return [&clock, last] {
    const auto now = std::chrono::steady_clock::now();
    clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(now - *last));
    *last = now;
  };
}

std::vector<async::Duration> quickReconnectDelays() {
  using namespace std::chrono_literals;
  return {100ms, 100ms, 100ms};
}

std::unique_ptr<NodeAgentRecovery> startWithRecovery(const SupervisedFakeNodeAgent& agent) {
  auto recovery = std::make_unique<NodeAgentRecovery>(agent.supervisor(), agent.connector());
  async::blockingWait(agent.supervisor().startIfNeeded());
  async::blockingWait(agent.connector().initialize());
  recovery->start();
  return recovery;
}

bool restartTheNodeAgent(const SupervisedFakeNodeAgent& agent, const NodeAgentRecovery& recovery,
                         const std::function<void()>& meanwhile, int limitMs) {
  using connection::NodeAgentConnectionStatus;
  std::optional<qint64> first;
  if (!connection::testing::spinUntil([&] { return (first = agent.agent()).has_value(); }, 5000)) {
    return false;
  }
  auto noticed = std::make_shared<bool>(false);
  const auto left = agent.connector().connectionStateStream().listen([noticed](const connection::NodeAgentConnectionState& s) {
    if (s.status != NodeAgentConnectionStatus::connected) *noticed = true;
  });
  const auto recovering = recovery.phaseStream().listen([noticed](NodeAgentRecoveryPhase phase) {
    if (phase != NodeAgentRecoveryPhase::idle) *noticed = true;
  });
  if (!agent.kill()) {
    return false;
  }
  return connection::testing::spinUntil(
      [&] {
        if (meanwhile) meanwhile();
        const auto now = agent.agent();
        return *noticed && now.has_value() && *now != *first &&
               agent.connector().state().status == NodeAgentConnectionStatus::connected &&
               recovery.phase() == NodeAgentRecoveryPhase::idle;
      },
      limitMs);
}

}  // namespace core::update::testing
