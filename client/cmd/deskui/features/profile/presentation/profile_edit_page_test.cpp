/*
 * Drives the real page, its dialogs and the profile header against a fake gateway and a fixed
 * clock, and checks what a user would see or what reaches the gateway. A test sets up the
 * gateway's answers first, then mounts the page, acts through widgets found by object name and
 * lets the event loop settle before it looks. Holding a gateway call keeps a request open, which
 * makes the states in between visible. The session test at the end builds its own container,
 * because it has to switch sessions while the page stays open.
 */
#include "features/profile/presentation/profile_edit_page.h"
#include "features/profile/presentation/identity_page_test_support.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/session.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/domain/auth_input_rules.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/testing/fake_auth_gateway.h"
#include "features/profile/presentation/profile_edit_actions.h"
#include "features/profile/presentation/profile_edit_content.h"
#include "features/profile/presentation/profile_header.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

using namespace features::identity;
using features::auth::AuthStatus;
using features::auth::RealNameVerificationStatus;

// The order of the members matters, since they are destroyed in reverse. The window goes first and
// takes the page with it, then the subscription that writes into notices, then the container, the
// gateway and the clock they work with.
class ProfilePageTest : public ::testing::Test {
 protected:
  // Starts signed in, with the status and the stored profile agreeing. A test that needs other
  // answers changes the gateway before mount, because the page starts reading as soon as it is in
  // the window.
  ProfilePageTest() {
    gateway_->status = AuthStatus{.loggedIn = true, .email = "ann@example.com", .displayName = "ann lee"};
    gateway_->profile = features::auth::UserProfile{"ann lee", "ann@example.com"};
    notices_ = container_.listen(core::feedback::appFeedbackProvider,
                                 [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                   if (e) {
                                     notices.push_back(*e);
                                   }
                                 });
    core::state::attachScope(window_, container_);
    window_.resize(1280, 850);
  }
  // Rejecting the open dialogs lets the flows waiting on them end, and draining the events
  // finishes that work while the page and the container still exist.
  ~ProfilePageTest() override {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
        dialog->reject();
      }
    }
    core::async::drainEvents();
  }
  // The window has no layout, so the page keeps the width given here, and that width decides
  // between stacked and side-by-side columns.
  ProfileEditPage* mount(int width = 1280) {
    page_ = new ProfileEditPage(&window_);
    page_->resize(width, 850);
    page_->show();
    window_.show();
    settle();
    return page_;
  }
  void settle() { features::identity::testing::settle(5); }
  // Searches the visible top-level windows, since a dialog is a window of its own. The widget
  // found may itself be hidden, which is why tests also ask for isVisible.
  QLineEdit* edit(const char* name) {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* e = top->findChild<QLineEdit*>(QString::fromLatin1(name)); e != nullptr && top->isVisible()) {
        return e;
      }
    }
    return nullptr;
  }
  // Finds QPushButton alone; the refresh of the real-name section is a QToolButton and has to be
  // looked up separately.
  QPushButton* button(const char* name) {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* b = top->findChild<QPushButton*>(QString::fromLatin1(name)); b != nullptr && top->isVisible()) {
        return b;
      }
    }
    return nullptr;
  }
  // A click on a disabled button does nothing in Qt, so a press without effect can also mean the
  // button was disabled. The assertion leaves just this helper, and the test itself goes on.
  void press(const char* name) {
    auto* b = button(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
    settle();
  }
  // A reload the page sees: the status is loading for a turn, then answers again.
  void reloadStatus() {
    gateway_->hold("status");
    container_.invalidate(features::auth::authStatusProvider);
    settle();
    gateway_->release("status");
    settle();
  }
  // setText does not emit textEdited, so the signal is sent by hand. Without it the page would not
  // count the text as typed and a running read would overwrite it. The text replaces the field's
  // content instead of being appended.
  void type(const char* name, const QString& text) {
    auto* e = edit(name);
    ASSERT_NE(e, nullptr) << name;
    e->setText(text);
    emit e->textEdited(text);
  }

  // A fixed local time of noon keeps the expiry checks independent of the day the tests run. The
  // clock must be declared before the override that refers to it.
  core::async::FakeClock clock_{QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::LocalTime)};
  core::async::ScopedClockOverride useClock_{clock_};
  std::shared_ptr<features::auth::testing::FakeAuthGateway> gateway_ =
      std::make_shared<features::auth::testing::FakeAuthGateway>();
  // The empty translation table makes the page show its built-in fallbacks, and those are the
  // Chinese texts the tests compare with.
  core::state::ProviderContainer container_{
      {features::auth::authGatewayProvider.overrideWithValue(std::shared_ptr<features::auth::AuthGateway>(gateway_)),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
  std::vector<core::feedback::AppFeedbackEvent> notices;
  core::state::ProviderSubscription notices_;
  QWidget window_;
  ProfileEditPage* page_ = nullptr;
  // Counts how often the deletion flow calls back.
  int left_ = 0;
};

TEST_F(ProfilePageTest, UntilTheStoredProfileIsReadTheNameComesFromTheStatusAndTheMailStaysEmpty) {
  // Keeps loadProfile waiting while the status answers, so the page shows its content with
  // profileLoaded_ still false.
  gateway_->hold("profile");
  mount();
  EXPECT_EQ(page_->bodyState(), "content");
  EXPECT_FALSE(page_->profileLoaded());
  EXPECT_EQ(edit("auth_profile_display_name")->text(), "ann lee");
  EXPECT_EQ(edit("auth_profile_email")->text(), QString());
  // Emptied before a profile was read: refilled at the next build.
  type("auth_profile_display_name", "");
  // The reload makes updateView run again. It finds the name empty with no profile loaded, and
  // puts the status's name back.
  reloadStatus();
  EXPECT_EQ(edit("auth_profile_display_name")->text(), "ann lee");
  EXPECT_FALSE(button("auth_profile_save")->isEnabled());
  // Lets the held read finish within the test instead of leaving it open at teardown.
  gateway_->release("profile");
  settle();
}

// A stored profile that cannot be read, or a read that answers without one, is said, and nothing
// is saved until a retry reads it: an empty e-mail field would otherwise replace the stored address.
TEST_F(ProfilePageTest, AReadWithoutAProfileIsSaidAndBlocksTheSaveUntilARetryReadsIt) {
  auto ways = features::auth::testing::readFailures();
  // The entry with a null error stands for a read that succeeds but brings no profile, so the same
  // checks cover it together with the real errors.
  ways.push_back({"an answer without a profile", nullptr});
  for (const auto& failure : ways) {
    gateway_->profileFailure = failure.error;
    // In the error cases a complete profile is present too, so it must be the error that blocks
    // the save and not a missing profile.
    gateway_->profile = failure.error ? std::optional(features::auth::UserProfile{"Ann", "ann@corp.io"}) : std::nullopt;
    // Each round starts with an empty call list, otherwise the check for updateProfile below would
    // also see calls from the round before.
    gateway_->calls.clear();
    // Removes the last round's page, whose widgets have the same names and would be found first.
    // In the first round the pointer is null and delete does nothing.
    delete page_;
    mount();
    auto* said = page_->findChild<QLabel*>("auth_profile_read_failure");
    ASSERT_NE(said, nullptr) << failure.name;
    EXPECT_TRUE(said->isVisible()) << failure.name;
    EXPECT_FALSE(said->text().isEmpty()) << failure.name;
    EXPECT_TRUE(button("auth_profile_read_retry")->isVisible()) << failure.name;
    EXPECT_FALSE(button("auth_profile_save")->isEnabled()) << failure.name;
    // The button is disabled, so the method is called directly to show that it refuses by itself.
    core::async::blockingWait(page_->saveProfile());
    EXPECT_TRUE(gateway_->calls.filter("updateProfile").isEmpty()) << failure.name;

    // The gateway has to be repaired before the retry is pressed, since the press starts the new
    // read at once.
    gateway_->profileFailure = nullptr;
    gateway_->profile = features::auth::UserProfile{"Ann", "ann@corp.io"};
    press("auth_profile_read_retry");
    EXPECT_TRUE(page_->profileLoaded()) << failure.name;
    EXPECT_FALSE(said->isVisible()) << failure.name;
    EXPECT_EQ(edit("auth_profile_email")->text(), "ann@corp.io") << failure.name;
    EXPECT_TRUE(button("auth_profile_save")->isEnabled()) << failure.name;
  }
}

// While a read runs no second one is offered, and what is typed meanwhile is not overwritten.
TEST_F(ProfilePageTest, ARetryIsNotOfferedWhileAReadRunsAndItsAnswerKeepsWhatWasTyped) {
  gateway_->profileFailure = features::auth::testing::readFailures().front().error;
  mount();
  ASSERT_TRUE(button("auth_profile_read_retry")->isVisible());
  gateway_->profileFailure = nullptr;
  gateway_->profile = features::auth::UserProfile{"Ann", "ann@corp.io"};
  // The hold comes after the first, failed read, so it catches the retry and keeps it open while
  // the test types.
  gateway_->hold("profile");
  press("auth_profile_read_retry");
  EXPECT_FALSE(button("auth_profile_read_retry")->isVisible());
  EXPECT_FALSE(button("auth_profile_save")->isEnabled());
  // Typed after the read began, so the answer must leave the e-mail alone; the untouched name
  // still takes the stored value "Ann".
  type("auth_profile_email", "new@corp.io");
  gateway_->release("profile");
  settle();
  // One read from mounting the page and one from the retry.
  EXPECT_EQ(gateway_->calls.filter("profile").size(), 2);
  EXPECT_TRUE(page_->profileLoaded());
  EXPECT_EQ(edit("auth_profile_display_name")->text(), "Ann");
  EXPECT_EQ(edit("auth_profile_email")->text(), "new@corp.io");
  press("auth_profile_save");
  // The save sends the mix the user sees, the stored name with the typed address.
  EXPECT_TRUE(gateway_->calls.contains("updateProfile:Ann|new@corp.io"));
}

TEST_F(ProfilePageTest, AStoredProfileFillsBothFieldsOnceAndSavingFailsWithTheNotifiersText) {
  gateway_->profile = features::auth::UserProfile{"Ann", "ann@corp.io"};
  mount();
  EXPECT_TRUE(page_->profileLoaded());
  EXPECT_EQ(edit("auth_profile_email")->text(), "ann@corp.io");
  // The counterpart of the first test: with the profile loaded, an emptied name is the user's
  // choice and the status may not fill it again.
  type("auth_profile_display_name", "");
  reloadStatus();
  EXPECT_EQ(edit("auth_profile_display_name")->text(), QString());  // stays as the user left it
  // With no updated profile to return, updateProfile comes back empty, which the page reports as a
  // failure with its fallback text.
  gateway_->updatedProfile.reset();
  press("auth_profile_save");
  EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_EQ(notices.back().message, QString::fromUtf8("更新失败"));
}

TEST_F(ProfilePageTest, ColumnsStackBelow900AndTheHeaderDropsItsFigures) {
  // Tests both sides of the limit: 899 stacks the columns, and 900 itself already places them side
  // by side.
  mount(899);
  EXPECT_FALSE(page_->columnsSideBySide());
  page_->resize(900, 850);
  settle();
  EXPECT_TRUE(page_->columnsSideBySide());
  ProfileHeader header;
  // Shown before it is resized, because Qt holds back the resize event of a hidden widget until it
  // is shown.
  header.show();
  header.resize(899, 100);
  EXPECT_FALSE(header.showsFigures());
  header.resize(900, 100);
  EXPECT_TRUE(header.showsFigures());
}

TEST_F(ProfilePageTest, ThePageHeaderShowsItsFiguresOnAWideWindow) {
  // In the page the header is narrower than the window: its content is capped at 1180 less the
  // padding, which still leaves room for the figures. At 700 it falls below the limit of 900.
  mount(1280);
  auto* header = page_->findChild<ProfileHeader*>();
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->showsFigures());
  page_->resize(700, 850);
  settle();
  EXPECT_FALSE(header->showsFigures());
}

