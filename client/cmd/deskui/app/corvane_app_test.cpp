/*
 * Drives the root view of the desktop app through its real widgets, against provider containers
 * whose overrides stand for the node agent, the account and the storage set-up. Most tests share
 * one pattern: build the containers, build the app on them, change a provider or press a control,
 * then poll with spinUntil until the router, the gate or a widget shows the result. The polling
 * matters because providers, navigation and dialogs settle in later turns of the event loop, so a
 * check made straight after a change can still see the old state. The containers must outlive the
 * app that reads them, so they are declared first. The later tests exercise smaller pieces alone:
 * launch options, error reporting, quitting and the plugin channel initializer. The last fixture
 * sends mouse presses at window coordinates to the LAN peers page.
 */
#include "app/corvane_app.h"

#include "app/app_main.h"
#include "app/plugin_channel_initializer.h"
#include "app/root_access.h"
#include "app/running_root_test_support.h"
#include "app/startup_gate_view.h"
#include "app/startup_pages.h"
#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/i18n/language_providers.h"
#include "core/persistence/preferences_store.h"
#include "core/router/location.h"
#include "core/state/consumer.h"
#include "core/theme/theme_manager.h"
#include "core/theme/theme_prefs.h"
#include "core/update/node_agent_recovery_providers.h"
#include "core/update/supervised_fake_node_agent.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/placeholder_page.h"
#include "features/account/auth/domain/auth_notifier.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/presentation/auth_required_widget.h"
#include "features/account/identity/domain/profile_identity_scope.h"
#include "features/agent/domain/capabilities/mcp_install_review.h"
#include "features/agent/settings/presentation/mcp/mcp_install_plan_dialog.h"
#include "features/onboarding/data/onboarding_preferences.h"
#include "features/onboarding/presentation/startup_onboarding_page.h"
#include "features/settings/presentation/widgets/settings_page_frame.h"
#include "features/storage_setup/presentation/storage_setup_gate.h"
#include "features/storage_setup/presentation/storage_setup_page.h"
#include "features/storage_setup/presentation/storage_setup_readiness_providers.h"
#include "features/storage_setup/testing/storage_setup_test_support.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/lan/domain/lan_gateways.h"
#include "features/lan/testing/fake_lan_gateways.h"
#include "testing/find_control.h"

#include <gtest/gtest.h>

#include "core/update/client_update_service.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <set>
#include <stdexcept>

namespace app {
namespace {

using core::connection::testing::spinUntil;
using core::i18n::Language;

// A small fixed text table, so the expected labels don't depend on the shipped translations. The
// {app} slot is filled with the value of app.title: "About {app}" becomes "About Corvane".
const QHash<QString, QString> kTexts = {
    {"app.title", "Corvane"},
    {"menu.about", "About {app}"},
    {"menu.preferences", "Settings…"},
    {"menu.quit", "Quit {app}"},
};

// Runs the app in a main window and replaces its outward effects with counters and a list, so a
// test can check that a menu item or a visit got through without a dialog opening or the process
// ending.
class CorvaneAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CorvaneAppOptions options;
    options.window = &window;
    options.menuBar = window.menuBar();
    options.quit = [this] { ++quits; };
    options.about = [this] { ++abouts; };
    // The lambda is a coroutine, and a coroutine reads its captures from the closure, which may be
    // gone by the time it resumes. bindFrame passes the pointer as an argument instead, so it
    // lives in the coroutine's own frame.
    options.recordRouteVisit = core::async::bindFrame(
        [](auto* self, TelemetryRouteId id) -> QCoro::Task<> {
          self->visits.push_back(id);
          co_return;
        },
        this);
    options.pluginChannels = [](QObject* parent) {
      return std::make_unique<PluginChannelInitializer>(PluginChannelInitializer::Channels{}, parent);
    };
    app = new CorvaneApp(scope, std::move(options));
    // The window takes ownership of the app here, so the fixture keeps a plain pointer and must
    // not delete it.
    window.setCentralWidget(app);
    window.resize(1280, 850);
  }

  // The path leaves out the query, so settlesAt cannot tell "/llm" from "/llm?prompt=x". Tests
  // that care about the query use settlesAtLocation.
  QString path() { return app->router().location().path(); }
  // Both conditions are needed: the path may already match while a navigation is still running,
  // and a router at rest may still be at the old page. Returns false when the limit runs out, so
  // callers wrap it in an EXPECT or ASSERT.
  bool settlesAt(const QString& expected) {
    return spinUntil([&] { return !app->router().isNavigating() && path() == expected; }, 5000);
  }

  // Members are destroyed in reverse order, so the window and the app it owns go before the scope,
  // and the scope before its root. Moving the window above the containers would leave the app
  // reading destroyed providers.
  core::state::ProviderContainer root;
  core::state::ProviderContainer scope{
      root,
      {core::i18n::bootstrapLanguageProvider.overrideWithValue(Language::LANGUAGE_EN_US),
       core::i18n::bootstrapI18nProvider.overrideWithValue(
           std::optional<core::i18n::I18nService>(core::i18n::I18nService(kTexts, Language::LANGUAGE_EN_US)))}};
  QMainWindow window;
  CorvaneApp* app = nullptr;
  int quits = 0;
  int abouts = 0;
  std::vector<TelemetryRouteId> visits;
};

// The actions are found by position: 0 is About, 1 is Settings and 2 is Quit. A new menu item
// changes the size check and perhaps these indexes too.
TEST_F(CorvaneAppTest, MenuItemsUseTheTextsAndDoTheirWork) {
  // Lets the work queued by the app's construction run before the menu is read.
  core::async::drainEvents();
  const auto& items = app->menuActions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), "About Corvane");
  EXPECT_EQ(items[1]->text(), "Settings…");
  EXPECT_EQ(items[2]->text(), "Quit Corvane");
  EXPECT_EQ(window.windowTitle(), "Corvane");

  items[0]->trigger();
  items[1]->trigger();
  // The settings item navigates, which takes several turns, so it is waited for, while the two
  // counters are read directly.
  EXPECT_TRUE(settlesAt("/settings"));
  items[2]->trigger();
  EXPECT_EQ(abouts, 1);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(window.locale(), QLocale(QLocale::English, QLocale::UnitedStates));
}

// The window's own options, with no telemetry and no plugin channels.
CorvaneAppOptions quietOptions(QMainWindow& window) {
  // The about callback is left unset on purpose: that is what makes the app show its own About box
  // in the test below. The quit callback is unset as well, so tests with these options should
  // leave the Quit item alone.
  CorvaneAppOptions options;
  options.window = &window;
  options.menuBar = window.menuBar();
  // This coroutine captures nothing, so it has no closure state to lose and needs no bindFrame.
  options.recordRouteVisit = [](TelemetryRouteId) -> QCoro::Task<> { co_return; };
  options.pluginChannels = [](QObject* parent) {
    return std::make_unique<PluginChannelInitializer>(PluginChannelInitializer::Channels{}, parent);
  };
  return options;
}

