/*
 * Exercises the bar above the page on three levels: the plain functions for the title and the
 * width rules, the mounted bar, and the menu behind its user button. The menu tests share a
 * fixture that joins a gtest case with a provider scope around a scripted account gateway. A test
 * sets the account and spaces, mounts a bar in the scope's window, then opens the menu or runs an
 * entry by its value. It judges the result by what was left behind: collected notices, recorded
 * paths, gateway calls or open windows. Entries are coroutines, so tests wait for them or drain
 * the event loop before looking.
 */
#include "features/shell/bars/app_top_bar.h"

#include "core/async/frame.h"
#include "core/services/public_failure.h"
#include "features/account/auth/domain/authorization_refresh.h"
#include "features/account/identity/domain/profile_space_gateway.h"
#include "features/shell/bars/bars_test_support.h"
#include "features/shell/bars/user_menu_actions.h"
#include "features/shell/bars/user_menu_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QWidgetAction>

namespace {

using core::feedback::AppFeedbackSeverity;
using features::shell::AppTopBar;
using features::shell::TopBarLayout;
using features::shell::UserMenuButton;

TEST(AppTopBarPageTitle, SidebarEntryOfThePathElseTheProductTitle) {
  EXPECT_EQ(features::shell::appTopBarPageTitle("/auth/required", std::nullopt), "Corvane");
  EXPECT_EQ(features::shell::appTopBarPageTitle("/nowhere", std::nullopt), "Corvane");
  const core::i18n::I18nService table({{"app.title", "Corvane Desk"}}, core::i18n::LANGUAGE_EN_US);
  EXPECT_EQ(features::shell::appTopBarPageTitle("/nowhere", table), "Corvane Desk");
  // The settings title is taken from the function and not spelled out. It must first differ from
  // the fallback, else the next comparison could pass with both paths falling back to the product
  // title.
  const QString settings = features::shell::appTopBarPageTitle("/settings", std::nullopt);
  EXPECT_NE(settings, "Corvane");
  EXPECT_EQ(features::shell::appTopBarPageTitle("/settings/profile", std::nullopt), settings);
  // A bare prefix match would take "/settingsx" for a page below "/settings"; a parent route has
  // to end at a path separator.
  EXPECT_EQ(features::shell::appTopBarPageTitle("/settingsx", std::nullopt), "Corvane");
}

TEST(TopBarLayout, WidthRules) {
  struct Case {
    int width;
    TopBarLayout expected;
  };
  // The rows sit on the edges of the ranges: 360, 520, 600 and 900 are the first widths of a new
  // layout. At 520 only the user button changes, from compact to full; at 900 only the title
  // appears.
  const Case cases[] = {
      {359, {.horizontalPadding = 8, .gap = 8, .showsTitle = false, .compactUserButton = true}},
      {360, {.horizontalPadding = 12, .gap = 12, .showsTitle = false, .compactUserButton = true}},
      {519, {.horizontalPadding = 12, .gap = 12, .showsTitle = false, .compactUserButton = true}},
      {520, {.horizontalPadding = 12, .gap = 12, .showsTitle = false, .compactUserButton = false}},
      {600, {.horizontalPadding = 24, .gap = 16, .showsTitle = false, .compactUserButton = false}},
      {899, {.horizontalPadding = 24, .gap = 16, .showsTitle = false, .compactUserButton = false}},
      {900, {.horizontalPadding = 24, .gap = 16, .showsTitle = true, .compactUserButton = false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(features::shell::topBarLayoutFor(c.width), c.expected) << c.width;
  }
}

// Each test gets a new fixture, and with it a new container, gateway and window, so no account
// state or notice carries over.
class UserMenuTest : public ::testing::Test, public bars_testing::BarsScope {
 protected:
  // The window owns the bar, so tests do not delete it. The bar is in no layout and keeps exactly
  // the width given, which the width tests depend on.
  AppTopBar* mountBar(int width) {
    auto* bar = new AppTopBar(nullptr, &window);
    bar->resize(width, AppTopBar::kHeight);
    window.show();
    bar->show();
    core::async::drainEvents();
    return bar;
  }
  // Reads the menu as a list of action values in menu order. Actions without data are left out, so
  // a row that cannot be chosen shows by its absence; a disabled one stays with a mark, as in
  // "sync_certs (off)".
  static QStringList values(QMenu* menu) {
    QStringList out;
    for (auto* action : menu->actions()) {
      if (action->data().isValid()) {
        out << action->data().toString() + (action->isEnabled() ? "" : " (off)");
      }
    }
    return out;
  }
  // Signs in with three spaces that cover the expiry cases: "public" has no end date, "team" is
  // active and ends in 7 days and 3 hours, "old" ended two days ago. The dates are counted from
  // the current clock, so they do not age with the test.
  void signInWithSpaces() {
    const auto now = core::async::clock().now();
    set(bars_testing::testScope, std::optional<core::services::ProfileIdentityScope>({"p1", 1}));
    set(bars_testing::testWorkspaces,
        QList<core::services::WorkspaceItem>{
            {"public", "Public", true, false, std::nullopt},
            {"team", "Team", false, false, now.addDays(7).addSecs(3 * 3600)},
            {"old", "Old", false, true, now.addDays(-2)},
        });
    set(bars_testing::testActiveSpace, QStringLiteral("team"));
    signIn();
  }
  QList<QString> noticeTexts() const {
    QList<QString> out;
    for (const auto& n : notices) {
      out << n.message;
    }
    return out;
  }
  QStringList navigated;
  // Stands in for the router and only records the path, since mountBar() gives the bar none.
  features::shell::UserMenuNavigate navigate = [this](const QString& to) { navigated << to; };
};

TEST_F(UserMenuTest, TitleAndUserButtonFollowTheBarWidth) {
  auto* bar = mountBar(899);
  EXPECT_FALSE(bar->isTitleShown());
  // The bar is visible by now, so Qt delivers the resize event within resize() and the new layout
  // can be checked without draining events.
  bar->resize(900, AppTopBar::kHeight);
  EXPECT_TRUE(bar->isTitleShown());
  // Without a router the bar titles itself as if the path were "/".
  EXPECT_EQ(bar->title(), features::shell::appTopBarPageTitle("/", std::nullopt));
  EXPECT_FALSE(bar->userMenuButton()->isCompact());
  bar->resize(519, AppTopBar::kHeight);
  EXPECT_TRUE(bar->userMenuButton()->isCompact());
}

TEST_F(UserMenuTest, SignedOutMenuListsThePublicSpaceSettingsAndSignIn) {
  auto* bar = mountBar(1000);
  auto* button = bar->userMenuButton();
  EXPECT_EQ(button->buttonState().initial, "?");
  EXPECT_EQ(button->buttonState().name, QString::fromUtf8("未登录"));
  auto* menu = button->openMenu();
  ASSERT_NE(menu, nullptr);
  // The scope's space list is empty here, so the menu itself supplies the public entry.
  EXPECT_EQ(values(menu), QStringList({"workspace:public", "settings", "login"}));
  const auto entries = button->menuEntries();
  const auto space = std::find_if(entries.begin(), entries.end(),
                                  [](const auto& e) { return e.kind == features::shell::UserMenuEntryKind::workspace; });
  ASSERT_NE(space, entries.end());
  EXPECT_TRUE(space->current);
  EXPECT_FALSE(space->showsTrustBadge);
  EXPECT_EQ(space->subtitleKey, "common.default");
  menu->close();

  // Choosing a space while signed out does nothing.
  core::async::blockingWait(features::shell::onUserMenuSelected(button, container(), "workspace:team", {}, navigate));
  EXPECT_TRUE(notices.empty());
}

TEST_F(UserMenuTest, SignedInMenuListsSpacesAndAccountActions) {
  signInWithSpaces();
  auto* bar = mountBar(1000);
  auto* button = bar->userMenuButton();
  // The account is "ann lee" with an "ann@" address; the button shows the first letter in upper
  // case.
  EXPECT_EQ(button->buttonState().initial, "A");
  EXPECT_TRUE(button->buttonState().inSpace);
  // The active space is "team", whose 7 days and 3 hours left already count as near expiry.
  EXPECT_TRUE(button->buttonState().nearExpiry);
  auto* menu = button->openMenu();
  EXPECT_EQ(values(menu), QStringList({"workspace:public", "workspace:team", "edit", "sync_certs", "switch_profile",
                                       "manage_profiles", "settings", "unbind_device", "logout"}));
  // The expired space has no value, so it cannot be chosen.
  menu->close();

  // While a refresh runs the entry is disabled and says so.
  gateway->syncGate = std::make_shared<core::async::Completer<features::auth::SyncCertsResult>>();
  // The task is kept and not awaited: it runs up to the closed gate and stays there, which holds
  // the refresh in progress while the menu is opened again.
  auto refresh = features::shell::onUserMenuSelected(button, container(), "sync_certs", {}, navigate);
  core::async::drainEvents();
  menu = button->openMenu();
  EXPECT_TRUE(values(menu).contains("sync_certs (off)"));
  const auto entries = button->menuEntries();
  const auto sync = std::find_if(entries.begin(), entries.end(),
                                 [](const auto& e) { return e.value == std::optional<QString>("sync_certs"); });
  ASSERT_NE(sync, entries.end());
  EXPECT_EQ(sync->titleKey, "auth.syncing_certificates");
  menu->close();
  // Opening the gate lets the held refresh finish. The notice count is checked only after the
  // wait, and one notice shows that the start of the refresh announced nothing.
  gateway->syncGate->complete(features::auth::SyncCertsResult{.success = true});
  core::async::blockingWait(refresh);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::success);
  // The scope has no text table, so this message arrives as its bare key.
  EXPECT_EQ(notices.back().message, "auth.refresh_authorization.success");
}

// "Manage profiles" when the local profiles cannot be read opens no manager claiming this machine
// holds none: it says why, whatever failed, and the next press reads again.
TEST_F(UserMenuTest, ManagingProfilesThatCannotBeReadSaysWhyAndOpensNothing) {
  using core::services::CommonPublicFailure;
  using core::services::CommonPublicFailureKind;
  using core::services::GrpcStatusError;
  // Three cases fail with an exception and expect its public id in the notice, for example status
  // 14 as "VT-4001" and status 4 as "VT-4003". The last case has neither, so only the start of its
  // message is checked.
  const struct {
    const char* name;
    std::exception_ptr failure;  // none: the answer says it could not list them
    const char* id;
  } cases[] = {
      {"unavailable", std::make_exception_ptr(core::services::grpcPublicFailureFromError(GrpcStatusError(14, "down"))),
       "VT-4001"},
      {"past its deadline", std::make_exception_ptr(core::services::grpcPublicFailureFromError(GrpcStatusError(4, "late"))),
       "VT-4003"},
      {"bad answer", std::make_exception_ptr(CommonPublicFailure(1002, CommonPublicFailureKind::invalidRequest, false)),
       "VT-1002"},
      {"answer without the value", nullptr, nullptr},
  };
  signInWithSpaces();
  auto* bar = mountBar(1000);
  auto* button = bar->userMenuButton();
  // One profile does exist throughout, so a manager showing an empty list after a failed read
  // would be telling an untruth.
  gateway->profiles = {.success = true,
                       .profiles = {features::auth::LocalProfileSummary{"p1", "ann@example.com", "Ann", true}}};
  // The manager is a window of its own, so it is sought among the application's top-level widgets.
  // Only a visible one counts, as a closed dialog may exist until its deletion is processed.
  const auto manager = [] {
    for (auto* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == QLatin1String("user_menu_profile_manager") && w->isVisible()) return w;
    }
    return static_cast<QWidget*>(nullptr);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gateway->profilesFailure = c.failure;
    // Keeps each case to one fault: with an exception set the answer itself is good, and with none
    // the answer carries success = false.
    gateway->profiles.success = c.failure != nullptr;
    // Drops what the previous round left in the provider, so that each case begins with its own
    // failure.
    container().invalidate(features::auth::localProfilesProvider);
    // Notices pile up over the rounds, so each press is measured against the count before it.
    const auto before = notices.size();
    core::async::blockingWait(button->select("manage_profiles"));
    core::async::drainEvents();
    EXPECT_EQ(manager(), nullptr);
    ASSERT_EQ(notices.size(), before + 1) << "the press said nothing";
    EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::error);
    EXPECT_TRUE(notices.back().message.startsWith(QString::fromUtf8("无法读取本机账号"))) << notices.back().message.toStdString();
    if (c.id) EXPECT_TRUE(notices.back().message.contains(QString::fromLatin1(c.id))) << notices.back().message.toStdString();
    EXPECT_FALSE(notices.back().hasAction());
  }
  // Readable again: the next press reads afresh and opens the manager on what it read.
  gateway->profilesFailure = nullptr;
  gateway->profiles.success = true;
  // The provider is not invalidated this time: the press itself has to get past the failed read.
  // The wait ends while the manager is still open, so it can be looked up afterwards.
  core::async::blockingWait(button->select("manage_profiles"));
  core::async::drainEvents();
  auto* opened = manager();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->findChild<QWidget*>("user_menu_profiles_empty"), nullptr);
  // Closes the dialog and lets its pending events run, so that no visible manager is left for a
  // later search of the top-level widgets.
  static_cast<QDialog*>(opened)->reject();
  core::async::drainEvents();
}

