#include "features/shell/bars/shell_recovery_status.h"

#include "core/async/event_loop.h"
#include "core/services/profile_identity_scope.h"
#include "features/recovery/domain/shell_recovery.h"

#include <gtest/gtest.h>

namespace {

using core::connection::NodeAgentConnectionState;
using core::connection::NodeAgentConnectionStatus;
using features::shell::ShellRecoveryStatus;

inline const core::state::StateProvider<std::optional<core::services::ProfileIdentityScope>> testScope(
    [](core::state::Ref&) { return std::optional<core::services::ProfileIdentityScope>(); });

TEST(ShellRecoveryStatus, ConnectionIndicatorUntilLinkedWithAProfileThenTheRecoveryState) {
  core::state::ProviderContainer container({core::services::profileIdentityScopeProvider.overrideWith(
      [](core::state::Ref& ref) { return ref.watch(testScope); })});
  QWidget window;
  core::state::attachScope(window, container);
  auto retry = []() -> QCoro::Task<bool> { co_return true; };
  auto* status = new ShellRecoveryStatus(true, {NodeAgentConnectionStatus::error, 0, 0}, retry, &window);
  window.show();
  core::async::drainEvents();
  ASSERT_NE(status->connectionIndicator(), nullptr);
  EXPECT_NE(status->connectionIndicator()->retryControl(), nullptr);

  // Linked but nobody signed in: the indicator, online, without a retry.
  status->setState(NodeAgentConnectionState::connected());
  core::async::drainEvents();
  ASSERT_NE(status->connectionIndicator(), nullptr);
  EXPECT_EQ(status->connectionIndicator()->retryControl(), nullptr);
  EXPECT_FALSE(status->showsRecoveryStatus());

  container.read(testScope.notifier()).setState(core::services::ProfileIdentityScope{"p1", 1});
  core::async::drainEvents();
  EXPECT_TRUE(status->showsRecoveryStatus());
  EXPECT_EQ(status->connectionIndicator(), nullptr);

  // The link drops again: back to the indicator with its retry.
  status->setState({NodeAgentConnectionStatus::disconnected, 0, 0});
  core::async::drainEvents();
  ASSERT_NE(status->connectionIndicator(), nullptr);
  EXPECT_NE(status->connectionIndicator()->retryControl(), nullptr);
}

}  // namespace