TEST_F(ProfilePageTest, TheFailedStatusIsTheWholeBody) {
  // A status that fails with no earlier value leaves nothing to show, so the failure replaces the
  // header and the form too.
  gateway_->failStatus = true;
  mount();
  EXPECT_EQ(page_->bodyState(), "failed");
}

TEST_F(ProfilePageTest, EveryAccountButtonWaitsWhileAnActionRuns) {
  mount();
  gateway_->hold("changePassword");
  auto dialog = showChangePasswordDialog(page_);
  settle();
  type("auth_change_password_current", "old password");
  // Seven characters, one short of the minimum of 8. The dialog must refuse them itself and keep
  // its input, so that a second try is possible.
  type("auth_change_password_new", "1234567");
  type("auth_change_password_repeat", "1234567");
  press("auth_change_password_dialog_confirm");
  EXPECT_EQ(notices.back().message, QString::fromUtf8("新密码长度不能少于 8 位"));
  ASSERT_NE(openProfileDialog(), nullptr);  // still open with its input
  // The trailing space is deliberate: it belongs to the password and must not be trimmed before
  // hashing, as the comparison of the sent hashes shows.
  type("auth_change_password_new", "new password ");
  type("auth_change_password_repeat", "new password ");
  press("auth_change_password_dialog_confirm");
  // The page's own save waits as well, because both follow the loading state of the same notifier.
  EXPECT_FALSE(button("auth_profile_save")->isEnabled());
  EXPECT_FALSE(button("auth_change_password_dialog_confirm")->isEnabled());
  gateway_->release("changePassword");
  core::async::blockingWait(dialog);
  settle();
  // Exactly one pair was sent, the current password first, so the refused attempt never reached
  // the gateway.
  EXPECT_EQ(gateway_->sent, QStringList({features::auth::hashPassword("old password"),
                                         features::auth::hashPassword("new password ")}));
  EXPECT_EQ(notices.back().message, QString::fromUtf8("密码已修改"));
  EXPECT_TRUE(button("auth_profile_save")->isEnabled());
}