// An expired space's trust badge is the status of that space, looked up by its id, not by its
// label (which found nothing and read as "checking" for ever).
TEST_F(UserMenuTest, AnExpiredSpacesTrustBadgeShowsThatSpacesStatus) {
  // The two spaces get opposite statuses, so a badge that took its status from the wrong space
  // would show it.
  gateway->trust.insert("old", features::auth::OsTrustStatusInfo{
                                   .success = true, .spaceId = "old", .kind = features::auth::OsTrustStatusKind::installed});
  gateway->trust.insert("team", features::auth::OsTrustStatusInfo{
                                    .success = true, .spaceId = "team", .kind = features::auth::OsTrustStatusKind::notInstalled});
  signInWithSpaces();
  auto* bar = mountBar(1000);
  auto* menu = bar->userMenuButton()->openMenu();
  ASSERT_NE(menu, nullptr);
  // The statuses arrive through the event loop after the menu opens; the badges are read once they
  // have settled.
  core::async::drainEvents();
  QStringList badges;
  for (auto* action : menu->actions()) {
    // Rows with badges are widgets inside the menu's actions, so they are reached through the
    // action's default widget. Plain actions have none and are skipped.
    auto* holder = qobject_cast<QWidgetAction*>(action) ? static_cast<QWidgetAction*>(action)->defaultWidget() : nullptr;
    if (holder == nullptr) continue;
    for (auto* badge : holder->findChildren<QWidget*>()) {
      if (badge->objectName().startsWith("user_menu_trust_")) badges << badge->objectName();
    }
  }
  // A badge's object name ends in the number of its status kind, which lets the test read the
  // status without looking at pixels or text.
  const auto kindName = [](features::auth::OsTrustStatusKind kind) {
    return QStringLiteral("user_menu_trust_") + QString::number(static_cast<int>(kind));
  };
  // Public (no status: unspecified), team, then the expired one.
  ASSERT_EQ(badges.size(), 3) << badges.join(",").toStdString();
  EXPECT_EQ(badges[1], kindName(features::auth::OsTrustStatusKind::notInstalled));
  EXPECT_EQ(badges[2], kindName(features::auth::OsTrustStatusKind::installed));
  menu->close();
}

