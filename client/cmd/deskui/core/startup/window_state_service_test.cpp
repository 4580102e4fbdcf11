#include "core/startup/window_state_service.h"

#include "core/async/fake_clock.h"
#include "core/persistence/preferences_store.h"
#include "core/startup/window_geometry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

namespace core::startup {
namespace {

using namespace std::chrono_literals;

class WindowStateServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(1000, 700);
    window.move(50, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
  }
  void startService(WindowStateService::CloseBehaviour close = WindowStateService::CloseBehaviour::hide) {
    service.init(&window, store, close, [this] { ++quits; });
    clock.advance(1s);  // anything the set-up itself scheduled
    store.clear();
  }
  QWidget window;
  async::FakeClock clock;
  async::ScopedClockOverride use{clock};
  persistence::PreferencesStore store;
  WindowStateService service;
  int quits = 0;
};

TEST_F(WindowStateServiceTest, BurstOfMovesIsWrittenOnce500msAfterItsFirstEvent) {
  startService();
  window.move(100, 110);
  clock.advance(300ms);
  window.move(120, 130);
  window.resize(1100, 720);
  EXPECT_TRUE(service.isPersistPending());
  EXPECT_FALSE(store.contains(kWindowXKey));
  clock.advance(200ms);  // 500 ms after the first move, not re-timed by later ones
  EXPECT_FALSE(service.isPersistPending());
  EXPECT_EQ(store.getDouble(kWindowXKey), window.pos().x());
  EXPECT_EQ(store.getDouble(kWindowYKey), window.pos().y());
  EXPECT_EQ(store.getDouble(kWindowWidthKey), 1100);
  EXPECT_EQ(store.getDouble(kWindowHeightKey), 720);
}

TEST_F(WindowStateServiceTest, MaximisedOrFullScreenWritesNothing) {
  startService();
  window.showMaximized();
  QCoreApplication::processEvents();
  clock.advance(1s);
  EXPECT_TRUE(window.isMaximized());
  EXPECT_FALSE(store.contains(kWindowWidthKey));
  window.showFullScreen();
  QCoreApplication::processEvents();
  clock.advance(1s);
  EXPECT_FALSE(store.contains(kWindowWidthKey));
}

TEST_F(WindowStateServiceTest, CloseStoresTheBoundsAndHides) {
  startService();
  EXPECT_FALSE(window.close());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(store.getDouble(kWindowWidthKey), 1000);
  EXPECT_EQ(quits, 0);
}

TEST_F(WindowStateServiceTest, WithoutATrayCloseQuits) {
  startService(WindowStateService::CloseBehaviour::quit);
  window.close();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(store.getDouble(kWindowHeightKey), 700);
}

TEST_F(WindowStateServiceTest, RestoresTheSavedPosition) {
  store.setDouble(kWindowXKey, 200);
  store.setDouble(kWindowYKey, 150);
  service.init(&window, store);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.pos(), QPoint(200, 150));
}

}  // namespace
}  // namespace core::startup
