#include "core/connection/connection_providers.h"

#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using core::connection::connectionNotifierProvider;
using core::connection::connectionStatusProvider;
using core::connection::isChannelAvailableProvider;
using core::connection::isConnectedProvider;
using core::connection::NodeAgentConnectionState;
using core::connection::NodeAgentConnectionStatus;
using core::connection::NodeAgentConnector;
using core::connection::nodeAgentConnectorProvider;
using core::connection::testing::FakeNodeAgentProcess;
using core::connection::testing::spinUntil;

const QString kServing =
    QStringLiteral(R"({"machineId": "agent-m1", "version": "2.4.0", "health": {"status": "SERVICE_STATUS_SERVING"}})");

TEST(ConnectionProvidersTest, FollowTheConnectorFromStartToConnectedAndRetry) {
  NodeAgentConnector::resetEndpointForTesting();
  FakeNodeAgentProcess agent;
  ASSERT_TRUE(agent.start(kServing));
  NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::state::ProviderContainer container({nodeAgentConnectorProvider.overrideWithValue(&connector)});

  std::vector<NodeAgentConnectionState> seen;
  auto states = container.listen(
      connectionNotifierProvider, [&](const NodeAgentConnectionState& s) { seen.push_back(s); },
      {.fireImmediately = true});
  auto statuses = container.listen(connectionStatusProvider, [](const auto&) {});

  // Before anything happened: the connector's current state, no streamed status yet.
  EXPECT_EQ(container.read(connectionNotifierProvider), NodeAgentConnectionState::initial());
  EXPECT_TRUE(container.read(connectionStatusProvider).isLoading());
  EXPECT_FALSE(container.read(connectionStatusProvider).hasValue());
  EXPECT_FALSE(container.read(isConnectedProvider));
  EXPECT_FALSE(container.read(isChannelAvailableProvider));

  core::async::blockingWait(connector.initialize());
  ASSERT_TRUE(spinUntil([&] { return container.read(connectionNotifierProvider) == NodeAgentConnectionState::connected(); }));
  ASSERT_TRUE(spinUntil([&] { return container.read(connectionStatusProvider).hasValue(); }));
  EXPECT_EQ(container.read(connectionStatusProvider).requireValue(), NodeAgentConnectionStatus::connected);
  EXPECT_TRUE(container.read(isConnectedProvider));
  EXPECT_EQ(seen.front(), NodeAgentConnectionState::initial());
  EXPECT_EQ(seen.back(), NodeAgentConnectionState::connected());

  // The channel answer stays as first read until it is invalidated.
  EXPECT_FALSE(container.read(isChannelAvailableProvider));
  container.invalidate(isChannelAvailableProvider);
  EXPECT_TRUE(container.read(isChannelAvailableProvider));

  EXPECT_TRUE(core::async::blockingWait(container.read(connectionNotifierProvider.notifier()).reconnect()));
  ASSERT_TRUE(spinUntil([&] { return container.read(connectionNotifierProvider) == NodeAgentConnectionState::connected(); }));
}

// Without a streamed status (for instance after a stream failure) the connector's status decides.
TEST(ConnectionProvidersTest, IsConnectedFallsBackToTheConnectorWhileTheStreamHasNoValue) {
  NodeAgentConnector::resetEndpointForTesting();
  FakeNodeAgentProcess agent;
  ASSERT_TRUE(agent.start(kServing));
  NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  ASSERT_EQ(connector.state().status, NodeAgentConnectionStatus::connected);

  core::state::ProviderContainer container({nodeAgentConnectorProvider.overrideWithValue(&connector)});
  EXPECT_TRUE(container.read(connectionStatusProvider).isLoading());
  EXPECT_TRUE(container.read(isConnectedProvider));
}

}  // namespace

