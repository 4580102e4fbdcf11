/*
 * Drives the route controller through a provider container with a fake clock and a fake gateway,
 * and also tests run selection, the run watcher, guidance and goals. RouteSession overrides what
 * the controller watches; start subscribes, settle runs the work due now, and advance moves time.
 * Answers and a held gate must be set before start, which already sends the first read. Expected
 * call counts add up the first read, the polls and the requested reads.
 */
#include "features/agent/domain/session/execution_route_state.h"

#include "features/agent/domain/session/run_list_providers.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace features::agent {
namespace {

// The default run id equals the session's trimmed one, so a case can break one acceptance rule by
// changing one argument.
ExecutionRouteReceiptView receipt(const QString& op, qint64 revision, RouteReceiptState state,
                                  const QString& digest = "d", const QString& runId = "r1") {
  ExecutionRouteReceiptView r;
  r.operationId = op;
  r.runId = runId;
  r.revision = revision;
  r.state = state;
  r.contentSha256 = digest;
  return r;
}

class FakeRouteGateway final : public ExecutionRouteGateway {
 public:
  testing::Gate gate;
  QList<QList<ExecutionRouteReceiptView>> answers;  // the last repeats
  int calls = 0;
  QCoro::Task<QList<ExecutionRouteReceiptView>> listForRun(ExecutionRouteAuthority) override {
    // Chosen before the gate, so a held call keeps its place. With two answers the calls use index
    // 0, 1, 1 and so on; with none the index is -1 and the answer is an empty list.
    const int at = std::min<int>(calls++, static_cast<int>(answers.size()) - 1);
    co_await gate.pass();
    const QList<ExecutionRouteReceiptView> answer = at < 0 ? QList<ExecutionRouteReceiptView>{} : answers[at];
    co_return answer;
  }
};

inline const core::state::StateProvider<bool> testConnectedProvider([](core::state::Ref&) { return true; },
                                                                    {.name = "testConnectedProvider"});

struct RouteSession {
  RouteSession() {
    gateways.routes = routes;
    // The listed run id has spaces around it, which the route authority must trim, and its running
    // status keeps empty answers polled.
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        chatSessionGatewaysProvider.overrideWithValue(gateways),
        chatActiveSpaceProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testing::testSpaceProvider); }),
        chatNodeAgentConnectedProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testConnectedProvider); }),
        llmProviderListProvider.overrideWithValue(QList<ProviderDetail>{}),
        core::services::profileIdentityScopeProvider.overrideWith(
            [](core::state::Ref& ref) { return ref.watch(testing::testScopeProvider); }),
        currentRunListAuthorityProvider.overrideWithValue(RunListAuthority{"profile", 1, "space-1", "p1", "t1"}),
        currentProjectRunListProvider.overrideWithValue(
            QList<RunInfo>{RunInfo{.runId = " r1 ", .status = "running"}})});
  }
  void settle() {
    // One round can queue work for the next, such as a 0 ms read whose answer then resumes a
    // coroutine; no time passes meanwhile.
    for (int i = 0; i < 8; ++i) {
      clock.advance(0ms);
      QCoreApplication::processEvents();
    }
  }
  void advance(std::chrono::milliseconds by) {
    // Steps of 100 ms let a poll's answer arrive and set the next timer before time moves on. A
    // duration between steps is rounded up: 150 ms becomes 200 ms.
    for (auto step = 0ms; step < by; step += 100ms) {
      clock.advance(100ms);
      settle();
    }
  }
  ExecutionRouteViewState state() {
    // Without an authority this reads as loading with no routes, so a test for absence must read
    // the provider itself.
    return container->read(currentExecutionRouteStateProvider).value_or(ExecutionRouteViewState{});
  }
  void start() {
    // The subscription keeps the autoDispose controller in being, and settle then runs the read
    // that build queued.
    follow = container->listen(currentExecutionRouteStateProvider, [](const auto&) {});
    settle();
  }
  ExecutionRouteController& controller() {
    return container->read(executionRouteControllerProvider(*container->read(currentExecutionRouteAuthorityProvider)).notifier());
  }

  // Declaration order matters: the clock override is in place before the container is made, and
  // follow and container are destroyed before it.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  testing::FakeChatGateways fakes;
  std::shared_ptr<FakeRouteGateway> routes = std::make_shared<FakeRouteGateway>();
  ChatSessionGateways gateways = fakes.gateways();
  std::unique_ptr<core::state::ProviderContainer> container;
  core::state::ProviderSubscription follow;
};

TEST(ExecutionRouteState, AuthorityTrimsTheRunIdAndNeedsASpaceRevision) {
  RouteSession s;
  const auto authority = s.container->read(currentExecutionRouteAuthorityProvider);
  ASSERT_TRUE(authority);
  EXPECT_EQ(authority->runId, "r1");
  EXPECT_EQ(authority->spaceRevision, 3);
  // Revision 0 means no active space, so both the authority and the view state become none.
  s.container->read(testing::testSpaceProvider.notifier()).setState({"space-1", 0});
  EXPECT_FALSE(s.container->read(currentExecutionRouteAuthorityProvider));
  EXPECT_FALSE(s.container->read(currentExecutionRouteStateProvider));
}

