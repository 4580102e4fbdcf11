/*
 * Drives the account dialogs of the user menu against a fake auth gateway. Each flow is a task
 * that ends only when its dialog closes, so the tests start it, drain events until the dialog is
 * up, act on it and only then wait for the task. Results are read from three places: the gateway's
 * list of calls, the notices posted and the dialogs still open. Calls and notices add up within a
 * test unless cleared, so the order of the steps matters.
 */
#include "app/app_shell_parts.h"
#include "features/shell/bars/user_menu_account_dialogs.h"

#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/presentation/auth_login_dialog.h"
#include "features/account/auth/testing/fake_auth_gateway.h"
#include "features/account/auth/testing/login_form_driver.h"
#include "features/shell/bars/bars_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using core::feedback::AppFeedbackSeverity;
using features::auth::LocalProfileSummary;
using features::shell::profileDisplayName;
using features::shell::profileSecondaryLabel;

template <class T = QWidget>
T* findTop(const QString& name) {
  // Dialogs are windows of their own, so all top-level widgets are searched, each by its own name
  // first and then by its children's. Hidden ones are passed over, because a closed dialog may
  // linger until it is deleted.
  for (auto* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == name && top->isVisible()) {
      // A visible window with the right name but another type ends the search with null.
      return qobject_cast<T*>(top);
    }
    if (auto* found = top->findChild<T*>(name); found != nullptr && found->isVisible()) {
      return found;
    }
  }
  return nullptr;
}

TEST(ProfileLabels, DisplayNameAndSecondaryLabel) {
  struct Case {
    LocalProfileSummary profile;
    QString name;
    QString secondary;
  };
  // Traced by row: blanks around name and email are trimmed; without a name the email takes its
  // place and is not repeated below; with neither, a generic name is used; for the active profile,
  // "current account" wins over the email.
  const Case cases[] = {
      {{"p1", " ann@x.io ", "  Ann ", false}, "Ann", QString::fromUtf8("邮箱：ann@x.io")},
      {{"p2", "bob@x.io", "", false}, "bob@x.io", QString::fromUtf8("本机账号数据")},
      {{"p3", "", "", false}, QString::fromUtf8("此账号"), QString::fromUtf8("本机账号数据")},
      {{"p4", "c@x.io", "C", true}, "C", QString::fromUtf8("当前账号")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(profileDisplayName(c.profile), c.name);
    EXPECT_EQ(profileSecondaryLabel(c.profile), c.secondary);
  }
}

class AccountDialogsTest : public ::testing::Test, public bars_testing::BarsScope {
 protected:
  AccountDialogsTest() {
    window.show();
    core::async::drainEvents();
  }
  // A test that stops early can leave a dialog open. Rejecting it here lets the flow waiting on it
  // finish while the base class's container still exists, and keeps it out of the next test.
  ~AccountDialogsTest() override {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
        dialog->reject();
      }
    }
    core::async::drainEvents();
  }
  // A failure here returns from this helper only, so tests check the dialog's state after calling
  // it.
  void submitLogin() { ASSERT_TRUE(features::auth::testing::submitLoginDialog()); }
};

