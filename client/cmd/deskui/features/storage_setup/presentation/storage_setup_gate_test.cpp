/*
 * Drives the gate with a fake gateway, a fake clock and a connection and recovery phase set by
 * hand, and checks which view covers the app. A test queues the gateway's answers first, then
 * calls open(), which attaches the gate and lets the first status read finish. Later changes go in
 * through setConnected(), setPhase() or an invalidated status provider, and are looked at after
 * drainEvents(). With holdStatus set, a read waits on heldStatus, so the views shown during a read
 * can be checked. Widgets are compared by pointer to tell a view that was kept from one built
 * again.
 */
#include "features/storage_setup/presentation/storage_setup_gate.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "core/update/node_agent_recovery_providers.h"
#include "features/storage_setup/presentation/storage_setup_runtime_spinner.h"
#include "features/storage_setup/testing/storage_setup_test_support.h"
#include "testing/default_theme.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

namespace features::storage_setup {
namespace {

using core::update::NodeAgentRecoveryPhase;
using testing::FakeStorageSetupGateway;

// The connection and the recovery phase, as the test sets them.
const core::state::StateProvider<bool> testConnected([](core::state::Ref&) { return true; });

// Stands in for the recovery notifier: it starts in the phase given to open() and does not move by
// itself. set() opens setState() to the fixture, which gets here through setPhase().
class TestRecoveryPhase final : public core::update::NodeAgentRecoveryNotifier {
 public:
  explicit TestRecoveryPhase(NodeAgentRecoveryPhase initial) : initial_(initial) {}
  NodeAgentRecoveryPhase build() override { return initial_; }
  void set(NodeAgentRecoveryPhase phase) { setState(phase); }

 private:
  NodeAgentRecoveryPhase initial_;
};

class StorageGate : public ::testing::Test {
 protected:
  // Can be called more than once in a test, as the loops below do; the container, the app label
  // and the gate are then new ones. The gateway is taken as it stands, so a loop that wants a
  // fresh one assigns it before the call.
  void open(bool connected = true, NodeAgentRecoveryPhase phase = NodeAgentRecoveryPhase::idle) {
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        core::connection::isConnectedProvider.overrideWith(
            [](core::state::Ref& ref) { return ref.watch(testConnected); }),
        core::update::nodeAgentRecoveryPhaseProvider.overrideWith(
            [phase] { return std::make_unique<TestRecoveryPhase>(phase); }),
        storageSetupGatewayProvider.overrideWithValue(std::shared_ptr<StorageSetupGateway>(gateway)),
    });
    // testConnected starts as true, so a disconnected case is set before the gate is attached. The
    // gate's first view is then already the right one and no status read goes out; the node-agent
    // test counts on zero reads.
    container->read(testConnected.notifier()).setState(connected);
    app = new QLabel(QStringLiteral("the app"));
    gate = std::make_unique<StorageSetupGate>(app);
    core::state::attachScope(*gate, *container);
    gate->resize(900, 600);
    gate->show();
    core::async::drainEvents();
  }
  void setConnected(bool connected) { container->read(testConnected.notifier()).setState(connected); }
  void setPhase(NodeAgentRecoveryPhase phase) {
    // The cast holds because open() overrides this provider with a TestRecoveryPhase; call this
    // only after open().
    static_cast<TestRecoveryPhase&>(container->read(core::update::nodeAgentRecoveryPhaseProvider.notifier()))
        .set(phase);
  }
  template <class View>
  View* overlay() {
    // Null when the overlay is of another kind, and also while the app shows, since
    // overlayContent() is null then. A base class matches too, which lets one lookup serve the
    // starting, error and node-agent views.
    return qobject_cast<View*>(gate->overlayContent());
  }

  // Members are destroyed from the last to the first: the gate goes before the container it is
  // attached to, and the clock override before the clock it refers to. Keep this order when adding
  // a member.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  std::shared_ptr<FakeStorageSetupGateway> gateway = std::make_shared<FakeStorageSetupGateway>();
  std::unique_ptr<core::state::ProviderContainer> container;
  QLabel* app = nullptr;
  std::unique_ptr<StorageSetupGate> gate;
};

