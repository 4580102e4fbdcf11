/*
 * Runs the application's real window over fake account and storage gateways and checks, through
 * Qt's accessibility interfaces, that what it shows can be read by a screen reader. The fixture's
 * tests call open() to build container, window and app, move on with go() and signIn(), let
 * pending work land with settle(), and expect an empty list of problems from a walk over the shown
 * windows. The list doubles as the failure text. The last two tests give the walk small widget
 * trees with known faults, to show that it finds them. Translation tables are cached for the whole
 * process; window and container are rebuilt by open().
 */
#include "app/app_shell_parts.h"
#include "testing/accessibility_walk.h"

#include "app/corvane_app.h"
#include "app/plugin_channel_initializer.h"
#include "core/async/event_loop.h"
#include "core/async/stream.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/i18n/language_providers.h"
#include "core/router/router.h"
#include "core/services/active_space_providers.h"
#include "core/state/consumer.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/presentation/auth_login_dialog.h"
#include "features/account/auth/testing/fake_auth_gateway.h"
#include "features/agent/workbench/presentation/toolbar/llm_chat_toolbar.h"
#include "features/shell/bars/user_menu_account_dialogs.h"
#include "features/shell/bars/user_menu_button.h"
#include "features/storage_setup/testing/storage_setup_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include <memory>

namespace {

using core::connection::testing::spinUntil;
using core::i18n::I18nService;
using core::i18n::Language;
using deskui_testing::AccessibilityRules;
using deskui_testing::accessibilityProblems;
using deskui_testing::accessibilityProblemsOfShownWindows;
using features::storage_setup::StorageSetupStatus;
namespace storage_testing = features::storage_setup::testing;

// The translation files as App loads them.
const I18nService& tableOf(Language language) {
  // Each language is loaded once, blocking, and kept for the process. References into a std::map
  // stay valid when another language is added, so callers may hold on to what they get.
  static std::map<Language, I18nService> tables;
  if (!tables.contains(language)) {
    tables[language] = core::async::blockingWait(I18nService::load(language));
  }
  return tables[language];
}

// The walk takes these as textKeys: a shown text equal to one of them is a key that was never
// translated.
QSet<QString> keysOf(const I18nService& table) {
  QSet<QString> keys;
  for (auto it = table.table().begin(); it != table.table().end(); ++it) {
    keys.insert(it.key());
  }
  return keys;
}

// Asks Qt's accessibility interface, as a screen reader would, and not the widget's own property.
// A widget without an interface gives an empty name.
QString nameOf(QWidget* widget) {
  auto* iface = QAccessible::queryAccessibleInterface(widget);
  return iface != nullptr ? iface->text(QAccessible::Name) : QString();
}

// Problems print one a line.
std::string lines(const QStringList& problems) { return "\n" + problems.join(QLatin1Char('\n')).toStdString(); }

// Lets the loop run: deferred deletions, queued updates, the page transitions' timers.
void settle(int ms = 100) {
  core::async::drainEvents();
  // Deferred deletions are sent explicitly, because processing events does not deliver those
  // posted outside a running event loop. Without this, closed dialogs and old pages would still be
  // found.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The condition is never true, so the loop simply runs for the given time.
  spinUntil([] { return false; }, ms);
  // Once more, for what was scheduled for deletion during the wait.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Dialogs are rejected, not accepted, so a confirmation left open does not carry out its action.
// The closing settle() lets those that delete themselves go.
void closeDialogs() {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
      dialog->reject();
    }
    if (auto* menu = qobject_cast<QMenu*>(top); menu != nullptr && menu->isVisible()) {
      menu->close();
    }
  }
  settle();
}

// App as it runs: its shell, bars and pages in the bootstrap scope, over a scripted account and
// storage status instead of the node agent.
class AppAccessibility : public ::testing::Test {
 protected:
  // The window goes while the container it reads still exists; the members are destroyed only
  // after this body.
  ~AppAccessibility() override {
    closeDialogs();
    window.reset();
    settle();
  }

