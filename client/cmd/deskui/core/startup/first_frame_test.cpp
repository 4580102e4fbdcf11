/*
 * Exercises both routes to the deferred work: a shown window that must paint before the work runs,
 * and a window never shown, whose work waits for the fallback on a fake clock.
 */
#include "core/startup/first_frame.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace core::startup {
namespace {

using namespace std::chrono_literals;

TEST(AfterFirstFrame, RunsOnceAfterTheFirstPaintedFrame) {
  QWidget window;
  window.resize(200, 100);
  int painted = 0;
  // Stays -1 if the work never ran; 0 would mean it ran before a paint.
  int paintedWhenRun = -1;
  int runs = 0;
  struct Painter : QObject {
    int* count;
    explicit Painter(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        ++*count;
      }
      return false;
    }
  } painter(&painted);
  window.installEventFilter(&painter);
  window.show();
  afterFirstFrame(&window, [&] {
    ++runs;
    paintedWhenRun = painted;
  });
  EXPECT_EQ(runs, 0);  // never in the turn that shows the window
  ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 5000));
  EXPECT_GE(paintedWhenRun, 1);
  // Longer than the default fallback of 1000 ms, so that timer has passed too.
  QTest::qWait(1200);  // the fallback does not run it a second time
  EXPECT_EQ(runs, 1);
}

TEST(AfterFirstFrame, AWindowThatIsNeverExposedStillGetsItsWorkDone) {
  core::async::FakeClock clock;
  // Must precede afterFirstFrame, which takes the clock when it is called.
  core::async::ScopedClockOverride use{clock};
  QWidget window;  // never shown
  int runs = 0;
  afterFirstFrame(&window, [&runs] { ++runs; }, 1000ms);
  core::async::drainEvents();
  clock.advance(999ms);
  EXPECT_EQ(runs, 0);
  clock.advance(1ms);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace core::startup
