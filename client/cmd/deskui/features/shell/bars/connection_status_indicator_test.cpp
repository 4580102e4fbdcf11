/*
 * Builds the connection indicator directly and checks what a user and a screen reader get from it,
 * with no agent running. The first test walks a table of link states through the extended and the
 * compact form. The second holds a retry open on a completer, so that the busy state can be seen
 * before the action fails. The third follows the announcement flag over a chain of state changes.
 */
#include "features/shell/bars/connection_status_indicator.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/theme/theme_context.h"
#include "features/shell/bars/status_colors.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>

namespace {

using core::connection::NodeAgentConnectionState;
using core::connection::NodeAgentConnectionStatus;
using features::shell::ConnectionPresentationPhase;
using features::shell::ConnectionStatusIndicator;
using features::shell::StatusColorRole;

// The attempt count decides how an error reads: in the table below, error with 0 or 6 is a failed
// connection, while error with 3 is still a reconnect in warning colour.
NodeAgentConnectionState stateOf(NodeAgentConnectionStatus status, int attempt = 0) {
  return {status, 0, attempt};
}

ConnectionStatusIndicator::RetryAction noopRetry() {
  return []() -> QCoro::Task<bool> { co_return true; };
}

TEST(ConnectionStatusIndicator, ShowsEachStateAsItsPhaseLabelAndRetryControl) {
  struct Case {
    NodeAgentConnectionState state;
    QString label;
    StatusColorRole color;
    bool retry;
  };
  const Case cases[] = {
      {stateOf(NodeAgentConnectionStatus::connected), "Connected", StatusColorRole::success, false},
      {stateOf(NodeAgentConnectionStatus::disconnected), "Disconnected", StatusColorRole::error, true},
      {stateOf(NodeAgentConnectionStatus::connecting), "Reconnecting to local service", StatusColorRole::warning, true},
      {stateOf(NodeAgentConnectionStatus::error, 0), "Connection failed", StatusColorRole::error, true},
      {stateOf(NodeAgentConnectionStatus::error, 3), "Reconnecting to local service", StatusColorRole::warning, true},
      // The schedule gave up: nothing retries on its own, so the user is offered the retry.
      {stateOf(NodeAgentConnectionStatus::error, 6), "Connection failed", StatusColorRole::error, true},
  };
  // Label, colour role, accessible name and the presence of a retry must be the same in both
  // forms; only the kind of retry button differs.
  for (bool extended : {true, false}) {
    for (const auto& c : cases) {
      ConnectionStatusIndicator indicator(extended, c.state, noopRetry());
      // isVisible() on the retry control is true only once its parent is on show, so this comes
      // before the checks.
      indicator.show();
      EXPECT_EQ(indicator.label(), c.label);
      EXPECT_EQ(features::shell::presentationOf(indicator.model().phase()).color, c.color) << c.label.toStdString();
      auto* retry = indicator.retryControl();
      EXPECT_EQ(retry != nullptr, c.retry) << c.label.toStdString();
      if (retry != nullptr) {
        EXPECT_TRUE(retry->isVisible());
        EXPECT_EQ(retry->objectName(), "connection_retry");
        // The extended form must use a QPushButton and the compact one must not, so the cast has
        // to give null there.
        EXPECT_EQ(qobject_cast<QPushButton*>(retry) != nullptr, extended);
      }
      EXPECT_EQ(indicator.accessibleName(), "Connection status: " + c.label);
      EXPECT_EQ(indicator.objectName(), "connection_status");
    }
  }
  // Without an action there is never a retry control.
  ConnectionStatusIndicator bare(true, stateOf(NodeAgentConnectionStatus::error, 0));
  EXPECT_EQ(bare.retryControl(), nullptr);
}

TEST(ConnectionStatusIndicator, RetryRunsOnceAtATimeAndIsUsableAgainAfterAFailure) {
  int runs = 0;
  // Keeps the action suspended until the test completes it, which leaves time to look at the
  // button during a run.
  auto gate = std::make_shared<core::async::Completer<bool>>();
  // The counter and the gate go in as parameters, not captures, so the coroutine frame holds its
  // own copies across the suspension.
  ConnectionStatusIndicator indicator(true, stateOf(NodeAgentConnectionStatus::error, 0),
                                      core::async::bindFrame(
                                          [](auto* runs, auto gate) -> QCoro::Task<bool> {
                                            ++*runs;
                                            co_return co_await gate->future();
                                          },
                                          &runs, gate));
  indicator.show();
  auto* button = qobject_cast<QPushButton*>(indicator.retryControl());
  ASSERT_NE(button, nullptr);
  button->click();
  // This click lands while the first run still waits at the gate and must not start another, so
  // runs stays at 1.
  button->click();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->text(), "Retrying");
  // Ends the run with an exception, not with false: the button has to come back even when the
  // action throws.
  gate->completeError(std::make_exception_ptr(std::runtime_error("no agent")));
  core::async::drainEvents();
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->text(), "Retry");
}

TEST(ConnectionStatusIndicator, AnnouncesOnlyAfterTheFirstChangeWhenCreatedOnline) {
  ConnectionStatusIndicator online(false, stateOf(NodeAgentConnectionStatus::connected));
  EXPECT_FALSE(online.model().announcesChanges());
  // Setting the same state again is no change, so the flag must stay down.
  online.setState(stateOf(NodeAgentConnectionStatus::connected));
  EXPECT_FALSE(online.model().announcesChanges());
  online.setState(stateOf(NodeAgentConnectionStatus::disconnected));
  EXPECT_TRUE(online.model().announcesChanges());
  // Once raised the flag stays up, also on the way back online; the recovery pill, by contrast,
  // lowers its flag after a frame.
  online.setState(stateOf(NodeAgentConnectionStatus::connected));
  EXPECT_TRUE(online.model().announcesChanges());
  EXPECT_TRUE(online.property("liveRegion").toBool());

  ConnectionStatusIndicator offline(false, stateOf(NodeAgentConnectionStatus::disconnected));
  EXPECT_TRUE(offline.model().announcesChanges());
}

}  // namespace