  // Can be called several times in a test, each time giving a new container, window and app. It
  // takes the gateways from storage and account as they are now, so a test that wants another
  // storage gateway must set it first.
  void open(int width = 1700, Language language = Language::LANGUAGE_EN_US) {
    language_ = language;
    // A window opened before reads the container it was built on: it goes first.
    closeDialogs();
    window.reset();
    settle();
    root = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        core::connection::isConnectedProvider.overrideWithValue(true),
        features::storage_setup::storageSetupGatewayProvider.overrideWithValue(
            std::shared_ptr<features::storage_setup::StorageSetupGateway>(storage)),
        features::auth::authGatewayProvider.overrideWithValue(std::shared_ptr<features::auth::AuthGateway>(account)),
        // The figures stream stays open without a figure yet: the bar shows its stats, not their end.
        core::services::systemInfoStreamProvider.overrideWith([this](core::state::Ref&) { return systemInfo.stream(); }),
    });
    // The app is given this window and its menu bar through the options, so both must exist before
    // it is built.
    window = std::make_unique<QMainWindow>();
    app::CorvaneAppOptions options;
    options.window = window.get();
    options.menuBar = window->menuBar();
    // Route visits are accepted and dropped, and the plugin channels are left empty, so neither
    // needs anything outside the test.
    options.recordRouteVisit = [](app::TelemetryRouteId) -> QCoro::Task<> { co_return; };
    options.pluginChannels = [](QObject* parent) {
      return std::make_unique<app::PluginChannelInitializer>(app::PluginChannelInitializer::Channels{}, parent);
    };
    // A scope inside root that adds the language and its table. signIn() and the dialogs use this
    // inner container, not root.
    scope = new core::state::ProviderScope(
        *root, {core::i18n::bootstrapLanguageProvider.overrideWithValue(language),
                core::i18n::bootstrapI18nProvider.overrideWithValue(std::optional<I18nService>(tableOf(language)))});
    corvane = new app::CorvaneApp(scope->container(), std::move(options), scope);
    scope->setContent(corvane);
    // The window takes ownership of the scope, and with it of the app inside. The raw pointers
    // scope and corvane therefore end with the window.
    window->setCentralWidget(scope);
    window->resize(width, 900);
    // Shown before navigating, because find() and the walk look at visible widgets.
    window->show();
    go(QStringLiteral("/"));
  }
  // Navigation finishes later, so this waits up to five seconds for the router and then lets the
  // page settle. Returning does not prove that the page asked for is the one shown; tests that
  // depend on it check.
  void go(const QString& location) {
    corvane->router().go(location);
    core::async::drainEvents();
    // Where it ends may be another page (the sign-in page, the not-found page).
    spinUntil([&] { return !corvane->router().isNavigating(); }, 5000);
    settle();
  }
  void signIn() {
    // The fake's status is changed first. Invalidating then drops the value already read, and the
    // read after it asks the gateway again.
    account->status = features::auth::AuthStatus{
        .loggedIn = true, .userId = "u1", .email = "ann@example.com", .displayName = "Ann Lee"};
    scope->container().invalidate(features::auth::authStatusProvider);
    (void)scope->container().read(features::auth::authStatusProvider);
    settle();
  }
  // Built from the language of the last open(). The English rule, by which a Chinese text is a
  // fault, applies only to the English table.
  [[nodiscard]] AccessibilityRules rules() const {
    return {.textKeys = keysOf(tableOf(language_)), .english = language_ == Language::LANGUAGE_EN_US};
  }
  [[nodiscard]] QStringList problems() const { return accessibilityProblemsOfShownWindows(rules()); }
  template <class T = QWidget>
  T* find(const char* name) const {
    // Returns the first visible match. Hidden widgets of the same name, such as those of a page no
    // longer shown, are passed over.
    for (auto* w : window->findChildren<T*>(QString::fromLatin1(name))) {
      if (w->isVisible()) {
        return w;
      }
    }
    return nullptr;
  }
  // Counts visible dialogs only, since a rejected one may still exist as a hidden window.
  static int shownDialogs() {
    int shown = 0;
    for (auto* top : QApplication::topLevelWidgets()) {
      shown += qobject_cast<QDialog*>(top) != nullptr && top->isVisible() ? 1 : 0;
    }
    return shown;
  }
  // The first visible dialog in Qt's own order, so it is meant for moments when just one is open.
  static QDialog* shownDialog() {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
        return dialog;
      }
    }
    return nullptr;
  }

  // Answers "ready" from the start, which lets the app reach its home page. StorageSetUpPages
  // replaces it.
  std::shared_ptr<storage_testing::FakeStorageSetupGateway> storage = [] {
    auto gateway = std::make_shared<storage_testing::FakeStorageSetupGateway>();
    gateway->answer(storage_testing::readyStatus());
    return gateway;
  }();
  std::shared_ptr<features::auth::testing::FakeAuthGateway> account =
      std::make_shared<features::auth::testing::FakeAuthGateway>();
  // Declared before root, so it outlives the container whose override calls stream() on it.
  core::async::BroadcastStream<core::services::SystemInfo> systemInfo{core::async::Delivery::Sync};
  std::unique_ptr<core::state::ProviderContainer> root;
  std::unique_ptr<QMainWindow> window;
  // Not owned here: both belong to window and are set anew by each open().
  core::state::ProviderScope* scope = nullptr;
  app::CorvaneApp* corvane = nullptr;
  Language language_ = Language::LANGUAGE_EN_US;
};