TEST_F(UserMenuTest, GivenButtonsStandBeforeTheUserMenuAndSignInGoesThroughTheGivenOpener) {
  features::shell::AppTopBarParts parts;
  for (const char* name : {"first_part", "second_part"}) {
    // Only the pointer is captured, and it refers to a string literal, which outlives the builder
    // however late the bar calls it.
    parts.trailingButtons.emplace_back([name](QWidget* parent) {
      auto* button = new QWidget(parent);
      button->setObjectName(name);
      return button;
    });
  }
  parts.trailingButtons.emplace_back(nullptr);  // an empty slot adds nothing
  QList<bool> announced;
  // The list is handed over as a bound argument and not as a capture. A coroutine keeps its
  // parameters in its own frame but reaches captures through the lambda object, which may be gone
  // when it resumes.
  parts.openLogin = core::async::bindFrame(
      [](auto* announced, QWidget*, features::auth::AuthLoginDialogOptions options) -> QCoro::Task<> {
        *announced << options.announceSuccess;
        co_return;
      },
      &announced);
  auto* bar = new AppTopBar(nullptr, std::move(parts), &window);
  bar->resize(1000, AppTopBar::kHeight);
  window.show();
  core::async::drainEvents();
  const auto* first = bar->findChild<QWidget*>("first_part");
  const auto* second = bar->findChild<QWidget*>("second_part");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // x() counts from the parent's left edge, so these comparisons mean something only while the
  // three widgets share a parent. The events drained above let the row take its positions first.
  EXPECT_LT(first->x(), second->x());
  EXPECT_LT(second->x(), bar->userMenuButton()->x());

  core::async::blockingWait(bar->userMenuButton()->select("login"));
  // The menu's own success message replaces the dialog's.
  EXPECT_EQ(announced, QList<bool>({false}));
}