TEST_F(StorageGate, ShowsOneViewPerStatus) {
  struct Case {
    const char* name;
    std::optional<StorageSetupStatus> status;  // none: the read fails
    bool connected;
    StorageSetupGateView view;
    const char* title;
    NodeAgentRecoveryPhase phase = NodeAgentRecoveryPhase::idle;
  };
  for (const Case& c : {
           Case{"ready", testing::readyStatus(), true, StorageSetupGateView::app, nullptr},
           Case{"set-up required, every other flag right", testing::setupRequiredStatus(), true,
                StorageSetupGateView::onboarding, nullptr},
           Case{"starting", testing::startingStatus(), true, StorageSetupGateView::runtimeStarting, "完整服务启动中"},
           Case{"every flag right but phase starting",
                [] {
                  // Starts from a status that by itself opens the app and changes just the phase,
                  // which shows that the phase outweighs the flags.
                  auto s = testing::readyStatus();
                  s.runtimePhase = StorageRuntimePhase::starting;
                  return s;
                }(),
                true, StorageSetupGateView::runtimeStarting, "完整服务启动中"},
           Case{"runtime failed", testing::failedRuntimeStatus(), true, StorageSetupGateView::runtimeStarting,
                "完整服务启动失败"},
           // Without a node agent the gate says so, never that the full service is starting.
           Case{"disconnected", testing::readyStatus(), false, StorageSetupGateView::nodeAgent, "无法连接本地处理服务"},
           Case{"disconnected, reconnecting", testing::readyStatus(), false, StorageSetupGateView::nodeAgent,
                "正在连接本地处理服务", NodeAgentRecoveryPhase::reconnecting},
           Case{"restarting before the connection noticed", testing::readyStatus(), true,
                StorageSetupGateView::nodeAgent, "正在重新启动本地处理服务", NodeAgentRecoveryPhase::restarting},
           Case{"restart failed", testing::readyStatus(), false, StorageSetupGateView::nodeAgent, "本地处理服务无法启动",
                NodeAgentRecoveryPhase::failed},
           Case{"restart failed before the connection noticed", testing::readyStatus(), true,
                StorageSetupGateView::nodeAgent, "本地处理服务无法启动", NodeAgentRecoveryPhase::failed},
           Case{"read failed", std::nullopt, true, StorageSetupGateView::error, "无法连接本地处理服务"},
       }) {
    // A fresh gateway per case: an answer left unread, as when the node agent is disconnected,
    // would otherwise be handed to the next case.
    gateway = std::make_shared<FakeStorageSetupGateway>();
    c.status ? gateway->answer(*c.status) : gateway->fail();
    open(c.connected, c.phase);
    EXPECT_EQ(gate->currentView(), c.view) << c.name;
    EXPECT_EQ(app->isVisible(), c.view == StorageSetupGateView::app) << c.name;
    if (c.title) {
      auto* view = overlay<StorageSetupMessageView>();
      ASSERT_NE(view, nullptr) << c.name;
      EXPECT_EQ(view->title(), QString::fromUtf8(c.title)) << c.name;
      // No path and no runtime error text reaches the view.
      EXPECT_FALSE(view->description().contains("/data")) << c.name;
      EXPECT_FALSE(view->description().contains("port in use")) << c.name;
    }
  }
}