TEST_F(AppAccessibility, ShellBarsAndHomeAtEveryWidth) {
  // open() rebuilds everything for each width, so no layout is left over from the one before.
  for (const int width : {1700, 1000, 560}) {
    open(width);
    // Checked first, since a blank window would also give an empty list of problems.
    ASSERT_NE(find("home_page"), nullptr) << width;
    EXPECT_TRUE(problems().isEmpty()) << lines(problems()) << width;
  }
  // The controls the walk cannot tell from their looks.
  EXPECT_EQ(find<QLineEdit>("home_search_field")->accessibleName(), "Search tools");
  // The window of the last round is still open, so these checks are made at the narrowest width,
  // 560.
  auto* figures = find("status_bar_system_stats");
  ASSERT_NE(figures, nullptr);
  const auto stats = figures->findChildren<QWidget*>(QStringLiteral("status_bar_stat"));
  ASSERT_FALSE(stats.isEmpty());
  EXPECT_TRUE(nameOf(stats.front()).startsWith("CPU")) << nameOf(stats.front()).toStdString();
  // A figure has to be announced as text, not as a control that can be used.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(stats.front())->role(), QAccessible::StaticText);
}

// Every area of the sidebar, signed out (the sign-in page stands in for some) and signed in,
// and a location that matches no route.
TEST_F(AppAccessibility, EveryPageOfTheShell) {
  open();
  // Both rounds use one window; signing in happens between them. Fifteen locations in two states
  // make thirty walks.
  for (const bool signedIn : {false, true}) {
    if (signedIn) {
      signIn();
    }
    for (const char* location :
         {"/file-index", "/image-tools", "/document-tools", "/video-tools", "/convert", "/llm", "/knowledge-base",
          "/task-monitor", "/lan-sharing", "/meeting", "/voice-production", "/translation", "/text-analysis",
          "/settings", "/nowhere"}) {
      go(QString::fromLatin1(location));
      EXPECT_TRUE(problems().isEmpty()) << location << (signedIn ? " signed in" : " signed out") << lines(problems());
    }
  }
}