TEST_F(ProfilePageTest, DeletionTakesThePhraseTrimmedOnlyAndSignsOut) {
  mount();
  auto flow = showDeleteAccountDialog(page_, [this] { ++left_; });
  settle();
  type("auth_delete_account_password", "pw");
  // Right words in lower case: the phrase is compared with regard to case, and the spaces around
  // it in the next try are the sole difference forgiven.
  type("auth_delete_account_phrase", "delete my account");
  press("auth_delete_account_dialog_confirm");
  EXPECT_EQ(notices.back().message, QString::fromUtf8("请输入正确的确认字符串: DELETE MY ACCOUNT"));
  type("auth_delete_account_phrase", "  DELETE MY ACCOUNT ");
  gateway_->deleteAccountResult = {{.success = true}};
  // Set before the confirmation, so that a status read after the deletion already answers signed
  // out.
  gateway_->status = AuthStatus::signedOut();
  press("auth_delete_account_dialog_confirm");
  core::async::blockingWait(flow);
  EXPECT_EQ(openProfileDialog(), nullptr);
  EXPECT_EQ(notices.back().message, QString::fromUtf8("账户已注销"));
  // The callback ran once, for the deletion that worked and not for the refused attempt.
  EXPECT_EQ(left_, 1);
  settle();
  EXPECT_FALSE(container_.read(features::auth::isLoggedInProvider));
}