TEST_F(StorageGate, RuntimeFailureReplacesTheSpinnerAndANewSpinnerStartsAtZero) {
  gateway->answer(testing::startingStatus());
  open();
  auto* starting = overlay<StorageSetupRuntimeStarting>();
  ASSERT_NE(starting, nullptr);
  auto* spinner = starting->spinner();
  ASSERT_NE(spinner, nullptr);
  // A full turn takes 1200 ms, or 0.3 degrees per ms: 600 ms gives 180, 1200 ms gives 360 and
  // wraps to 0, and 1500 ms gives 450, which is 90.
  clock.advance(std::chrono::milliseconds(600));
  EXPECT_DOUBLE_EQ(spinner->angleDegrees(), 180.0);
  clock.advance(std::chrono::milliseconds(600));
  EXPECT_DOUBLE_EQ(spinner->angleDegrees(), 0.0);
  clock.advance(std::chrono::milliseconds(300));
  EXPECT_DOUBLE_EQ(spinner->angleDegrees(), 90.0);
  // A new status of the same kind keeps the spinner turning where it is.
  starting->setStatus(testing::startingStatus());
  EXPECT_EQ(starting->spinner(), spinner);
  EXPECT_DOUBLE_EQ(spinner->angleDegrees(), 90.0);

  starting->setStatus(testing::failedRuntimeStatus());
  EXPECT_EQ(starting->spinner(), nullptr);
  EXPECT_TRUE(starting->showsFailure());
  EXPECT_NE(starting->findChild<QLabel*>("storage_setup_error_icon"), nullptr);
  starting->setStatus(testing::startingStatus());
  ASSERT_NE(starting->spinner(), nullptr);
  // The clock still stands at 1500 ms, where the old spinner would read 90; zero means a new one
  // that counts from its own start.
  EXPECT_DOUBLE_EQ(starting->spinner()->angleDegrees(), 0.0);
}

TEST_F(StorageGate, EveryReadShowsTheLoadingViewAndTheAppIsKept) {
  gateway->answer(testing::readyStatus());
  open();
  ASSERT_EQ(gate->currentView(), StorageSetupGateView::app);
  // Must be set before the invalidation, or the new read would end while the events are drained
  // and the loading view would be gone before the check.
  gateway->holdStatus = true;
  container->invalidate(storageSetupStatusProvider);
  core::async::drainEvents();
  EXPECT_EQ(gate->currentView(), StorageSetupGateView::loading);
  EXPECT_NE(gate->overlayContent()->objectName(), QString());
  EXPECT_EQ(gate->overlayContent()->objectName(), "storage_setup_loading");
  EXPECT_FALSE(app->isVisible());
  gateway->heldStatus->complete(testing::readyStatus());
  core::async::drainEvents();
  EXPECT_EQ(gate->currentView(), StorageSetupGateView::app);
  EXPECT_EQ(gate->child(), app);
  EXPECT_TRUE(app->isVisible());
}

// The three answers are taken in order: open() reads the starting status, the recheck fails and
// the retry finds the service ready. The clock is not moved, so the one-second poll of a starting
// service takes none of them.
TEST_F(StorageGate, RecheckAndRetryReadTheStatusAgain) {
  gateway->answer(testing::startingStatus());
  gateway->fail();
  gateway->answer(testing::readyStatus());
  open();
  auto* recheck = gate->findChild<QPushButton*>("storage_setup_runtime_retry");
  ASSERT_NE(recheck, nullptr);
  EXPECT_TRUE(recheck->isEnabled());
  EXPECT_EQ(recheck->text(), QString::fromUtf8("重新检查"));
  // Capturing starts after open(), so it sees the recheck's failure alone. A count above one would
  // mean that the same failure was logged again on a later view update.
  core::connection::testing::LogCapture log;
  recheck->click();
  core::async::drainEvents();
  ASSERT_EQ(gate->currentView(), StorageSetupGateView::error);
  EXPECT_EQ(log.containing(QStringLiteral("读取存储初始化状态失败")).size(), 1);
  auto* retry = gate->findChild<QPushButton*>("storage_setup_retry");
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->text(), QString::fromUtf8("重试"));
  retry->click();
  core::async::drainEvents();
  EXPECT_EQ(gate->currentView(), StorageSetupGateView::app);
  // One read for open(), one for the recheck and one for the retry. Of the two buttons only the
  // retry adds a recovery; the recheck just reads the status.
  EXPECT_EQ(gateway->statusReads, 3);
  // An unreadable status may mean a lost node agent: its retry went the whole way back first.
  EXPECT_EQ(gateway->recoveries, 1);
}