TEST_F(AppAccessibility, EveryEnvironmentTab) {
  open();
  go(QStringLiteral("/environment"));
  auto* tabs = find<QTabBar>("");
  // The wanted bar is recognised by being visible and having six tabs. The labels checked below
  // confirm that it is the right one and in the expected order.
  for (auto* bar : window->findChildren<QTabBar*>()) {
    if (bar->isVisible() && bar->count() == 6) {
      tabs = bar;
    }
  }
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(0), "System");
  EXPECT_EQ(tabs->tabText(2), "Memory");
  EXPECT_EQ(tabs->tabText(5), "Software");
  for (int i = 0; i < tabs->count(); ++i) {
    // Switching shows the tab's page, and the walk then judges that page. The wait is longer than
    // usual to give its content time to appear.
    tabs->setCurrentIndex(i);
    settle(300);
    EXPECT_TRUE(problems().isEmpty()) << lines(problems()) << i;
  }
}

TEST_F(AppAccessibility, UserMenuSignedOutAndSignedIn) {
  open();
  for (const bool signedIn : {false, true}) {
    if (signedIn) {
      signIn();
    }
    // Looked up in each round, so the test does not rely on the button surviving the sign-in.
    auto* button = window->findChild<features::shell::UserMenuButton*>();
    ASSERT_NE(button, nullptr);
    // The menu is a top-level window of its own, and problems() walks every shown window, so its
    // entries are judged too.
    QMenu* menu = button->openMenu();
    ASSERT_NE(menu, nullptr);
    settle();
    EXPECT_TRUE(problems().isEmpty()) << lines(problems()) << signedIn;
    // Closed before signing in, so the next round opens a menu made for the new state.
    menu->close();
    settle();
  }
}

TEST_F(AppAccessibility, SignInAndAccountDialogs) {
  open();
  auto& container = scope->container();
  // Opened through the app's own top-bar parts, so the dialog walked here is the one the app
  // shows.
  features::shell::showLoginDialog(corvane, container, app::appTopBarParts(nullptr).openLogin);
  settle();
  ASSERT_NE(features::auth::openAuthLoginDialog(), nullptr);
  EXPECT_EQ(features::auth::openAuthLoginDialog()->windowTitle(), "Sign in");
  EXPECT_TRUE(problems().isEmpty()) << lines(problems());
  closeDialogs();

  signIn();
  // The list is set before the manager opens. Profile p2 is the one whose deletion is tried below.
  account->profiles = {.success = true,
                       .profiles = {{"p1", "ann@example.com", "Ann Lee", true}, {"p2", "bob@example.com", "", false}}};
  features::shell::showProfileManager(corvane, container);
  settle();
  auto* manager = features::shell::openProfileManagerDialog();
  ASSERT_NE(manager, nullptr);
  EXPECT_FALSE(manager->windowTitle().isEmpty());
  EXPECT_TRUE(problems().isEmpty()) << lines(problems());
  // Deleting a profile asks for its name in a dialog of its own.
  auto* remove = manager->findChild<QToolButton*>(core::debug::MCPDebugKeys::userMenuDeleteProfile("p2"));
  ASSERT_NE(remove, nullptr);
  remove->click();
  settle();
  // The manager and the question on top of it. A count of one would mean that the click opened
  // nothing, and the walk below would prove little.
  EXPECT_EQ(shownDialogs(), 2);
  EXPECT_TRUE(problems().isEmpty()) << lines(problems());
  // Both are rejected, so the profile is not deleted and the next dialog is the only one shown.
  closeDialogs();

  features::shell::confirmUnbindDevice(corvane, container);
  settle();
  ASSERT_NE(shownDialog(), nullptr);
  EXPECT_TRUE(problems().isEmpty()) << lines(problems());
}

