/*
 * Most tests run on a FakeClock installed for the length of the test, so time moves only through
 * advance and the expected times are exact. They cover firing order, periodic and cancelled
 * timers, context guards, coroutine delays and nested overrides. The last test uses the real clock
 * and checks order, not exact times.
 */
#include "core/async/clock.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace core::async {
namespace {

using namespace std::chrono_literals;

class FakeClockTest : public ::testing::Test {
 protected:
  // Declared before the override, so it is destroyed after it and the process-wide pointer never
  // refers to a dead clock.
  FakeClock fake;
  ScopedClockOverride use{fake};
};

TEST_F(FakeClockTest, FiresDueTimersInOrderAtTheirOwnTime) {
  std::vector<std::pair<int, qint64>> fired;
  auto record = [&](int id) { return [&, id] { fired.emplace_back(id, fake.elapsed().count()); }; };
  // The handles stay in named variables because a Timer that is destroyed cancels its callback.
  auto late = singleShot(300ms, record(3));
  auto early = singleShot(100ms, record(1));
  auto sameTimeSecond = singleShot(100ms, record(2));
  auto beyond = singleShot(1000ms, record(4));

  fake.advance(99ms);
  EXPECT_TRUE(fired.empty());
  // 99 + 401 = 500 ms in one step, yet each callback must see its own due time, 100 or 300, and
  // equal times fire in the order scheduled.
  fake.advance(401ms);
  EXPECT_EQ(fired, (std::vector<std::pair<int, qint64>>{{1, 100}, {2, 100}, {3, 300}}));
  EXPECT_EQ(fake.elapsed(), 500ms);
  EXPECT_TRUE(beyond.isActive());
  EXPECT_FALSE(early.isActive());
  EXPECT_EQ(fake.pendingTimers(), 1);
  // The remaining wait, not a point in time: due at 1000 ms, now at 500 ms.
  EXPECT_EQ(fake.nextDue(), 500ms);
}

TEST_F(FakeClockTest, TimerScheduledByATimerFiresInTheSameAdvance) {
  std::vector<qint64> fired;
  // Lives outside the callback; a handle local to it would cancel the second timer as soon as the
  // callback returned.
  Timer second;
  auto first = singleShot(10ms, [&] {
    fired.push_back(fake.elapsed().count());
    second = singleShot(20ms, [&] { fired.push_back(fake.elapsed().count()); });
  });
  // The second timer is due at 10 + 20 = 30 ms, counted from the first one's due time and not from
  // the end of the advance.
  fake.advance(1s);
  EXPECT_EQ(fired, (std::vector<qint64>{10, 30}));
}

TEST_F(FakeClockTest, PeriodicRepeatsUntilCancelledOrDestroyed) {
  int ticks = 0;
  {
    auto tick = periodic(30s, [&] { ++ticks; });
    // Ticks fall at 30, 60 and 90 s, so 95 s gives three; leaving the block then destroys the
    // handle.
    fake.advance(95s);
    EXPECT_EQ(ticks, 3);
  }
  fake.advance(60s);
  EXPECT_EQ(ticks, 3);

  int selfCancelled = 0;
  // Declared before the assignment so that the callback can refer to its own timer and cancel it
  // on the second tick.
  Timer t;
  t = periodic(1s, [&] {
    if (++selfCancelled == 2) {
      t.cancel();
    }
  });
  fake.advance(10s);
  EXPECT_EQ(selfCancelled, 2);
  EXPECT_EQ(fake.pendingTimers(), 0);
}

TEST_F(FakeClockTest, CancelledAndZeroDelayTimers) {
  bool cancelledFired = false;
  bool zeroFired = false;
  auto cancelled = singleShot(5ms, [&] { cancelledFired = true; });
  cancelled.cancel();
  auto zero = singleShot(0ms, [&] { zeroFired = true; });
  EXPECT_FALSE(zeroFired);  // never inside schedule()
  // Advancing by nothing still fires timers that are already due.
  fake.advance(0ms);
  EXPECT_TRUE(zeroFired);
  fake.advance(10ms);
  EXPECT_FALSE(cancelledFired);

  // Fire and forget, guarded by a context object.
  int contextFired = 0;
  auto context = std::make_unique<QObject>();
  singleShot(5ms, context.get(), [&] { ++contextFired; });
  singleShot(5ms, context.get(), [&] { ++contextFired; });
  fake.advance(5ms);
  singleShot(5ms, context.get(), [&] { ++contextFired; });
  // The third callback is pending when its context goes away, so the count stays at the two that
  // fired earlier.
  context.reset();
  fake.advance(5ms);
  EXPECT_EQ(contextFired, 2);
}

QCoro::Task<qint64> waitThenReport(Duration d) {
  co_await delay(d);
  co_return clock().elapsed().count();
}

TEST_F(FakeClockTest, DelayResumesFromAdvanceAndPostedWorkRunsBetweenTimers) {
  // The coroutine runs up to its co_await at once, so its delay is counted from time 0 and ends at
  // exactly 2000 ms.
  auto task = waitThenReport(2s);
  fake.advance(1999ms);
  EXPECT_FALSE(task.isReady());
  fake.advance(1ms);
  ASSERT_TRUE(task.isReady());
  EXPECT_EQ(blockingWait(task), 2000);

  // Work posted by a timer runs before the next timer fires.
  std::vector<int> order;
  auto a = singleShot(1ms, [&] { post([&] { order.push_back(1); }); });
  auto b = singleShot(2ms, [&] { order.push_back(2); });
  // Both timers fall within this one advance. If posted work waited until the advance ended, the
  // order would be 2, 1.
  fake.advance(5ms);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(FakeClockTest, WallClockFollowsVirtualTimeAndOverrideRestores) {
  const QDateTime start = fake.now();
  fake.advance(90s);
  EXPECT_EQ(start.secsTo(now()), 90);
  {
    FakeClock inner(QDateTime(QDate(2030, 5, 1), QTime(8, 0), Qt::UTC));
    ScopedClockOverride nested(inner);
    EXPECT_EQ(now().date().year(), 2030);
  }
  // Leaving the block restores the fixture's clock, not the system clock.
  EXPECT_EQ(&clock(), &fake);
}

TEST(SystemClock, RealTimersFireInOrderAndCancelledOneDoesNot) {
  std::vector<int> fired;
  auto cancelled = singleShot(1ms, [&] { fired.push_back(1); });
  auto first = singleShot(2ms, [&] { fired.push_back(2); });
  auto last = singleShot(4ms, [&] { fired.push_back(3); });
  // Cancelled before the event loop has run, so even the earliest timer has had no chance to fire.
  cancelled.cancel();
  // Spins the event loop until two callbacks have run; the 5000 ms limit only bounds a failing
  // run.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fired.size() >= 2; }, 5000));
  EXPECT_EQ(fired, (std::vector<int>{2, 3}));
  EXPECT_GE(elapsed().count(), 0);
}

}  // namespace
}  // namespace core::async
