/*
 * Checks sign-in state, certificate trust, summary texts and sign-out against the providers, with
 * a fake standing in for the gateway. The fixture's gateway is shared with the extra containers
 * that some tests build, so its recorded calls show what each of them asked. A test sets the
 * fake's answer first and then invalidates the provider, because a computed value stays until
 * something makes it compute again. It then drains the event loop or waits on the future before it
 * looks at the outcome.
 */
#include "features/account/auth/domain/auth_providers.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "features/account/auth/domain/auth_notifier.h"
#include "features/account/auth/testing/fake_auth_gateway.h"

#include <gtest/gtest.h>

namespace {

using namespace features::auth;
using core::state::AsyncValue;
using core::state::ProviderContainer;
using features::auth::testing::FakeAuthGateway;

// Starts false in each container. Tests that override the storage readiness watch it, so setting
// it computes readiness anew and the status after it.
inline const core::state::StateProvider<bool> testStorageReady([](core::state::Ref&) { return false; });

// Each call builds an equal value, so a test can compare a remembered answer with a fresh one.
AuthStatus signedIn() { return AuthStatus{.loggedIn = true, .userId = "u1", .email = "a@b.c", .displayName = "Ann"}; }

class AuthProvidersTest : public ::testing::Test {
 protected:
  // Must stay declared before the container: members are initialised in declaration order, and the
  // container's override copies this pointer.
  std::shared_ptr<FakeAuthGateway> gateway_ = std::make_shared<FakeAuthGateway>();
  // The conversion to the base pointer gives the override the provider's value type. Both pointers
  // share one object, so later changes through gateway_ reach the calls this container makes.
  ProviderContainer container_{{authGatewayProvider.overrideWithValue(std::shared_ptr<AuthGateway>(gateway_))}};