// Without a stand-in the About item shows the product's own box: its name, its version and the
// way to the licences, with a button in the user's language (not a bare "OK").
TEST(CorvaneAppAbout, ShowsTheNameTheVersionAndTheLicences) {
  // Uses the loaded English table in place of kTexts, because the dialog needs texts that the
  // small table lacks. The override takes a finished value, so the load is waited for before the
  // container is built.
  core::state::ProviderContainer root;
  core::state::ProviderContainer scope{
      root,
      {core::i18n::bootstrapLanguageProvider.overrideWithValue(Language::LANGUAGE_EN_US),
       core::i18n::bootstrapI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(
           core::async::blockingWait(core::i18n::I18nService::load(Language::LANGUAGE_EN_US))))}};
  QMainWindow window;
  auto* app = new CorvaneApp(scope, quietOptions(window));
  window.setCentralWidget(app);
  window.resize(1000, 660);
  window.show();
  core::async::drainEvents();
  app->menuActions()[0]->trigger();
  QWidget* about = nullptr;
  // The predicate also stores what it finds, so about is set once the wait succeeds. The ASSERT
  // stops the test before a null dialog is used.
  ASSERT_TRUE(spinUntil([&] { return (about = window.findChild<QWidget*>("about_dialog")) != nullptr; }, 3000));
  // Named after the product, in the window's language (whichever table it has loaded).
  EXPECT_TRUE(about->accessibleName().contains("Corvane")) << about->accessibleName().toStdString();
  auto* version = about->findChild<QLabel*>("about_dialog_version");
  ASSERT_NE(version, nullptr);
  // The leading space makes the version a whole word. With version 1.2, a label ending in " 1.2"
  // passes and one ending in "11.2" fails, which a plain suffix check would accept.
  EXPECT_TRUE(version->text().endsWith(" " + core::update::ClientUpdateService::clientVersion())) << version->text().toStdString();
  const QString close = about->findChild<QPushButton*>("about_dialog_close")->text();
  EXPECT_FALSE(close.isEmpty());
  EXPECT_NE(close, "OK");
  // Text keys are dotted, as in "menu.about", so a full stop in the label means the lookup fell
  // through and the raw key is on the button.
  EXPECT_FALSE(close.contains('.')) << "a text key";
  about->findChild<QPushButton*>("about_dialog_licences")->click();
  EXPECT_TRUE(spinUntil([&] { return about->findChild<QWidget*>("settings_licences_dialog") != nullptr; }, 3000));
}

// The window's menu bar belongs to no page: it follows the look the user picks like the rest of
// the window, in both directions.
TEST(CorvaneAppMenuBar, TakesTheLookTheUserPicks) {
  // Needs no language overrides, since the test looks at painted colours and not at texts.
  core::state::ProviderContainer scope;
  // As at a start: the window shows with the start-up look before the menu bar is made.
  installStartupThemes(core::theme::ThemeMode::light);
  QMainWindow window;
  window.setCentralWidget(new QWidget);
  window.resize(900, 600);
  window.show();
  core::async::drainEvents();
  // Replacing the central widget deletes the plain one set above. The app therefore arrives in a
  // window that is already shown, and its menu bar has to pick up a look that was applied earlier.
  window.setCentralWidget(new CorvaneApp(scope, quietOptions(window)));
  core::async::drainEvents();
  // The bar's empty end, past its items.
  const auto fill = [&window] {
    QMenuBar* bar = window.menuBar();
    // Reads a painted pixel and not the palette, so a style that ignores the palette is caught
    // too. In a bar 900 wide the sample is at x = 896, halfway down, clear of the items at the
    // other end.
    return bar->grab().toImage().pixelColor(bar->width() - 4, bar->height() / 2);
  };
  // Goes through the provider, the way a user's choice does, and not straight to the theme
  // manager. Each set is waited for and the events drained before the bar is grabbed, or the grab
  // could show the previous look.
  auto& mode = scope.read(core::theme::themeModeProvider.notifier());
  (void)core::async::blockingWait(mode.set(core::theme::ThemeMode::dark));
  core::async::drainEvents();
  // Lightness runs from 0 to 255. The limits, below 100 for dark and above 160 for light, leave a
  // gap, so a bar stuck at a middle grey such as 130 fails both checks.
  EXPECT_LT(fill().lightness(), 100) << fill().name().toStdString();
  (void)core::async::blockingWait(mode.set(core::theme::ThemeMode::light));
  core::async::drainEvents();
  EXPECT_GT(fill().lightness(), 160) << fill().name().toStdString();
  (void)core::async::blockingWait(mode.set(core::theme::ThemeMode::system));
}

// Every row of the settings page that leads somewhere opens a real page (its route, or a page
// pushed on the settings stack), never a stand-in.
TEST_F(CorvaneAppTest, EverySettingsRowOpensARealPage) {
  // A row counts as leading somewhere when it is enabled and holds a chevron. The list is gathered
  // afresh on each call because navigation may rebuild the page and leave old pointers dangling.
  const auto rows = [this] {
    QList<QAbstractButton*> out;
    for (auto* tile : app->router().currentPage()->findChildren<QAbstractButton*>()) {
      if (tile->findChild<QWidget*>(QStringLiteral("settings_tile_chevron")) != nullptr && tile->isEnabled()) {
        out << tile;
      }
    }
    return out;
  };
  window.show();
  // The EXPECT records a failed navigation but lets the caller go on, so one bad step does not
  // hide the rows after it.
  const auto go = [this](const char* location) {
    app->router().go(QString::fromLatin1(location));
    EXPECT_TRUE(settlesAt(QString::fromLatin1(location)));
  };
  // For clicks whose destination is not known beforehand: it waits until the router is at rest,
  // then drains what the arrival queued. A row that does not navigate passes the wait at once.
  const auto settle = [this] {
    spinUntil([this] { return !app->router().isNavigating(); }, 5000);
    core::async::drainEvents();
  };
  go("/settings");
  const auto count = rows().size();
  // Without a lower bound, a renamed chevron would give zero rows and the loop below would pass
  // without testing anything.
  ASSERT_GE(count, 10);
  int opened = 0;
  for (qsizetype i = 0; i < count; ++i) {
    // The previous row may have left the settings page, so each round returns there before it
    // collects the rows again.
    go("/settings");
    // QList::value gives a null pointer for an index past the end, so a page that now has fewer
    // rows fails the ASSERT instead of reading out of bounds.
    auto* tile = rows().value(i);
    ASSERT_NE(tile, nullptr) << i;
    auto* navigator = features::settings::SettingsNavigator::of(tile);
    ASSERT_NE(navigator, nullptr) << i;
    // Empties the settings stack down to its first page. Otherwise a page pushed by an earlier row
    // would make the depth test below credit this row with it.
    while (navigator->pop()) {
    }
    settle();
    // Taken before the click, because the click may destroy the tile. The accessible name labels
    // failures for rows that have no object name.
    const std::string row = (tile->objectName().isEmpty() ? tile->accessibleName() : tile->objectName()).toStdString();
    tile->click();
    settle();
    // Sorts the outcome into three cases. A path other than "/settings" means the row opened a
    // route, so the current page is judged; the same path with a depth of 2 means it pushed a
    // page, so the top one is judged; the same path at depth 1 gives null.
    QWidget* shown = app->router().location().path() != QLatin1String("/settings")
                         ? app->router().currentPage()
                         : (navigator->depth() > 1 ? navigator->top() : nullptr);
    if (shown == nullptr) {
      continue;  // a row that acts in place (the update check) rather than leading somewhere
    }
    ++opened;
    EXPECT_EQ(qobject_cast<core::widgets::PlaceholderPage*>(shown), nullptr) << row;
    EXPECT_NE(shown->objectName(), "settings_destination_placeholder") << row;
    EXPECT_EQ(shown->findChild<QWidget*>(QStringLiteral("settings_destination_placeholder")), nullptr) << row;
  }
  // Rows that act in place are skipped above, so this bound keeps the test from passing when
  // clicks stop opening pages.
  EXPECT_GE(opened, 8);
}