namespace {

// The node agent is back after an outage and after a restart on a new port; heartbeats that find
// it serving, and the first connect, are no return.
TEST(ConnectionProvidersTest, ReturnsCountTheNodeAgentComingBackAndNothingElse) {
  NodeAgentConnector::resetEndpointForTesting();
  FakeNodeAgentProcess agent;
  ASSERT_TRUE(agent.start(kServing));
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::state::ProviderContainer container({nodeAgentConnectorProvider.overrideWithValue(&connector)});
  std::vector<std::uint64_t> returns;
  auto sub = container.listen(core::connection::nodeAgentReturnsProvider,
                              [&](const std::uint64_t& n) { returns.push_back(n); });

  core::async::blockingWait(connector.initialize());
  clock.advance(std::chrono::seconds(30));  // a heartbeat that finds it serving
  ASSERT_TRUE(spinUntil([&] { return agent.requests(QStringLiteral("/vantrel.client.health.HealthService/Ping")).size() >= 2; }));
  spinUntil([] { return false; }, 50);
  EXPECT_TRUE(returns.empty());
  EXPECT_EQ(connector.returns(), 0U);

  // An outage the heartbeat sees, then the same node agent answers again.
  ASSERT_TRUE(agent.reload(QString(kServing).replace("SERVICE_STATUS_SERVING", "SERVICE_STATUS_NOT_SERVING")));
  clock.advance(std::chrono::seconds(30));
  ASSERT_TRUE(spinUntil([&] { return connector.state().status == NodeAgentConnectionStatus::error; }));
  ASSERT_TRUE(agent.reload(kServing));
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(spinUntil([&] { return returns.size() == 1; }));
  EXPECT_EQ(container.read(core::connection::nodeAgentReturnsProvider), 1U);

  // A restart: the node agent on a new port, reached through App's reconnect.
  agent.stop();
  ASSERT_TRUE(agent.start(kServing));
  EXPECT_TRUE(core::async::blockingWait(connector.reconnect()));
  ASSERT_TRUE(spinUntil([&] { return returns.size() == 2; }));
  EXPECT_EQ(returns, (std::vector<std::uint64_t>{1, 2}));
}

}  // namespace

namespace {

// A serving ping that names another node id for each of the first few pings.
QString changingIdScenario() {
  QStringList rules;
  for (int i = 1; i <= 6; ++i) {
    rules << QStringLiteral(R"({"times": 1, "response": {"targetId": "agent-id-%1", "status": "SERVICE_STATUS_SERVING"}})")
                 .arg(i);
  }
  return QStringLiteral(R"({"machineId": "agent-m1", "health": {"status": "SERVICE_STATUS_SERVING"},
    "methods": {"/vantrel.client.health.HealthService/Ping": [%1]}})")
      .arg(rules.join(QStringLiteral(",")));
}

// Heartbeats that find the connection up count a return only for another process: a node id that
// changes under the same pid is none, one without a pid to compare counts once while the
// connection stays up, and a pid file that names another pid while the process it named runs on
// is none either (another process is seen when the one followed ends).
TEST(ConnectionProvidersTest, AHeartbeatCountsAReturnOnlyForAnotherProcess) {
  enum class Pid { steady, missing, renewed };
  const struct {
    const char* name;
    QString scenario;
    Pid pid;
    std::uint64_t returns;
  } cases[] = {
      {"ids change, pid steady", changingIdScenario(), Pid::steady, 0},
      {"ids change, no pid file", changingIdScenario(), Pid::missing, 1},
      {"id steady, the pid file names another process while its own runs", kServing, Pid::renewed, 0},
      {"id steady, pid steady", kServing, Pid::steady, 0},
  };
  const QString ping = QStringLiteral("/vantrel.client.health.HealthService/Ping");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NodeAgentConnector::resetEndpointForTesting();
    FakeNodeAgentProcess agent;
    ASSERT_TRUE(agent.start(c.scenario));
    const QString pidFile = agent.dataDir() + QStringLiteral("/node_agent/pid");
    if (c.pid == Pid::missing) ASSERT_TRUE(QFile::remove(pidFile));
    core::async::FakeClock clock;
    core::async::ScopedClockOverride use(clock);
    NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
    int answered = 0;
    auto states = connector.connectionStateStream().listen([&](const NodeAgentConnectionState& s) {
      if (s.status == NodeAgentConnectionStatus::connected) ++answered;
    });
    core::async::blockingWait(connector.initialize());
    ASSERT_EQ(connector.state().status, NodeAgentConnectionStatus::connected);
    for (int beat = 1; beat <= 4; ++beat) {
      if (c.pid == Pid::renewed && beat == 2) {
        QFile file(pidFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("424242\n");
      }
      clock.advance(NodeAgentConnector::kHeartbeatPeriod);
      // Each serving answer publishes the connected state again.
      ASSERT_TRUE(spinUntil([&] { return answered == beat + 1; }));
    }
    EXPECT_EQ(agent.requests(ping).size(), 5U);
    EXPECT_EQ(connector.state().status, NodeAgentConnectionStatus::connected);
    EXPECT_EQ(connector.returns(), c.returns);
  }
}

}  // namespace
