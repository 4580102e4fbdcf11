// A sign-out across the pages that read account data, App as it is wired (the root scope, the root
// view, the process-wide connector and services) on the demo node agent in App's own data folder,
// whose journal records every call: signed in, the user visits the pages and opens dialogs; then
// signs out. Signed out nothing of the account is called, shown or left acting, however long App
// runs and whichever page is opened.

#include "app/root_access.h"
#include "app/running_root_test_support.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/file/app_dir.h"
#include "core/update/supervised_fake_node_agent.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/unread_badge_button.h"
#include "features/account/auth/domain/auth_notifier.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/agent/workbench/presentation/run_workspace/thread_checkpoint_dialog.h"
#include "features/knowledge/bases/presentation/knowledge_quick_setup_dialog.h"
#include "features/shell/bars/transfer_ticker_widget.h"
#include "features/shell/bars/user_menu_button.h"
#include "features/support/presentation/support_page.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <iostream>

namespace app {
namespace {

using namespace std::chrono_literals;
using core::update::testing::advanceUntil;
using features::storage_setup::StorageSetupGateView;

// What the demo account shows, and none of it may be on screen signed out: its name and e-mail, a
// case it filed and one about it, a plugin, an import and a share of its space.
const char* const kAccountTexts[] = {"林安", "demo@corvane.dev", "知识库导入在 80% 处停住", "你共享的文件被举报",
                                     "Text Embedding E5-small", "产品手册", "季度报告"};

// The methods of the account's data, from the table the sources are checked against.
QSet<QString> accountMethods() {
  QSet<QString> methods;
  QFile file(QStringLiteral(ACCOUNT_READS_TABLE));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << ACCOUNT_READS_TABLE;
  for (const auto& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1Char('/'))) methods.insert(line.section(QLatin1Char('\t'), 0, 0));
  }
  return methods;
}

// Every text a widget in sight shows or says: labels, buttons, fields and what a screen reader hears.
QStringList textsInSight(const QWidget* root) {
  QStringList texts;
  for (const auto* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    if (const auto* label = qobject_cast<const QLabel*>(w)) texts << label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) texts << button->text();
    if (const auto* field = qobject_cast<const QLineEdit*>(w)) texts << field->text();
    if (auto* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w))) {
      texts << face->text(QAccessible::Name) << face->text(QAccessible::Value);
    }
  }
  return texts;
}