TEST_F(CorvaneAppTest, LanguageChangeRelabelsTheMenuAndTheLocale) {
  core::async::drainEvents();
  // The change is started and not waited for. The loop below runs until the new label appears,
  // which is the effect the test is after.
  auto change = scope.read(core::i18n::languageProvider.notifier()).set(Language::LANGUAGE_ZH_TW);
  const auto relabelled = [&] {
    // The menu may be empty for a moment while it is rebuilt, so the size is checked before the
    // first item is read.
    return !app->menuActions().isEmpty() && app->menuActions()[0]->text() == QString::fromUtf8("關於 Corvane");
  };
  ASSERT_TRUE(spinUntil(relabelled, 5000));
  EXPECT_EQ(app->menuActions()[2]->text(), QString::fromUtf8("結束 Corvane"));
  EXPECT_EQ(window.locale(), QLocale(QLocale::Chinese, QLocale::Taiwan));
}

TEST_F(CorvaneAppTest, ShortcutsOpenTheirLocationsAndVisitsAreRecorded) {
  window.show();
  window.activateWindow();
  // Key shortcuts are delivered to the active window, so the keys below would be lost if they were
  // sent before activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(settlesAt("/"));
  QTest::keyClick(&window, Qt::Key_7, Qt::ControlModifier);
  EXPECT_TRUE(settlesAt("/llm"));
  // An event drain is used here because there is no arrival to wait for: the check is that the
  // path stays where it was.
  QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);  // no branch 0: nothing
  core::async::drainEvents();
  EXPECT_EQ(path(), "/llm");
  QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(settlesAt("/file-index"));
  QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_TRUE(settlesAt("/settings"));
  // Four places are visited: "/", "/llm", "/file-index" and "/settings". The count is a lower
  // bound, and only the first and last entries are compared.
  ASSERT_GE(visits.size(), 4u);
  EXPECT_EQ(visits.front(), telemetryRouteIdForPath("/"));
  EXPECT_EQ(visits.back(), telemetryRouteIdForPath("/settings"));
}

TEST_F(CorvaneAppTest, FeedbackShowsAsSnackBarAndLeavesOnNavigation) {
  window.show();
  ASSERT_TRUE(settlesAt("/"));
  // The message is put into the provider and not handed to a widget, so the test covers the root
  // view's part in turning feedback into a snack bar.
  scope.read(core::feedback::appFeedbackProvider.notifier()).success("Saved");
  ASSERT_TRUE(spinUntil([&] { return !window.findChildren<core::widgets::AppSnackBar*>().isEmpty(); }, 5000));
  auto bars = window.findChildren<core::widgets::AppSnackBar*>();
  EXPECT_TRUE(bars.front()->lines().contains("Saved"));
  // The bar may be deleted or merely hidden when the page changes. The QPointer turns null on
  // deletion, so both outcomes can be checked without touching a dead widget.
  QPointer<core::widgets::AppSnackBar> bar = bars.front();
  app->router().go("/image-tools");
  EXPECT_TRUE(spinUntil([&] { return bar.isNull() || !bar->isVisible(); }, 5000));
}

// The first start throws, so the initializer stays uninitialized. A theme change then rebuilds the
// root, which tries again and succeeds; a second theme change must not start it a third time.
TEST(CorvaneAppPluginChannels, StartOnceReadyAndSignedInAndRetryOnTheNextRebuildAfterAFailure) {
  core::state::ProviderContainer root({features::storage_setup::storageSetupReadyProvider.overrideWithValue(true),
                                       features::auth::isLoggedInProvider.overrideWithValue(true)});
  core::state::ProviderContainer scope(root, {});
  // Declared before the app, because the coroutine writes through a pointer to it for as long as
  // the app lives.
  int starts = 0;
  CorvaneAppOptions options;
  options.recordRouteVisit = [](TelemetryRouteId) -> QCoro::Task<> { co_return; };
  options.pluginChannels = [&starts](QObject* parent) {
    PluginChannelInitializer::Channels channels;
    channels.initialize = core::async::bindFrame(
        [](auto* starts) -> QCoro::Task<> {
          // Counts the attempt before it may throw, so the failed start is included: 1 after the
          // failure, 2 after the retry.
          if (++*starts == 1) {
            throw std::runtime_error("status watch refused");
          }
          co_return;
        },
        &starts);
    channels.suspend = []() -> QCoro::Task<> { co_return; };
    return std::make_unique<PluginChannelInitializer>(channels, parent);
  };
  // The storage status settles in a later turn; the root looks again when it does.
  (void)scope.read(features::storage_setup::storageSetupReadyProvider);
  core::async::drainEvents();
  CorvaneApp app(scope, std::move(options));
  ASSERT_TRUE(spinUntil([&] { return starts == 1; }, 5000));
  // The count reaches 1 before the exception leaves the coroutine. Draining lets the failure
  // arrive before initialized() is read.
  core::async::drainEvents();
  EXPECT_FALSE(app.pluginChannels().initialized());
  // The theme serves here as a plain reason to rebuild: neither the storage nor the sign-in state
  // changes.
  core::theme::ThemeManager::instance().setMode(core::theme::ThemeMode::dark);
  ASSERT_TRUE(spinUntil([&] { return starts == 2; }, 5000));
  EXPECT_TRUE(app.pluginChannels().initialized());
  // Does two jobs: it puts the shared theme manager back to system for later tests, and it is the
  // further rebuild that must leave the count at 2.
  core::theme::ThemeManager::instance().setMode(core::theme::ThemeMode::system);
  core::async::drainEvents();
  EXPECT_EQ(starts, 2);
}

// A root view that records no visits and starts no plugin channels.
CorvaneAppOptions quietOptions() {
  // With no window or menu bar set, the app can be a local variable in a test that needs just its
  // router and guards.
  CorvaneAppOptions options;
  options.recordRouteVisit = [](TelemetryRouteId) -> QCoro::Task<> { co_return; };
  options.pluginChannels = [](QObject* parent) {
    return std::make_unique<PluginChannelInitializer>(PluginChannelInitializer::Channels{}, parent);
  };
  return options;
}

// Compares the whole location with its query, because the sign-in prompt carries the feature name
// and the return address there.
bool settlesAtLocation(CorvaneApp& app, const QString& expected) {
  return spinUntil([&] { return !app.router().isNavigating() && app.router().location().toString() == expected; }, 5000);
}

// Whether storage set-up is complete, as the test says.
const core::state::StateProvider<bool> testStorageReady([](core::state::Ref&) { return false; });

