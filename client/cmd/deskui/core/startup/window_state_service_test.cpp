#include "core/startup/window_state_service.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/frame.h"
#include "core/async/held_saves.h"
#include "core/persistence/preferences_store.h"
#include "core/startup/window_geometry.h"
#include "core/widgets/leaving.h"
#include "core/widgets/responsive_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>
#include <stdexcept>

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

// A dialog whose save waits on a gate the test opens or fails.
QPointer<widgets::ResponsiveDialog> openSavingDialog(QWidget* window, std::shared_ptr<async::Completer<void>> gate) {
  auto* save = new QPushButton(QStringLiteral("save"));
  auto* dialog = new widgets::ResponsiveDialog(window, {.content = new QLabel(QStringLiteral("form")), .actions = {save}});
  dialog->open();
  QCoreApplication::processEvents();
  (void)dialog->runSave<void>(core::async::bindFrame(
      [](std::shared_ptr<async::Completer<void>> gate) -> QCoro::Task<void> { co_await gate->wait(); }, gate));
  return dialog;
}

// The close button while a dialog holds its save is kept, not dropped: the dialog says so and the
// window closes as it would (quits, or hides) once the save ended; a save that failed keeps the
// window, and says that instead.
TEST_F(WindowStateServiceTest, ACloseDuringAHeldSaveIsKeptUntilTheSaveEnds) {
  const struct {
    const char* name;
    WindowStateService::CloseBehaviour behaviour;
    bool fails;
    int quits;
    bool visible;
    const char* note;
  } cases[] = {
      {"saved, quits", WindowStateService::CloseBehaviour::quit, false, 1, true, ""},
      {"failed, stays", WindowStateService::CloseBehaviour::quit, true, 0, true, "保存未完成，窗口没有关闭"},
      {"saved, hides", WindowStateService::CloseBehaviour::hide, false, 0, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.show();
    quits = 0;
    startService(c.behaviour);
    auto gate = std::make_shared<async::Completer<void>>();
    const auto dialog = openSavingDialog(&window, gate);
    ASSERT_TRUE(dialog && dialog->saving());
    EXPECT_FALSE(window.close());
    async::drainEvents();
    EXPECT_TRUE(service.closeKept());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(dialog->note(), QStringLiteral("正在保存，保存结束后关闭"));
    if (c.fails) {
      gate->completeError(std::make_exception_ptr(std::runtime_error("refused")));
    } else {
      gate->complete();
    }
    async::drainEvents();
    EXPECT_FALSE(service.closeKept());
    EXPECT_EQ(quits, c.quits);
    EXPECT_EQ(window.isVisible(), c.visible);
    if (dialog) {
      EXPECT_EQ(dialog->note(), QString::fromUtf8(c.note));
      delete dialog.data();
    }
  }
}

// A quit first has the widgets hand over what they hold (a change waiting for its pause becomes a
// write), then waits for those writes; with nothing held it quits at once.
TEST_F(WindowStateServiceTest, AQuitHandsOverWhatWidgetsHoldAndWaitsForTheirWrites) {
  startService();
  QStringList told;
  service.setTeller([&told](const QString& text) { told << text; });
  auto* panel = new QWidget(&window);
  std::optional<async::HeldSave> write;
  widgets::whenLeaving(panel, [&write] { write.emplace(); });
  service.quit();
  ASSERT_TRUE(write);
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(told, QStringList{QStringLiteral("正在保存，保存结束后关闭")});
  write.reset();
  async::drainEvents();
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(service.closeKept());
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