class SessionShell : public ::testing::Test {
 public:
  void TearDown() override {
    for (auto* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QDialog*>(w) != nullptr) delete w;
    }
    running.reset();
    root.reset();
    useClock.reset();
    agent.kill();
    agent.waitForFinished();
  }

  // The demo node agent in App's own data folder with the demo account signed in, as App runs it
  // (its process-wide services reach it there), and App's root view on it, its pages shown.
  void start() {
    qputenv("HOME", home.path().toUtf8());
    const auto base = core::file::AppDir::basePath();
    ASSERT_TRUE(base.has_value());
    ASSERT_TRUE(QDir().mkpath(*base + QStringLiteral("/node_agent")));
    QFile flags(*base + QStringLiteral("/node_agent/scenario_flags.json"));
    ASSERT_TRUE(flags.open(QIODevice::WriteOnly));
    flags.write(R"({"auth": "in", "storage": "ready"})");
    flags.close();
    ASSERT_TRUE(startAgent());
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    useClock = std::make_unique<core::async::ScopedClockOverride>(clock);
    auto& connector = core::connection::NodeAgentConnector::instance();
    (void)connector.initialize();
    ASSERT_TRUE(until([&] { return connector.state().status == core::connection::NodeAgentConnectionStatus::connected; }));
    root = std::make_unique<core::state::ProviderContainer>(rootScopeOverrides());
    running = std::make_unique<testing::RunningRoot>(*root);
    ASSERT_TRUE(until([&] { return running->app != nullptr; }));
    ASSERT_TRUE(until([&] {
      auto* gate = running->app->findChild<features::storage_setup::StorageSetupGate*>();
      return gate != nullptr && gate->currentView() == StorageSetupGateView::app;
    }));
    ASSERT_TRUE(until([&] { return menuName() == QString::fromUtf8("林安"); })) << menuName().toStdString();
  }

  // The demo node agent's process on App's data folder, its calls in a journal of its own: what
  // reached one process is told apart from what reached the one before it.
  [[nodiscard]] bool startAgent() {
    const auto base = core::file::AppDir::basePath();
    journal = home.filePath(QStringLiteral("journal-%1.jsonl").arg(++processes));
    QFile::remove(*base + QStringLiteral("/node_agent/port"));
    agent.start(QStringLiteral(FAKE_NODE_AGENT_BINARY),
                {QStringLiteral("serve"), QStringLiteral("--data-dir"), *base, QStringLiteral("--scenario"), scenario,
                 QStringLiteral("--journal"), journal, QStringLiteral("--port"), QStringLiteral("0")});
    return agent.waitForStarted() &&
           core::connection::testing::spinUntil([&] { return QFile::exists(*base + QStringLiteral("/node_agent/port")); });
  }
  // The demo scenario with one more fragment whose rules go first: what the node agent answers
  // otherwise, with `rules` ahead of it.
  [[nodiscard]] QString demoScenarioWith(const QString& name, const QByteArray& rules) {
    const QString dir = home.filePath(QStringLiteral("scenario-") + name);
    const QFileInfo demo(QStringLiteral(DEMO_SCENARIO));
    const QDir fragments(demo.absolutePath() + QLatin1Char('/') + demo.completeBaseName() + QStringLiteral(".d"));
    EXPECT_TRUE(QDir().mkpath(dir + QStringLiteral("/demo.d")));
    EXPECT_TRUE(QFile::link(demo.absoluteFilePath(), dir + QStringLiteral("/demo.json")));
    for (const auto& fragment : fragments.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
      EXPECT_TRUE(QFile::link(fragment.absoluteFilePath(), dir + QStringLiteral("/demo.d/") + fragment.fileName()));
    }
    QFile added(dir + QStringLiteral("/demo.d/zz_") + name + QStringLiteral(".json"));
    EXPECT_TRUE(added.open(QIODevice::WriteOnly));
    added.write(rules);
    return dir + QStringLiteral("/demo.json");
  }
  // The node agent's process ends as a crash would, and another starts on the same folder with
  // the account as `auth` says ("in", "out"): its session may have ended on its side.
  [[nodiscard]] bool restartAgent(const char* auth, const QString& scenarioFile = QStringLiteral(DEMO_SCENARIO)) {
    scenario = scenarioFile;
    agent.kill();
    agent.waitForFinished();
    QFile flags(*core::file::AppDir::basePath() + QStringLiteral("/node_agent/scenario_flags.json"));
    if (!flags.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    flags.write(QStringLiteral(R"({"auth": "%1", "storage": "ready"})").arg(QString::fromLatin1(auth)).toUtf8());
    flags.close();
    return startAgent();
  }

  bool until(const std::function<bool()>& condition, int speed = 1, int limitMs = 20'000) {
    return advanceUntil(clock, condition, speed, limitMs);
  }
  // Lets App run on for a while without the condition: what it does by itself meanwhile.
  void runFor(std::chrono::milliseconds virtualTime, int speed) {
    const auto end = clock.elapsed() + virtualTime;
    (void)until([&] { return clock.elapsed() >= end; }, speed, 60'000);
  }

  QString menuName() {
    auto* menu = running->window.findChild<features::shell::UserMenuButton*>();
    return menu != nullptr ? menu->buttonState().name : QString();
  }
  QString path() { return running->app->router().location().path(); }
  void go(const QString& location) {
    running->app->router().go(location);
    (void)until([&] { return !running->app->router().isNavigating(); });
    (void)until([] { return false; }, 1, 150);
  }
  [[nodiscard]] bool shows(const QString& text) {
    return textsInSight(&running->window).join(QLatin1Char('\n')).contains(text);
  }
  [[nodiscard]] QStringList accountTextsShown() {
    const QString shown = textsInSight(&running->window).join(QLatin1Char('\n'));
    QStringList found;
    for (const char* text : kAccountTexts) {
      if (shown.contains(QString::fromUtf8(text))) found << QString::fromUtf8(text);
    }
    return found;
  }
  // The sign-in prompt of a guarded route or tab, in sight.
  [[nodiscard]] bool signInPromptShown() {
    for (auto* button : running->window.findChildren<QAbstractButton*>(QStringLiteral("auth_required_login"))) {
      if (button->isVisible()) return true;
    }
    return false;
  }
  [[nodiscard]] QList<core::widgets::ResponsiveDialog*> openDialogs() const {
    QList<core::widgets::ResponsiveDialog*> open;
    for (auto* w : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<core::widgets::ResponsiveDialog*>(w); dialog && dialog->isVisible()) {
        open << dialog;
      }
    }
    return open;
  }
  // The lines the status bar's ticker holds: the imports and transfers it sums up.
  [[nodiscard]] QString tickerLines() {
    QStringList titles;
    if (auto* ticker = running->window.findChild<features::shell::TransferTicker*>()) {
      for (const auto& line : ticker->model().visibleLines()) titles << line.title;
    }
    return titles.join(QLatin1Char('\n'));
  }
  [[nodiscard]] int unreadCases() {
    auto* badge = running->window.findChild<core::widgets::UnreadBadgeButton*>(QStringLiteral("top_bar_support_inbox"));
    return badge != nullptr ? badge->unreadCount() : -1;
  }
  // The widget in sight: a page left behind may linger unseen until it is deleted.
  template <class W>
  W* find(const QString& name = {}) {
    for (auto* w : running->window.findChildren<W*>(name)) {
      if (w->isVisible()) return w;
    }
    return nullptr;
  }

  // The methods called from journal line `from` on, with how often.
  [[nodiscard]] QMap<QString, int> callsFrom(int from) const {
    QMap<QString, int> calls;
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly)) return calls;
    const auto lines = file.readAll().split('\n');
    for (int i = from; i < lines.size(); ++i) {
      const auto method = QJsonDocument::fromJson(lines[i]).object().value(QStringLiteral("method")).toString();
      if (!method.isEmpty()) ++calls[method];
    }
    return calls;
  }
  // The methods called from journal line `from` on, in the order they came.
  [[nodiscard]] QStringList methodsFrom(int from) const {
    QStringList methods;
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly)) return methods;
    const auto lines = file.readAll().split('\n');
    for (int i = from; i < lines.size(); ++i) {
      const auto method = QJsonDocument::fromJson(lines[i]).object().value(QStringLiteral("method")).toString();
      if (!method.isEmpty()) methods << method;
    }
    return methods;
  }
  [[nodiscard]] int journalLines() const {
    QFile file(journal);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
  }

  QTemporaryDir home;
  QProcess agent;
  QString scenario = QStringLiteral(DEMO_SCENARIO);
  QString journal;
  int processes = 0;
  core::async::FakeClock clock;
  std::unique_ptr<core::async::ScopedClockOverride> useClock;
  std::unique_ptr<core::state::ProviderContainer> root;
  std::unique_ptr<testing::RunningRoot> running;
};

