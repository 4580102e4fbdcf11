/*
 * Runs the auth providers and the notifier's sign-out in a provider container whose gateway is a
 * scripted fake. A test changes the fake's fields, invalidates the status, lets pending events run
 * and then reads what the providers now answer. The pure helpers for the trust key, the last known
 * flag and the login summary are checked directly, without a container.
 */
#include "features/auth/domain/auth_providers.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "features/auth/domain/auth_notifier.h"
#include "features/auth/testing/fake_auth_gateway.h"

#include <gtest/gtest.h>

namespace {

using namespace features::auth;
using core::state::AsyncValue;
using core::state::ProviderContainer;
using features::auth::testing::FakeAuthGateway;

AuthStatus signedIn() { return AuthStatus{.isLoggedIn = true, .userId = "u1", .email = "a@b.c", .displayName = "Ann"}; }

class AuthProvidersTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeAuthGateway> gateway_ = std::make_shared<FakeAuthGateway>();
  // The override is typed as the AuthGateway pointer the provider holds, while gateway_ keeps the
  // fake's own type so that tests can script it. Both share one object.
  ProviderContainer container_{{authGatewayProvider.overrideWithValue(std::shared_ptr<AuthGateway>(gateway_))}};

  // Draining first lets an invalidated status finish loading; read at once, the flag would still
  // be the one known before the reload.
  bool loggedIn() {
    core::async::drainEvents();
    return container_.read(isLoggedInProvider);
  }
};

TEST(LastKnownSignedIn, FollowsTheLatestValueAndKeepsItThroughReloadsAndFailures) {
  const auto failure = std::make_exception_ptr(std::runtime_error("x"));
  const auto in = AsyncValue<AuthStatus>::data(signedIn());
  struct Case {
    const char* name;
    AsyncValue<AuthStatus> value;
    bool expected;
  };
  // The last two rows carry the signed-in value along as the previous one. Without it, the same
  // loading and error states read false, as the first two rows show.
  const Case cases[] = {
      {"nothing known yet", AsyncValue<AuthStatus>::loading(), false},
      {"failed without a value", AsyncValue<AuthStatus>::error(failure), false},
      {"signed in", in, true},
      {"signed out", AsyncValue<AuthStatus>::data(AuthStatus::signedOut()), false},
      {"reloading after signed in", AsyncValue<AuthStatus>::loading().copyWithPrevious(in, false), true},
      {"failed after signed in", AsyncValue<AuthStatus>::error(failure).withPreviousValue(in), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lastKnownSignedIn(c.value), c.expected) << c.name;
  }
}

TEST_F(AuthProvidersTest, SignedInFlagKeepsTheLastKnownAnswerWhenAReadFails) {
  EXPECT_FALSE(container_.read(isLoggedInProvider));  // first load: nothing known
  gateway_->status = signedIn();
  container_.invalidate(authStatusProvider);
  EXPECT_TRUE(loggedIn());
  // The status has already answered signed in once, so the failing read leaves the flag true while
  // the status itself reports the error.
  gateway_->failStatus = true;
  container_.invalidate(authStatusProvider);
  EXPECT_TRUE(loggedIn());
  EXPECT_TRUE(container_.read(authStatusProvider).hasError());
}

TEST_F(AuthProvidersTest, StatusReadsSignedOutWithoutAskingUntilStorageIsReady) {
  // The fake would answer signed in here. A signed-out result together with an empty call list
  // shows that the answer came from the readiness check alone.
  ProviderContainer notReady({authGatewayProvider.overrideWithValue(std::shared_ptr<AuthGateway>(gateway_)),
                              authStorageReadyProvider.overrideWithValue(false)});
  gateway_->status = signedIn();
  auto task = notReady.read(authStatusProvider.future());
  EXPECT_FALSE(core::async::blockingWait(task).isLoggedIn);
  EXPECT_TRUE(gateway_->calls.isEmpty());
}