TEST_F(AccountDialogsTest, SignInReportsTheCertificateSummaryOnce) {
  struct Case {
    QStringList failedSpaces;
    AppFeedbackSeverity severity;
  };
  for (const auto& c : {Case{{"s2", "s1"}, AppFeedbackSeverity::warning}, Case{{}, AppFeedbackSeverity::success}}) {
    notices.clear();
    gateway->loginResult = {.success = true, .message = "ok", .failedSpaceIds = c.failedSpaces};
    gateway->status = features::auth::AuthStatus{.loggedIn = true, .userId = "u1"};  // as read after it
    // Not waited for yet: the task can't finish until the dialog has been submitted below.
    auto flow = features::shell::showLoginDialog(&window, container(), app::appTopBarParts(nullptr).openLogin);
    core::async::drainEvents();
    ASSERT_TRUE(features::auth::isAuthLoginDialogOpen());
    // A second request while it shows opens nothing more.
    auto* first = features::auth::openAuthLoginDialog();
    // The single notice counted further down covers this request too.
    auto second = features::shell::showLoginDialog(&window, container(), app::appTopBarParts(nullptr).openLogin);
    EXPECT_EQ(features::auth::openAuthLoginDialog(), first);
    submitLogin();
    ASSERT_FALSE(features::auth::isAuthLoginDialogOpen()) << gateway->calls.join(",").toStdString();
    core::async::blockingWait(flow);
    EXPECT_FALSE(features::auth::isAuthLoginDialogOpen());
    ASSERT_EQ(notices.size(), 1u);  // the dialog posts no success message of its own
    EXPECT_EQ(notices[0].severity, c.severity);
    if (!c.failedSpaces.isEmpty()) {
      // The spaces were given as s2, s1 and are expected in sorted order.
      EXPECT_TRUE(notices[0].message.contains(QString::fromUtf8("s1、s2")));
    }
  }
}

// A sign-in the node agent accepted but whose status read then fails is not announced as one.
TEST_F(AccountDialogsTest, ASignInThatTheStatusDoesNotShowIsAnErrorNotASuccess) {
  for (const auto& failure : features::auth::testing::readFailures()) {
    notices.clear();
    gateway->statusFailure = failure.error;
    auto flow = features::shell::showLoginDialog(&window, container(), app::appTopBarParts(nullptr).openLogin);
    core::async::drainEvents();
    submitLogin();
    core::async::blockingWait(flow);
    // A late second notice has to arrive before the count, or it would go unseen.
    core::async::drainEvents();
    ASSERT_EQ(notices.size(), 1u) << failure.name;
    EXPECT_EQ(notices[0].severity, AppFeedbackSeverity::error) << failure.name;
    // The login call alone must not make the session count as signed in; the status read decides.
    EXPECT_FALSE(container().read(features::auth::isLoggedInProvider)) << failure.name;
  }
}

TEST_F(AccountDialogsTest, SwitchingAccountWhenSignOutFailsShowsTheErrorAndNoDialog) {
  gateway->logoutAnswer = std::nullopt;  // the call raises
  core::async::blockingWait(features::shell::switchAccountWithReauthentication(&window, container(), app::appTopBarParts(nullptr).openLogin));
  // Signing out comes first, and the login dialog follows only once that has worked.
  EXPECT_FALSE(features::auth::isAuthLoginDialogOpen());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].severity, AppFeedbackSeverity::error);
  EXPECT_TRUE(gateway->calls.contains("logout:switchAccount"));

  gateway->logoutAnswer = true;
  auto flow = features::shell::switchAccountWithReauthentication(&window, container(), app::appTopBarParts(nullptr).openLogin);
  core::async::drainEvents();
  EXPECT_TRUE(features::auth::isAuthLoginDialogOpen());
  // Closes the dialog so that the flow can end; waiting on it with the dialog open would not
  // return.
  features::auth::openAuthLoginDialog()->reject();
  core::async::blockingWait(flow);
}

TEST_F(AccountDialogsTest, ProfileManagerListsProfilesAndKeepsTheActiveOneSafe) {
  core::async::blockingWait(features::shell::showProfileManager(&window, container()));
  auto* manager = features::shell::openProfileManagerDialog();
  ASSERT_NE(manager, nullptr);
  EXPECT_NE(manager->findChild<QLabel*>("user_menu_profiles_empty"), nullptr);
  manager->reject();
  core::async::drainEvents();

  gateway->profiles = {.success = true, .profiles = {{"p1", "a@x.io", "Ann", true}, {"p2", "", "", false}}};
  // The provider still holds the empty list from the first opening, so without this the second one
  // would show no profiles.
  container().invalidate(features::auth::localProfilesProvider);
  core::async::blockingWait(features::shell::showProfileManager(&window, container()));
  manager = features::shell::openProfileManagerDialog();
  ASSERT_NE(manager, nullptr);
  auto* activeDelete = manager->findChild<QToolButton*>("user_menu_delete_profile_p1");
  auto* otherDelete = manager->findChild<QToolButton*>("user_menu_delete_profile_p2");
  ASSERT_NE(activeDelete, nullptr);
  ASSERT_NE(otherDelete, nullptr);
  EXPECT_FALSE(activeDelete->isEnabled());
  EXPECT_TRUE(otherDelete->isEnabled());
  // p2 has neither name nor email, so its tooltip uses the generic name.
  EXPECT_EQ(otherDelete->toolTip(), QString::fromUtf8("删除 此账号 的本机数据"));
}