// A page of the account: where it is, what a user does there, a text it shows signed in, and
// whether signed out it asks for the sign-in (its route's guard, or a tab's).
struct AccountPage {
  const char* location;
  std::function<void(SessionShell&)> open;
  const char* shows;
  bool asksToSignIn;
};

TEST_F(SessionShell, SignedOutNothingOfTheAccountIsCalledShownOrLeftActing) {
  start();
  // The cases the user filed, and a press on the page's refresh.
  const auto supportMine = [](SessionShell& t) {
    if (QPointer<features::support::SupportPage> page = t.find<features::support::SupportPage>()) {
      page->tabs()->setCurrentIndex(features::support::SupportPage::mineTab);
      (void)t.until([] { return false; }, 1, 200);
      if (page && page->refreshButton()->isVisible()) page->refreshButton()->click();
    }
  };
  const auto classifierTab = [](SessionShell& t) {
    if (auto* tabs = t.find<core::widgets::LazyTabView>(QStringLiteral("text_analysis_tabs"))) tabs->setCurrentIndex(1);
  };
  const std::vector<AccountPage> pages{
      {"/settings/support", supportMine, "知识库导入在 80% 处停住", true},
      {"/settings/plugins", nullptr, "Text Embedding E5-small", true},
      {"/settings/plugins/plugin?pluginId=text_embedding", nullptr, "Text Embedding E5-small", true},
      {"/text-analysis", classifierTab, nullptr, true},
      {"/settings/profile", nullptr, "demo@corvane.dev", true},
      {"/lan-sharing/shares", nullptr, "季度报告", true},
      {"/knowledge-base", nullptr, nullptr, true},
      {"/settings/voice-guests", nullptr, nullptr, true},
      {"/settings", nullptr, "林安", false},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.location);
    go(QString::fromUtf8(page.location));
    if (page.open) page.open(*this);
    if (page.shows != nullptr) {
      EXPECT_TRUE(until([&] { return shows(QString::fromUtf8(page.shows)); }, 1, 10'000)) << "the page showed nothing";
    } else {
      (void)until([] { return false; }, 1, 500);
    }
  }
  ASSERT_TRUE(until([&] { return unreadCases() > 0; }, 1, 10'000));
  EXPECT_TRUE(until([&] { return !tickerLines().isEmpty(); }, 1, 10'000)) << "the status bar sums up no import";

  // Dialogs opened in the session: the confirm of a share's removal, the engines' set-up, a
  // thread's checkpoints.
  go(QStringLiteral("/lan-sharing/shares"));
  ASSERT_TRUE(until([&] { return find<QWidget>(QStringLiteral("lan_local_share_share-reports")) != nullptr; }));
  find<QWidget>(QStringLiteral("lan_local_share_share-reports"))
      ->findChild<QAbstractButton*>(QStringLiteral("lan_local_share_remove"))
      ->click();
  (void)features::knowledge_base::showKnowledgeQuickSetupDialog(running->app->pageArea());
  features::agent::ChatProject project;
  project.id = QStringLiteral("project-demo-1");
  project.threadId = QStringLiteral("thread-demo-1");
  (void)features::agent::ThreadCheckpointDialog::show(running->app->pageArea(), project);
  ASSERT_TRUE(until([&] { return openDialogs().size() >= 3; }));
  const auto dialogs = openDialogs();
  // What the dialogs read as they open is of the session.
  (void)until([] { return false; }, 1, 1'000);

  const int mark = journalLines();
  auto signedOut = root->read(features::auth::authNotifierProvider.notifier()).logout();
  ASSERT_TRUE(until([&] { return menuName() == QString::fromUtf8("未登录"); })) << menuName().toStdString();
  (void)until([] { return false; }, 1, 500);

  QStringList report;
  QStringList stayed;
  for (auto* dialog : openDialogs()) stayed << dialog->accessibleName();
  report << QStringLiteral("dialogs still open: %1 of %2 %3").arg(stayed.size()).arg(dialogs.size()).arg(stayed.join(QStringLiteral(", ")));
  EXPECT_TRUE(openDialogs().isEmpty()) << "a dialog of the session stayed over the signed-out window";
  for (const auto& page : pages) {
    SCOPED_TRACE(page.location);
    go(QString::fromUtf8(page.location));
    if (page.open) page.open(*this);
    (void)until([] { return false; }, 1, 250);
    const auto left = accountTextsShown();
    const bool prompt = signInPromptShown();
    const bool failure = shows(QStringLiteral("VT-"));
    report << QStringLiteral("%1 -> %2%3%4%5")
                  .arg(QString::fromUtf8(page.location), running->app->router().location().toString(),
                       prompt ? QStringLiteral(" (sign-in prompt)") : QString(),
                       failure ? QStringLiteral(" (a raw failure)") : QString(),
                       left.isEmpty() ? QString() : QStringLiteral(" shows ") + left.join(QStringLiteral(", ")));
    EXPECT_TRUE(left.isEmpty()) << "shows the account's " << left.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(prompt, page.asksToSignIn);
    EXPECT_FALSE(failure) << "a failure stands in for the sign-in prompt";
  }
  // Two minutes of App left alone signed out: its timers and refreshes.
  runFor(120s, 40);
  EXPECT_EQ(unreadCases(), 0) << "the badge counts the last session's cases";
  EXPECT_TRUE(tickerLines().isEmpty()) << "the status bar sums up the last session's work: " << tickerLines().toStdString();
  report << QStringLiteral("status bar after two minutes: %1").arg(tickerLines().isEmpty() ? QStringLiteral("no import or transfer")
                                                                                         : tickerLines());
  EXPECT_TRUE(accountTextsShown().isEmpty()) << accountTextsShown().join(QStringLiteral(", ")).toStdString();

  const auto account = accountMethods();
  const auto calls = callsFrom(mark);
  QStringList called;
  QStringList accountCalled;
  for (auto it = calls.begin(); it != calls.end(); ++it) {
    const QString line = QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
    called << line;
    if (account.contains(it.key())) accountCalled << line;
  }
  std::cout << "[signed out] " << report.join(QStringLiteral("\n[signed out] ")).toStdString() << "\n[signed out] calls:\n  "
            << called.join(QStringLiteral("\n  ")).toStdString() << std::endl;
  EXPECT_TRUE(accountCalled.isEmpty()) << "called signed out:\n  " << accountCalled.join(QStringLiteral("\n  ")).toStdString();
  EXPECT_EQ(calls.value(QStringLiteral("/vantrel.facade.lan_share.LANShareConfigService/DeleteShareConfig")), 0);
  EXPECT_EQ(calls.value(QStringLiteral("/vantrel.facade.llm.ThreadService/RestoreThreadCheckpoint")), 0);
  (void)core::async::blockingWait(std::move(signedOut));
}


// Signed out on a page that needs a sign-in, the page gives way to its prompt at once: the voice
// guests do not wait on the profile of an account that left.
TEST_F(SessionShell, SignedOutOnTheVoiceGuestsTheirPromptShows) {
  start();
  go(QStringLiteral("/settings/voice-guests"));
  ASSERT_EQ(path(), QStringLiteral("/settings/voice-guests"));
  auto signedOut = root->read(features::auth::authNotifierProvider.notifier()).logout();
  ASSERT_TRUE(until([&] { return menuName() == QString::fromUtf8("未登录"); })) << menuName().toStdString();
  EXPECT_TRUE(until([&] { return signInPromptShown(); }, 1, 5'000)) << path().toStdString();
  EXPECT_FALSE(shows(QString::fromUtf8("正在读取登录的本地配置…")));
  (void)core::async::blockingWait(std::move(signedOut));
}

// What App sent a node agent process, in the order it came, split at its first answer to
// GetAuthStatus (the `answered`-th request of it, the first being 1).
struct CallsAround {
  QMap<QString, int> before;
  QMap<QString, int> after;
};

QString listed(const QMap<QString, int>& calls) {
  QStringList lines;
  for (auto it = calls.begin(); it != calls.end(); ++it) {
    lines << QStringLiteral("%1 x%2").arg(it.key().section(QLatin1Char('/'), -1)).arg(it.value());
  }
  return lines.join(QStringLiteral(", "));
}

// The node agent's process restarted while App shows the account's pages: whoever the new one
// says is signed in, and however its first status read goes (answered at once, in 6 s past App's
// 5 s deadline, or failed), nothing of the account reaches it before it answers GetAuthStatus,
// and the user menu shows no account meanwhile; when its session ended on its side, nothing of
// the account reaches it at all and the menu says so.
TEST_F(SessionShell, ANewNodeAgentIsAskedNothingOfTheAccountBeforeItSaysWhoIsSignedIn) {
  start();
  const char* const visited[] = {"/settings/support", "/settings/plugins", "/lan-sharing", "/knowledge-base",
                                 "/meeting", "/llm", "/task-monitor", "/settings"};
  for (const char* location : visited) go(QString::fromUtf8(location));
  ASSERT_TRUE(until([&] { return unreadCases() > 0; }, 1, 10'000));
  (void)until([] { return false; }, 1, 1'000);
  const QString getAuthStatus = QStringLiteral("/vantrel.facade.auth.AuthFacadeService/GetAuthStatus");
  // What a return opens or reads of a session, beside every read of the account's data, and the
  // read-aloud state that a page polls.
  auto held = accountMethods();
  for (const char* method : {"/vantrel.facade.lan_share.LANShareFacadeService/ReportRemoteAudioRouterTopology",
                             "/vantrel.client.plugins.management.PluginManagementStatusService/WatchPluginStatus",
                             "/vantrel.facade.speech.SystemTTSService/InspectSystemTTS"}) {
    held.insert(QString::fromLatin1(method));
  }
  const QByteArray signedInAnswer = R"({"loggedIn": true, "userId": "user-demo", "email": "demo@corvane.dev",
      "displayName": "林安", "activeProfileId": "profile-demo", "profileRuntimeState": "PROFILE_RUNTIME_STATE_READY",
      "nodeId": "node-demo-7f3a", "profileGeneration": "3"})";
  const QByteArray signedOutAnswer =
      R"({"loggedIn": false, "nodeId": "node-demo-7f3a", "profileRuntimeState": "PROFILE_RUNTIME_STATE_LOGGED_OUT"})";
  const auto firstRead = [&](const char* name, const QByteArray& rule) {
    return demoScenarioWith(QString::fromLatin1(name),
                            R"({"methods": {"/vantrel.facade.auth.AuthFacadeService/GetAuthStatus": [)" + rule + "]}}");
  };
  struct Restart {
    const char* name;
    const char* auth;
    const char* menu;
    QString scenario;
    int answered;  // the request of GetAuthStatus that App hears answered
  };
  const std::vector<Restart> restarts{
      {"answered at once", "in", "林安", QStringLiteral(DEMO_SCENARIO), 1},
      {"signed out", "out", "未登录", QStringLiteral(DEMO_SCENARIO), 1},
      {"late", "in", "林安",
       firstRead("late", R"({"first": true, "times": 1, "delayMs": 6000, "response": )" + signedInAnswer + "}"), 2},
      {"failed", "in", "林安",
       firstRead("failed", R"({"first": true, "times": 1, "error": {"code": "UNAVAILABLE", "message": "starting"}})"), 2},
      {"late and signed out", "out", "未登录",
       firstRead("late_out", R"({"first": true, "times": 1, "delayMs": 6000, "response": )" + signedOutAnswer + "}"), 2},
  };
  auto& connector = core::connection::NodeAgentConnector::instance();
  for (const auto& restart : restarts) {
    SCOPED_TRACE(restart.name);
    const auto before = connector.nodeAgentInstance();
    ASSERT_TRUE(restartAgent(restart.auth, restart.scenario));
    // The new process's own journal, from its first call.
    const auto answeredYet = [&] { return methodsFrom(0).count(getAuthStatus) >= restart.answered; };
    // What the menu showed from the moment it first said the account is being confirmed (the
    // old process's end seen) until the new process's answer came.
    const QString checking = QString::fromUtf8("正在确认账号…");
    QStringList shownMeanwhile;
    ASSERT_TRUE(until([&] {
      if (connector.nodeAgentInstance() == before) return false;
      if (!answeredYet()) {
        if ((!shownMeanwhile.isEmpty() || menuName() == checking) && !shownMeanwhile.contains(menuName())) {
          shownMeanwhile << menuName();
        }
        return false;
      }
      return connector.nodeAgentInstance() != 0;
    }, 4, 60'000));
    ASSERT_TRUE(until([&] { return menuName() == QString::fromUtf8(restart.menu); }, 4)) << menuName().toStdString();
    runFor(20s, 20);
    const auto methods = methodsFrom(0);
    int answeredAt = -1;
    for (int i = 0, seen = 0; i < methods.size(); ++i) {
      if (methods[i] == getAuthStatus && ++seen == restart.answered) {
        answeredAt = i;
        break;
      }
    }
    ASSERT_GE(answeredAt, 0);
    CallsAround calls;
    for (int i = 0; i < methods.size(); ++i) {
      if (held.contains(methods[i])) ++(i < answeredAt ? calls.before : calls.after)[methods[i]];
    }
    QMap<QString, int> everyBefore;
    for (int i = 0; i < answeredAt; ++i) ++everyBefore[methods[i]];
    std::cout << "[new process, " << restart.name << "] before its status answered: " << listed(everyBefore).toStdString()
              << "\n  of the session before it: " << listed(calls.before).toStdString()
              << "\n  of the session after it: " << listed(calls.after).toStdString()
              << "\n  the menu meanwhile: " << shownMeanwhile.join(QStringLiteral(" | ")).toStdString() << std::endl;
    EXPECT_TRUE(calls.before.isEmpty()) << listed(calls.before).toStdString();
    if (restart.answered > 1) {
      EXPECT_TRUE(shownMeanwhile.contains(checking)) << "the menu never said the account was being confirmed";
    }
    EXPECT_FALSE(shownMeanwhile.contains(QString::fromUtf8("林安")))
        << "the menu showed the account before the new process confirmed it";
    if (QString::fromLatin1(restart.auth) == QStringLiteral("out")) {
      EXPECT_TRUE(calls.after.isEmpty()) << "asked of a node agent that says nobody is signed in: "
                                         << listed(calls.after).toStdString();
    } else {
      EXPECT_FALSE(calls.after.isEmpty()) << "the pages read nothing again from the new node agent";
    }
    if (QString::fromLatin1(restart.auth) == QStringLiteral("out")) {
      // Signed in again for the next row, as a user would.
      ASSERT_TRUE(restartAgent("in"));
      ASSERT_TRUE(until([&] { return menuName() == QString::fromUtf8("林安"); }, 4, 60'000)) << menuName().toStdString();
      (void)until([] { return false; }, 4, 2'000);
    }
  }
}

}  // namespace
}  // namespace app