  // Drains first because the status is computed by a coroutine; read straight after an invalidate,
  // the flag could still show the earlier answer.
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
  // The last two rows carry the signed-in value beside a loading or an error. The flag has to come
  // from that value, not from the phase.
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
  // The failed read keeps the earlier value beside its error, so the flag stays true while
  // hasError is true as well.
  gateway_->failStatus = true;
  container_.invalidate(authStatusProvider);
  EXPECT_TRUE(loggedIn());
  EXPECT_TRUE(container_.read(authStatusProvider).hasError());
}

TEST_F(AuthProvidersTest, StatusReadsSignedOutWithoutAskingUntilStorageIsReady) {
  ProviderContainer notReady({authGatewayProvider.overrideWithValue(std::shared_ptr<AuthGateway>(gateway_)),
                              authStorageReadyProvider.overrideWithValue(false)});
  // The fake would answer signed in, so a signed-out result with no recorded call shows that the
  // gate decided, not the gateway.
  gateway_->status = signedIn();
  auto task = notReady.read(authStatusProvider.future());
  EXPECT_FALSE(core::async::blockingWait(task).loggedIn);
  EXPECT_TRUE(gateway_->calls.isEmpty());
}

// Storage readiness turning back (a node agent lost, then back) leaves the account the node agent
// reported; computed anew, it asks the node agent again.
TEST_F(AuthProvidersTest, WhileStorageIsNotReadyTheLastAnswerStandsAndReadinessAnewAsksAgain) {
  ProviderContainer scope({authGatewayProvider.overrideWithValue(std::shared_ptr<AuthGateway>(gateway_)),
                           authStorageReadyProvider.overrideWith([](core::state::Ref& ref) -> QCoro::Task<bool> {
                             // Watching, rather than reading once, is what makes each setState
                             // below compute readiness again.
                             co_return ref.watch(testStorageReady);
                           })});
  const auto signedInNow = [&] {
    core::async::drainEvents();
    return scope.read(isLoggedInProvider);
  };
  gateway_->status = signedIn();
  // Nothing has been answered in this scope yet, so the not-ready path falls back to signed out.
  EXPECT_FALSE(signedInNow());
  EXPECT_TRUE(gateway_->calls.isEmpty());
  scope.read(testStorageReady.notifier()).setState(true);
  EXPECT_TRUE(signedInNow());
  EXPECT_EQ(gateway_->calls.count("status"), 1);
  // The status is computed again but takes the remembered answer, which is why the call count
  // stays at 1.
  scope.read(testStorageReady.notifier()).setState(false);
  EXPECT_TRUE(signedInNow());
  EXPECT_EQ(scope.read(authStatusProvider).valueOrNone(), signedIn());
  EXPECT_EQ(gateway_->calls.count("status"), 1);
  // The answer changes before the gate opens, so the false flag and the second call together show
  // that the remembered account is not served once storage is ready.
  gateway_->status = AuthStatus::signedOut();
  scope.read(testStorageReady.notifier()).setState(true);
  EXPECT_FALSE(signedInNow());
  EXPECT_EQ(gateway_->calls.count("status"), 2);
}

// After an account action the node agent confirmed, the status read that follows may fail: a
// sign-out still shows nobody signed in; a sign-in is not announced as one while App shows nobody.
TEST_F(AuthProvidersTest, AConfirmedSignOutStandsAndAnUnshownSignInIsNotAnnouncedWhenTheReadFails) {
  std::vector<core::feedback::AppFeedbackEvent> notices;
  // The subscription is held in a local so that it lasts through all rounds; an empty event
  // carries no notice and is skipped.
  auto listening = container_.listen(core::feedback::appFeedbackProvider,
                                     [&](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                       if (e) notices.push_back(*e);
                                     });
  auto& notifier = container_.read(authNotifierProvider.notifier());
  for (const auto& failure : features::auth::testing::readFailures()) {
    // The round before ended with a failing read and nobody shown, so a working, signed-in status
    // has to be restored first.
    gateway_->statusFailure = nullptr;
    gateway_->status = signedIn();
    container_.invalidate(authStatusProvider);
    ASSERT_TRUE(loggedIn()) << failure.name;

    // From here only the status read fails; sign-out and sign-in still succeed. The confirmed
    // sign-out turns the failed read into a signed-out value instead of an error.
    gateway_->statusFailure = failure.error;
    ASSERT_TRUE(core::async::blockingWait(notifier.logout())) << failure.name;
    EXPECT_FALSE(loggedIn()) << failure.name;
    EXPECT_FALSE(container_.read(authStatusProvider).hasError()) << failure.name;

    // Drops anything announced by the sign-out, so the count below covers the sign-in alone.
    notices.clear();
    ASSERT_TRUE(core::async::blockingWait(notifier.login("a@b.c", "hash", "c1", "AB12"))) << failure.name;
    core::async::blockingWait(announceLoginResult(container_));
    EXPECT_FALSE(loggedIn()) << failure.name;
    // The confirmed sign-in ended the hold of the sign-out, so this failure does surface. The
    // value kept beside it is the signed-out one, hence the false flag.
    EXPECT_TRUE(container_.read(authStatusProvider).hasError()) << failure.name;
    ASSERT_EQ(notices.size(), 1u) << failure.name;
    EXPECT_EQ(notices[0].severity, core::feedback::AppFeedbackSeverity::error) << failure.name;
    EXPECT_FALSE(notices[0].message.contains(QString::fromUtf8("登录成功"))) << failure.name;
  }
}

TEST(OsTrustStatusMapKey, TrimsDropsEmptiesDeduplicatesAndSorts) {
  const QString sep(QChar(0x1F));
  // Six inputs shrink to three ids: " b" and "b" become one, the empty and the blank one go, and
  // "c " loses its space.
  EXPECT_EQ(osTrustStatusMapKey({" b", "a", "", "  ", "b", "c "}), "a" + sep + "b" + sep + "c");
  EXPECT_EQ(osTrustStatusMapKey({}), QString());
  // The round trip gives the ids in key order, not in the order they were passed.
  EXPECT_EQ(spaceIdsOfTrustKey(osTrustStatusMapKey({"s2", "s1"})), QStringList({"s1", "s2"}));
}

TEST_F(AuthProvidersTest, TrustStatusesAreEmptySignedOutAndFailedPerSpaceWhenTheCallFails) {
  const QString key = osTrustStatusMapKey({"s1", "s2"});
  auto signedOutTask = container_.read(osTrustStatusMapProvider(key).future());
  EXPECT_TRUE(core::async::blockingWait(signedOutTask).isEmpty());

  // Signing in has to come first: signed out, the map is empty and the failing call would not
  // show.
  gateway_->status = signedIn();
  gateway_->failTrust = true;
  container_.invalidate(authStatusProvider);
  ASSERT_TRUE(loggedIn());
  auto failedTask = container_.read(osTrustStatusMapProvider(key).future());
  const auto failed = core::async::blockingWait(failedTask);
  // The failure fills in an entry for each id of the key, so a lookup finds a failed state and not
  // a gap.
  ASSERT_EQ(failed.size(), 2);
  for (const auto& id : {QStringLiteral("s1"), QStringLiteral("s2")}) {
    EXPECT_EQ(failed.value(id).kind, OsTrustStatusKind::failed);
    EXPECT_FALSE(failed.value(id).message.isEmpty());
    EXPECT_EQ(failed.value(id).message, failed.value("s1").message);
    EXPECT_NE(failed.value(id).message, QStringLiteral("trust failed"));  // the public text, never the raw one
    EXPECT_EQ(failed.value(id).scope, OsTrustScopeKind::unspecified);
  }

  // Answers are entered under their ids as received; blank ids are dropped.
  gateway_->failTrust = false;
  // The second answer is meant for s2 but names a blank id, so s2 ends up with no entry at all.
  gateway_->trust = {{"s1", OsTrustStatusInfo{.spaceId = "s1", .kind = OsTrustStatusKind::notInstalled}},
                     {"s2", OsTrustStatusInfo{.spaceId = " "}}};
  // The result of the failed call could otherwise be read again for the same key.
  container_.invalidate(osTrustStatusMapProvider(key));
  const auto loaded = core::async::blockingWait(container_.read(osTrustStatusMapProvider(key).future()));
  EXPECT_EQ(loaded.keys(), QStringList({"s1"}));
}

TEST_F(AuthProvidersTest, SingleSpaceTrustReadsAsSignedOutInvalidOrFailed) {
  auto signedOutInfo = core::async::blockingWait(container_.read(osTrustStatusProvider("s1").future()));
  EXPECT_EQ(signedOutInfo.kind, OsTrustStatusKind::appOnly);
  EXPECT_EQ(signedOutInfo.message, QString::fromUtf8("未登录"));
  // The filter matches any recorded call that contains this text, so it rules out a trust call for
  // whatever id.
  EXPECT_TRUE(gateway_->calls.filter("trust:").isEmpty());

  gateway_->status = signedIn();
  container_.invalidate(authStatusProvider);
  ASSERT_TRUE(loggedIn());
  const auto blank = core::async::blockingWait(container_.read(osTrustStatusProvider("  ").future()));
  EXPECT_EQ(blank.kind, OsTrustStatusKind::invalidSpace);
  EXPECT_EQ(blank.message, QString::fromUtf8("当前 Space 无效"));
  EXPECT_EQ(blank.displayMessage(), QString::fromUtf8("当前 Space 无效"));

  gateway_->trust = {{"s1", OsTrustStatusInfo{.success = true, .spaceId = "s1", .kind = OsTrustStatusKind::installed}}};
  // The family key is the untrimmed text; trimming happens before the gateway is asked.
  EXPECT_EQ(core::async::blockingWait(container_.read(osTrustStatusProvider(" s1 ").future())).kind,
            OsTrustStatusKind::installed);
  EXPECT_TRUE(gateway_->calls.contains("trust:s1"));  // asked trimmed
  gateway_->failTrust = true;
  // An id not read before, so no earlier answer can take the place of the failing call.
  const auto failed = core::async::blockingWait(container_.read(osTrustStatusProvider("s9").future()));
  EXPECT_EQ(failed.kind, OsTrustStatusKind::failed);
  EXPECT_EQ(failed.spaceId, "s9");
  EXPECT_FALSE(failed.success);
}

TEST(OsTrustStatusInfoText, ErrorThenMessageThenTheKindsText) {
  // Fields are filled in one by one and the earlier ones stay set, so each assertion shows the
  // newer text outranking those before it.
  OsTrustStatusInfo info{.kind = OsTrustStatusKind::staleFingerprint};
  EXPECT_EQ(info.displayMessage(), QString::fromUtf8("指纹已变化"));
  info.message = "m";
  EXPECT_EQ(info.displayMessage(), "m");
  info.errorMessage = "e";
  EXPECT_EQ(info.displayMessage(), "e");
}

TEST(FormatLoginCertificateSummary, MessageOnFailureSuccessTextWithSortedDistinctSpaces) {
  EXPECT_EQ(formatLoginCertificateSummary(LoginResult{.success = false, .message = "密码错误"}), "密码错误");
  // Blank ids do not count as failures: a list of " " and "" leaves the plain success text. On
  // success the result's own message is not used.
  EXPECT_EQ(formatLoginCertificateSummary(LoginResult{.success = true, .message = "ignored", .failedSpaceIds = {" ", ""}}),
            QString::fromUtf8("登录成功"));
  EXPECT_EQ(formatLoginCertificateSummary(LoginResult{.success = true, .failedSpaceIds = {"b", " a", "b", ""}}),
            QString::fromUtf8("登录成功，但部分 Space 证书未刷新。以下 Space 的证书刷新失败：a、b。"
                              "这些 Space 可能已删除、未授权或尚未初始化 Space CA。"));
  // Sorting goes by character code, where "Z" (90) comes before "a" (97); a case-insensitive order
  // would put alpha first.
  EXPECT_EQ(formatFailedSpaceIdsMessage({"Zed", "alpha"}),
            QString::fromUtf8("以下 Space 的证书刷新失败：Zed、alpha。这些 Space 可能已删除、未授权或尚未初始化 Space CA。"));
  EXPECT_EQ(formatFailedSpaceIdsMessage({}), QString());
}

TEST_F(AuthProvidersTest, StorageReadinessGatesTheStatusCallExactlyOnce) {
  ProviderContainer gated({authGatewayProvider.overrideWithValue(std::shared_ptr<AuthGateway>(gateway_)),
                           authStorageReadyProvider.overrideWith([](core::state::Ref& ref) -> QCoro::Task<bool> {
                             co_return ref.watch(testStorageReady);
                           })});
  gateway_->status = signedIn();
  // The subscription keeps the flag and the status beneath it in use, so each invalidate is worked
  // through during the drain.
  auto follow = gated.listen(isLoggedInProvider, [](const bool&) {});
  for (int turn = 0; turn < 3; ++turn) {
    gated.invalidate(authStorageReadyProvider);  // the storage status polls while set-up is incomplete
    core::async::drainEvents();
  }
  EXPECT_FALSE(gated.read(isLoggedInProvider));
  EXPECT_FALSE(gateway_->calls.contains("status"));
  gated.read(testStorageReady.notifier()).setState(true);
  core::async::drainEvents();
  (void)core::async::blockingWait(gated.read(authStatusProvider.future()));
  // Lets the flag follow the status that has just settled.
  core::async::drainEvents();
  EXPECT_TRUE(gated.read(isLoggedInProvider));
  // Three not-ready rounds, one opening and an extra read of the future still make one call:
  // not-ready rounds do not reach the gateway, and reading a settled future does not ask again.
  EXPECT_EQ(gateway_->calls.count("status"), 1);
}

TEST_F(AuthProvidersTest, LogoutAnswersAndStoresTheRightMessage) {
  struct Case {
    const char* name;
    // Empty makes the fake raise instead of answering.
    std::optional<bool> answer;
    bool expected;
    bool hasError;
  };
  // The rows share one container, so each starts from the state left by the row before. The
  // accepted one runs first, while no error has been stored.
  const Case cases[] = {{"accepted", true, true, false}, {"refused", false, false, true}, {"raised", std::nullopt, false, true}};
  for (const auto& c : cases) {
    gateway_->logoutAnswer = c.answer;
    auto& notifier = container_.read(authNotifierProvider.notifier());
    auto task = notifier.logout();
    EXPECT_EQ(core::async::blockingWait(task), c.expected) << c.name;
    const auto state = container_.read(authNotifierProvider);
    EXPECT_FALSE(state.isLoading) << c.name;
    EXPECT_EQ(state.errorMessage.has_value(), c.hasError) << c.name;
    // A refusal has a fixed text to compare with; a raised failure is only required to differ from
    // the raw text.
    if (c.answer == std::optional<bool>(false)) {
      EXPECT_EQ(*state.errorMessage, AuthNotifier::logoutFailedMessage());
    }
    if (!c.answer) {
      EXPECT_NE(*state.errorMessage, QStringLiteral("logout failed"));
    }
  }
}

}  // namespace