// A dialog that a page opens on the window, as the chat toolbar's menu does, reads the table: its
// title, options and buttons are texts, not keys.
TEST_F(AppAccessibility, ADialogOpenedOnTheWindowReadsTheTable) {
  // In Chinese, a raw key stands out against the table just as in English. open() closes the
  // previous round's window before building the next.
  for (const Language language : {Language::LANGUAGE_EN_US, Language::LANGUAGE_ZH_CN}) {
    open(1700, language);
    signIn();
    go(QStringLiteral("/llm"));
    auto* toolbar = window->findChild<features::agent::LLMToolbarMenu*>();
    ASSERT_NE(toolbar, nullptr);
    // The action is triggered directly, without showing the menu, so the dialog is the only thing
    // that opens.
    auto* entry = toolbar->menu()->findChild<QAction*>(QStringLiteral("llm_diagnostic_export"));
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    settle();
    auto* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    // Makes sure that the dialog being walked is the export dialog and not another that happened
    // to be open.
    EXPECT_EQ(dialog->objectName(), "llm_diagnostic_export_dialog");
    EXPECT_TRUE(problems().isEmpty()) << lines(problems());
    closeDialogs();
  }
}

TEST_F(AppAccessibility, StorageSetUpPages) {
  // One storage answer and the name that failures print for it.
  struct Case {
    const char* name;
    std::optional<StorageSetupStatus> status;  // none: the read fails
  };
  for (const Case& c : {Case{"set-up required", storage_testing::setupRequiredStatus()},
                        Case{"starting", storage_testing::startingStatus()},
                        Case{"runtime failed", storage_testing::failedRuntimeStatus()},
                        Case{"read failed", std::nullopt}}) {
    // A new gateway for each case, set before open(), because the container takes the pointer
    // while it is built.
    storage = std::make_shared<storage_testing::FakeStorageSetupGateway>();
    // A status is given as the answer; without one, the gateway's read is made to fail.
    c.status ? storage->answer(*c.status) : storage->fail();
    open();
    settle(300);
    // The app must not have passed the set-up stage. Otherwise the walk would judge the home page
    // and the case would test nothing.
    ASSERT_EQ(find("home_page"), nullptr) << c.name;
    EXPECT_TRUE(problems().isEmpty()) << lines(problems()) << c.name;
  }
}

// Texts, accessible names and tooltips follow a language change: nothing keeps the English
// it had (texts both languages share, "CPU", stay of course).
TEST_F(AppAccessibility, NamesFollowALanguageChange) {
  open(1700);
  auto* search = find<QLineEdit>("home_search_field");
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->accessibleName(), "Search tools");
  // The change completes later, so the next line waits for its effect. It looks the field up anew
  // at each check, which also works if the page was rebuilt.
  auto change = scope->container().read(core::i18n::languageProvider.notifier()).set(Language::LANGUAGE_ZH_CN);
  ASSERT_TRUE(spinUntil([&] { return find<QLineEdit>("home_search_field")->accessibleName() != "Search tools"; }, 5000));
  settle(300);
  const auto& english = tableOf(Language::LANGUAGE_EN_US).table();
  const auto& chinese = tableOf(Language::LANGUAGE_ZH_CN).table();
  AccessibilityRules zh{.textKeys = keysOf(tableOf(Language::LANGUAGE_ZH_CN))};
  // Collects the English texts that are the Chinese text of no key. "Search tools" left on screen
  // would then be reported, while a text that both tables contain is not.
  for (auto it = english.begin(); it != english.end(); ++it) {
    if (!chinese.values().contains(it.value())) {
      zh.staleTexts.insert(it.value());
    }
  }
  EXPECT_TRUE(accessibilityProblemsOfShownWindows(zh).isEmpty()) << lines(accessibilityProblemsOfShownWindows(zh));
  // The page above existed before the change; this one is opened after it, so both ways of getting
  // a text are covered.
  go(QStringLiteral("/environment"));
  EXPECT_TRUE(accessibilityProblemsOfShownWindows(zh).isEmpty()) << lines(accessibilityProblemsOfShownWindows(zh));
}

// Draws its text itself, as a tile or a message view does: a screen reader hears it only when
// an interface exposes it.
class WalkTextPainter final : public QWidget {
 public:
  // The minimum size gives the widget an area in the layout, so its text is really painted.
  explicit WalkTextPainter(QString text) : text_(std::move(text)) { setMinimumSize(160, 24); }

