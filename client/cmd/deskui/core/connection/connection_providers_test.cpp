#include "core/connection/connection_providers.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"

#include <gtest/gtest.h>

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