TEST_F(UserMenuTest, NavigationEntriesGoToTheirPages) {
  signInWithSpaces();
  auto* bar = mountBar(1000);
  for (const QString value : {"edit", "settings"}) {
    // The entry is run directly and not through the button, so that the fixture's callback
    // receives the path.
    core::async::blockingWait(features::shell::onUserMenuSelected(bar, container(), value, {}, navigate));
  }
  // "edit" leads to the profile page below the settings, so the two entries must not end on the
  // same path.
  EXPECT_EQ(navigated, QStringList({"/settings/profile", "/settings"}));
}

TEST_F(UserMenuTest, SignOutReportsSuccessOrTheNotifiersMessage) {
  signInWithSpaces();
  auto* bar = mountBar(1000);
  gateway->status = features::auth::AuthStatus::signedOut();  // as the node agent reads after it
  core::async::blockingWait(features::shell::onUserMenuSelected(bar, container(), "logout", {}, navigate));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].severity, AppFeedbackSeverity::success);
  EXPECT_EQ(notices[0].message, "user_menu.logged_out");
  // The notice alone would not prove that the gateway had been asked to sign out; its call record
  // does.
  EXPECT_TRUE(gateway->calls.contains("logout:signOut"));

  gateway->logoutAnswer = false;
  // The status still reads signed out from above, so the error comes from the gateway's refusal
  // alone.
  core::async::blockingWait(features::shell::onUserMenuSelected(bar, container(), "logout", {}, navigate));
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].severity, AppFeedbackSeverity::error);
  EXPECT_EQ(notices[1].message, QString::fromUtf8("退出失败，请重试"));
}