TEST_F(ProfilePageTest, RealNameFiltersTheNumberAndSubmitsOnlyAWellFormedOne) {
  mount();
  auto flow = showRealNameVerifyDialog(page_);
  settle();
  type("auth_real_name_name", QString::fromUtf8(" 张三 "));
  // The filter drops the letter a but keeps the X, which leaves 17 characters with the X in the
  // last place but one. That is refused for its form.
  type("auth_real_name_id_card", "1101a05194912310X1");
  EXPECT_EQ(edit("auth_real_name_id_card")->text(), "110105194912310X1");
  press("auth_real_name_dialog_confirm");
  EXPECT_EQ(notices.back().message, QString::fromUtf8("身份证号码格式不正确"));
  // Eighteen characters with a small x at the end are accepted and sent as typed, while the name
  // loses the spaces around it.
  type("auth_real_name_id_card", "11010519491231002x");
  press("auth_real_name_dialog_confirm");
  core::async::blockingWait(flow);
  EXPECT_TRUE(gateway_->calls.contains(QString::fromUtf8("verifyRealName:张三|11010519491231002x")));
  EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::info);
  EXPECT_EQ(notices.back().message, QString::fromUtf8("实名认证已提交"));
}

TEST_F(ProfilePageTest, TheRealNameSectionShowsEachState) {
  gateway_->realName = {.success = true, .status = RealNameVerificationStatus::verified};
  mount();
  auto* view = page_->findChild<RealNameStatusView*>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->shownState(), "verified");
  EXPECT_EQ(view->shownTexts(), QStringList({QString::fromUtf8("已实名认证")}));  // no masked values, only the title
  // Rejected without a message, so the section falls back to its general text. Further down the
  // gateway gives a reason, which takes the place of that text.
  gateway_->realName = {.status = RealNameVerificationStatus::rejected};
  container_.invalidate(features::auth::realNameStatusProvider);
  settle();
  EXPECT_EQ(view->shownState(), "rejected");
  EXPECT_TRUE(view->shownTexts().contains(QString::fromUtf8("您的实名认证申请未通过，请重新提交")));
  // The QPointer turns null if a reload deletes the button, so the assertion after it tells a
  // button that was replaced from one that merely lost the focus.
  QPointer<QPushButton> retry = button("auth_real_name_retry");
  ASSERT_NE(retry, nullptr);

  // A reload sets the section's own widgets: the focused button keeps the focus.
  QApplication::setActiveWindow(retry->window());
  retry->setFocus();
  ASSERT_TRUE(retry->hasFocus());
  gateway_->realName = {.status = RealNameVerificationStatus::rejected, .message = QString::fromUtf8("照片不清晰")};
  container_.invalidate(features::auth::realNameStatusProvider);
  settle();
  ASSERT_TRUE(retry);
  EXPECT_TRUE(retry->hasFocus());
  EXPECT_TRUE(view->shownTexts().contains(QString::fromUtf8("照片不清晰")));
  EXPECT_FALSE(view->shownTexts().contains(QString::fromUtf8("您的实名认证申请未通过，请重新提交")));
}

