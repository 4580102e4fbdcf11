/*
 * Checks the mapping from connection state to phase, the announcing rule, the retry coroutine and
 * the percent text. The retry tests drive the model without an event loop: a completer holds the
 * action open, and the assertions right after each step rely on the coroutines running on within
 * the call. Expected labels are the English fallbacks.
 */
#include "features/shell/domain/connection_presentation.h"

#include "core/async/completer.h"
#include "core/async/frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::shell {
namespace {

using core::connection::NodeAgentConnectionState;
using core::connection::NodeAgentConnectionStatus;
using Phase = ConnectionPresentationPhase;

// Sets just the two fields phaseOf reads; the rest keep their defaults.
NodeAgentConnectionState state(NodeAgentConnectionStatus status, int attempt) {
  NodeAgentConnectionState s;
  s.status = status;
  s.attempt = attempt;
  return s;
}

TEST(ConnectionPresentation, PhaseOfEveryState) {
  // Pins the schedule length first, because the cases below leave it to phaseOf's default
  // argument: error attempt 5 is the last that still reconnects and 6 the first that has failed.
  EXPECT_EQ(reconnectScheduleLength(), 6);
  struct Case {
    NodeAgentConnectionStatus status;
    int attempt;
    Phase phase;
  };
  for (const Case& c : {Case{NodeAgentConnectionStatus::connected, 0, Phase::online},
                        Case{NodeAgentConnectionStatus::connected, 4, Phase::online},
                        Case{NodeAgentConnectionStatus::disconnected, 0, Phase::offline},
                        Case{NodeAgentConnectionStatus::connecting, 0, Phase::reconnecting},
                        Case{NodeAgentConnectionStatus::connecting, 6, Phase::reconnecting},
                        Case{NodeAgentConnectionStatus::error, 0, Phase::failed},
                        Case{NodeAgentConnectionStatus::error, -1, Phase::failed},
                        Case{NodeAgentConnectionStatus::error, 1, Phase::reconnecting},
                        Case{NodeAgentConnectionStatus::error, 3, Phase::reconnecting},
                        Case{NodeAgentConnectionStatus::error, 5, Phase::reconnecting},
                        // The schedule has given up: nothing reconnects on its own any more.
                        Case{NodeAgentConnectionStatus::error, 6, Phase::failed}}) {
    // The streamed status and attempt tell which row of the table failed.
    EXPECT_EQ(phaseOf(state(c.status, c.attempt)), c.phase) << static_cast<int>(c.status) << " " << c.attempt;
  }
  EXPECT_EQ(presentationOf(Phase::failed).labelKey, "status_bar.connection_failed");
  EXPECT_EQ(presentationOf(Phase::failed).color, StatusColorRole::error);
  EXPECT_EQ(presentationOf(Phase::reconnecting).fallback, "Reconnecting to local service");
  EXPECT_EQ(presentationOf(Phase::reconnecting).color, StatusColorRole::warning);
}

TEST(ConnectionPresentation, AnnouncesOnlyAfterTheFirstChangeWhenStartedOnline) {
  // The empty braces give an empty action, which is enough here since no retry is started.
  ConnectionIndicatorModel online(NodeAgentConnectionState::connected(), {});
  EXPECT_FALSE(online.announcesChanges());
  // Another attempt number with the same status stays in the online phase, so this counts as no
  // change and must not switch announcing on.
  EXPECT_FALSE(online.setState(state(NodeAgentConnectionStatus::connected, 2)));
  EXPECT_FALSE(online.announcesChanges());
  EXPECT_TRUE(online.setState(state(NodeAgentConnectionStatus::error, 0)));
  EXPECT_TRUE(online.announcesChanges());
  // Coming back online must be announced too, so the flag stays set once a change has happened.
  online.setState(NodeAgentConnectionState::connected());
  EXPECT_TRUE(online.announcesChanges());

  // The initial state presents as offline, so the model announces from the start, without any
  // change.
  ConnectionIndicatorModel offline(NodeAgentConnectionState::initial(), {});
  EXPECT_TRUE(offline.announcesChanges());
  EXPECT_EQ(offline.accessibleLabel(), "Connection status: Disconnected");
}

TEST(ConnectionPresentation, RetryRunsOnceAtATimeAndNeverWhileOnline) {
  int runs = 0;
  auto gate = std::make_shared<core::async::Completer<bool>>();
  // The lambda captures nothing and gets its state as pointers; gate and runs are locals of the
  // test and outlive the wait because the gate is completed below.
  ConnectionIndicatorModel model(state(NodeAgentConnectionStatus::error, 6),
                                 core::async::bindFrame(
                                     [](auto* gate, auto* runs) -> QCoro::Task<bool> {
                                       ++*runs;
                                       co_return co_await (*gate)->wait();
                                     },
                                     &gate, &runs));
  EXPECT_TRUE(model.retryAvailable());
  // Neither task is awaited. The first call runs up to the gate and suspends there; the second
  // finds the flag set and returns, so the action is counted once.
  model.retry();
  model.retry();
  EXPECT_TRUE(model.isRetrying());
  EXPECT_EQ(runs, 1);
  // Completing the gate resumes the waiting retry, which clears the flag before the next
  // assertion.
  gate->complete(true);
  EXPECT_FALSE(model.isRetrying());
  model.setState(NodeAgentConnectionState::connected());
  EXPECT_FALSE(model.retryAvailable());

  ConnectionIndicatorModel withoutAction(state(NodeAgentConnectionStatus::error, 0), {});
  EXPECT_FALSE(withoutAction.retryAvailable());
}

TEST(ConnectionPresentation, FailingRetryLeavesTheIndicatorUsable) {
  // The co_return after the throw is never reached, but it makes the lambda a coroutine, so the
  // exception travels in the task and surfaces at the model's co_await.
  ConnectionIndicatorModel model(state(NodeAgentConnectionStatus::error, 0),
                                 []() -> QCoro::Task<bool> { throw std::runtime_error("no agent"); co_return false; });
  bool failed = false;
  core::async::bindFrame(
      [](auto* failed, auto* model) -> QCoro::Task<> {
        try {
          co_await model->retry();
        } catch (const std::runtime_error&) {
          *failed = true;
        }
      },
      &failed, &model)();
  // Both must hold: the failure reaches the caller, and the flag is cleared so that another retry
  // can start.
  EXPECT_TRUE(failed);
  EXPECT_FALSE(model.isRetrying());
}

TEST(ConnectionPresentation, PercentFigures) {
  // Covers a value above the range, one below it, a half that rounds up and a missing value.
  EXPECT_EQ(percentFigure(100.4), "100%");
  EXPECT_EQ(percentFigure(-3), "0%");
  EXPECT_EQ(percentFigure(41.5), "42%");
  EXPECT_EQ(percentFigure(std::nullopt), "--");
}

}  // namespace
}  // namespace features::shell