TEST_F(StorageGate, TheNodeAgentViewFollowsTheRecoveryAndItsRetryRunsTheWholeChain) {
  gateway->answer(testing::readyStatus());
  open(false);
  auto* view = overlay<StorageSetupNodeAgent>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->mode(), NodeAgentViewMode::unreachable);
  EXPECT_EQ(gateway->statusReads, 0) << "no status is asked of a node agent that is not there";
  auto* retry = gate->findChild<QPushButton*>("storage_setup_node_agent_retry");
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->accessibleName(), QString::fromUtf8("重试"));
  retry->click();
  core::async::drainEvents();
  EXPECT_EQ(gateway->recoveries, 1);

  // One page from reconnecting through restarting, its spinner turning on.
  setPhase(NodeAgentRecoveryPhase::reconnecting);
  core::async::drainEvents();
  ASSERT_EQ(overlay<StorageSetupNodeAgent>(), view);
  auto* spinner = view->spinner();
  ASSERT_NE(spinner, nullptr);
  // 300 ms are a quarter turn, so the 90 degrees found after the switch to restarting show that
  // the spinner was neither replaced nor set back.
  clock.advance(std::chrono::milliseconds(300));
  setPhase(NodeAgentRecoveryPhase::restarting);
  core::async::drainEvents();
  EXPECT_EQ(overlay<StorageSetupNodeAgent>(), view);
  EXPECT_EQ(view->spinner(), spinner);
  EXPECT_DOUBLE_EQ(spinner->angleDegrees(), 90.0);
  EXPECT_EQ(view->title(), QString::fromUtf8("正在重新启动本地处理服务"));
  EXPECT_TRUE(retry->isEnabled());

  // Back: the status is read again behind the splash's panel, then the app shows.
  gateway->holdStatus = true;
  // Both changes are needed: a restarting phase keeps the node-agent view even when connected, and
  // so does a lost connection in the idle phase.
  setConnected(true);
  setPhase(NodeAgentRecoveryPhase::idle);
  core::async::drainEvents();
  EXPECT_EQ(gate->currentView(), StorageSetupGateView::loading);
  gateway->heldStatus->complete(testing::readyStatus());
  core::async::drainEvents();
  EXPECT_EQ(gate->currentView(), StorageSetupGateView::app);
}

TEST_F(StorageGate, ARereadKeepsTheStartingPageAndItsSpinner) {
  gateway->answer(testing::startingStatus());
  open();
  QPointer<QWidget> first = gate->overlayContent();
  ASSERT_NE(overlay<StorageSetupRuntimeStarting>(), nullptr);
  auto* spinner = overlay<StorageSetupRuntimeStarting>()->spinner();
  // The poll's re-read ends within the turn that started it: the view never saw it loading.
  clock.advance(std::chrono::seconds(1));
  core::async::drainEvents();
  EXPECT_EQ(gateway->statusReads, 2);
  EXPECT_EQ(gate->overlayContent(), first.data());
  EXPECT_EQ(overlay<StorageSetupRuntimeStarting>()->spinner(), spinner);
  // A read that takes longer keeps the page too: the spinner goes on turning.
  gateway->holdStatus = true;
  // The next poll, one second on, starts a read that stays open. Over the app such a read brings
  // up the loading view; over the starting page it must not, or the poll would keep setting the
  // spinner back.
  clock.advance(std::chrono::seconds(1));
  core::async::drainEvents();
  EXPECT_EQ(gate->currentView(), StorageSetupGateView::runtimeStarting);
  EXPECT_EQ(gate->overlayContent(), first.data());
  gateway->heldStatus->complete(testing::readyStatus());
  core::async::drainEvents();
  // Objects passed to deleteLater() go only when their DeferredDelete events are handled, which is
  // forced here before the null check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(gate->currentView(), StorageSetupGateView::app);
  EXPECT_TRUE(first.isNull());
}