// A real-name state that cannot be read is the section's failed view with its refresh, never
// "not verified" with an offer to verify again.
TEST_F(ProfilePageTest, AnUnreadableRealNameStateIsTheFailedViewWithoutAVerifyOffer) {
  // The state behind the failure is a verified one, so the refresh at the end of each round has
  // something definite to show.
  gateway_->realName = {.success = true, .status = RealNameVerificationStatus::verified};
  for (const auto& failure : features::auth::testing::readFailures()) {
    // Set before the page is created, so that its first read of the real-name state already fails.
    gateway_->realNameFailure = failure.error;
    // A scope of its own, so that each case starts with nothing read.
    core::state::ProviderContainer scope(
        container_,
        {features::auth::authGatewayProvider.overrideWithValue(std::shared_ptr<features::auth::AuthGateway>(gateway_))});
    // Declared after the scope, so the window and its page are destroyed before the container they
    // are attached to.
    QWidget host;
    core::state::attachScope(host, scope);
    auto* page = new ProfileEditPage(&host);
    host.resize(1280, 850);
    host.show();
    settle();
    auto* view = page->findChild<RealNameStatusView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->shownState(), "failed") << failure.name;
    // The verify button exists in the section from the start, so the check is that it is hidden
    // and not that it is missing.
    EXPECT_FALSE(page->findChild<QPushButton*>("auth_real_name_verify")->isVisible()) << failure.name;
    auto* refresh = page->findChild<QToolButton*>("auth_real_name_refresh");
    ASSERT_TRUE(refresh != nullptr && refresh->isVisible()) << failure.name;
    gateway_->realNameFailure = nullptr;
    refresh->click();
    settle();
    EXPECT_EQ(view->shownState(), "verified") << failure.name;
  }
}

TEST(ProfileHeaderTexts, NameLetterAndDate) {
  EXPECT_EQ(profileShownName(AuthStatus{}), "Guest");
  EXPECT_EQ(profileAvatarLetter("Guest"), "G");
  EXPECT_EQ(profileAvatarLetter("ann"), "A");
  // The emoji is a woman and a laptop joined by an invisible character. Cutting at the first code
  // point would show just the woman.
  EXPECT_EQ(profileAvatarLetter(QString::fromUtf8("👩‍💻 dev")), QString::fromUtf8("👩‍💻"));  // one grapheme
  // The accent is a separate combining character here; it has to stay with its letter when that is
  // put in upper case.
  EXPECT_EQ(profileAvatarLetter(QString::fromUtf8("e\u0301cole")), QString::fromUtf8("E\u0301"));
  EXPECT_EQ(profileHeaderDate(QDateTime(QDate(2027, 3, 5), QTime(1, 2))), "2027-03-05");
}