TEST(ExecutionRouteState, AcceptanceRejectsBrokenContinuations) {
  const QList<ExecutionRouteReceiptView> shown{receipt("op1", 2, RouteReceiptState::running)};
  auto code = [&](const QList<ExecutionRouteReceiptView>& next) -> std::optional<ExecutionRouteFailureCode> {
    try {
      (void)acceptExecutionRoutes(shown, next, "r1");
      return std::nullopt;
    } catch (const ExecutionRouteFailure& f) {
      return f.code();
    }
  };
  EXPECT_EQ(code({receipt("op1", 2, RouteReceiptState::running)}), std::nullopt);
  EXPECT_EQ(code({receipt("op1", 3, RouteReceiptState::succeeded, "e")}), std::nullopt);
  // From here each answer breaks one rule: a changed digest at revision 2, a step back to revision
  // 1, op1 missing, op1 twice, and a receipt of another run.
  EXPECT_EQ(code({receipt("op1", 2, RouteReceiptState::running, "changed")}), ExecutionRouteFailureCode::protocolViolation);
  EXPECT_EQ(code({receipt("op1", 1, RouteReceiptState::running)}), ExecutionRouteFailureCode::protocolViolation);
  EXPECT_EQ(code({receipt("op2", 1, RouteReceiptState::running)}), ExecutionRouteFailureCode::protocolViolation);
  EXPECT_EQ(code({receipt("op1", 2, RouteReceiptState::running), receipt("op1", 2, RouteReceiptState::running)}),
            ExecutionRouteFailureCode::protocolViolation);
  EXPECT_EQ(code({receipt("op1", 2, RouteReceiptState::running, "d", "other")}),
            ExecutionRouteFailureCode::protocolViolation);
}

TEST(ExecutionRouteState, EmptyAnswersOfAnActiveRunArePolledTwelveTimes) {
  RouteSession s;
  s.start();
  EXPECT_EQ(s.routes->calls, 1);
  EXPECT_EQ(s.state().phase, ExecutionRoutePhase::ready);
  // The polls end after 12 times 2 s, so 30 s leaves time to show that none follows: 1 first read
  // and 12 polls make 13.
  s.advance(30s);
  EXPECT_EQ(s.routes->calls, 13);
  EXPECT_TRUE(s.state().pollLimitReached);
  // The reload is read 14 and resets the count; polls after 2 s and 4 s make 16.
  s.controller().reload();
  s.advance(4s);
  EXPECT_EQ(s.routes->calls, 16);
  EXPECT_FALSE(s.state().pollLimitReached);
}

TEST(ExecutionRouteState, TerminalRoutesStopPollingAndViolationsKeepTheShownRoutes) {
  RouteSession s;
  s.routes->answers = {{receipt("op1", 1, RouteReceiptState::succeeded)}, {}};
  s.start();
  // Five poll intervals pass without a second read, because the one receipt is terminal.
  s.advance(10s);
  EXPECT_EQ(s.routes->calls, 1);
  EXPECT_FALSE(s.state().pollLimitReached);
  // A run-watch signal announcing a newer receipt re-reads; the answer lost the operation.
  RunWatchSignal signal{.sequence = 1, .routeInvalidation = RunRouteInvalidation{"op1", 2}};
  s.fakes.runs->watch->add(signal);
  s.settle();
  EXPECT_EQ(s.routes->calls, 2);
  EXPECT_EQ(s.state().phase, ExecutionRoutePhase::failed);
  EXPECT_EQ(s.state().failure, ExecutionRouteFailureCode::protocolViolation);
  ASSERT_EQ(s.state().routes.size(), 1);
  // The same revision again asks for nothing.
  s.fakes.runs->watch->add(RunWatchSignal{.sequence = 2, .routeInvalidation = RunRouteInvalidation{"op1", 2}});
  s.settle();
  EXPECT_EQ(s.routes->calls, 2);
}

TEST(ExecutionRouteState, DisconnectDropsTheLateAnswerAndReconnectReloads) {
  RouteSession s;
  // Keeps the first read unanswered until after the connection has gone.
  s.routes->gate.hold();
  s.routes->answers = {{receipt("op1", 1, RouteReceiptState::running)}};
  s.start();
  s.container->read(testConnectedProvider.notifier()).setState(false);
  s.settle();
  EXPECT_EQ(s.state().phase, ExecutionRoutePhase::failed);
  EXPECT_EQ(s.state().failure, ExecutionRouteFailureCode::transport);
  // The late answer carries op1, but the disconnect raised the generation, so the state stays
  // failed and empty.
  s.routes->gate.release();
  s.settle();
  EXPECT_EQ(s.state().phase, ExecutionRoutePhase::failed);
  EXPECT_TRUE(s.state().routes.isEmpty());
  s.container->read(testConnectedProvider.notifier()).setState(true);
  s.settle();
  EXPECT_EQ(s.state().phase, ExecutionRoutePhase::ready);
  EXPECT_EQ(s.state().routes.size(), 1);
}

