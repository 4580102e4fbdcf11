// The window manager's close of a main window that a modal dialog blocks, on a real X display
// (xvfb-run, the xcb platform): Qt alone drops it; the window state service keeps it while the
// dialog's save runs and closes once the save ended, and closes at once when nothing is held.

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/persistence/preferences_store.h"
#include "core/startup/blocked_close.h"
#include "core/startup/window_state_service.h"
#include "core/widgets/responsive_dialog.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace core::startup {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  auto* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t found = reply != nullptr ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  return found;
}

// What a window manager sends when the user presses a window's close button.
void pressCloseButton(QWidget* window) {
  auto* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(window->winId());
  event.type = atom(connection, "WM_PROTOCOLS");
  event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  xcb_flush(connection);
}

class BlockedCloseX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    window.resize(900, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    service.init(&window, store, WindowStateService::CloseBehaviour::quit, [this] { ++quits; });
  }
  // A modal dialog over the window, its save held on gate when one is given.
  QPointer<widgets::ResponsiveDialog> openDialog(std::shared_ptr<async::Completer<void>> gate) {
    auto* dialog = new widgets::ResponsiveDialog(
        &window, {.content = new QLabel(QStringLiteral("form")), .actions = {new QPushButton(QStringLiteral("save"))}});
    dialog->open();
    (void)QTest::qWaitForWindowExposed(dialog);
    if (gate) {
      (void)dialog->runSave<void>(core::async::bindFrame(
          [](std::shared_ptr<async::Completer<void>> gate) -> QCoro::Task<void> { co_await gate->wait(); }, gate));
    }
    return dialog;
  }

  QWidget window;
  persistence::PreferencesStore store;
  WindowStateService service;
  int quits = 0;
};

TEST_F(BlockedCloseX11, TheCloseOfABlockedWindowWaitsForTheSaveAndThenQuits) {
  auto gate = std::make_shared<async::Completer<void>>();
  const auto dialog = openDialog(gate);
  ASSERT_TRUE(blockedByModalWindow(&window));
  pressCloseButton(&window);
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.closeKept(); }, 5000));
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(dialog->note(), QStringLiteral("正在保存，保存结束后关闭"));
  gate->complete();
  EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 5000));
  delete dialog.data();
}

TEST_F(BlockedCloseX11, TheCloseOfABlockedWindowWithNothingHeldQuitsAtOnce) {
  const auto dialog = openDialog(nullptr);
  ASSERT_TRUE(blockedByModalWindow(&window));
  pressCloseButton(&window);
  EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 5000));
  EXPECT_FALSE(service.closeKept());
  delete dialog.data();
}

}  // namespace
}  // namespace core::startup