TEST(OsTrustStatusMapKey, TrimsDropsEmptiesDeduplicatesAndSorts) {
  const QString sep(QChar(0x1F));
  // Six inputs leave three ids: the blanks go, " b" and "b" merge, and "c " loses its space.
  EXPECT_EQ(osTrustStatusMapKey({" b", "a", "", "  ", "b", "c "}), "a" + sep + "b" + sep + "c");
  EXPECT_EQ(osTrustStatusMapKey({}), QString());
  EXPECT_EQ(spaceIdsOfTrustKey(osTrustStatusMapKey({"s2", "s1"})), QStringList({"s1", "s2"}));
}

TEST_F(AuthProvidersTest, TrustStatusesAreEmptySignedOutAndFailedPerSpaceWhenTheCallFails) {
  const QString key = osTrustStatusMapKey({"s1", "s2"});
  auto signedOutTask = container_.read(osTrustStatusMapProvider(key).future());
  EXPECT_TRUE(core::async::blockingWait(signedOutTask).isEmpty());

  gateway_->status = signedIn();
  gateway_->failTrust = true;
  container_.invalidate(authStatusProvider);
  // The trust map asks the gateway only when signed in, so without this step the next read would
  // be an empty map and not the failure under test.
  ASSERT_TRUE(loggedIn());
  auto failedTask = container_.read(osTrustStatusMapProvider(key).future());
  const auto failed = core::async::blockingWait(failedTask);
  ASSERT_EQ(failed.size(), 2);
  for (const auto& id : {QStringLiteral("s1"), QStringLiteral("s2")}) {
    EXPECT_EQ(failed.value(id).kind, OsTrustStatusKind::failed);
    EXPECT_FALSE(failed.value(id).errorMessage.isEmpty());
    EXPECT_NE(failed.value(id).errorMessage, QStringLiteral("trust failed"));  // the public text, never the raw one
  }
}

TEST(FormatLoginCertificateSummary, MessageOnFailureSuccessTextWithSortedDistinctSpaces) {
  EXPECT_EQ(formatLoginCertificateSummary(LoginResult{.success = false, .message = "密码错误"}), "密码错误");
  EXPECT_EQ(formatLoginCertificateSummary(LoginResult{.success = true, .message = "ignored"}), QString::fromUtf8("登录成功"));
  const QString partial = formatLoginCertificateSummary(
      LoginResult{.success = true, .certificateRefreshFailedSpaces = {"team-b", "team-a", "team-b"}});
  EXPECT_TRUE(partial.startsWith(QString::fromUtf8("登录成功")));
  EXPECT_TRUE(partial.endsWith(QString::fromUtf8("team-a、team-b"))) << partial.toStdString();
}

TEST_F(AuthProvidersTest, LogoutAnswersAndStoresTheRightMessage) {
  struct Case {
    const char* name;
    std::optional<bool> answer;
    bool expected;
    bool hasError;
  };
  // An empty answer makes the fake raise. Refusal and exception both give false with an error, but
  // only the refusal has a fixed text to compare; for the exception the test checks that the raw
  // text is not stored.
  const Case cases[] = {{"accepted", true, true, false}, {"refused", false, false, true}, {"raised", std::nullopt, false, true}};
  for (const auto& c : cases) {
    gateway_->logoutAnswer = c.answer;
    auto& notifier = container_.read(authNotifierProvider.notifier());
    auto task = notifier.logout();
    EXPECT_EQ(core::async::blockingWait(task), c.expected) << c.name;
    const auto state = container_.read(authNotifierProvider);
    EXPECT_FALSE(state.isLoading) << c.name;
    EXPECT_EQ(state.errorMessage.has_value(), c.hasError) << c.name;
    if (c.answer == std::optional<bool>(false)) {
      EXPECT_EQ(*state.errorMessage, AuthNotifier::logoutFailedMessage());
    }
    if (!c.answer) {
      EXPECT_NE(*state.errorMessage, QStringLiteral("logout failed"));
    }
  }
}

}  // namespace