TEST(ExecutionRouteState, ReloadDuringAReadFollowsWithOneMoreRead) {
  RouteSession s;
  s.routes->gate.hold();
  s.routes->answers = {{receipt("op1", 1, RouteReceiptState::succeeded)}};
  s.start();
  // Both calls meet the read in flight and set the same flag, so 2 gateway calls are expected, not
  // 3; the terminal receipt adds no polls.
  s.controller().reload();
  s.controller().reload();
  s.routes->gate.release();
  s.settle();
  s.routes->gate.release();
  s.settle();
  EXPECT_EQ(s.routes->calls, 2);
  EXPECT_EQ(s.state().phase, ExecutionRoutePhase::ready);
}

TEST(RunWorkspace, CurrentRunSelection) {
  const RunInfo done{.runId = "A", .status = "completed"};
  const RunInfo waiting{.runId = "B", .status = "waiting_user"};
  // A finished run is selected when it stands alone, but a waiting run later in the list wins over
  // it.
  EXPECT_EQ(selectCurrentRunId({}), std::nullopt);
  EXPECT_EQ(selectCurrentRunId({done}), std::optional<QString>("A"));
  EXPECT_EQ(selectCurrentRunId({done, waiting}), std::optional<QString>("B"));
  EXPECT_FALSE(shouldStartRunWatch(std::nullopt, done, QString("A")));
  EXPECT_TRUE(shouldStartRunWatch(std::nullopt, waiting, QString("B")));
  // Without run info, a first id equal to the last argument is enough to start the watch; an empty
  // last argument is not.
  EXPECT_TRUE(shouldStartRunWatch(QString("X"), std::nullopt, QString("X")));
  EXPECT_FALSE(shouldStartRunWatch(QString("X"), std::nullopt, QString()));
  EXPECT_TRUE(shouldWatchRun(RunInfo{.status = "unspecified"}));
}

TEST(RunWorkspace, WatcherThrottlesWorkspaceChangesAndRefreshesOnTerminal) {
  RouteSession s;
  auto follow = s.container->listen(currentRunWatcherProvider, [](const auto&) {});
  auto workspace = s.container->listen(currentRunWorkspaceProvider, [](const auto&) {});
  s.settle();
  // The watcher passes the id on as listed, spaces included, unlike the route authority.
  ASSERT_EQ(s.fakes.runs->watchedRuns, QStringList{" r1 "});
  const int reads = s.fakes.runs->workspaceReads;
  s.fakes.runs->watch->add(RunWatchSignal{.sequence = 1, .toolActivityChanged = true});
  s.settle();
  s.clock.advance(400ms);
  s.fakes.runs->watch->add(RunWatchSignal{.sequence = 2, .toolActivityChanged = true});
  s.settle();
  // Two tool-activity signals 400 ms apart have added one workspace read between them.
  EXPECT_EQ(s.fakes.runs->workspaceReads, reads + 1);
  // The terminal signal brings its read without time moving on, since settle advances the clock by
  // 0 ms.
  s.fakes.runs->watch->add(RunWatchSignal{.sequence = 3, .toolActivityChanged = true, .terminal = true});
  s.settle();
  EXPECT_EQ(s.fakes.runs->workspaceReads, reads + 2);
}

TEST(RunWorkspace, GuidanceAndGoals) {
  testing::ChatSession s;
  // One of these two entries comes back once a run is active, so the provider leaves the other
  // out.
  s.fakes.runs->guidance = {RunGuidanceRuntime{}, RunGuidanceRuntime{"sub-1"}};
  EXPECT_TRUE(core::async::blockingWait(s.container.read(activeRunGuidanceProvider.future())).isEmpty());
  s.container.read(activeExecutionRunIdProvider.notifier()).setState(QString("r1"));
  EXPECT_EQ(core::async::blockingWait(s.container.read(activeRunGuidanceProvider.future())).size(), 1);

  // With no project open the result is empty and the gateway is not asked.
  EXPECT_TRUE(core::async::blockingWait(s.container.read(currentProjectGoalsProvider.future())).isEmpty());
  EXPECT_EQ(s.fakes.goals->listCalls, 0);
  GoalRuntime goal;
  goal.goalId = "g1";
  s.fakes.goals->goals = {goal};
  s.open("p1", "t1");
  (void)core::async::blockingWait(s.container.read(currentProjectGoalsProvider.future()));
  // g2 is not among the loaded goals, so the selection gives none; g1 is, and gives the goal.
  s.container.read(selectedGoalIdProvider.notifier()).setState(QString("g2"));
  EXPECT_FALSE(s.container.read(selectedGoalProvider));
  s.container.read(selectedGoalIdProvider.notifier()).setState(QString("g1"));
  EXPECT_TRUE(s.container.read(selectedGoalProvider));
}

}  // namespace
}  // namespace features::agent
