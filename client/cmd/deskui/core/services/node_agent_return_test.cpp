// The watch on the node agent's return, against the fake node agent: it answers once, at once when
// the node agent was back before the watch began, else at the connector's next connected state,
// never for a connected state the loss had not yet ended, and never after it ended.

#include "core/services/node_agent_return.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"

#include <grpcpp/support/status.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using core::connection::NodeAgentConnectionState;
using core::connection::NodeAgentConnectionStatus;
using core::connection::NodeAgentConnector;
using core::connection::testing::FakeNodeAgentProcess;
using core::services::NodeAgentReturnWatch;

const QString kServing = QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"}})");

class NodeAgentReturnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NodeAgentConnector::resetEndpointForTesting();
    ASSERT_TRUE(agent.start(kServing));
    connector = std::make_unique<NodeAgentConnector>(core::connection::nodeAgentFilesIn(agent.dataDir()));
    core::async::blockingWait(connector->initialize());
    ASSERT_EQ(connector->state().status, NodeAgentConnectionStatus::connected);
    core::async::drainEvents();
  }
  // The node agent gone and the connector told so: no longer connected.
  void lose() {
    agent.stop();
    EXPECT_FALSE(core::async::blockingWait(connector->reconnect()));
    core::async::drainEvents();
    EXPECT_NE(connector->state().status, NodeAgentConnectionStatus::connected);
  }
  // The node agent started again and the connector connected to it.
  void bringBack() {
    ASSERT_TRUE(agent.start(kServing));
    ASSERT_TRUE(core::async::blockingWait(connector->reconnect()));
    core::async::drainEvents();
  }
  std::unique_ptr<NodeAgentReturnWatch> watch() {
    return std::make_unique<NodeAgentReturnWatch>(*connector, [this] { ++calls; });
  }

  FakeNodeAgentProcess agent;
  std::unique_ptr<NodeAgentConnector> connector;
  int calls = 0;
};

TEST_F(NodeAgentReturnTest, CallsOnceWhenTheConnectorIsConnectedAgainAfterALoss) {
  // Gone, and the connector has not noticed yet: its connected state is no return.
  agent.stop();
  const auto held = watch();
  EXPECT_FALSE(core::connection::testing::spinUntil([&] { return calls > 0; }, 500));
  lose();
  EXPECT_EQ(calls, 0);  // connecting and error states are no return
  bringBack();
  EXPECT_EQ(calls, 1);
  lose();
  bringBack();
  EXPECT_EQ(calls, 1);
}

// The loss caught after the connector had connected to the node agent anew: back already.
TEST_F(NodeAgentReturnTest, ALossCaughtOnceTheNodeAgentIsBackCallsAtOnce) {
  const auto held = watch();
  EXPECT_TRUE(core::connection::testing::spinUntil([&] { return calls > 0; }, 3000));
  lose();
  bringBack();
  EXPECT_EQ(calls, 1);
}

TEST_F(NodeAgentReturnTest, AnEndedWatchNeverCalls) {
  const struct {
    const char* name;
    // Ends the watch once the connector reports itself connected, in the same turn or before.
    bool whenConnected;
  } cases[] = {{"destroyed while the node agent is away", false},
               {"destroyed in the turn that brought the connected state", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls = 0;
    lose();
    auto held = watch();
    // Listens after the watch: it hears the connected state after the watch did.
    const auto after = connector->connectionStateStream().listen([&](const NodeAgentConnectionState& s) {
      if (c.whenConnected && s.status == NodeAgentConnectionStatus::connected) held.reset();
    });
    if (!c.whenConnected) held.reset();
    bringBack();
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(calls, 0);
  }
}

TEST(NodeAgentLoss, OnlyALostConnectionIsTheNodeAgentsLoss) {
  const struct {
    const char* name;
    std::exception_ptr error;
    bool lost;
  } cases[] = {
      {"unavailable", std::make_exception_ptr(core::services::GrpcStatusError(grpc::StatusCode::UNAVAILABLE, "gone")), true},
      {"deadline", std::make_exception_ptr(core::services::GrpcStatusError(grpc::StatusCode::DEADLINE_EXCEEDED, "slow")), false},
      {"state error", std::make_exception_ptr(core::services::StateError(QStringLiteral("no channel"))), false},
      {"none", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(core::services::lostNodeAgent(c.error), c.lost);
  }
}

}  // namespace
