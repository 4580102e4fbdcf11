/*
 * Checks the resize handle by sending it key and mouse events directly, without showing it. The
 * fixture plays the shell's part: it records each requested width and sets it on the handle at
 * once, so the steps of a test build on each other. The animation test makes its own handles under
 * a fake clock, once with motion and once without.
 */
#include "features/shell/presentation/sidebar_resize_handle.h"

#include "core/async/fake_clock.h"
#include "core/theme/reduced_motion.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

namespace features::shell {
namespace {

class SidebarResizeHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QObject::connect(&handle, &SidebarResizeHandle::widthChangeRequested, &handle, [this](double w) {
      requests << w;
      // Without this answer width_ would stay at its initial 240 and each step would start from
      // there again.
      handle.setSidebarWidth(w);
    });
  }
  // Only the global x varies, as that is all the handle reads for a drag; the local point is a
  // filler.
  void mouse(QEvent::Type type, double x, Qt::MouseButtons buttons) {
    const QPointF local(8, 100);
    QMouseEvent event(type, local, QPointF(x, 100), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&handle, &event);
  }
  SidebarResizeHandle handle;
  QList<double> requests;
};

TEST_F(SidebarResizeHandleTest, KeysStepAndJumpWithinBounds) {
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    double width;
  };
  // The order matters, as each width follows from the one before: 240 + 8 = 248, + 24 = 272, - 8 =
  // 264, - 24 = 240, then the two ends.
  for (const Step& s : {Step{Qt::Key_Right, Qt::NoModifier, 248}, Step{Qt::Key_Right, Qt::ShiftModifier, 272},
                        Step{Qt::Key_Left, Qt::NoModifier, 264}, Step{Qt::Key_Left, Qt::ShiftModifier, 240},
                        Step{Qt::Key_End, Qt::NoModifier, 400}, Step{Qt::Key_Home, Qt::NoModifier, 200}}) {
    QTest::keyClick(&handle, s.key, s.modifiers);
    EXPECT_EQ(handle.sidebarWidth(), s.width) << s.key;
  }
  // At the end already: nothing more is asked for.
  const auto asked = requests.size();
  QTest::keyClick(&handle, Qt::Key_Left);
  QTest::keyClick(&handle, Qt::Key_Home);
  EXPECT_EQ(requests.size(), asked);
  EXPECT_EQ(handle.objectName(), "sidebar_resize_handle");
  EXPECT_TRUE(handle.toolTip().startsWith(QString::fromUtf8("侧边栏宽度 200 像素\n")));
}

TEST_F(SidebarResizeHandleTest, DragFollowsThePointerAndStopsAtTheEnds) {
  mouse(QEvent::MouseButtonPress, 500, Qt::LeftButton);
  EXPECT_TRUE(handle.isDragging());
  EXPECT_TRUE(handle.isActive());
  mouse(QEvent::MouseMove, 530, Qt::LeftButton);
  EXPECT_EQ(handle.sidebarWidth(), 270);
  // 270 + 370 would be 640, which clamps to 400; the move back by 900 then clamps to 200.
  mouse(QEvent::MouseMove, 900, Qt::LeftButton);
  EXPECT_EQ(handle.sidebarWidth(), 400);
  mouse(QEvent::MouseMove, 0, Qt::LeftButton);
  EXPECT_EQ(handle.sidebarWidth(), 200);
  mouse(QEvent::MouseButtonRelease, 0, Qt::NoButton);
  EXPECT_FALSE(handle.isDragging());
  mouse(QEvent::MouseMove, 300, Qt::NoButton);  // no drag: nothing changes
  EXPECT_EQ(handle.sidebarWidth(), 200);
}

TEST(SidebarResizeHandleLine, TurnsActiveOver150msOrAtOnceWithoutMotion) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  for (const bool reduced : {false, true}) {
    core::theme::setReducedMotion(reduced);
    SidebarResizeHandle handle;
    const auto press = [&](QEvent::Type type, Qt::MouseButtons buttons) {
      QMouseEvent event(type, QPointF(8, 10), QPointF(8, 10), Qt::LeftButton, buttons, Qt::NoModifier);
      QCoreApplication::sendEvent(&handle, &event);
    };
    press(QEvent::MouseButtonPress, Qt::LeftButton);
    if (!reduced) {
      EXPECT_EQ(handle.activeness(), 0);
      // 80 of 150 ms is a little over half, and the second 80 goes past the end.
      clock.advance(std::chrono::milliseconds(80));
      EXPECT_GT(handle.activeness(), 0.3);
      EXPECT_LT(handle.activeness(), 0.7);
      clock.advance(std::chrono::milliseconds(80));
    }
    // In the reduced pass the clock has not moved since the press, so the value must have jumped.
    EXPECT_EQ(handle.activeness(), 1) << reduced;
    press(QEvent::MouseButtonRelease, Qt::NoButton);
    clock.advance(std::chrono::milliseconds(160));
    EXPECT_EQ(handle.activeness(), 0) << reduced;
  }
  // The setting outlives this test, so it is put back for the next ones.
  core::theme::setReducedMotion(false);
}

}  // namespace
}  // namespace features::shell