// "已退出登录" is said only once App shows nobody signed in: a node agent that answered the sign-out
// but still reports the account gets the failure text instead.
TEST_F(UserMenuTest, ASignOutThatTheStatusDoesNotShowIsNotReportedAsOne) {
  signInWithSpaces();
  auto* bar = mountBar(1000);
  // Unlike the test before, the gateway's status is left as signIn() set it, so reading it after
  // the sign-out still finds the account.
  core::async::blockingWait(features::shell::onUserMenuSelected(bar, container(), "logout", {}, navigate));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].severity, AppFeedbackSeverity::error);
  EXPECT_TRUE(container().read(features::auth::isLoggedInProvider));
}

TEST_F(UserMenuTest, SpaceSwitchReportsAMissingProfileOrAnUnavailableSpace) {
  // Signing in sets no profile scope, so the first switch has an account but no profile to switch
  // for.
  signIn();
  auto* bar = mountBar(1000);
  const QList<features::shell::UserMenuWorkspace> spaces{{"team", "Team", false, false, std::nullopt}};
  features::shell::switchActiveSpace(bar, container(), "team", spaces);
  // This refusal is reported within the call itself; the one further down comes through the event
  // loop and needs a drain first.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].message, "user_menu.switch_failed_profile");

  // The identity gateway of this build refuses every space.
  set(bars_testing::testScope, std::optional<core::services::ProfileIdentityScope>({"p1", 1}));
  (void)container().read(features::identity::profileSpaceProvider(core::services::ProfileIdentityScope{"p1", 1}));
  core::async::drainEvents();
  features::shell::switchActiveSpace(bar, container(), "team", spaces);
  core::async::drainEvents();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].severity, AppFeedbackSeverity::error);
}

}  // namespace
