#include "core/connection/node_agent_channel.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/health_methods.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/process_usage.h"
#include "core/connection/rpc_stub.h"
#include "core/connection/rpc_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace std::chrono_literals;
using core::connection::NodeAgentChannel;
using core::connection::NodeAgentConnectionStatus;
using core::connection::NodeAgentConnector;
using core::connection::RpcStub;
using core::connection::testing::FakeNodeAgentProcess;
using core::connection::testing::heapInUse;
using core::connection::testing::openSockets;
using core::connection::testing::spinUntil;
namespace health = vantrel::client::health;

const QString kCheck = QStringLiteral("/vantrel.client.health.HealthService/Check");

QString scenario(const QString& methods = QStringLiteral("{}")) {
  return QStringLiteral(R"({"machineId": "m1", "health": {"status": "SERVICE_STATUS_SERVING"}, "methods": %1})")
      .arg(methods);
}

QCoro::Task<core::connection::RpcResult<health::HealthCheckResponse>> check(const RpcStub& stub) {
  core::connection::CallOptions options;
  options.timeout = 10s;
  return stub.unary(core::connection::kHealthCheck, health::HealthCheckRequest(), std::move(options));
}

// Waits by turning the event loop, without the time-out timer of a blocking wait that would stay
// registered for its full limit and be counted as heap.
template <class T>
T settled(QCoro::Task<T> task) {
  auto awaited = core::connection::testing::awaitTask(std::move(task));
  if (!awaited->value) {
    throw std::runtime_error("the call did not end");
  }
  return std::move(*awaited->value);
}

// The connections of this process settle a moment after a channel goes; waits for that.
bool socketsSettleAtMost(int bound) {
  return spinUntil([&] { return openSockets() <= bound; }, 10000);
}

TEST(NodeAgentChannel, ARetiredChannelGoesWithItsLastCallAndClosesItsConnection) {
  FakeNodeAgentProcess agent;
  ASSERT_TRUE(agent.start(scenario(QStringLiteral(
      R"({"%1": [{"times": 1, "delayMs": 1500, "response": {"status": "SERVICE_STATUS_SERVING", "version": "slow"}}]})")
                                         .arg(kCheck))));
  const int before = openSockets();
  NodeAgentChannel channel;
  const RpcStub stub(channel);
  channel.rebuild(QStringLiteral("127.0.0.1"), agent.port());
  auto slow = check(stub);
  ASSERT_TRUE(agent.waitForRequests(kCheck, 1));
  EXPECT_EQ(openSockets(), before + 1);

  channel.rebuild(QStringLiteral("127.0.0.1"), agent.port());  // the slow call's channel retires
  EXPECT_TRUE(core::async::blockingWait(check(stub)).ok());
  core::async::drainEvents();
  EXPECT_EQ(channel.retiredAlive(), 1);  // its call still runs
  EXPECT_EQ(openSockets(), before + 2);

  const auto answer = core::async::blockingWait(slow);
  EXPECT_TRUE(answer.ok());
  EXPECT_EQ(answer.response.version(), "slow");
  core::async::drainEvents();
  EXPECT_EQ(channel.retiredAlive(), 0);
  EXPECT_TRUE(socketsSettleAtMost(before + 1));  // closed with its channel, not after the idle time-out

  channel.rebuild(QStringLiteral("127.0.0.1"), agent.port());  // an idle channel goes in the next turn
  core::async::drainEvents();
  EXPECT_EQ(channel.retiredAlive(), 0);
  EXPECT_TRUE(socketsSettleAtMost(before));
}

// Soak checks: replacing the channel over and over must not hold on to channels or connections.
// Each check warms up first, so that the library's one-time allocations are not counted.
class ChannelSoak : public ::testing::Test {
 protected:
  static constexpr int kTurnovers = 1000;
  // The current connection and one on its way out may be open at the end.
  static constexpr int kExtraSocketsAllowed = 2;
  // Heap left after all turnovers: a kept channel costs several kilobytes, so 1,000 kept ones
  // would exceed this many times over.
  static constexpr std::size_t kHeapGrowthAllowed = 1024 * 1024;

  void SetUp() override {
    NodeAgentConnector::resetEndpointForTesting();
    ASSERT_TRUE(agent.start(scenario()));
  }

  // turnover: replaces the channel and makes one call on the new one; false when that failed.
  void expectBounded(const std::function<bool()>& turnover) {
    for (int i = 0; i < 50; ++i) {
      ASSERT_TRUE(turnover());
    }
    core::async::drainEvents();
    ASSERT_TRUE(socketsSettleAtMost(socketsBefore + 1));
    const std::size_t heapBefore = heapInUse();
    for (int i = 0; i < kTurnovers; ++i) {
      ASSERT_TRUE(turnover()) << i;
    }
    core::async::drainEvents();
    EXPECT_TRUE(socketsSettleAtMost(socketsBefore + kExtraSocketsAllowed)) << openSockets() - socketsBefore;
    const std::size_t heapAfter = heapInUse();
    const auto growth = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
    std::printf("heap growth after %d turnovers: %zu bytes\n", kTurnovers, growth);
    EXPECT_LE(growth, kHeapGrowthAllowed);
  }

  FakeNodeAgentProcess agent;
  const int socketsBefore = openSockets();
};

TEST_F(ChannelSoak, AThousandReconnectsLeaveSocketsAndHeapBounded) {
  NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  ASSERT_EQ(connector.state().status, NodeAgentConnectionStatus::connected);
  expectBounded([&] { return settled(connector.reconnect()); });
  EXPECT_EQ(connector.state().status, NodeAgentConnectionStatus::connected);
}

TEST_F(ChannelSoak, AThousandFiveSecondTurnoversLeaveSocketsAndHeapBounded) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  ASSERT_EQ(connector.state().status, NodeAgentConnectionStatus::connected);
  expectBounded([&] {
    clock.advance(NodeAgentChannel::kConnectionLifetime + 1s);  // the next call opens a new connection
    return settled(connector.checkHealth()).isHealthy();
  });
}

}  // namespace
