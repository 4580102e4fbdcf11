// Renders the LAN screens offscreen from the demo run's own answers (the fake node agent serving
// scenarios/demo.d/lan_sharing.json), in Chinese and English, light and dark, to PNG files under
// the build tree (lan_sharing_renders/): the peers page in its channel and compute views, a peer's
// details, the remote browser, the topology, local shares, access rules and the compute audit.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/lan_peers_providers.h"
#include "features/lan/presentation/pages/access_control/peer_access_control_list_page.h"
#include "features/lan/presentation/pages/compute_audit/lan_compute_audit_page.h"
#include "features/lan/presentation/pages/local_shares/local_shares_page.h"
#include "features/lan/presentation/pages/peers/lan_peer_actions.h"
#include "features/lan/presentation/pages/peers/lan_peers_page.h"
#include "features/lan/presentation/pages/peers/peer_directory_list.h"
#include "features/lan/presentation/pages/remote_browser/remote_browser_page.h"
#include "features/lan/presentation/pages/topology/lan_topology_page.h"
#include "features/lan/presentation/widgets/compute/compute_status_panel.h"
#include "features/lan/presentation/widgets/compute/model_pool_summary.h"
#include "features/lan/presentation/widgets/lan_setup_prompt.h"
#include "features/lan/presentation/widgets/lan_visuals.h"
#include "testing/render_gallery.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace features::lan_sharing {
namespace {

using core::connection::testing::FakeNodeAgentProcess;
using deskui_testing::RenderLook;
using deskui_testing::RenderPanel;

// Alternates the async layer's drainEvents with Qt's own event processing, so that answers, timers
// and repaints keep moving while a test waits. Qt gets up to about 20 ms in each pass, so the wait
// can end a little late but never early.
void lanRenderSpin(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// Every text of the demo answers with Chinese in it: peer names and labels the node agent chose,
// which an English look shows as they are.
QStringList lanDemoChineseTexts() {
  QFile file(QStringLiteral(LAN_SHARING_DEMO_FRAGMENT));
  // A fragment that cannot be opened gives an empty list. No text is then excused, and the
  // findings below are all kept as long as they hold an ideograph.
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList out;
  // Kept in a std::function captured by reference so that it can call itself for arrays and
  // objects at any depth. Walking an object gives its values, so keys are not collected.
  const std::function<void(const QJsonValue&)> collect = [&](const QJsonValue& v) {
    if (v.isString()) {
      const QString text = v.toString();
      // One ideograph from U+3400 to U+9FFF is enough, and then the whole string is taken: "Mac
      // 电脑" goes in with its Latin part, while "Mac" alone does not.
      if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3400 && c.unicode() <= 0x9fff; }))
        out << text;
    } else if (v.isArray()) {
      for (const auto& item : v.toArray()) collect(item);
    } else if (v.isObject()) {
      for (const auto& item : v.toObject()) collect(item);
    }
  };
  collect(QJsonDocument::fromJson(file.readAll()).object());
  // Longest first, because the caller removes the texts in this order. If "办公" came before "办公电脑",
  // removing the short one would break the long one and leave "电脑" behind as a false finding.
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  return out;
}

// The walk's problems, less the English-look findings that only the demo's own data explains:
// a text still counts when something beyond that data is Chinese.
QStringList lanProblemsBeyondDemoData(QWidget* root, const deskui_testing::AccessibilityRules& rules) {
  // Read from the file once, at the first call, and shared by the renders that follow.
  static const QStringList demoTexts = lanDemoChineseTexts();
  QStringList out;
  for (const QString& problem : deskui_testing::accessibilityProblems(root, rules)) {
    // A problem without this phrase is of another kind and goes through unchanged.
    const int quote = problem.indexOf(QStringLiteral("is not in the table's language: \""));
    if (quote < 0) {
      out << problem;
      continue;
    }
    // Starts after the opening quotation mark of the text. The closing mark stays in, which does
    // no harm because only ideographs are looked for below.
    QString text = problem.mid(problem.indexOf(QLatin1Char('"'), quote) + 1);
    for (const QString& demo : demoTexts) text.remove(demo);
    // With the demo text "办公电脑", the finding "Share 办公电脑" shrinks to "Share " and is dropped, but
    // "访问 办公电脑" still has "访问" and is reported. It is the full problem that is reported, not the
    // shortened text.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3400 && c.unicode() <= 0x9fff; }))
      out << problem;
  }
  return out;
}