TEST_F(AccountDialogsTest, DeletionAsksForTheTypedNameAndClosesTheManagerOnlyOnSuccess) {
  gateway->profiles = {.success = true, .profiles = {{"p2", "", "", false}}};
  core::async::blockingWait(features::shell::showProfileManager(&window, container()));
  auto* manager = features::shell::openProfileManagerDialog();
  ASSERT_NE(manager, nullptr);
  // Runs one whole deletion attempt from the manager's button to the closed question. It uses
  // `manager`, so it must not be called again once a deletion has succeeded and the manager is
  // gone.
  const auto confirmWith = [&](const QString& typed, bool confirm) {
    manager->findChild<QToolButton*>("user_menu_delete_profile_p2")->click();
    core::async::drainEvents();
    auto* field = findTop<QLineEdit>(core::debug::MCPDebugKeys::userMenuDeleteProfileNameInput("p2"));
    ASSERT_NE(field, nullptr);
    field->setText(typed);
    auto* ask = findTop<QDialog>("user_menu_delete_profile_confirm");
    ASSERT_NE(ask, nullptr);
    if (confirm) {
      // Ends the dialog with the confirming result code directly, without clicking a button.
      ask->done(core::widgets::AppDialog::kConfirmed);
    } else {
      ask->reject();
    }
    core::async::drainEvents();
  };

  // The right name is typed but the question is cancelled, so no delete call may follow.
  confirmWith(QString::fromUtf8("此账号"), false);
  EXPECT_FALSE(gateway->calls.contains("delete:p2"));

  gateway->deleteResult = {.success = false, .message = "busy"};
  confirmWith(QString::fromUtf8("此账号"), true);
  EXPECT_TRUE(gateway->calls.contains("delete:p2"));
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::error);
  EXPECT_EQ(notices.back().message, "busy");
  // After a failure the same manager stays open, so the user can try again.
  EXPECT_EQ(features::shell::openProfileManagerDialog(), manager);
  EXPECT_TRUE(manager->isVisible());

  gateway->deleteResult = {.success = true, .message = "gone"};
  confirmWith(QString::fromUtf8("此账号"), true);
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::success);
  EXPECT_EQ(notices.back().message, "gone");
  EXPECT_EQ(features::shell::openProfileManagerDialog(), nullptr);
}

TEST_F(AccountDialogsTest, UnbindRunsOnlyAfterConfirmation) {
  // The cancelled run has to come first: calls add up, and a confirmed run before it would already
  // have left "unbind" in the list.
  auto cancelled = features::shell::confirmUnbindDevice(&window, container());
  core::async::drainEvents();
  findTop<QPushButton>("user_menu_unbind_cancel")->click();
  core::async::blockingWait(cancelled);
  EXPECT_FALSE(gateway->calls.contains("unbind"));

  auto confirmed = features::shell::confirmUnbindDevice(&window, container());
  core::async::drainEvents();
  findTop<QPushButton>("user_menu_unbind_confirm")->click();
  core::async::blockingWait(confirmed);
  EXPECT_TRUE(gateway->calls.contains("unbind"));
  // Notices are not cleared in between, so a count of one also shows that cancelling posted
  // nothing.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].severity, AppFeedbackSeverity::success);
  EXPECT_EQ(notices[0].message, "unbound");
}

}  // namespace
