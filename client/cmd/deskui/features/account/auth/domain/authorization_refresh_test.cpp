#include "features/account/auth/domain/authorization_refresh.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/profile_identity_scope.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/auth/testing/fake_auth_gateway.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

using namespace features::auth;
using core::feedback::AppFeedbackSeverity;
using core::services::ProfileIdentityScope;

inline const core::state::StateProvider<std::optional<ProfileIdentityScope>> testScope(
    [](core::state::Ref&) { return std::optional<ProfileIdentityScope>(ProfileIdentityScope{"p1", 1}); });

class RefreshTest : public ::testing::Test {
 protected:
  RefreshTest() {
    notices_ = container_.listen(core::feedback::appFeedbackProvider,
                                 [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                   if (e) {
                                     notices.push_back(*e);
                                   }
                                 });
    (void)core::async::blockingWait(container_.read(authStatusProvider.future()));
    gateway_->calls.clear();
  }
  void hold() { gateway_->syncGate = std::make_shared<core::async::Completer<SyncCertsResult>>(); }
  AuthorizationRefreshPhase phase() { return container_.read(authorizationRefreshProvider); }
  int statusReads() {
    (void)core::async::blockingWait(container_.read(authStatusProvider.future()));
    return static_cast<int>(gateway_->calls.count("status"));
  }

  std::shared_ptr<features::auth::testing::FakeAuthGateway> gateway_ =
      std::make_shared<features::auth::testing::FakeAuthGateway>();
  core::state::ProviderContainer container_{
      {authGatewayProvider.overrideWithValue(std::shared_ptr<AuthGateway>(gateway_)),
       core::services::profileIdentityScopeProvider.overrideWith(
           [](core::state::Ref& ref) { return ref.watch(testScope); }),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
  std::vector<core::feedback::AppFeedbackEvent> notices;
  core::state::ProviderSubscription notices_;
  QWidget view_;
};

TEST_F(RefreshTest, ASecondPressWhileRunningMakesNoCallAndReportsNothing) {
  hold();
  auto first = refreshAuthorization(&view_, container_);
  auto second = refreshAuthorization(&view_, container_);
  core::async::blockingWait(second);
  EXPECT_EQ(gateway_->calls.count("sync"), 1);
  EXPECT_EQ(phase(), AuthorizationRefreshPhase::running);
  EXPECT_TRUE(notices.empty());
  gateway_->syncGate->complete(SyncCertsResult{.success = true, .failedSpaceIds = {"s2"}});
  core::async::blockingWait(first);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(notices[0].message, "auth.refresh_authorization.partial");  // no fallback text
  EXPECT_EQ(statusReads(), 1);  // a partial success reads the status again
  EXPECT_EQ(phase(), AuthorizationRefreshPhase::idle);
}

TEST_F(RefreshTest, WithoutAScopeNothingIsCalled) {
  container_.read(testScope.notifier()).setState(std::nullopt);
  core::async::blockingWait(refreshAuthorization(&view_, container_));
  EXPECT_FALSE(gateway_->calls.contains("sync"));
  EXPECT_TRUE(notices.empty());
}

TEST_F(RefreshTest, AProfileSwitchDuringTheCallDropsTheResult) {
  hold();
  auto keep = container_.listen(authorizationRefreshProvider, [](const AuthorizationRefreshPhase&) {});
  auto refresh = refreshAuthorization(&view_, container_);
  container_.read(testScope.notifier()).setState(ProfileIdentityScope{"p2", 1});
  core::async::drainEvents();
  gateway_->syncGate->complete(SyncCertsResult{.success = true});
  core::async::blockingWait(refresh);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(phase(), AuthorizationRefreshPhase::idle);
  EXPECT_EQ(statusReads(), 0);
}

TEST_F(RefreshTest, AFailedOrThrowingCallReportsTheFailureAndFreesTheAction) {
  gateway_->syncResult = SyncCertsResult{.success = false};
  core::async::blockingWait(refreshAuthorization(&view_, container_));
  hold();
  auto thrown = refreshAuthorization(&view_, container_);
  gateway_->syncGate->completeError(std::make_exception_ptr(std::runtime_error("agent gone")));
  core::async::blockingWait(thrown);
  ASSERT_EQ(notices.size(), 2u);
  for (const auto& notice : notices) {
    EXPECT_EQ(notice.severity, AppFeedbackSeverity::error);
    EXPECT_EQ(notice.message, "auth.refresh_authorization.failed");
  }
  EXPECT_EQ(statusReads(), 0);
  EXPECT_EQ(phase(), AuthorizationRefreshPhase::idle);
}

}  // namespace