// The guard has to look again when the storage state changes, not just on navigation: the user is
// already on "/llm" when set-up completes and is moved from there without a call to go.
TEST(CorvaneAppGuard, GuestsAreSentToSignInOnceStorageSetUpCompletes) {
  // The storage override watches a test provider, so setting that provider recomputes it. A fixed
  // value could not change halfway through the test.
  core::state::ProviderContainer root(
      {features::storage_setup::storageSetupReadyProvider.overrideWith(
           [](core::state::Ref& ref) -> QCoro::Task<bool> { co_return ref.watch(testStorageReady); }),
       features::auth::authStatusProvider.overrideWithValue(features::auth::AuthStatus::signedOut())});
  core::state::ProviderContainer scope(root, {});
  CorvaneApp app(scope, quietOptions());
  const auto settlesAt = [&](const QString& expected) { return settlesAtLocation(app, expected); };
  // Storage is not ready yet, so the guest is let through to a page that is guarded later.
  app.router().go("/llm");
  EXPECT_TRUE(settlesAt("/llm"));
  scope.read(testStorageReady.notifier()).setState(true);
  // Query values are form-encoded: a space becomes "+" and "/" becomes "%2F", so the return
  // address "/llm" reads "%2Fllm".
  EXPECT_TRUE(settlesAt("/auth/required?featureName=AI+%E5%B7%A5%E4%BD%9C%E5%8F%B0&returnTo=%2Fllm"));
  app.router().go("/text-analysis");  // not guarded
  EXPECT_TRUE(settlesAt("/text-analysis"));
}

// The account the guard tests switch. It starts signed in as u1, and setting it stands for a
// sign-in or a sign-out.
const core::state::StateProvider<features::auth::AuthStatus> testAccount(
    [](core::state::Ref&) { return features::auth::AuthStatus{.loggedIn = true, .userId = QStringLiteral("u1")}; });

// Because it watches testAccount, each change there runs it again. It is a coroutine, so the new
// status may arrive in a later turn, which is why the tests wait on isLoggedInProvider before they
// go on.
QCoro::Task<features::auth::AuthStatus> testAccountStatus(core::state::Ref& ref) { co_return ref.watch(testAccount); }