// The node agent's view and the re-read after it cover the onboarding without ending it; a status
// that ends the set-up (ready, or a runtime starting) does end it.
TEST_F(StorageGate, TheOnboardingOutlivesALostNodeAgentUntilTheSetUpIsOver) {
  // One ending shows the app, the other the starting view. Both must drop the onboarding, so the
  // loop ends by asking only that another view shows and that the widget is gone.
  for (const auto& after : {testing::readyStatus(), testing::startingStatus()}) {
    gateway = std::make_shared<FakeStorageSetupGateway>();
    gateway->answer(testing::setupRequiredStatus());
    open();
    QPointer<QWidget> onboarding = gate->overlayContent();
    ASSERT_EQ(gate->currentView(), StorageSetupGateView::onboarding);
    setConnected(false);
    setPhase(NodeAgentRecoveryPhase::restarting);
    core::async::drainEvents();
    ASSERT_EQ(gate->currentView(), StorageSetupGateView::nodeAgent);
    gateway->holdStatus = true;
    setConnected(true);
    setPhase(NodeAgentRecoveryPhase::idle);
    core::async::drainEvents();
    ASSERT_EQ(gate->currentView(), StorageSetupGateView::loading);
    gateway->heldStatus->complete(testing::setupRequiredStatus());
    core::async::drainEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(gate->currentView(), StorageSetupGateView::onboarding);
    EXPECT_EQ(gate->overlayContent(), onboarding.data()) << "the onboarding was made again";
    EXPECT_TRUE(onboarding && onboarding->isVisible());

    // The set-up ends while the onboarding is covered: it goes with it.
    gateway->heldStatus = std::make_shared<core::async::Completer<StorageSetupStatus>>();
    // A completer is completed once, so this second held read needs the new one, in place before
    // the read starts.
    container->invalidate(storageSetupStatusProvider);
    core::async::drainEvents();
    ASSERT_EQ(gate->currentView(), StorageSetupGateView::loading);
    gateway->heldStatus->complete(after);
    core::async::drainEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(gate->currentView(), StorageSetupGateView::onboarding);
    EXPECT_TRUE(onboarding.isNull());
  }
}

// Renders the gate's views in the light and the dark theme for a look at them.
TEST_F(StorageGate, RendersItsViewsInBothModes) {
  const QString dir = QStringLiteral(STORAGE_SETUP_GALLERY_DIR);
  QDir().mkpath(dir);
  struct Shot {
    QString name;
    std::optional<StorageSetupStatus> status;
    bool connected = true;
    NodeAgentRecoveryPhase phase = NodeAgentRecoveryPhase::idle;
  };
  // Seven shots in two themes give 14 files, such as starting_light.png and starting_dark.png. The
  // pixels are not compared; the check is only that the image is saved.
  for (const auto& shot : std::vector<Shot>{
           {"starting", testing::startingStatus()},
           {"runtime_failed", testing::failedRuntimeStatus()},
           {"error", std::nullopt},
           {"onboarding", testing::setupRequiredStatus()},
           {"node_agent_unreachable", testing::readyStatus(), false},
           {"node_agent_restarting", testing::readyStatus(), false, NodeAgentRecoveryPhase::restarting},
           {"node_agent_failed", testing::readyStatus(), false, NodeAgentRecoveryPhase::failed}}) {
    const auto& name = shot.name;
    for (const bool dark : {false, true}) {
      gateway = std::make_shared<FakeStorageSetupGateway>();
      shot.status ? gateway->answer(*shot.status) : gateway->fail();
      open(shot.connected, shot.phase);
      auto theme = deskui_testing::defaultTheme(dark);
      // The theme is set after the gate is built, so the views take it up as a theme change; the
      // events are then run before the picture is taken.
      core::theme::ThemeScope::set(gate.get(), theme);
      QApplication::processEvents();
      QImage image(gate->size(), QImage::Format_ARGB32_Premultiplied);
      // A new QImage holds undefined pixels, so the surface colour goes in first; it shows
      // wherever the views paint no background.
      image.fill(core::theme::toQColor(theme->scheme.surface));
      QPainter painter(&image);
      gate->render(&painter);
      painter.end();
      EXPECT_TRUE(image.save(dir + QStringLiteral("/%1_%2.png").arg(name, dark ? "dark" : "light")));
    }
  }
}

}  // namespace
}  // namespace features::storage_setup