// Gives the first visible dialog among the top-level widgets, or null when none is open. A dialog
// that is closed but not yet deleted is passed over because it is no longer visible.
QDialog* lanShownDialog() {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// One fake agent, one temporary home and the process-wide connector serve the whole suite, while
// each render gets a provider container of its own. What a page loads into its providers therefore
// does not carry over to the next picture, but what the agent itself changes would.
class LanRender : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new FakeNodeAgentProcess;
    ASSERT_TRUE(agent->start(deskui_testing::demoScenarioWith(QStringLiteral(LAN_SHARING_DEMO_FRAGMENT))));
    // The LAN wrappers are process-wide on the app's own connector: its files are the agent's.
    home = new QTemporaryDir;
    const QString containers = QDir(home->path()).filePath(QStringLiteral("Library/Containers/com.vantrel.corvane"));
    ASSERT_TRUE(QDir().mkpath(containers));
    ASSERT_TRUE(QFile::link(agent->dataDir(), QDir(containers).filePath(QStringLiteral("Data"))));
    // Set after the link exists and before the connector is initialised, so that a path looked up
    // under the home directory already leads to the agent's data. The variable holds for the whole
    // process, not just for this suite.
    qputenv("HOME", home->path().toLocal8Bit());
    connector = &core::connection::NodeAgentConnector::instance();
    core::async::blockingWait(connector->initialize());
    // A repeated run in the same process meets a connector still on the previous agent's port.
    (void)core::async::blockingWait(connector->reconnect());
  }
  static void TearDownTestSuite() {
    // The connector is not deleted with these two: the pointer only refers to the singleton that
    // instance() returns.
    delete agent;
    delete home;
  }
  // Each render changes the process-wide default locale. Without this, a later test in the same
  // process would format numbers and dates in the way of the last look.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  // One screen in one look: build makes the page inside the host, then `after` may open a dialog.
  static void render(const RenderLook& look, const QString& name, const std::function<QWidget*(QWidget*)>& build,
                     const std::function<QWidget*(QWidget*)>& after = {}, QSize size = {1180, 860}) {
    // Declared before the host, so it is destroyed after it: the widgets go while the container
    // they read from still lives. The overrides fix the login, the space and the text table, so
    // that a picture depends only on the look and the agent's answers.
    auto scope = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector),
        auth::isLoggedInProvider.overrideWithValue(true),
        identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table)),
    });
    // The locale, the theme and the scope are all set before build runs, because a page may read
    // them in its constructor. The set-up card below, for one, translates its texts through the
    // host while it is being built.
    QLocale::setDefault(look.locale);
    RenderPanel host(deskui_testing::RenderFill::contentPanel);
    core::theme::ThemeScope::set(&host, look.theme);
    host.resize(size);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    core::state::attachScope(host, *scope);
    QWidget* page = build(&host);
    // Adding the page to the layout also makes it a child of the host. The topology page needs
    // this, since its builder does not use the host it is given.
    column->addWidget(page);
    host.show();
    // A fixed time for the page to get its answers from the agent and lay itself out before the
    // callback looks at it.
    lanRenderSpin(900);
    QWidget* dialog = after ? after(page) : nullptr;
    if (dialog != nullptr) lanRenderSpin(400);
    deskui_testing::saveRender(host, dialog, QStringLiteral(LAN_SHARING_RENDER_DIR), name + QLatin1Char('_') + look.suffix,
                               look.rules, {.colours = 40, .grid = 5, .textKeys = true, .accessibility = false});
    // saveRender is told to leave out its accessibility check, and the walk is done here instead
    // so that findings owed to the demo data can be dropped first. With a dialog open only the
    // dialog is walked, not the page behind it.
    const QStringList problems = lanProblemsBeyondDemoData(dialog != nullptr ? dialog : &host, look.rules);
    EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << " " << look.suffix.toStdString() << "\n"
                                    << problems.join(QLatin1Char('\n')).toStdString();
    if (dialog != nullptr) {
      // Closed while the page and its scope still exist, then given a moment so that whatever the
      // closing sets off runs before they are destroyed.
      dialog->close();
      lanRenderSpin(100);
    }
  }

  static inline FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
  static inline QTemporaryDir* home = nullptr;
};

