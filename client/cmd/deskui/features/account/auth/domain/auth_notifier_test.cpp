#include "features/account/auth/domain/auth_notifier.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/i18n/language_providers.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/testing/fake_auth_gateway.h"

#include <gtest/gtest.h>

namespace {

using namespace features::auth;
using core::state::ProviderContainer;
using features::auth::testing::FakeAuthGateway;

class AuthNotifierTest : public ::testing::Test {
 protected:
  AuthNotifierTest() {
    gateway_->status = AuthStatus{.loggedIn = true, .email = "a@b.c"};
    // Loaded once, so that re-reads are countable.
    (void)reads("status");
    gateway_->calls.clear();
  }

  AuthNotifier& notifier() { return container_.read(authNotifierProvider.notifier()); }
  AuthNotifierState state() { return container_.read(authNotifierProvider); }
  // Whether the status (and what else) was asked again once the loop settled.
  int reads(const QString& call) {
    (void)core::async::blockingWait(container_.read(authStatusProvider.future()));
    (void)core::async::blockingWait(container_.read(realNameStatusProvider.future()));
    (void)core::async::blockingWait(container_.read(localProfilesProvider.future()));
    core::async::drainEvents();
    return static_cast<int>(gateway_->calls.count(call));
  }

  std::shared_ptr<FakeAuthGateway> gateway_ = std::make_shared<FakeAuthGateway>();
  ProviderContainer container_{{authGatewayProvider.overrideWithValue(std::shared_ptr<AuthGateway>(gateway_)),
                                core::i18n::bootstrapLanguageProvider.overrideWithValue(
                                    core::i18n::Language::LANGUAGE_EN_US),
                                // Without a table the texts are the fallbacks.
                                core::i18n::effectiveI18nProvider.overrideWithValue(
                                    std::optional<core::i18n::I18nService>())}};
};

TEST(AuthNotifierStateCopy, MessagesAreAlwaysReplacedTheRestKept) {
  const AuthNotifierState before{.isLoading = true, .errorMessage = "e", .successMessage = "s",
                                 .lastLoginResult = LoginResult{.success = true}};
  const auto next = before.copyWith(std::nullopt);
  EXPECT_TRUE(next.isLoading);
  EXPECT_EQ(next.errorMessage, std::nullopt);
  EXPECT_EQ(next.successMessage, std::nullopt);
  EXPECT_EQ(next.lastLoginResult, before.lastLoginResult);
  EXPECT_EQ(before.copyWith("x", false).errorMessage, std::optional<QString>("x"));
}

TEST_F(AuthNotifierTest, SignInKeepsTheResultAndSumsUpTheCertificates) {
  gateway_->loginResult = {.success = false, .message = QString::fromUtf8("密码错误")};
  EXPECT_FALSE(core::async::blockingWait(notifier().login("a@b.c", "h", "c1", "A")));
  EXPECT_EQ(state().errorMessage, std::optional<QString>(QString::fromUtf8("密码错误")));
  EXPECT_EQ(state().lastLoginResult, gateway_->loginResult);
  EXPECT_FALSE(state().isLoading);
  EXPECT_EQ(reads("status"), 0);

  gateway_->loginResult = {.success = true, .failedSpaceIds = {"b", " a", "b", ""}};
  EXPECT_TRUE(core::async::blockingWait(notifier().login("a@b.c", "h", "c2", "B")));
  EXPECT_EQ(state().successMessage,
            std::optional<QString>(QString::fromUtf8("登录成功，但部分 Space 证书未刷新。以下 Space 的证书刷新失败：a、b。"
                                                     "这些 Space 可能已删除、未授权或尚未初始化 Space CA。")));
  EXPECT_EQ(state().errorMessage, std::nullopt);
  EXPECT_EQ(reads("status"), 1);
  EXPECT_EQ(reads("realName"), 1);

  // A failed call keeps the previous result and shows the public text.
  gateway_->failLogin = true;
  EXPECT_FALSE(core::async::blockingWait(notifier().login("a@b.c", "h", "c3", "C")));
  EXPECT_EQ(state().lastLoginResult->failedSpaceIds.size(), 4);
  EXPECT_NE(state().errorMessage, std::optional<QString>("login failed"));
}

TEST_F(AuthNotifierTest, RegistrationAndMailsCarryTheCurrentLanguage) {
  gateway_->registerResult = {{.success = false, .message = "taken"}};
  EXPECT_FALSE(core::async::blockingWait(notifier().registerAccount("a@b.c", "h", "", "c", "A")).success);
  EXPECT_EQ(state().errorMessage, std::optional<QString>("taken"));
  gateway_->resendResult = {{.success = true, .message = "sent"}};
  EXPECT_TRUE(core::async::blockingWait(notifier().resendEmailVerification("a@b.c")).success);
  EXPECT_EQ(state().successMessage, std::optional<QString>("sent"));
  EXPECT_EQ(state().errorMessage, std::nullopt);
  EXPECT_TRUE(gateway_->sent.contains(QString::number(core::i18n::Language::LANGUAGE_EN_US)));
}

TEST_F(AuthNotifierTest, PasswordResetLeavesTheSharedStateAlone) {
  notifier().clearError();
  const auto before = state();
  gateway_->requestResetResult = {{.success = false, .message = "unknown address"}};
  EXPECT_EQ(core::async::blockingWait(notifier().requestPasswordReset("a@b.c")).message, "unknown address");
  EXPECT_TRUE(core::async::blockingWait(notifier().completePasswordReset("a@b.c", "h", "123")).success);
  EXPECT_EQ(state(), before);
}

TEST_F(AuthNotifierTest, ProfileUpdateAnswersItsOwnTexts) {
  gateway_->updatedProfile.reset();
  EXPECT_EQ(core::async::blockingWait(notifier().updateProfile("Ann", "a@b.c")), std::nullopt);
  EXPECT_EQ(state().errorMessage, std::optional<QString>(QString::fromUtf8("更新失败")));
  EXPECT_EQ(reads("status"), 0);
  gateway_->updatedProfile = UserProfile{"Ann", "a@b.c"};
  EXPECT_TRUE(core::async::blockingWait(notifier().updateProfile("Ann", "a@b.c")).has_value());
  EXPECT_EQ(state().successMessage, std::optional<QString>(QString::fromUtf8("资料已更新")));
  EXPECT_EQ(reads("status"), 1);
}

TEST_F(AuthNotifierTest, AccountActionsResetOrReportAndReadAgainAsTheyShould) {
  gateway_->logoutAnswer = false;
  EXPECT_FALSE(core::async::blockingWait(notifier().logout()));
  EXPECT_EQ(state().errorMessage, std::optional<QString>(QString::fromUtf8("退出失败，请重试")));
  EXPECT_EQ(reads("status"), 0);
  gateway_->logoutAnswer = true;
  EXPECT_TRUE(core::async::blockingWait(notifier().logout(LogoutOptions{.removeCerts = true})));
  EXPECT_EQ(state(), AuthNotifierState{});
  EXPECT_TRUE(gateway_->calls.contains("logout:signOut+certs"));
  EXPECT_EQ(reads("status"), 1);

  gateway_->deleteAccountResult = {{.success = true}};
  container_.read(authNotifierProvider.notifier()).setState(AuthNotifierState{.lastLoginResult = LoginResult{}});
  EXPECT_TRUE(core::async::blockingWait(notifier().deleteAccount("h")).success);
  EXPECT_EQ(state(), AuthNotifierState{});  // the last sign-in is dropped too

  EXPECT_TRUE(core::async::blockingWait(notifier().changePassword("o", "n")).success);
  EXPECT_EQ(state().successMessage, std::optional<QString>(QString::fromUtf8("密码已修改")));
  gateway_->verifyRealNameResult = {{.success = true, .message = "agent text"}};
  EXPECT_TRUE(core::async::blockingWait(notifier().verifyRealName(QString::fromUtf8("张三"), "110105194912310021")).success);
  EXPECT_EQ(state().successMessage, std::optional<QString>(QString::fromUtf8("实名认证已提交")));
}

// What the node agent confirmed stands at once: while the status is read again nothing shows the
// account as signed in, and nothing of it is asked.
TEST_F(AuthNotifierTest, AConfirmedSignOutAsksNothingOfTheAccountWhileTheStatusIsReadAgain) {
  gateway_->hold("status");
  EXPECT_TRUE(core::async::blockingWait(notifier().logout()));
  core::async::drainEvents();
  EXPECT_FALSE(container_.read(isLoggedInProvider));
  EXPECT_EQ(core::async::blockingWait(container_.read(realNameStatusProvider.future())), RealNameStatusResult());
  gateway_->status = AuthStatus{};
  gateway_->release("status");
  EXPECT_EQ(reads("status"), 1);
  EXPECT_EQ(gateway_->calls.count("realName"), 0) << gateway_->calls.join(", ").toStdString();
  EXPECT_FALSE(container_.read(isLoggedInProvider));
}

TEST_F(AuthNotifierTest, DeletingALocalProfileReadsTheListAgainAfterEveryAnswer) {
  (void)core::async::blockingWait(container_.read(localProfilesProvider.future()));
  gateway_->calls.clear();
  gateway_->deleteResult = {.success = true, .message = "deleted"};
  (void)core::async::blockingWait(notifier().deleteLocalProfile("p2"));
  EXPECT_EQ(reads("profiles"), 1);
  gateway_->deleteResult = {.success = false, .message = "locked"};
  (void)core::async::blockingWait(notifier().deleteLocalProfile("p2"));
  EXPECT_EQ(state().errorMessage, std::optional<QString>("locked"));
  EXPECT_EQ(reads("profiles"), 2);
  gateway_->failDeleteLocal = true;
  const auto thrown = core::async::blockingWait(notifier().deleteLocalProfile("p2"));
  EXPECT_FALSE(thrown.success);
  EXPECT_EQ(reads("profiles"), 2);
}

// A failed call's notice is its public text, which names its id and guidance; a refusal the node
// agent answered, or the client's own words, carry them from the notice.
TEST_F(AuthNotifierTest, FailureNoticesSayWhatTheirTextNames) {
  using core::feedback::AppFeedbackMessageForm;
  const QString fallback = QStringLiteral("fallback");
  gateway_->logoutAnswer = false;
  EXPECT_FALSE(core::async::blockingWait(notifier().logout()));
  EXPECT_EQ(authFailureNotice(state(), fallback).form, AppFeedbackMessageForm::bare);
  gateway_->logoutAnswer = std::nullopt;
  EXPECT_FALSE(core::async::blockingWait(notifier().logout()));
  const auto thrownLogout = authFailureNotice(state(), fallback);
  EXPECT_EQ(thrownLogout.form, AppFeedbackMessageForm::explainsItself);
  EXPECT_TRUE(thrownLogout.text.contains(QStringLiteral("VT-"))) << thrownLogout.text.toStdString();

  gateway_->deleteResult = {.success = false, .message = "locked"};
  const auto refused = core::async::blockingWait(notifier().deleteLocalProfile("p2"));
  EXPECT_EQ(authFailureNotice(refused), (core::feedback::CaughtFailure{"locked", core::feedback::AppFeedbackFailureOrigin::service,
                                                                       AppFeedbackMessageForm::bare}));
  gateway_->failDeleteLocal = true;
  const auto thrown = core::async::blockingWait(notifier().deleteLocalProfile("p2"));
  EXPECT_EQ(authFailureNotice(thrown).form, AppFeedbackMessageForm::explainsItself);
  EXPECT_EQ(authFailureNotice(state(), fallback).form, AppFeedbackMessageForm::explainsItself);
  // Nothing said: the fallback, which names neither.
  EXPECT_EQ(authFailureNotice(std::nullopt, nullptr, fallback).text, fallback);
}

}  // namespace