 protected:
  // The text goes straight to the painter. Nothing in the widget's properties tells of it, so the
  // walk has to watch what is drawn.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  QString text_;
};

// The walk itself, on a small tree with one of each fault beside controls that are right.
TEST(AccessibilityWalk, FindsEachKindOfFault) {
  QWidget root;
  root.setObjectName(QStringLiteral("root"));
  auto* layout = new QVBoxLayout(&root);
  // Sets the object name by which the checks below find the control, and gives the widget to the
  // layout, so root owns it. Controls that must not be reported have names starting with "good_".
  // It returns a plain QWidget, hence the casts where more is needed.
  auto add = [&](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    layout->addWidget(w);
    return w;
  };
  add(new QPushButton(QStringLiteral("Save")), "good_button");
  auto* icon = static_cast<QToolButton*>(add(new QToolButton, "icon_without_name"));
  (void)icon;
  auto* keyed = add(new QLineEdit, "field_named_by_key");
  // The accessible name repeats the object name, which serves tests and means nothing to a
  // listener.
  keyed->setAccessibleName(QStringLiteral("field_named_by_key"));
  auto* named = add(new QLineEdit, "good_field");
  named->setAccessibleName(QStringLiteral("Project name"));
  // This key is not in the textKeys passed below, so it can be found only by its shape.
  add(new QLabel(QStringLiteral("status_bar.retry")), "raw_key_label");
  // Dots, digits and an underscore, yet no key: it guards against a shape test that is too wide.
  add(new QLabel(QStringLiteral("x86_64 · v1.0.0")), "facts_label");
  add(new QLabel(QString::fromUtf8("重试")), "chinese_label");
  add(new QLabel(QStringLiteral("Retired text")), "stale_label");
  // A plain QWidget has a name here but no role, so a screen reader is not told what the name
  // belongs to.
  auto* plain = add(new QWidget, "named_without_role");
  plain->setAccessibleName(QStringLiteral("CPU 12%"));
  add(new WalkTextPainter(QStringLiteral("Three new messages")), "unheard_painter");
  auto* heardPainter = add(new WalkTextPainter(QStringLiteral("Two files")), "good_painter");
  // Role and name together make the painted text heard; the painter above has neither.
  core::widgets::setAccessibleRole(heardPainter, QAccessible::StaticText);
  heardPainter->setAccessibleName(QStringLiteral("Two files"));
  // A single letter, as an avatar shows, is not expected to be reported although nothing exposes
  // it.
  add(new WalkTextPainter(QStringLiteral("A")), "good_initial");
  // Heard in other words around the same ones, and a name cut in its middle.
  auto* reworded = add(new WalkTextPainter(QStringLiteral("Roles (2)")), "good_reworded");
  // "Roles" and "2" are both heard in the same order, with other words between them.
  core::widgets::setAccessibleRole(reworded, QAccessible::StaticText);
  reworded->setAccessibleName(QStringLiteral("Roles category, 2 skills"));
  // The parts on either side of the ellipsis, "receip" and "fe.png", begin and end the full name.
  auto* cut = add(new WalkTextPainter(QStringLiteral("receip…fe.png")), "good_middle_cut");
  core::widgets::setAccessibleRole(cut, QAccessible::StaticText);
  cut->setAccessibleName(QStringLiteral("receipt-cafe.png"));
  // Here the name holds both "12" and "messages", but in the other order, so it does not say what
  // is shown.
  auto* reordered = add(new WalkTextPainter(QStringLiteral("12 messages")), "painter_heard_out_of_order");
  core::widgets::setAccessibleRole(reordered, QAccessible::StaticText);
  reordered->setAccessibleName(QStringLiteral("messages: none, 12 hidden"));
  auto* list = static_cast<QListWidget*>(add(new QListWidget, "list_with_blank_item"));
  list->setAccessibleName(QStringLiteral("Projects"));
  list->addItem(QStringLiteral("Research"));
  // The second row, which the walk reports as item 1 because it counts from 0.
  list->addItem(QString());
  // Its current value can be read, but nothing says what is being chosen. The next drop-down has
  // the same value and a title.
  auto* untitled = static_cast<QComboBox*>(add(new QComboBox, "drop_down_without_title"));
  untitled->addItem(QStringLiteral("System microphone"));
  auto* titled = static_cast<QComboBox*>(add(new QComboBox, "good_drop_down"));
  titled->addItem(QStringLiteral("System microphone"));
  core::widgets::setComboBoxTitle(titled, QStringLiteral("Microphone"));
  auto* entry = add(new QWidget, "nameless_menu_entry");
  core::widgets::setAccessibleRole(entry, QAccessible::MenuItem);
  // Read as a button, or drawn as one a pointer presses, without a press a screen reader can use.
  auto* unpressable = new QWidget;
  core::widgets::setAccessibleRole(unpressable, QAccessible::Button);
  unpressable->setAccessibleName(QStringLiteral("Open"));
  add(unpressable, "button_without_press");
  auto* pointed = add(new QWidget, "pointer_only_tile");
  // The cursor alone makes it look pressable. The tile below has the same cursor and also a press
  // action, which may be empty: having one is what counts.
  pointed->setCursor(Qt::PointingHandCursor);
  auto* tile = new QWidget;
  core::widgets::setAccessiblePress(tile, [] {});
  tile->setAccessibleName(QStringLiteral("Project"));
  tile->setCursor(Qt::PointingHandCursor);
  add(tile, "good_pressable_tile");
  auto* menuButton = static_cast<QToolButton*>(add(new QToolButton, "good_menu_button"));
  menuButton->setAccessibleName(QStringLiteral("More"));
  // A button whose press opens its menu must not be reported as having nothing to press.
  menuButton->setPopupMode(QToolButton::InstantPopup);
  menuButton->setMenu(new QMenu(menuButton));
  root.show();
  // A child of root, so the walk that starts at root is expected to reach it, and the menu below
  // as well.
  QDialog dialog(&root);
  dialog.setObjectName(QStringLiteral("unnamed_dialog"));
  dialog.show();
  QMenu menu(&root);
  menu.setObjectName(QStringLiteral("menu"));
  menu.addAction(QStringLiteral("Open"));
  menu.addAction(QStringLiteral("user_menu.logout"));
  // popup() returns at once, where exec() would block the test until the menu closed.
  menu.popup(QPoint(0, 0));
  settle(0);

  const QStringList found =
      accessibilityProblems(&root, {.textKeys = {QStringLiteral("user_menu.logout")}, .english = true,
                                    .staleTexts = {QStringLiteral("Retired text")}, .heardContent = true});
  // Counts the problems that contain the text. The needles name the control as well as the fault,
  // so a count of 1 means found on the right widget and reported once.
  const auto count = [&found](const char* needle) {
    return std::count_if(found.begin(), found.end(), [needle](const QString& p) { return p.contains(needle); });
  };
  EXPECT_EQ(count("icon_without_name (QToolButton): control has no accessible name"), 1) << found.join('\n').toStdString();
  EXPECT_EQ(count("field_named_by_key (QLineEdit): accessible name is an automation key"), 1);
  EXPECT_EQ(count("raw_key_label (QLabel): accessible name is a raw text key"), 1);
  EXPECT_EQ(count("chinese_label (QLabel): accessible name is not in the table's language"), 1);
  EXPECT_EQ(count("stale_label (QLabel): accessible name stayed in the previous language"), 1);
  EXPECT_EQ(count("named_without_role (QWidget): named \"CPU 12%\" but has no role"), 1);
  EXPECT_EQ(count("unnamed_dialog (QDialog): dialog has no name"), 1);
  EXPECT_EQ(count("menu (QMenu): menu item is a raw text key"), 1);
  EXPECT_EQ(count("unheard_painter (QWidget): shows text a screen reader does not get: \"Three new messages\""), 1);
  // The needle stops before the quoted text, so only the control and the kind of fault are
  // compared.
  EXPECT_EQ(count("painter_heard_out_of_order (QWidget): shows text a screen reader does not get"), 1);
  EXPECT_EQ(count("list_with_blank_item (QListWidget): list item 1 has no name"), 1);
  EXPECT_EQ(count("nameless_menu_entry (QWidget): menu item has no name"), 1);
  EXPECT_EQ(count("drop_down_without_title (QComboBox): drop-down has no title"), 1);
  EXPECT_EQ(count("button_without_press (QWidget): read as a button but offers nothing to press"), 1);
  EXPECT_EQ(count("pointer_only_tile (QWidget): shown as pressable but a screen reader cannot press it"), 1);
  // One check for all the correct controls, through their shared prefix. A false alarm on any of
  // them prints the whole list.
  EXPECT_EQ(count("good_"), 0) << found.join('\n').toStdString();
  EXPECT_EQ(count("facts_label"), 0);
  EXPECT_EQ(count("root (QWidget)"), 0);
}