// Builds each screen anew for each look, so scrolling or opening something in one picture leaves
// the next untouched. The second callback of a render acts on the finished page and returns the
// dialog to picture with it, or null for the page alone.
TEST_F(LanRender, EveryScreenInEveryLook) {
  for (const auto& look : deskui_testing::renderLooks()) {
    render(look, QStringLiteral("lan_peers"), [](QWidget* host) { return new LanPeersPage(host); });
    // The content area of a 1000 by 660 window beside the sidebar: the header (with the space's
    // sharing switches) and the peer list below it scroll as one page; the header never lies over it.
    render(
        look, QStringLiteral("lan_peers_small"), [](QWidget* host) { return new LanPeersPage(host); },
        [](QWidget* page) -> QWidget* {
          auto* peers = qobject_cast<LanPeersPage*>(page);
          auto* header = page->findChild<QWidget*>(QStringLiteral("lan_peers_header"));
          EXPECT_TRUE(peers && header);
          // EXPECT_TRUE records a failure but goes on, so the pointers are tested again before
          // they are used.
          if (peers && header) {
            // Both edges are turned into page coordinates, because the two widgets may have
            // different parents. A header ending at 180 with a list starting at 196 passes; a list
            // starting at 150 would lie under the header and fail.
            EXPECT_LE(header->mapTo(page, QPoint(0, header->height())).y(),
                      peers->directory()->mapTo(page, QPoint(0, 0)).y());
          }
          return nullptr;
        },
        {760, 560});
    // The same page scrolled to its end: the peer list fills the view, whole.
    render(
        look, QStringLiteral("lan_peers_small_list"), [](QWidget* host) { return new LanPeersPage(host); },
        [](QWidget* page) -> QWidget* {
          auto* peers = qobject_cast<LanPeersPage*>(page);
          auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("lan_peers_scroll"));
          EXPECT_TRUE(peers && scroll);
          if (peers && scroll) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            // Lets the scrolling take effect before positions are read.
            lanRenderSpin(200);
            // The list's rectangle in page coordinates. In the 560 pixel high page a list at 20
            // with a height of 540 just fits, and one pixel more fails.
            const QRect list(peers->directory()->mapTo(page, QPoint(0, 0)), peers->directory()->size());
            EXPECT_TRUE(page->rect().contains(list)) << "the list lies wholly in the page once scrolled to its end";
          }
          return nullptr;
        },
        {760, 560});
    render(look, QStringLiteral("lan_peers_compute"), [](QWidget* host) {
      auto* page = new LanPeersPage(host);
      // Chosen while the page is being built, so that the wait in render also covers what this
      // view loads.
      page->directory()->selectView(LanPeerView::compute);
      return page;
    }, {}, {1180, 1100});
    render(
        look, QStringLiteral("lan_peer_details"), [](QWidget* host) { return new LanPeersPage(host); },
        [](QWidget* page) -> QWidget* {
          auto* scope = core::state::findScope(page);
          QElapsedTimer waited;
          // The fixed wait in render may be too short for the peers to arrive, so this looks again
          // about every 50 ms, ends as soon as there is a value and gives up after 15 seconds.
          waited.start();
          while (waited.elapsed() < 15'000 && !scope->read(lanPeersProvider).hasValue()) lanRenderSpin(50);
          const auto peers = scope->read(lanPeersProvider);
          EXPECT_TRUE(peers.hasValue() && !peers.requireValue().isEmpty());
          if (!peers.hasValue() || peers.requireValue().isEmpty()) return nullptr;
          // front() needs a list that is not empty, which the return above ensures. The dialog is
          // then found among the top-level widgets.
          LanPeerActions::showPeerInfoDialog(page, peers.requireValue().front());
          return lanShownDialog();
        });
    // The compute card scrolled to its model pool, with the scheduler's explanation of a tapped model.
    render(
        look, QStringLiteral("lan_compute_pool"),
        [](QWidget* host) {
          auto* holder = new QWidget(host);
          auto* column = new QVBoxLayout(holder);
          column->setContentsMargins(24, 16, 24, 16);
          column->addWidget(new ComputeStatusPanel(holder));
          column->addStretch(1);
          return holder;
        },
        [](QWidget* page) -> QWidget* {
          auto* pool = page->findChild<ModelPoolSummary*>();
          EXPECT_NE(pool, nullptr);
          const auto badges = pool != nullptr ? pool->findChildren<LanBadge*>() : QList<LanBadge*>();
          EXPECT_FALSE(badges.isEmpty());
          if (!badges.isEmpty()) {
            // Return stands in for a tap and needs no position on the screen. sendEvent delivers
            // at once, so the event may live on the stack.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(badges.front(), &enter);
          }
          lanRenderSpin(600);
          // Done after the wait above, so that the explanation, once shown, already counts towards
          // the end of the scroll range.
          for (auto* scroll : page->findChildren<QScrollArea*>()) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
          }
          lanRenderSpin(100);
          return nullptr;
        },
        {1180, 520});
    render(look, QStringLiteral("lan_remote_browser"), [](QWidget* host) {
      return new RemoteBrowserPage(QStringLiteral("peer-mac"), QStringLiteral("MacBook Pro"), host);
    });
    // Inside the first share, after a tap on its row.
    render(
        look, QStringLiteral("lan_remote_share"),
        [](QWidget* host) { return new RemoteBrowserPage(QStringLiteral("peer-mac"), QStringLiteral("MacBook Pro"), host); },
        [](QWidget* page) -> QWidget* {
          auto* entries = page->findChild<QAbstractItemView*>(QStringLiteral("lan_remote_entries"));
          EXPECT_TRUE(entries && entries->model() && entries->model()->rowCount() > 0);
          if (entries && entries->model() && entries->model()->rowCount() > 0) {
            // The key goes to the view as a whole and acts on its current item, so the first row
            // has to be made current before it is sent.
            entries->setCurrentIndex(entries->model()->index(0, 0));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(entries, &enter);
          }
          lanRenderSpin(700);
          return nullptr;
        });
    // The set-up card at each of its three steps.
    render(
        look, QStringLiteral("lan_setup_prompt"),
        [](QWidget* host) {
          auto* holder = new QWidget(host);
          auto* column = new QVBoxLayout(holder);
          column->setContentsMargins(24, 16, 24, 16);
          const QString feature = lanTr(host, "text_analysis.asset_sync.feature_name", "分析资产同步");
          const QString scope = lanTr(host, "text_analysis.asset_sync.scope_text", "已授权的当前 space");
          // The leading flags are set one after another, so the three cards in this single picture
          // show none, one and two of them set. The empty argument gives the cards no action.
          column->addWidget(new LanSetupPrompt(false, false, false, feature, scope, {}, holder));
          column->addWidget(new LanSetupPrompt(true, false, false, feature, scope, {}, holder));
          column->addWidget(new LanSetupPrompt(true, true, false, feature, scope, {}, holder));
          column->addStretch(1);
          return holder;
        },
        {}, {760, 460});
    render(look, QStringLiteral("lan_topology"), [](QWidget*) { return LanTopologyPage::withPeerActions(); });
    render(look, QStringLiteral("lan_local_shares"), [](QWidget* host) { return new LocalSharesPage(host); });
    render(look, QStringLiteral("lan_access_control"), [](QWidget* host) { return new PeerAccessControlListPage(host); });
    render(look, QStringLiteral("lan_compute_audit"), [](QWidget* host) { return new LanComputeAuditPage(host); });
  }
}

}  // namespace
}  // namespace features::lan_sharing
