#include "features/account/auth/presentation/password_reset_dialog.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/widgets/progress_ring.h"
#include "features/account/auth/testing/fake_auth_gateway.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace features::auth;

class PasswordResetDialogTest : public ::testing::Test {
 protected:
  PasswordResetDialogTest() {
    core::state::attachScope(window_, container_);
    window_.resize(1280, 850);
    window_.show();
    flow_.emplace(PasswordResetDialog::showDialog(&window_, QStringLiteral("ann@example.com")));
    core::async::drainEvents();
  }
  // The flow ends while the window and the container still stand.
  void TearDown() override {
    if (auto* form = PasswordResetDialog::current()) {
      emit form->finished(false);
    }
    core::async::drainEvents();
  }
  PasswordResetDialog* form() { return PasswordResetDialog::current(); }
  QLineEdit* edit(const char* name) { return form()->findChild<QLineEdit*>(QString::fromLatin1(name)); }
  void type(const char* name, const QString& text) {
    edit(name)->setText(text);
    emit edit(name)->textEdited(text);
  }
  void enterIn(const char* name) {
    auto* field = edit(name);
    field->setFocus(Qt::OtherFocusReason);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &release);
    core::async::drainEvents();
  }
  void press() {
    form()->primaryButton()->click();
    core::async::drainEvents();
  }

  std::shared_ptr<features::auth::testing::FakeAuthGateway> gateway_ =
      std::make_shared<features::auth::testing::FakeAuthGateway>();
  core::state::ProviderContainer container_{
      {authGatewayProvider.overrideWithValue(std::shared_ptr<AuthGateway>(gateway_)),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
  QWidget window_;
  std::optional<QCoro::Task<std::optional<CompletedPasswordReset>>> flow_;
};

TEST_F(PasswordResetDialogTest, RequestingChecksTheAddressAndHoldsCancelWhileBusy) {
  ASSERT_NE(form(), nullptr);
  type("auth_password_reset_email", "ann@example");
  press();
  EXPECT_EQ(form()->message(), std::optional<QString>(QString::fromUtf8("请输入有效的邮箱地址")));
  EXPECT_TRUE(form()->messageIsError());
  type("auth_password_reset_email", "ann@example.com");
  EXPECT_EQ(form()->message(), std::nullopt);  // an edit removes an error

  gateway_->hold("requestReset");
  press();
  EXPECT_TRUE(form()->busy());
  EXPECT_FALSE(form()->cancelButton()->isEnabled());
  EXPECT_TRUE(form()->primaryButton()->isBusy());
  gateway_->release("requestReset");
  core::async::drainEvents();
  EXPECT_FALSE(form()->busy());
  EXPECT_TRUE(form()->codeSent());
  // A success message stays while the user types.
  type("auth_password_reset_code", "1");
  EXPECT_EQ(form()->message(), std::optional<QString>("code sent"));
  EXPECT_FALSE(form()->messageIsError());
}

TEST_F(PasswordResetDialogTest, CompletionChecksInOrderAndAFailureClearsThePasswords) {
  press();
  ASSERT_TRUE(form()->codeSent());
  struct Case {
    QString code, password, confirmation;
    const char* message;
  };
  for (const auto& c : {Case{" ", "12345678", "12345678", "请输入邮件中的重置代码"},
                        Case{"c", "1234567", "1234567", "密码长度不能少于 8 位"},
                        Case{"c", "12345678", "12345679", "两次密码输入不一致"}}) {
    type("auth_password_reset_code", c.code);
    type("auth_password_reset_new_password", c.password);
    type("auth_password_reset_confirm_password", c.confirmation);
    press();
    EXPECT_EQ(form()->message(), std::optional<QString>(QString::fromUtf8(c.message)));
    EXPECT_EQ(edit("auth_password_reset_new_password")->text(), c.password);  // kept after a failed check
  }
  EXPECT_TRUE(gateway_->calls.filter("completeReset:").isEmpty());

  gateway_->completeResetResult = {{.success = false, .message = QString()}};
  type("auth_password_reset_confirm_password", "12345678");
  press();
  EXPECT_EQ(gateway_->calls.filter("completeReset:").size(), 1);
  EXPECT_EQ(edit("auth_password_reset_new_password")->text(), QString());
  EXPECT_EQ(edit("auth_password_reset_confirm_password")->text(), QString());
  EXPECT_TRUE(form()->primaryButton()->isEnabled());
  EXPECT_TRUE(form()->cancelButton()->isEnabled());
  EXPECT_FALSE(form()->findChild<QLabel*>("auth_password_reset_message")->isVisibleTo(form()));

  gateway_->completeResetResult = {{.success = true, .message = "done"}};
  type("auth_password_reset_new_password", "87654321");
  type("auth_password_reset_confirm_password", "87654321");
  press();
  const auto result = core::async::blockingWait(*flow_);
  EXPECT_EQ(result, (CompletedPasswordReset{"ann@example.com", "done"}));
}

TEST_F(PasswordResetDialogTest, EnterInAFieldGoesOnLikeThePrimaryButtonAndNeverCloses) {
  enterIn("auth_password_reset_email");
  EXPECT_EQ(gateway_->calls.filter("requestReset:").size(), 1);
  ASSERT_TRUE(form()->codeSent());
  for (const char* field :
       {"auth_password_reset_code", "auth_password_reset_new_password", "auth_password_reset_confirm_password"}) {
    type("auth_password_reset_code", "c");
    type("auth_password_reset_new_password", "12345678");
    type("auth_password_reset_confirm_password", "12345670");
    enterIn(field);
    ASSERT_NE(form(), nullptr) << field;  // refused, still open with its message
    EXPECT_EQ(form()->message(), std::optional<QString>(QString::fromUtf8("两次密码输入不一致"))) << field;
  }
  gateway_->completeResetResult = {{.success = false, .message = "expired"}};
  type("auth_password_reset_new_password", "12345678");
  type("auth_password_reset_confirm_password", "12345678");
  enterIn("auth_password_reset_confirm_password");
  ASSERT_NE(form(), nullptr);
  EXPECT_EQ(gateway_->calls.filter("completeReset:").size(), 1);
  EXPECT_EQ(form()->message(), std::optional<QString>("expired"));
}

}  // namespace