// A sign-out takes the user off a sign-in-only page to its prompt at once, without a navigation.
// A page open to guests stays.
TEST(CorvaneAppGuard, ASignOutShowsTheSignInPromptOfTheOpenPageAtOnce) {
  core::state::ProviderContainer root({features::storage_setup::storageSetupReadyProvider.overrideWithValue(true),
                                       features::auth::authStatusProvider.overrideWith(testAccountStatus)});
  core::state::ProviderContainer scope(root, {});
  CorvaneApp app(scope, quietOptions());
  const auto settlesAt = [&](const QString& expected) { return settlesAtLocation(app, expected); };
  // As a user would, one at a time: each sign-in or sign-out is seen before the next step.
  const auto signIn = [&](bool in) {
    // An ASSERT inside a lambda returns from the lambda alone, so after a failed wait the test is
    // marked failed but the loop still carries on.
    scope.read(testAccount.notifier())
        .setState(in ? features::auth::AuthStatus{.loggedIn = true, .userId = QStringLiteral("u1")}
                     : features::auth::AuthStatus::signedOut());
    ASSERT_TRUE(spinUntil([&] { return scope.read(features::auth::isLoggedInProvider) == in; }, 5000));
  };
  // Pairs each location with where a sign-out must lead. The first row shows that the query
  // survives: "/llm?prompt=x" returns as "%2Fllm%3Fprompt%3Dx". The last row has the same value
  // twice, as that page is open to guests.
  const struct {
    const char* location;
    const char* prompt;
  } cases[] = {
      {"/llm?prompt=x", "/auth/required?featureName=AI+%E5%B7%A5%E4%BD%9C%E5%8F%B0&returnTo=%2Fllm%3Fprompt%3Dx"},
      {"/knowledge-base",
       "/auth/required?featureName=%E7%9F%A5%E8%AF%86%E5%BA%93%E7%AE%A1%E7%90%86&returnTo=%2Fknowledge-base"},
      {"/settings/support",
       "/auth/required?featureName=%E5%B8%AE%E5%8A%A9%E4%B8%8E%E6%94%AF%E6%8C%81&returnTo=%2Fsettings%2Fsupport"},
      {"/text-analysis", "/text-analysis"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    // The previous round ended signed out, so the page can be opened only after signing in again.
    signIn(true);
    app.router().go(QString::fromUtf8(c.location));
    ASSERT_TRUE(settlesAt(QString::fromUtf8(c.location)));
    signIn(false);
    EXPECT_TRUE(settlesAt(QString::fromUtf8(c.prompt)));
  }
}

// A tab that reads account data asks for the sign-in as its route does: the classifier, reached
// as a tab of the text analysis page that stays open to guests. Each session gets its own page.
TEST(CorvaneAppGuard, TheClassifierTabShowsTheSignInPromptSignedOutAndAPageOfItsOwnToEachSession) {
  // Unlike the test above, this one also installs the signed-in session scope, and it needs a
  // shown window because it looks at widgets and not just at locations.
  core::state::ProviderContainer root({features::storage_setup::storageSetupReadyProvider.overrideWithValue(true),
                                       features::auth::authStatusProvider.overrideWith(testAccountStatus),
                                       features::identity::signedInSessionScope()});
  core::state::ProviderContainer scope(root, {});
  QMainWindow window;
  auto options = quietOptions();
  options.window = &window;
  auto* shown = new CorvaneApp(scope, std::move(options));
  window.setCentralWidget(shown);
  window.resize(1280, 850);
  window.show();
  CorvaneApp& app = *shown;
  // A null user id means signed out. The wait compares the signed-in flag alone, so a change
  // straight from one user to another would not be waited for; the test signs out in between.
  const auto account = [&](const char* userId) {
    scope.read(testAccount.notifier())
        .setState(userId != nullptr ? features::auth::AuthStatus{.loggedIn = true, .userId = QString::fromUtf8(userId)}
                                    : features::auth::AuthStatus::signedOut());
    ASSERT_TRUE(spinUntil([&] { return scope.read(features::auth::isLoggedInProvider) == (userId != nullptr); }, 5000));
  };
  account("u1");
  app.router().go(QStringLiteral("/text-analysis"));
  ASSERT_TRUE(settlesAtLocation(app, QStringLiteral("/text-analysis")));
  auto* tabs = app.findChild<core::widgets::LazyTabView*>(QStringLiteral("text_analysis_tabs"));
  ASSERT_NE(tabs, nullptr);
  // The tab view is lazy, so the classifier's content is created once its tab is selected.
  tabs->setCurrentIndex(1);
  // The guard may be the tab's content itself or sit inside it, so both are tried. It is looked up
  // again on each use because a session change may replace it.
  const auto tab = [&] {
    auto* content = tabs->currentContent();
    auto* guard = qobject_cast<features::auth::AuthRequiredWidget*>(content);
    return guard != nullptr ? guard : content->findChild<features::auth::AuthRequiredWidget*>();
  };
  ASSERT_TRUE(spinUntil([&] { return tab() != nullptr && tab()->child() != nullptr; }, 5000));
  // Turns null when the page is destroyed. This lets the next step prove that the page of u1 is
  // gone and not just hidden behind the prompt.
  QPointer<QWidget> first = tab()->child();

  account(nullptr);
  EXPECT_TRUE(spinUntil([&] { return tab()->showsPrompt() && !first; }, 5000)) << "the page of the last session stayed";
  EXPECT_EQ(tab()->child(), nullptr);
  // The tab asks for the sign-in in place. The route is open to guests, so the location must not
  // change to the prompt page.
  EXPECT_EQ(app.router().location().path(), QStringLiteral("/text-analysis"));

  // The earlier page was destroyed at sign-out, so a child seen now was built for u2 and cannot
  // carry over what u1 had on screen.
  account("u2");
  EXPECT_TRUE(spinUntil([&] { return !tab()->showsPrompt() && tab()->child() != nullptr; }, 5000));
}

using testing::RunningRoot;

// First run through the real root: the storage gate in the page area shows the start-up
// onboarding, its last step sets up the directory, and the completion lands in the preferences.
TEST(CorvaneAppFirstRun, TheGateShowsTheOnboardingWhoseCompletionIsStoredAndItsLoadingViewIsTheBrandPanel) {
  namespace storage = features::storage_setup;
  // The answers are queued in the order the flow needs them: the first sends the gate to the
  // onboarding, the second lets it show the app once the directory is set up.
  auto gateway = std::make_shared<storage::testing::FakeStorageSetupGateway>();
  gateway->answer(storage::testing::setupRequiredStatus());
  gateway->answer(storage::testing::readyStatus());
  core::state::ProviderContainer root(
      {core::connection::isConnectedProvider.overrideWithValue(true),
       storage::storageSetupGatewayProvider.overrideWithValue(std::shared_ptr<storage::StorageSetupGateway>(gateway))});
  RunningRoot running(root);
  auto* gate = running.gate();
  ASSERT_NE(gate, nullptr);
  // Takes the container from the gate itself, so that the invalidation further down reaches the
  // same providers the gate reads.
  auto& scope = *core::state::findScope(gate);
  ASSERT_TRUE(spinUntil([&] { return gate->currentView() == storage::StorageSetupGateView::onboarding; }, 5000))
      << static_cast<int>(gate->currentView());
  auto* onboarding = qobject_cast<features::onboarding::StartupOnboardingPage*>(gate->overlayContent());
  ASSERT_NE(onboarding, nullptr);
  EXPECT_EQ(onboarding->currentStep(), features::onboarding::OnboardingStep::welcome);
  // Two clicks lead from the welcome step to the storage step. The button is waited for each time,
  // as a click on a disabled button does nothing.
  for (int step = 1; step <= 2; ++step) {
    ASSERT_TRUE(spinUntil([&] { return onboarding->nextButton()->isEnabled(); }, 5000));
    onboarding->nextButton()->click();
  }
  ASSERT_EQ(onboarding->currentStep(), features::onboarding::OnboardingStep::storageSetup);

  auto* setup = onboarding->findChild<storage::StorageSetupPage*>();
  ASSERT_NE(setup, nullptr);
  auto* path = setup->findChild<QLineEdit*>("storage_setup_path_input");
  path->setText("/data/corvane");
  setup->findChild<QPushButton*>("storage_setup_validate_directory")->click();
  // Validation is asynchronous and has to finish before the initialize button can act.
  ASSERT_TRUE(spinUntil([&] { return setup->canInitialize(); }, 5000));
  setup->findChild<QPushButton*>("storage_setup_initialize")->click();
  ASSERT_TRUE(spinUntil([&] { return gate->currentView() == storage::StorageSetupGateView::app; }, 5000));
  // Compares the whole list, so a second initialization or a changed path would fail as well.
  EXPECT_EQ(gateway->initializedPaths, QStringList{"/data/corvane"});
  auto& preferences = core::persistence::PreferencesStore::shared();
  // The completion may be written after the gate has already moved on, so it is waited for.
  EXPECT_TRUE(spinUntil(
      [&] { return preferences.getInt(features::onboarding::kOnboardingCompletedVersionKey) == 1; }, 5000));
  // Matches the two advances made above: the stored step is 2 on the storage page.
  EXPECT_EQ(preferences.getInt(features::onboarding::kOnboardingStepKey), 2);

  // A re-read looks like the splash: the start-up brand panel is the whole loading view.
  gateway->holdStatus = true;
  scope.invalidate(storage::storageSetupStatusProvider);
  ASSERT_TRUE(spinUntil([&] { return gate->currentView() == storage::StorageSetupGateView::loading; }, 5000));
  auto* brand = gate->overlayContent()->findChild<StartupBrandPanel*>();
  ASSERT_NE(brand, nullptr);
  EXPECT_EQ(brand->objectName(), "startup_brand");
  // Answers the read that was held back, which ends the loading view and brings the app back.
  gateway->heldStatus->complete(storage::testing::readyStatus());
  EXPECT_TRUE(spinUntil([&] { return gate->currentView() == storage::StorageSetupGateView::app; }, 5000));
}

// The node agent's process lives but the port file names a port on which nothing listens: the
// gate says it cannot reach it, then that it restarts it, then the app shows. (A short schedule on
// the real clock; the schedule itself runs on the fake clock in the recovery's own tests.)
TEST(CorvaneAppRecovery, ALiveNodeAgentBehindAClosedPortIsRestartedAndTheGateSaysSo) {
  namespace storage = features::storage_setup;
  using core::update::NodeAgentRecoveryPhase;
  // The scripted agent reports healthy and storage ready, so once a connection works nothing else
  // can keep the gate closed. The three 100 ms values keep the recovery quick enough for a real
  // clock.
  core::update::testing::SupervisedFakeNodeAgent agent(
      R"({"health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {
        "/vantrel.facade.storage.StorageSetupService/GetStorageSetupStatus": [{"response": {
          "storageRoot": "/data", "storageInitialized": true, "runtimeReady": true,
          "runtimePhase": "STORAGE_RUNTIME_PHASE_READY"}}]}})",
      false, {std::chrono::milliseconds(100), std::chrono::milliseconds(100), std::chrono::milliseconds(100)});
  // The wrapper coroutine returns true after the start, so blockingWait has a value for the ASSERT
  // to check.
  ASSERT_TRUE(core::async::blockingWait(core::async::bindFrame(
      [](auto* agent) -> QCoro::Task<bool> {
        co_await agent->supervisor().startIfNeeded();
        co_return true;
      },
      &agent)()));
  const auto first = agent.agent();
  // Done after the process has started and before the connector initializes, so the connector
  // meets the closed port from its first attempt while the process is still alive.
  agent.pointPortFileAtAClosedPort();
  core::update::NodeAgentRecovery recovery(agent.supervisor(), agent.connector());
  core::async::blockingWait(agent.connector().initialize());
  recovery.start();

  core::state::ProviderContainer root(
      {core::connection::nodeAgentConnectorProvider.overrideWithValue(&agent.connector()),
       core::update::nodeAgentRecoveryProvider.overrideWithValue(&recovery)});
  RunningRoot running(root);
  auto* gate = running.gate();
  ASSERT_NE(gate, nullptr);
  // The modes follow one another while the loop runs, so each poll adds the one on show. Looking
  // just at the end would find the app and none of the messages.
  std::set<storage::NodeAgentViewMode> said;
  ASSERT_TRUE(spinUntil(
      [&] {
        if (auto* view = qobject_cast<storage::StorageSetupNodeAgent*>(gate->overlayContent())) {
          said.insert(view->mode());
        }
        return gate->currentView() == storage::StorageSetupGateView::app;
      },
      30'000))
      << static_cast<int>(gate->currentView());
  // Either mode will do, since polling may miss a short one. The restart message is required, and
  // the failure one must not have been shown at a poll.
  EXPECT_TRUE(said.count(storage::NodeAgentViewMode::unreachable) || said.count(storage::NodeAgentViewMode::reconnecting));
  EXPECT_TRUE(said.count(storage::NodeAgentViewMode::restarting));
  EXPECT_FALSE(said.count(storage::NodeAgentViewMode::failed));
  // A different agent than at the start proves that the process was replaced and that the gate did
  // not simply reconnect to the old one.
  EXPECT_NE(agent.agent(), first);
  EXPECT_EQ(recovery.phase(), NodeAgentRecoveryPhase::idle);
}
// The node agent restarts under a signed-in App (a new process on a new port, which knows no
// session): the signed-in state follows what the new node agent says, and signing in again shows.
TEST(CorvaneAppRecovery, TheSignedInStateFollowsTheNodeAgentAcrossARestart) {
  // The script keeps a small state: a login sets auth to "in", and the status call reports a
  // signed-in user just while that holds. A restarted agent begins without it and answers loggedIn
  // false.
  core::update::testing::SupervisedFakeNodeAgent agent(
      R"({"health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {
        "/vantrel.facade.storage.StorageSetupService/GetStorageSetupStatus": [{"response": {
          "storageRoot": "/data", "storageInitialized": true, "runtimeReady": true,
          "runtimePhase": "STORAGE_RUNTIME_PHASE_READY"}}],
        "/vantrel.facade.auth.AuthFacadeService/Login": [{"setState": {"auth": "in"}, "response": {
          "success": true, "message": "登录成功", "user": {"userId": "u1", "email": "a@b.c"}}}],
        "/vantrel.facade.auth.AuthFacadeService/GetAuthStatus": [
          {"whenState": {"auth": "in"}, "response": {"loggedIn": true, "userId": "u1", "email": "a@b.c"}},
          {"response": {"loggedIn": false}}]}})",
      false, {std::chrono::milliseconds(100), std::chrono::milliseconds(100), std::chrono::milliseconds(100)});
  ASSERT_TRUE(core::async::blockingWait(core::async::bindFrame(
      [](auto* agent) -> QCoro::Task<bool> {
        co_await agent->supervisor().startIfNeeded();
        co_return true;
      },
      &agent)()));
  core::update::NodeAgentRecovery recovery(agent.supervisor(), agent.connector());
  core::async::blockingWait(agent.connector().initialize());
  recovery.start();
  // Starts from the app's real root overrides, so the account wiring under test is the one the app
  // uses, and adds the fake connector and the recovery to them.
  auto overrides = rootScopeOverrides();
  overrides.push_back(core::connection::nodeAgentConnectorProvider.overrideWithValue(&agent.connector()));
  overrides.push_back(core::update::nodeAgentRecoveryProvider.overrideWithValue(&recovery));
  core::state::ProviderContainer root(std::move(overrides));
  bool signedIn = false;
  // Mirrors the provider into a plain flag. Firing at once gives the flag the current value, and
  // the handle is kept so that the subscription lasts for the test.
  auto follow = root.listen(features::auth::isLoggedInProvider, [&](const bool& value) { signedIn = value; },
                            {.fireImmediately = true});
  auto signIn = [&] {
    return core::async::blockingWait(
        root.read(features::auth::authNotifierProvider.notifier()).login("a@b.c", "hash", "c", "a"));
  };
  // The first status read has to be over before the login, so that its signed-out answer cannot
  // arrive afterwards and blur the result.
  ASSERT_TRUE(spinUntil([&] { return root.read(features::auth::authStatusProvider).hasValue(); }, 10'000));
  ASSERT_TRUE(signIn());
  ASSERT_TRUE(spinUntil([&] { return signedIn; }, 10'000));

  ASSERT_TRUE(core::update::testing::restartTheNodeAgent(agent, recovery));
  // The signed-out state must be seen before signing in again. Otherwise the last wait could pass
  // on the flag left over from the first session.
  EXPECT_TRUE(spinUntil([&] { return !signedIn; }, 10'000)) << "still signed in to a node agent that forgot the session";
  ASSERT_TRUE(signIn());
  EXPECT_TRUE(spinUntil([&] { return signedIn; }, 10'000)) << "the sign-in said it worked, App stayed signed out";
}

// Unwired, the review declines every plan; the root scope puts the MCP settings' plan dialog there.
TEST(RootScope, TheMcpInstallReviewIsThePlanDialog) {
  core::state::ProviderContainer root(rootScopeOverrides());
  QWidget host;
  host.resize(900, 700);
  // The dialog finds its providers through the widget it opens on, so the host needs the container
  // before the review is called.
  core::state::attachScope(host, root);
  host.show();
  const auto review = root.read(features::agent::mcpInstallReviewProvider);
  features::agent::MCPServerInstallPlan plan;
  plan.marketId = QStringLiteral("m1");
  // The two levels tell silence from refusal: an empty outer optional means the review has not
  // answered, and a set outer one with an empty inner one means the plan was declined.
  std::optional<std::optional<QList<features::agent::MCPInstallSecretInput>>> answer;
  // The review, the host and the plan come into the coroutine's frame: a temporary closure would be
  // gone when the dialog's answer resumes it.
  auto running = core::async::bindFrame([](auto review, QWidget* host, features::agent::MCPServerInstallPlan plan,
                                           auto* out) -> QCoro::Task<> { *out = co_await review(host, plan); },
                                        review, &host, plan, &answer)();
  // The coroutine is suspended at the review by now; draining lets the dialog appear under the
  // host.
  core::async::drainEvents();
  auto* dialog = host.findChild<features::agent::MCPInstallPlanDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->reject();
  // The rejection resumes the coroutine, which writes the answer. Reading it before this drain
  // could find it still empty.
  core::async::drainEvents();
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->has_value());
}

TEST(ReportFrameworkError, LogsEveryErrorButTheKnownKeyboardStateOne) {
  // Has to exist before the first report, since it checks that a message was left out.
  core::connection::testing::LogCapture log;
  const auto error = core::log::LogError::named("FrameworkError");
  reportFrameworkError("KeyDownEvent is dispatched, but the state shows that the physical key is already pressed",
                       error);
  EXPECT_TRUE(log.containing(QString::fromUtf8("Tessel 框架捕获到未处理错误")).isEmpty());
  reportFrameworkError("null pointer in a paint handler", error);
  // Exactly one entry shows that the second error was logged and that the first added nothing
  // late.
  EXPECT_EQ(log.containing(QString::fromUtf8("Tessel 框架捕获到未处理错误")).size(), 1);
}

TEST(QuitApplication, EndsTheEventLoopWithCodeZeroWhileTheWindowIsHidden) {
  QMainWindow window;
  window.hide();
  // Queued so that it runs inside the loop: exec blocks until the loop ends, so a call placed
  // after it would not be reached. With the window hidden, no closing window ends the loop
  // instead.
  QTimer::singleShot(0, [] { quitApplication(); });
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST(ParseLaunchOptions, CommandLineWinsOverTheEnvironment) {
  // One row of the table: the arguments without the program name, the variables, and the options
  // they must give.
  struct Case {
    QStringList arguments;
    QHash<QString, QString> environment;
    AppLaunchOptions expected;
  };
  // The rows cover nothing set, the environment alone, both with the arguments winning (zh_TW over
  // en_US), and unknown values. In the last row "fr_FR" and "pink" leave the options as if nothing
  // had been given.
  const std::vector<Case> cases = {
      {{}, {}, {}},
      {{},
       {{"CORVANE_LANGUAGE", "en_US"}, {"CORVANE_THEME", "dark"}},
       {Language::LANGUAGE_EN_US, core::theme::ThemeMode::dark}},
      {{"--language=zh_TW", "--theme=light"},
       {{"CORVANE_LANGUAGE", "en_US"}},
       {Language::LANGUAGE_ZH_TW, core::theme::ThemeMode::light}},
      {{"--language=fr_FR", "--theme=pink"}, {}, {}},
  };
  for (const auto& c : cases) {
    // Starts empty and is filled from the row alone, so variables set on the machine that runs the
    // tests cannot change the outcome.
    QProcessEnvironment environment;
    for (auto it = c.environment.begin(); it != c.environment.end(); ++it) {
      environment.insert(it.key(), it.value());
    }
    // The first list entry is the program name, as in a real command line, so the options start at
    // the second.
    EXPECT_EQ(parseLaunchOptions(QStringList{"Corvane"} + c.arguments, environment), c.expected)
        << c.arguments.join(' ').toStdString();
  }
}

// Feeds the initializer a series of ready and signed-in pairs, as rebuilds of the root would, and
// compares the full call list so that a repeated start or suspend shows up.
TEST(PluginChannelInitializer, StartsWhenReadyAndSignedInSuspendsOnSignOutRetriesAfterFailure) {
  QStringList calls;
  bool failNext = false;
  PluginChannelInitializer initializer({
      core::async::bindFrame(
          [](auto* failNext, auto* calls) -> QCoro::Task<> {
            *calls << "initialize";
            // The flag clears itself, so exactly one start fails. The call is recorded first,
            // which is why the failed attempt appears in the list.
            if (*failNext) {
              *failNext = false;
              throw std::runtime_error("watch refused");
            }
            co_return;
          },
          &failNext, &calls),
      core::async::bindFrame(
          [](auto* calls) -> QCoro::Task<> {
            *calls << "suspend";
            co_return;
          },
          &calls),
  });
  // Drains after each update, so a started coroutine finishes before the next pair arrives. The
  // next test leaves this out to check the opposite case.
  const auto step = [&](std::optional<bool> ready, bool signedIn) {
    initializer.update(ready, signedIn);
    core::async::drainEvents();
  };
  step(std::nullopt, true);  // status still loading
  step(false, true);
  // An unknown or a false storage status holds the start back even though the user is signed in.
  EXPECT_TRUE(calls.isEmpty());
  step(true, true);
  step(true, true);   // a rebuild changes nothing
  step(false, true);  // set-up turning back suspends nothing
  EXPECT_EQ(calls, QStringList{"initialize"});
  step(true, false);
  // Signed out twice in a row: the channels are suspended once, so the list grows by one entry and
  // not by two.
  step(true, false);
  EXPECT_EQ(calls, (QStringList{"initialize", "suspend"}));
  failNext = true;
  step(true, true);
  EXPECT_FALSE(initializer.initialized());
  step(true, true);  // the next rebuild tries again
  // The last two entries are the failed start and its retry. Both updates had the same arguments,
  // so the retry comes from the initializer not having succeeded, not from a changed input.
  EXPECT_EQ(calls, (QStringList{"initialize", "suspend", "initialize", "initialize"}));
  EXPECT_TRUE(initializer.initialized());
}

// A sign-out in the frame of the sign-in leaves nothing to start: no snapshot is asked for it.
TEST(PluginChannelInitializer, ASignOutInTheFrameOfItsStartStartsNothing) {
  QStringList calls;
  PluginChannelInitializer initializer({
      core::async::bindFrame(
          [](auto* calls) -> QCoro::Task<> {
            *calls << "initialize";
            co_return;
          },
          &calls),
      core::async::bindFrame(
          [](auto* calls) -> QCoro::Task<> {
            *calls << "suspend";
            co_return;
          },
          &calls),
  });
  initializer.update(true, true);
  // No events run between the two updates, so the start asked for by the first is still pending
  // when the sign-out arrives. A drain in between would let it begin.
  initializer.update(true, false);
  core::async::drainEvents();
  EXPECT_FALSE(calls.contains("initialize"));
  EXPECT_FALSE(initializer.initialized());
}

// ---- The LAN peers page, as the app builds it ----

namespace lan = features::lan_sharing;

// Reports LAN sharing as switched on with a password set, so the peers page shows its peers. The
// setters accept their input and change nothing.
class LanChannelOn final : public features::lan::LanGlobalConfigGateway {
 public:
  QCoro::Task<features::lan::LanGlobalConfig> getConfig() override {
    features::lan::LanGlobalConfig config;
    config.enabled = true;
    config.hasPassword = true;
    co_return config;
  }
  QCoro::Task<void> updateSwitch(QString, bool) override { co_return; }
  QCoro::Task<void> setPassword(QString) override { co_return; }
  QCoro::Task<void> setPeerNickname(QString, QString) override { co_return; }
};

// Returns one fixed policy for whichever space is asked about, with the asked id in it. The flags
// are given by position, so a new or moved field in the struct changes their meaning here without
// an error.
class LanOpenPolicy final : public lan::SpacePolicyGateway {
 public:
  QCoro::Task<lan::SpaceCapabilityPolicy> getPolicy(QString spaceId) override {
    co_return lan::SpaceCapabilityPolicy{spaceId, true, true, true, false, true, false};
  }
  QCoro::Task<lan::SpaceCapabilityPolicy> setPolicy(lan::SpaceCapabilityPolicy policy) override { co_return policy; }
};

// A pointer press on the peers page of the running app, where a user sees the control: the
// press goes to whatever the window holds at that point, so a cover or a misplaced widget shows.
class LanPeersInTheApp : public ::testing::Test {
 protected:
  // Runs after the members, including the running root, have been built. The answers set here must
  // therefore be in place before the page asks for them, which happens in open().
  LanPeersInTheApp() {
    // Three peers, "Peer 0" to "Peer 2". The test uses the middle one, so picking the first or
    // last row by mistake is noticed.
    for (int i = 0; i < 3; ++i) {
      auto peer = lan::testing::testPeer(QStringLiteral("peer-%1").arg(i), QStringLiteral("Peer %1").arg(i));
      peer.serviceCapabilities = {{lan::LanServiceCapabilityType::fileSharing, lan::LanServiceCapabilityStatus::available}};
      peers.append(peer);
    }
    nodes.listing.ready = peers;
    // Reads the list from the fixture at call time, so queries, the listing and the snapshot event
    // agree on the peers.
    nodes.queryAnswer = core::async::bindFrame(
        [](auto* self, const lan::LanPeerQuery&) -> QCoro::Task<lan::LanPeerQueryResult> {
          lan::LanPeerQueryResult result;
          for (const auto& peer : self->peers) result.items.append(lan::LanPeerListItem{peer});
          result.totalCount = static_cast<int>(self->peers.size());
          co_return result;
        },
        this);
    storage->answer(features::storage_setup::testing::readyStatus());
  }
  // Brings the app to the peers page with its tiles on show. An ASSERT that fails here returns
  // from this method alone, so the calling test goes on.
  void open() {
    auto* gate = running.gate();
    ASSERT_NE(gate, nullptr);
    app = running.app;
    app->router().go(QStringLiteral("/lan-sharing"));
    ASSERT_TRUE(spinUntil([&] { return !app->router().isNavigating() && path() == "/lan-sharing"; }, 5000)) << path().toStdString();
    // The page has to subscribe before an event is sent: until then there is no stream to add the
    // snapshot to.
    ASSERT_TRUE(spinUntil([&] { return !nodes.streams.sources.empty(); }, 5000));
    nodes.streams.last().add(lan::LanPeerEvent{lan::LanPeerEventType::snapshot, peers});
    ASSERT_TRUE(spinUntil([&] { return tileOf("Peer 1") != nullptr; }, 5000));
  }
  QString path() const { return app->router().location().path(); }
  QWidget* tileOf(const QString& name) const {
    for (auto* tile : running.window.findChildren<QWidget*>(QStringLiteral("lan_peer_tile"))) {
      // The separator after the name is part of the match, so "Peer 1" does not also find a tile
      // for "Peer 10". Hidden tiles are skipped, as another view may hold one for the same peer.
      if (tile->isVisibleTo(&running.window) && tile->accessibleName().startsWith(name + QString::fromUtf8("，"))) return tile;
    }
    return nullptr;
  }
  // Scrolled into sight as a user would, then pressed where it shows.
  void press(QWidget* target) {
    // Callers pass lookup results straight in, so a control that was not found ends here with a
    // failure.
    ASSERT_NE(target, nullptr);
    // Climbs through all parents, since scroll areas can be nested and each may hide the target.
    for (QWidget* at = target->parentWidget(); at != nullptr; at = at->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(at)) area->ensureWidgetVisible(target, 0, 0);
    }
    // Scrolling moves widgets, so pending layout work runs before the position is computed; an
    // earlier position could point at another row.
    core::async::drainEvents();
    QApplication::processEvents();
    // A point inside the target in window coordinates: for a tile of 300 by 60 it is 100 across
    // and 30 down.
    const QPoint where = target->mapTo(&running.window, QPoint(target->width() / 3, target->height() / 2));
    QWidget* hit = running.window.childAt(where);
    // A child of the target counts as a hit, since labels and icons lie on top of a row. No widget
    // at the point fails too, with "nothing" in the message.
    ASSERT_TRUE(hit == target || target->isAncestorOf(hit))
        << "covered by " << (hit ? hit->metaObject()->className() : "nothing") << " " << (hit ? hit->objectName().toStdString() : "");
    // Sent to the native window and not to the widget, so Qt's own routing decides who receives
    // it.
    QTest::mouseClick(running.window.windowHandle(), Qt::LeftButton, {}, where);
    spinUntil([&] { return !app->router().isNavigating(); }, 5000);
    // What a press starts may queue further work in turn, so several rounds are run before the
    // test looks at the result.
    for (int i = 0; i < 5; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
  }
  // The information dialog shown, closed again; its name, or nothing.
  static QString takeInfoDialog() {
    // Dialogs are windows of their own, so the search goes through the top-level widgets and not
    // through the children of the main window.
    for (auto* top : QApplication::topLevelWidgets()) {
      if (top->objectName() == QLatin1String("lan_peer_info_dialog") && top->isVisible()) {
        // Copied before the dialog is rejected, since it may be deleted on closing. Closing it
        // here also keeps it from being taken for the result of a later press.
        const QString name = top->accessibleName();
        static_cast<QDialog*>(top)->reject();
        core::async::drainEvents();
        return name;
      }
    }
    return {};
  }

  // The gateways come before the containers, which refer to them, and the running root comes last
  // of these, so it is torn down while what it reads still exists.
  lan::testing::FakeLanNodesGateway nodes;
  lan::testing::FakeP2PMonitorGateway monitor;
  QList<lan::LanPeerInfo> peers;
  std::shared_ptr<features::storage_setup::testing::FakeStorageSetupGateway> storage =
      std::make_shared<features::storage_setup::testing::FakeStorageSetupGateway>();
  // Puts the app in the state where the page is open to the user: connected, storage answered by
  // the fake gateway, signed in, sharing on, and an active space.
  core::state::ProviderContainer root{{
      core::connection::isConnectedProvider.overrideWithValue(true),
      features::storage_setup::storageSetupGatewayProvider.overrideWithValue(
          std::shared_ptr<features::storage_setup::StorageSetupGateway>(storage)),
      features::auth::authStatusProvider.overrideWithValue(features::auth::AuthStatus{
          true, QStringLiteral("user-1"), QStringLiteral("ann@example.com"), QStringLiteral("Ann")}),
      features::lan::lanGlobalConfigServiceProvider.overrideWithValue(
          std::shared_ptr<features::lan::LanGlobalConfigGateway>(std::make_shared<LanChannelOn>())),
      lan::lanNodesServiceProvider.overrideWithValue(lan::testing::shared<lan::LanNodesGateway>(nodes)),
      lan::spacePolicyServiceProvider.overrideWithValue(
          std::shared_ptr<lan::SpacePolicyGateway>(std::make_shared<LanOpenPolicy>())),
      lan::p2pMonitorServiceProvider.overrideWithValue(lan::testing::shared<lan::P2PMonitorGateway>(monitor)),
      features::identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
  }};
  RunningRoot running{root};
  // The app belongs to the running root. The QPointer is set in open() and turns null if the app
  // is destroyed.
  QPointer<CorvaneApp> app;
};

// Every view: the row opens the information dialog, in the file-sharing view the remote browser
// of an online peer; the info button always the dialog, the browse button the browser.
TEST_F(LanPeersInTheApp, APressOnAPeerRowOrItsButtonsOpensWhatTheRowOffers) {
  open();
  const QString browse = QStringLiteral("/lan-sharing/browse");
  const QString shownName = QStringLiteral("Peer 1");

  press(tileOf(shownName));
  // An empty name means no dialog was open, so the comparison covers both a missing dialog and one
  // for the wrong peer.
  EXPECT_EQ(takeInfoDialog(), shownName) << "the row in the all view";
  press(tileOf(shownName)->findChild<QWidget*>(QStringLiteral("lan_peer_info")));
  EXPECT_EQ(takeInfoDialog(), shownName) << "the info button";

  // Pressing the file-sharing figure switches the list to that view, which may rebuild the tiles,
  // so the tile is looked up again afterwards.
  press(running.window.findChild<QWidget*>(QStringLiteral("lan_capability_metric_fileSharing")));
  ASSERT_TRUE(spinUntil([&] { return tileOf(shownName) != nullptr; }, 5000));
  press(tileOf(shownName)->findChild<QWidget*>(QStringLiteral("lan_peer_info")));
  EXPECT_EQ(takeInfoDialog(), shownName) << "the info button in the file-sharing view";
  press(tileOf(shownName));
  EXPECT_EQ(path(), browse) << "the row in the file-sharing view";
  // The path is the same for all peers, so the query shows that the pressed row's own peer was
  // opened.
  EXPECT_EQ(app->router().location().queryParameter(u"peerId"), std::optional<QString>(QStringLiteral("peer-1")));
  // Goes back so that the browse button can be tried from the same page. Both waits are needed:
  // the route can settle before the tiles are there again.
  app->router().pop();
  ASSERT_TRUE(spinUntil([&] { return !app->router().isNavigating() && path() == "/lan-sharing"; }, 5000));
  ASSERT_TRUE(spinUntil([&] { return tileOf(shownName) != nullptr; }, 5000));
  press(tileOf(shownName)->findChild<QWidget*>(QStringLiteral("lan_peer_browse")));
  EXPECT_EQ(path(), browse) << "the browse button";
}

}  // namespace
}  // namespace app