TEST_F(ProfilePageTest, TheHeaderWarnsOfANearExpiry) {
  ProfileHeader header;
  header.resize(1000, 100);
  const QDateTime now = clock_.now();
  // No account and no expiry: the header falls back to "Guest", the signed-out text and an expiry
  // that does not warn.
  header.setStatus(AuthStatus{}, now);
  EXPECT_EQ(header.nameText(), "Guest");
  EXPECT_EQ(header.emailText(), QString::fromUtf8("未登录"));
  EXPECT_EQ(header.expiryValue(), QString::fromUtf8("正常"));
  EXPECT_EQ(header.expiryLabel(), QString::fromUtf8("最近过期"));
  EXPECT_FALSE(header.expiryWarns());
  AuthStatus near;
  // 6 days and 23 hours make 601200 seconds, one hour short of seven days, which is near enough to
  // warn.
  near.nearestExpiry = now.addSecs(6 * 86400 + 23 * 3600);
  header.setStatus(near, now);
  EXPECT_EQ(header.expiryValue(), QString::fromUtf8("临近"));
  // With a date known, the label gives that date in place of the general caption.
  EXPECT_EQ(header.expiryLabel(), profileHeaderDate(*near.nearestExpiry));
  EXPECT_TRUE(header.expiryWarns());
}


// A session the test can set by hand; it starts as session 1, so the page is signed in when it
// mounts.
const core::state::StateProvider<std::optional<core::state::SessionScope>> profileSession(
    [](core::state::Ref&) { return std::optional<core::state::SessionScope>(core::state::SessionScope{1}); },
    {.name = "profileSession"});

// Watching instead of reading makes the overridden session provider follow each change of
// profileSession, which is what reaches the page's listener.
std::optional<core::state::SessionScope> followProfileSession(core::state::Ref& ref) { return ref.watch(profileSession); }

// The stored profile is the session's: a page left open holds none of the last session's, reads
// nothing signed out, and reads the next account's own.
TEST(ProfilePageSession, TheLastSessionsProfileLeavesWithItAndTheNextReadsItsOwn) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  auto gateway = std::make_shared<features::auth::testing::FakeAuthGateway>();
  gateway->status = AuthStatus{.loggedIn = true, .email = "ann@example.com", .displayName = "Ann"};
  gateway->profile = features::auth::UserProfile{"Ann", "ann@example.com"};
  core::state::ProviderContainer container(
      {features::auth::authGatewayProvider.overrideWithValue(std::shared_ptr<features::auth::AuthGateway>(gateway)),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
       core::state::sessionScopeProvider.overrideWith(followProfileSession)});
  QWidget window;
  core::state::attachScope(window, container);
  auto* page = new ProfileEditPage(&window);
  window.show();
  // Sets the session and lets the event loop run, so the page has cleared its fields and finished
  // any new read when the call returns.
  const auto session = [&](std::optional<core::state::SessionScope> next) {
    container.read(profileSession.notifier()).setState(next);
    features::identity::testing::settle(5);
  };
  const auto mail = [&] { return page->findChild<QLineEdit*>(QStringLiteral("auth_profile_email"))->text(); };
  features::identity::testing::settle(5);
  ASSERT_EQ(mail(), "ann@example.com");

  session(std::nullopt);
  EXPECT_TRUE(mail().isEmpty()) << "the last session's e-mail stayed";
  EXPECT_FALSE(page->profileLoaded());
  // The one call is from mounting under session 1; signing out clears the fields without asking
  // the gateway.
  EXPECT_EQ(gateway->calls.count(QStringLiteral("profile")), 1) << "read while signed out";

  // The new account's profile must be in place before the switch, since the change of session
  // starts the read.
  gateway->profile = features::auth::UserProfile{"Bo", "bo@example.com"};
  session(core::state::SessionScope{2});
  EXPECT_EQ(mail(), "bo@example.com");
}

}  // namespace