// The texts of a dialog as the dialog test walks them: a key of the table or one shaped like a
// key, on a label or a button, is found, and so is a Chinese text under an English table; a
// file's name shown as content and a failure's fixed lines are not.
TEST(AccessibilityWalk, TheTextsOfADialogAreJudgedByItsTable) {
  // A Chinese text that the rules below list as the same in every language, so it may appear under
  // an English table.
  const QString fixedLines = QStringLiteral("服务未能完成请求。");
  // One text per case: how it is shown, the table's language, and whether the walk must report it.
  const struct {
    const char* name;
    QString shown;
    bool english;
    bool onButton;
    // Marks the text as the user's own content, which is not judged as a text of the table.
    bool content;
    bool found;
  } cases[] = {
      {"a key of the table", QStringLiteral("common.cancel"), false, true, false, true},
      {"a key shaped text", QStringLiteral("llm.diagnostic_export.title"), true, false, false, true},
      {"a text of the table", QStringLiteral("取消"), false, true, false, false},
      {"Chinese under English", QStringLiteral("取消"), true, true, false, true},
      {"a file's name as content", QStringLiteral("report.pdf"), true, false, true, false},
      {"a failure's fixed lines", QStringLiteral("Failed to load: ") + fixedLines, true, false, false, false},
      {"more than the fixed lines", QStringLiteral("加载失败：") + fixedLines, true, false, false, true},
  };
  for (const auto& c : cases) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Export"));
    auto* column = new QVBoxLayout(&dialog);
    // The cast gives both branches of the conditional the type QWidget*.
    QWidget* shown = c.onButton ? static_cast<QWidget*>(new QPushButton(c.shown)) : new QLabel(c.shown);
    // "report.pdf" is two words joined by a dot, the shape of a key, and passes only because of
    // this mark.
    if (c.content) {
      core::widgets::markAccessibleContent(shown);
    }
    column->addWidget(shown);
    dialog.show();
    // With names, roles and painted text switched off, only the texts are judged. The fixed lines
    // are excused but not what stands around them: "Failed to load: " before them passes under
    // English, a Chinese lead-in is still found.
    const AccessibilityRules rules{.textKeys = {QStringLiteral("common.cancel")},
                                   .english = c.english,
                                   .heardContent = false,
                                   .namesAndRoles = false,
                                   .sameInEveryLanguage = {fixedLines}};
    const QStringList problems = accessibilityProblems(&dialog, rules);
    // Compares only whether something was reported; the message shows what.
    EXPECT_EQ(!problems.isEmpty(), c.found) << c.name << ": " << problems.join(QStringLiteral("; ")).toStdString();
  }
}

}  // namespace
