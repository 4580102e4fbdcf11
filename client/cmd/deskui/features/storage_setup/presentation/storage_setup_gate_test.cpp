#include "features/storage_setup/presentation/storage_setup_gate.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "features/storage_setup/presentation/storage_setup_runtime_spinner.h"
#include "features/storage_setup/presentation/storage_setup_test_support.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

namespace features::storage_setup {
namespace {

using testing::FakeStorageSetupGateway;

class StorageGate : public ::testing::Test {
 protected:
  void open(bool connected = true) {
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        core::connection::isConnectedProvider.overrideWithValue(connected),
        storageSetupGatewayProvider.overrideWithValue(std::shared_ptr<StorageSetupGateway>(gateway)),
    });
    app = new QLabel(QStringLiteral("the app"));
    gate = std::make_unique<StorageSetupGate>(app);
    core::state::attachScope(*gate, *container);
    gate->resize(900, 600);
    gate->show();
    core::async::drainEvents();
  }
  template <class View>
  View* overlay() {
    return qobject_cast<View*>(gate->overlayContent());
  }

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
  };
  for (const Case& c : {
           Case{"ready", testing::readyStatus(), true, StorageSetupGateView::app, nullptr},
           Case{"set-up required, every other flag right", testing::setupRequiredStatus(), true,
                StorageSetupGateView::onboarding, nullptr},
           Case{"starting", testing::startingStatus(), true, StorageSetupGateView::runtimeStarting, "完整服务启动中"},
           Case{"every flag right but phase starting",
                [] {
                  auto s = testing::readyStatus();
                  s.runtimePhase = StorageRuntimePhase::starting;
                  return s;
                }(),
                true, StorageSetupGateView::runtimeStarting, "完整服务启动中"},
           Case{"runtime failed", testing::failedRuntimeStatus(), true, StorageSetupGateView::runtimeStarting,
                "完整服务启动失败"},
           Case{"disconnected", testing::readyStatus(), false, StorageSetupGateView::runtimeStarting, "完整服务启动中"},
           Case{"read failed", std::nullopt, true, StorageSetupGateView::error, "无法连接本地处理服务"},
       }) {
    gateway = std::make_shared<FakeStorageSetupGateway>();
    c.status ? gateway->answer(*c.status) : gateway->fail();
    open(c.connected);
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
  EXPECT_DOUBLE_EQ(starting->spinner()->angleDegrees(), 0.0);
}

TEST_F(StorageGate, EveryReadShowsTheLoadingViewAndTheAppIsKept) {
  gateway->answer(testing::readyStatus());
  open();
  ASSERT_EQ(gate->currentView(), StorageSetupGateView::app);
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

TEST_F(StorageGate, RecheckAndRetryReadTheStatusAgain) {
  gateway->answer(testing::startingStatus());
  gateway->fail();
  gateway->answer(testing::readyStatus());
  open();
  auto* recheck = gate->findChild<QPushButton*>("storage_setup_runtime_retry");
  ASSERT_NE(recheck, nullptr);
  EXPECT_TRUE(recheck->isEnabled());
  EXPECT_EQ(recheck->text(), QString::fromUtf8("重新检查"));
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
  EXPECT_EQ(gateway->statusReads, 3);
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
  clock.advance(std::chrono::seconds(1));
  core::async::drainEvents();
  EXPECT_EQ(gate->currentView(), StorageSetupGateView::runtimeStarting);
  EXPECT_EQ(gate->overlayContent(), first.data());
  gateway->heldStatus->complete(testing::readyStatus());
  core::async::drainEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(gate->currentView(), StorageSetupGateView::app);
  EXPECT_TRUE(first.isNull());
}

// Renders the gate's views in the light and the dark theme for a look at them.
TEST_F(StorageGate, RendersItsViewsInBothModes) {
  const QString dir = QStringLiteral(STORAGE_SETUP_GALLERY_DIR);
  QDir().mkpath(dir);
  for (const auto& [name, status] : std::vector<std::pair<QString, std::optional<StorageSetupStatus>>>{
           {"starting", testing::startingStatus()},
           {"runtime_failed", testing::failedRuntimeStatus()},
           {"error", std::nullopt},
           {"onboarding", testing::setupRequiredStatus()}}) {
    for (const bool dark : {false, true}) {
      gateway = std::make_shared<FakeStorageSetupGateway>();
      status ? gateway->answer(*status) : gateway->fail();
      open();
      auto theme = std::make_shared<const core::theme::ThemeData>(
          dark ? core::theme::AppTheme::darkThemeFor(core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor)
               : core::theme::AppTheme::lightThemeFor(core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor));
      core::theme::ThemeScope::set(gate.get(), theme);
      QApplication::processEvents();
      QImage image(gate->size(), QImage::Format_ARGB32_Premultiplied);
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
