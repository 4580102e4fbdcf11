#include "features/account/auth/presentation/login_page.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/domain/auth_input_rules.h"
#include "features/account/auth/domain/auth_notifier.h"
#include "features/account/auth/presentation/auth_captcha_field.h"
#include "features/account/auth/presentation/auth_login_dialog.h"
#include "features/account/auth/presentation/password_reset_dialog.h"
#include "features/account/auth/testing/fake_auth_gateway.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace features::auth;
using features::auth::testing::FakeAuthGateway;

// Each test starts with the dialog open on its sign-in tab and one login captcha, c1, already
// fetched.
class LoginPageTest : public ::testing::Test {
 protected:
  LoginPageTest() {
    // The scope goes on the window before the dialog opens over it, so the page finds the fake
    // gateway through this container.
    core::state::attachScope(window_, container_);
    window_.resize(1280, 850);
    window_.show();
    AuthLoginDialogOptions options;
    options.announceSuccess = false;
    options.onSuccess = [this] { ++successes_; };
    // The task is kept in a member because the dialog's flow outlives the constructor; a test
    // waits on it to learn that the flow has ended and onSuccess has run.
    flow_.emplace(showAuthLoginDialog(&window_, std::move(options)));
    core::async::drainEvents();
  }
  // Closes whatever dialogs a test left open and drains, so that their flows can finish while the
  // container, the window and the gateway still exist.
  ~LoginPageTest() override {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
        dialog->reject();
      }
    }
    core::async::drainEvents();
  }

  // Null once the dialog has been closed and its page deleted, which the tests use to tell that
  // the page is gone.
  LoginPage* page() { return openLoginPage(); }
  template <class W>
  W* find(const char* name) {
    for (auto* top : QApplication::topLevelWidgets()) {
      // Visibility is asked of the top-level window, not of the widget, so fields on the tab that
      // is not showing are found too. A dialog already closed but not yet deleted is skipped.
      if (auto* w = top->findChild<W*>(QString::fromLatin1(name)); w != nullptr && top->isVisible()) {
        return w;
      }
    }
    return nullptr;
  }
  void type(const char* field, const QString& text) {
    auto* edit = find<QLineEdit>(field);
    ASSERT_NE(edit, nullptr) << field;
    edit->setText(text);
    // QLineEdit emits textEdited for user edits but not for setText, so the signal is sent by
    // hand; without it, handlers that react to typing would not run.
    emit edit->textEdited(text);
  }
  // Expects the field to exist: unlike type and click, it has no null check.
  QString value(const char* field) { return find<QLineEdit>(field)->text(); }
  void click(const char* name) {
    auto* button = find<QPushButton>(name);
    ASSERT_NE(button, nullptr) << name;
    // A disabled button ignores click(), so a test that clicks one sees no call at the gateway.
    button->click();
    core::async::drainEvents();
  }
  // Return pressed in the field, as a user does: an ignored key goes on to the dialog.
  void pressEnter(const char* field) {
    auto* edit = find<QLineEdit>(field);
    ASSERT_NE(edit, nullptr) << field;
    edit->setFocus(Qt::OtherFocusReason);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key synchronously and passes an ignored key press up to the parent
    // widgets, so the dialog's own handling of Return takes part as well.
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &release);
    core::async::drainEvents();
  }
  // Fills all three fields, since an attempt that got past the checks leaves the password and the
  // answer empty.
  void fillLogin(const QString& email, const QString& password, const QString& answer) {
    type("auth_login_email", email);
    type("auth_login_password", password);
    type("auth_login_captcha_answer", answer);
  }

  // Declared ahead of container_, whose initializer reads it. Members are destroyed in reverse
  // order, so the flow and the window go before the container they use.
  std::shared_ptr<FakeAuthGateway> gateway_ = std::make_shared<FakeAuthGateway>();
  core::state::ProviderContainer container_{
      {authGatewayProvider.overrideWithValue(std::shared_ptr<AuthGateway>(gateway_)),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
  QWidget window_;
  int successes_ = 0;
  std::optional<QCoro::Task<>> flow_;
};

TEST_F(LoginPageTest, SignInChecksInOrderAndShowsTheFirstFailureOnly) {
  ASSERT_NE(page(), nullptr);
  EXPECT_EQ(gateway_->calls.count("captcha:login"), 1);  // loaded right after the page opened
  struct Case {
    QString email, password, answer;
    const char* banner;
  };
  // Each row passes the checks before its own: the first is empty throughout yet reports just the
  // email, the second has a password and an answer but no dot in the domain, and the last has an
  // answer that is blank once trimmed.
  for (const auto& c : {Case{"", "", "", "请填写邮箱"}, Case{"ann@example", "x", "A", "请输入有效的邮箱地址"},
                        Case{" ann@example.com ", "", "A", "请填写密码"},
                        Case{"ann@example.com", "pw", "  ", "请输入验证码"}}) {
    fillLogin(c.email, c.password, c.answer);
    click("auth_login_submit");
    EXPECT_EQ(page()->errorBannerText(), QString::fromUtf8(c.banner));
    EXPECT_EQ(value("auth_login_password"), c.password);  // kept: the checks come before the digest
  }
  EXPECT_FALSE(gateway_->calls.filter("login:").size());
}

TEST_F(LoginPageTest, SignInSendsTheDigestClearsThePasswordAndTakesANewCaptchaEveryTime) {
  gateway_->loginResult = {.success = false, .message = QString::fromUtf8("验证码错误")};
  // The spaces tell apart what is trimmed: the email and the answer lose theirs, while the
  // password's trailing space is part of the digest.
  fillLogin(" ann@example.com ", "secret pass ", " ab12 ");
  click("auth_login_submit");
  EXPECT_EQ(gateway_->calls.filter("login:"), QStringList({"login:ann@example.com"}));
  // A sign-in appends three values: digest, challenge id and answer. The first attempt therefore
  // fills indexes 0 to 2 and the second starts at 3.
  EXPECT_EQ(gateway_->sent.mid(0, 3), QStringList({hashPassword("secret pass "), "c1", "ab12"}));
  EXPECT_EQ(page()->errorBannerText(), QString::fromUtf8("验证码错误"));
  EXPECT_EQ(value("auth_login_password"), QString());
  EXPECT_EQ(value("auth_login_captcha_answer"), QString());  // the used answer goes with its captcha
  EXPECT_EQ(page()->captcha(AuthCaptchaPurpose::login)->challengeId, "c2");
  EXPECT_EQ(successes_, 0);

  gateway_->loginResult = {.success = true};
  fillLogin("ann@example.com", "secret pass", "CD34");
  click("auth_login_submit");
  EXPECT_EQ(gateway_->sent.mid(3, 2), QStringList({hashPassword("secret pass"), "c2"}));
  // c1 came with the opening, c2 after the refusal and a third after the success, so a challenge
  // is replaced whichever way the sign-in ends.
  EXPECT_EQ(gateway_->calls.count("captcha:login"), 3);
  EXPECT_FALSE(isAuthLoginDialogOpen());
  // Closing the dialog is not yet the end of the flow; waiting for it makes sure onSuccess has
  // been called before the count is read.
  core::async::blockingWait(*flow_);
  EXPECT_EQ(successes_, 1);
}

TEST_F(LoginPageTest, TabsLoadTheirCaptchaOnceAndClearMessages) {
  click("auth_login_submit");  // a local error
  // Set straight on the notifier, so the page now holds messages from two sources: its own error
  // and the notifier's success. Switching tabs has to clear both.
  container_.read(authNotifierProvider.notifier()).setState(AuthNotifierState{.successMessage = "from before"});
  core::async::drainEvents();
  EXPECT_FALSE(page()->errorBannerText().isEmpty());
  click("auth_register_tab");
  EXPECT_EQ(page()->currentTab(), 1);
  EXPECT_TRUE(page()->errorBannerText().isEmpty());
  EXPECT_TRUE(page()->successBannerText().isEmpty());
  EXPECT_EQ(gateway_->calls.count("captcha:register"), 1);
  click("auth_login_tab");
  click("auth_register_tab");
  // Coming back to a tab keeps its captcha: the count stays at 1 after the second visit.
  EXPECT_EQ(gateway_->calls.count("captcha:register"), 1);

  // Typing clears the page's own message, not the notifier's.
  click("auth_register_submit");
  container_.read(authNotifierProvider.notifier()).setState(AuthNotifierState{.errorMessage = "agent says no"});
  core::async::drainEvents();
  type("auth_register_email", "a");
  // The empty form left a local error that hid nothing permanently: once typing drops it, the
  // notifier's text is what the banner shows.
  EXPECT_EQ(page()->errorBannerText(), "agent says no");
}

// The dialog opened again after a sign-in shows nothing of it; its two tabs read as tabs, the
// open one selected.
TEST_F(LoginPageTest, AReopenedDialogStartsCleanAndItsTabsReadAsTabs) {
  // The notifier lives in the container and outlasts the dialog, so its message would show up
  // again in the next one unless it were cleared.
  container_.read(authNotifierProvider.notifier()).setState(AuthNotifierState{.successMessage = "登录成功"});
  core::async::drainEvents();
  openAuthLoginDialog()->reject();
  core::async::drainEvents();
  flow_.emplace(showAuthLoginDialog(&window_, {}));
  core::async::drainEvents();
  ASSERT_NE(page(), nullptr);
  EXPECT_TRUE(page()->successBannerText().isEmpty());

  auto* signIn = QAccessible::queryAccessibleInterface(find<QPushButton>("auth_login_tab"));
  auto* registration = QAccessible::queryAccessibleInterface(find<QPushButton>("auth_register_tab"));
  ASSERT_NE(signIn, nullptr);
  EXPECT_EQ(signIn->role(), QAccessible::PageTab);
  EXPECT_TRUE(signIn->state().selected);
  EXPECT_FALSE(registration->state().selected);
  EXPECT_FALSE(signIn->text(QAccessible::Name).isEmpty());
  EXPECT_EQ(signIn->parent()->role(), QAccessible::PageTabList);
}

TEST_F(LoginPageTest, RegistrationChecksSendsAndStaysOnItsTab) {
  click("auth_register_tab");
  type("auth_register_email", "new@example.com");
  // Seven characters, with a matching confirmation, so that length is the one rule broken; the
  // eight used below sit exactly on the limit.
  type("auth_register_password", "1234567");
  type("auth_register_confirm_password", "1234567");
  type("auth_register_captcha_answer", "Q");
  click("auth_register_submit");
  EXPECT_EQ(page()->errorBannerText(), QString::fromUtf8("密码长度不能少于 8 位"));
  type("auth_register_password", "12345678");
  type("auth_register_confirm_password", "12345678");
  type("auth_register_display_name", "  New  ");
  click("auth_register_submit");
  EXPECT_TRUE(gateway_->calls.contains("register:new@example.com"));
  // Registration records the digest first and then the display name, trimmed from "  New  ".
  EXPECT_EQ(gateway_->sent.mid(0, 2), QStringList({hashPassword("12345678"), "New"}));
  EXPECT_EQ(page()->currentTab(), 1);
  EXPECT_EQ(page()->successBannerText(), QString::fromUtf8("注册成功，请查收验证邮件后激活账号"));
  // The address is carried over to the sign-in form, while the password field is emptied because
  // its digest has been taken.
  EXPECT_EQ(value("auth_login_email"), "new@example.com");
  EXPECT_EQ(value("auth_register_password"), QString());
  EXPECT_EQ(page()->lastRegisteredEmail(), std::optional<QString>("new@example.com"));
  auto* resend = find<QPushButton>("auth_resend_verification_after_registration");
  ASSERT_NE(resend, nullptr);
  EXPECT_TRUE(resend->isVisible());
  resend->click();
  core::async::drainEvents();
  // No address is typed for this: the button uses the one remembered from the registration.
  EXPECT_TRUE(gateway_->calls.contains("resend:new@example.com"));
  EXPECT_EQ(page()->successBannerText(), QString::fromUtf8("验证邮件已重新发送"));
}

TEST_F(LoginPageTest, EnterInAnyFieldSubmitsLikeTheButtonAndAFailureKeepsTheDialog) {
  gateway_->loginResult = {.success = false, .message = QString::fromUtf8("验证码错误")};
  int attempts = 0;
  for (const char* field : {"auth_login_email", "auth_login_password", "auth_login_captcha_answer"}) {
    const int captchas = gateway_->calls.count("captcha:login");
    fillLogin("ann@example.com", "secret pass", "AB12");
    pressEnter(field);
    ++attempts;
    // Counts the total, so a Return handled by both the field and the dialog would show as two
    // calls in one round.
    EXPECT_EQ(gateway_->calls.filter("login:").size(), attempts) << field;  // once, as one press of the button
    EXPECT_TRUE(isAuthLoginDialogOpen()) << field;
    EXPECT_EQ(page()->errorBannerText(), QString::fromUtf8("验证码错误")) << field;
    EXPECT_EQ(gateway_->calls.count("captcha:login"), captchas + 1) << field;  // the used one is replaced
  }
  EXPECT_EQ(successes_, 0);

  click("auth_register_tab");
  int registrations = 0;
  for (const char* field : {"auth_register_email", "auth_register_password", "auth_register_confirm_password",
                            "auth_register_display_name", "auth_register_captcha_answer"}) {
    // The password fields are typed again in each round because a registration empties them. The
    // display name stays blank, which the form accepts.
    type("auth_register_email", "new@example.com");
    type("auth_register_password", "12345678");
    type("auth_register_confirm_password", "12345678");
    type("auth_register_captcha_answer", "Q");
    pressEnter(field);
    ++registrations;
    EXPECT_EQ(gateway_->calls.filter("register:").size(), registrations) << field;
    EXPECT_TRUE(isAuthLoginDialogOpen()) << field;
  }

  // A refusal of the form's own checks keeps the dialog too.
  click("auth_login_tab");
  fillLogin("", "", "");
  pressEnter("auth_login_captcha_answer");
  EXPECT_TRUE(isAuthLoginDialogOpen());
  EXPECT_EQ(page()->errorBannerText(), QString::fromUtf8("请填写邮箱"));
}

TEST_F(LoginPageTest, WhileASignInRunsOnlyItsButtonSpins) {
  // Keeps the gateway's answer back, so the page stays in its loading state while the buttons are
  // inspected.
  gateway_->hold("login");
  fillLogin("ann@example.com", "pw", "A");
  click("auth_login_submit");
  auto* login = find<core::widgets::BusyButton>("auth_login_submit");
  auto* reg = find<core::widgets::BusyButton>("auth_register_submit");
  EXPECT_TRUE(login->isBusy());
  EXPECT_FALSE(reg->isEnabled());
  EXPECT_FALSE(reg->isBusy());
  EXPECT_FALSE(find<QPushButton>("auth_open_password_reset")->isEnabled());
  // Lets the sign-in finish before teardown, so no coroutine is left waiting on the gateway.
  gateway_->release("login");
  core::async::drainEvents();
}

TEST_F(LoginPageTest, ADialogClosedWhileASignInRunsIsNotTouchedWhenTheSignInFails) {
  gateway_->hold("login");
  gateway_->failLogin = true;
  fillLogin("ann@example.com", "pw", "A");
  click("auth_login_submit");
  ASSERT_EQ(gateway_->calls.filter("login:").size(), 1);
  const int captchas = gateway_->calls.count("captcha:login");
  openAuthLoginDialog()->reject();
  // Deferred deletes are not reliably handled by a plain event drain, so they are sent explicitly.
  // The page must really be destroyed before the sign-in resumes, or the test would prove nothing.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  core::async::drainEvents();
  ASSERT_EQ(page(), nullptr);
  gateway_->release("login");
  core::async::drainEvents();
  EXPECT_EQ(gateway_->calls.count("captcha:login"), captchas);  // no new captcha for a page that is gone
  EXPECT_EQ(successes_, 0);
}

TEST_F(LoginPageTest, TheResendDialogTakesOnlyAWellFormedAddress) {
  // With no argument and no earlier registration there is no address to send to, so the task ends
  // without a gateway call.
  auto resend = page()->resendVerification();  // nothing remembered, nothing requested
  core::async::blockingWait(resend);
  EXPECT_TRUE(gateway_->calls.filter("resend:").isEmpty());

  type("auth_login_email", "ann@example.com");
  // The task stays suspended while its dialog is open; it is held here and waited on after the
  // dialog has accepted an address.
  auto flow = page()->openResendVerificationDialog();
  core::async::drainEvents();
  type("auth_resend_verification_email", "ann@example");
  click("auth_resend_verification");
  EXPECT_NE(find<QLineEdit>("auth_resend_verification_email"), nullptr);  // still open
  type("auth_resend_verification_email", " ann@example.com ");
  click("auth_resend_verification");
  core::async::blockingWait(flow);
  EXPECT_TRUE(gateway_->calls.contains("resend:ann@example.com"));
}

TEST_F(LoginPageTest, APasswordResetFillsTheSignInForm) {
  type("auth_login_email", " ann@example.com ");
  type("auth_login_password", "old");
  auto flow = page()->openPasswordResetDialog();
  core::async::drainEvents();
  auto* reset = PasswordResetDialog::current();
  ASSERT_NE(reset, nullptr);
  // The reset dialog takes over the sign-in email as typed, spaces included; trimming happens when
  // the request is sent.
  EXPECT_EQ(value("auth_password_reset_email"), " ann@example.com ");
  click("auth_password_reset_request");
  EXPECT_TRUE(gateway_->calls.contains("requestReset:ann@example.com"));  // sent trimmed
  ASSERT_TRUE(reset->codeSent());
  EXPECT_EQ(reset->message(), std::optional<QString>("code sent"));
  // The address is locked once a code has been sent, so the code and the address it went to cannot
  // drift apart.
  EXPECT_FALSE(find<QLineEdit>("auth_password_reset_email")->isEnabled());

  type("auth_password_reset_code", " 123456 ");
  type("auth_password_reset_new_password", "new-secret");
  type("auth_password_reset_confirm_password", "new-secret");
  click("auth_password_reset_complete");
  core::async::blockingWait(flow);
  EXPECT_EQ(gateway_->sent.mid(0, 2), QStringList({hashPassword("new-secret"), "123456"}));
  // The form now holds the trimmed address in place of the typed one, and the old password is
  // cleared because it no longer applies.
  EXPECT_EQ(value("auth_login_email"), "ann@example.com");
  EXPECT_EQ(value("auth_login_password"), QString());
  EXPECT_EQ(page()->successBannerText(), "password reset");
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white; the three weights add up
// to 1. The channels are made linear first, with a straight segment for very dark values.
double luminance(QRgb c) {
  const auto channel = [](int v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// Adding 0.05 keeps the division defined for black. White on black gives 1.05 / 0.05 = 21, equal
// colours give 1, and the order of the arguments does not matter.
double contrast(QRgb a, QRgb b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The sign-in button of each dark look: its text against its fill reads as the theme's other
// primary buttons do (at least 4.5 : 1).
TEST(LoginPageLook, TheSignInButtonReadsInEveryDarkLook) {
  for (const auto family : {core::theme::AppThemeFamily::minimal, core::theme::AppThemeFamily::aiCore}) {
    auto gateway = std::make_shared<FakeAuthGateway>();
    core::state::ProviderContainer container{
        {authGatewayProvider.overrideWithValue(std::shared_ptr<AuthGateway>(gateway)),
         core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
    QWidget window;
    core::theme::ThemeScope::set(&window, std::make_shared<const core::theme::ThemeData>(core::theme::AppTheme::darkThemeFor(
                                              family, core::theme::kDefaultSeedColor)));
    core::state::attachScope(window, container);
    auto* column = new QVBoxLayout(&window);
    // The page sits directly in a themed window with an empty success callback, since its look is
    // all that is tested here.
    column->addWidget(new LoginPage([] {}, &window));
    window.resize(640, 760);
    window.show();
    core::async::drainEvents();
    auto* submit = window.findChild<QPushButton*>(QStringLiteral("auth_login_submit"));
    ASSERT_NE(submit, nullptr);
    // One fixed opaque format makes equal colours equal hash keys, whatever format the grab came
    // in.
    const QImage image = submit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The middle of the button only: its rounded corners show what lies behind it.
    QHash<QRgb, int> counts;
    // For a button of 100 by 40 pixels this covers x from 20 to 79 and y from 10 to 29.
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
      for (int x = image.width() / 5; x < image.width() * 4 / 5; ++x) ++counts[image.pixel(x, y)];
    }
    // Zero is a safe start: RGB32 pixels read back with full alpha, so 0 is never a key, its count
    // is 0 and the first colour seen replaces it. The most frequent colour is taken as the fill.
    QRgb fill = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
      if (it.value() > counts.value(fill)) fill = it.key();
    }
    double best = 1;
    // Smoothed glyph edges blend text and fill and so score lower than the full text colour; the
    // highest contrast found stands for the text itself.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) best = std::max(best, contrast(fill, it.key()));
    EXPECT_GE(best, 4.5) << (family == core::theme::AppThemeFamily::aiCore ? "aiCore" : "minimal");
  }
}

}  // namespace
