#include "core/update/node_agent_recovery.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/update/supervised_fake_node_agent.h"
#include "core/update/update_test_support.h"

#include <gtest/gtest.h>

namespace core::update {
namespace {

using connection::NodeAgentConnectionStatus;
using connection::testing::LogCapture;
using connection::testing::spinUntil;
using testing::advanceUntil;
using testing::failureOf;
using testing::SupervisedFakeNodeAgent;
using namespace std::chrono_literals;

constexpr const char* kScenario = R"({"machineId": "m-1", "health": {"status": "SERVICE_STATUS_SERVING"}})";

// Every phase the recovery published, in order.
struct Phases final {
  explicit Phases(const NodeAgentRecovery& recovery)
      : subscription(recovery.phaseStream().listen([this](const NodeAgentRecoveryPhase& p) { seen.push_back(p); })) {}
  std::vector<NodeAgentRecoveryPhase> seen;
  async::Subscription subscription;
};

bool connected(const SupervisedFakeNodeAgent& agent) {
  return agent.connector().state().status == NodeAgentConnectionStatus::connected;
}

TEST(NodeAgentRecovery, AKilledNodeAgentIsStartedAgainAndReachedInEitherMode) {
  for (const bool serviceMode : {false, true}) {
    SCOPED_TRACE(serviceMode ? "service mode" : "process mode");
    SupervisedFakeNodeAgent agent(kScenario, serviceMode);
    ASSERT_EQ(failureOf(agent.supervisor().startIfNeeded()), QString());
    async::blockingWait(agent.connector().initialize());
    ASSERT_TRUE(connected(agent));
    NodeAgentRecovery recovery(agent.supervisor(), agent.connector());
    Phases phases(recovery);
    recovery.start();
    ASSERT_TRUE(spinUntil([&] { return recovery.watchedProcess() == agent.agent(); }));

    // No heartbeat has noticed yet: the end of the process itself starts the way back.
    const auto first = agent.agent();
    ASSERT_TRUE(agent.kill());
    ASSERT_TRUE(spinUntil(
        [&] {
          return agent.agent() && agent.agent() != first && connected(agent) && phases.seen.size() >= 2 &&
                 recovery.phase() == NodeAgentRecoveryPhase::idle;
        },
        30'000));
    EXPECT_EQ(phases.seen, (std::vector{NodeAgentRecoveryPhase::restarting, NodeAgentRecoveryPhase::idle}));
    EXPECT_EQ(recovery.watchedProcess(), agent.agent());

    // A node agent stopped on purpose stays stopped.
    ASSERT_TRUE(async::blockingWait(agent.supervisor().stop()));
    EXPECT_FALSE(spinUntil([&] { return agent.agent().has_value(); }, 1500));
    EXPECT_EQ(recovery.phase(), NodeAgentRecoveryPhase::idle);
  }
}

// The node agent dies and cannot be started again: the recovery says so at once, and the
// connection is checked instead of being trusted until the next heartbeat.
TEST(NodeAgentRecovery, ANodeAgentThatCannotComeBackIsReportedAndTheConnectionChecked) {
  SupervisedFakeNodeAgent agent(kScenario);
  ASSERT_EQ(failureOf(agent.supervisor().startIfNeeded()), QString());
  async::blockingWait(agent.connector().initialize());
  NodeAgentRecovery recovery(agent.supervisor(), agent.connector());
  recovery.start();
  ASSERT_TRUE(spinUntil([&] { return recovery.watchedProcess().has_value(); }));
  ASSERT_TRUE(agent.kill());
  agent.removeRuntimeCopy();  // before the loop turns, so before the recovery looks
  ASSERT_TRUE(spinUntil([&] { return recovery.phase() == NodeAgentRecoveryPhase::failed; }));
  EXPECT_FALSE(connected(agent));

  agent.restoreRuntimeCopy();
  EXPECT_TRUE(async::blockingWait(recovery.retry()));
  EXPECT_TRUE(connected(agent));
  EXPECT_EQ(recovery.phase(), NodeAgentRecoveryPhase::idle);
}

// The process lives, the port file names a port on which nothing listens: every attempt of the
// schedule reads that file again and fails; once it gives up the node agent is restarted.
TEST(NodeAgentRecovery, ALiveNodeAgentBehindAClosedPortIsRestartedWhenTheScheduleGivesUp) {
  SupervisedFakeNodeAgent agent(kScenario);
  ASSERT_EQ(failureOf(agent.supervisor().startIfNeeded()), QString());
  const auto first = agent.agent();
  ASSERT_TRUE(first);
  agent.pointPortFileAtAClosedPort();

  async::FakeClock clock;
  async::ScopedClockOverride useClock(clock);
  NodeAgentRecovery recovery(agent.supervisor(), agent.connector());
  Phases phases(recovery);
  (void)agent.connector().initialize();
  recovery.start();
  const auto started = clock.elapsed();
  // Every failed attempt's real milliseconds count `speed` times over: at the default pace a slow
  // machine adds about a second an attempt to the schedule's 61 s, not the ten a faster pace would.
  ASSERT_TRUE(advanceUntil(clock, [&] { return clock.elapsed() - started >= 59s; }));
  EXPECT_EQ(agent.agent(), first) << "restarted before the schedule gave up";
  EXPECT_FALSE(connected(agent));
  EXPECT_TRUE(phases.seen.empty());

  // The schedule decides when the restart begins; the restart itself is a real process start,
  // whose real seconds (many on a loaded machine or under the sanitizers) say nothing of it.
  ASSERT_TRUE(advanceUntil(clock, [&] { return !phases.seen.empty(); }, 1));
  EXPECT_LT(clock.elapsed() - started, 85s) << "the restart began later than the old give-up";
  ASSERT_TRUE(advanceUntil(
      clock, [&] { return connected(agent) && recovery.phase() == NodeAgentRecoveryPhase::idle; }, 1));
  EXPECT_NE(agent.agent(), first);
  EXPECT_EQ(phases.seen, (std::vector{NodeAgentRecoveryPhase::restarting, NodeAgentRecoveryPhase::idle}));
}

// Nothing to start: a few automatic runs, then the recovery waits for the user's retry, which
// runs the whole chain again.
TEST(NodeAgentRecovery, AfterItsAutomaticRunsOnlyARetryStartsTheNodeAgent) {
  SupervisedFakeNodeAgent agent(kScenario);
  agent.removeRuntimeCopy();
  LogCapture log;
  async::FakeClock clock;
  async::ScopedClockOverride useClock(clock);
  NodeAgentRecovery recovery(agent.supervisor(), agent.connector());
  (void)agent.connector().initialize();
  recovery.start();
  // Waits for the recovery's own verdict too: on a loaded machine the fake clock outruns the real
  // start attempts, and an attempt still in flight would otherwise succeed once the copy is back.
  ASSERT_TRUE(advanceUntil(clock, [&] {
    return recovery.phase() == NodeAgentRecoveryPhase::failed && !agent.connector().isReconnecting() &&
           clock.elapsed() > 70s;
  }, 200));
  const QString failure = QStringLiteral("启动 Node Agent 失败");
  EXPECT_EQ(log.containing(failure).size(), NodeAgentRecovery::kAutomaticRunLimit) << log.lines().join(u'\n').toStdString();
  EXPECT_EQ(recovery.phase(), NodeAgentRecoveryPhase::failed);

  agent.restoreRuntimeCopy();
  EXPECT_FALSE(advanceUntil(clock, [&] { return agent.agent().has_value(); }, 200, 300));
  auto retried = std::make_shared<std::optional<bool>>();
  auto follow = [](NodeAgentRecovery& r, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
    *out = co_await r.retry();
  };
  (void)follow(recovery, retried);
  ASSERT_TRUE(advanceUntil(clock, [&] { return retried->has_value(); }));
  EXPECT_TRUE(**retried);
  EXPECT_TRUE(connected(agent));
  EXPECT_EQ(recovery.phase(), NodeAgentRecoveryPhase::idle);
}

}  // namespace
}  // namespace core::update
