/*
 * Exercises completers, shared runs, races, worker hand-off and lifetime tokens through small
 * coroutines whose results blockingWait collects. Tasks start running as soon as they are called,
 * so a test can register waiters and timers first and trigger them afterwards. In the timed tests
 * virtual time moves only through fake.advance, which therefore comes before the blockingWait that
 * reads the result.
 */
#include "core/async/completer.h"

#include "core/async/combinators.h"
#include "core/async/fake_clock.h"
#include "core/async/lifetime.h"
#include "core/async/wait.h"
#include "core/async/worker.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QSemaphore>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace core::async {
namespace {

using namespace std::chrono_literals;

template <class T>
QCoro::Task<T> awaitCompleter(const Completer<T>& c) {
  // The awaiter takes its own share of the completer's state, so the reference is no longer read
  // once this suspends.
  co_return co_await c.wait();
}

TEST(Completer, EveryWaiterGetsTheOneOutcome) {
  Completer<int> c;
  auto a = awaitCompleter(c);
  auto b = awaitCompleter(c);
  EXPECT_FALSE(a.isReady());
  c.complete(5);
  c.complete(6);  // ignored
  EXPECT_EQ(blockingWait(a), 5);
  EXPECT_EQ(blockingWait(b), 5);
  EXPECT_EQ(blockingWait(awaitCompleter(c)), 5);  // after the fact

  Completer<int> failing;
  auto f = failing.future();
  failing.completeError(std::make_exception_ptr(std::runtime_error("boom")));
  EXPECT_THROW(blockingWait(f), std::runtime_error);

  // The future keeps the shared state in its own frame and so outlives the completer. Leaving the
  // lambda destroys the completer, whose destructor fails the waiting future.
  QCoro::Task<int> orphan = [] {
    Completer<int> dropped;
    return dropped.future();
  }();
  EXPECT_THROW(blockingWait(orphan), BrokenPromiseError);
}

class AsyncWithFakeClock : public ::testing::Test {
 protected:
  // Declared before the override, so it is destroyed after it and the override never refers to a
  // dead clock.
  FakeClock fake;
  ScopedClockOverride use{fake};
};

QCoro::Task<int> valueAfter(Duration d, int v) {
  co_await delay(d);
  co_return v;
}

QCoro::Task<int> failAfter(Duration d) {
  co_await delay(d);
  throw std::runtime_error("failed");
}

TEST_F(AsyncWithFakeClock, SingleFlightSharesOnePendingRunThenStartsAnew) {
  SingleFlight<int> flight;
  int starts = 0;
  // The count is passed by value when a run starts, so each result is the number of its run: 1 for
  // the shared run, 2 for the next.
  auto start = [&] {
    ++starts;
    return valueAfter(1s, starts);
  };
  auto a = flight.run(start);
  auto b = flight.run(start);
  EXPECT_TRUE(flight.isPending());
  fake.advance(1s);
  EXPECT_EQ(blockingWait(a), 1);
  EXPECT_EQ(blockingWait(b), 1);
  EXPECT_FALSE(flight.isPending());

  auto c = flight.run(start);
  fake.advance(1s);
  EXPECT_EQ(blockingWait(c), 2);
  EXPECT_EQ(starts, 2);

  auto failing = flight.run([] { return failAfter(1s); });
  // Joins the failing run that is still pending, so start is not called and starts stays 2.
  auto alsoFailing = flight.run(start);
  fake.advance(1s);
  EXPECT_THROW(blockingWait(failing), std::runtime_error);
  EXPECT_THROW(blockingWait(alsoFailing), std::runtime_error);
  EXPECT_FALSE(flight.isPending());

  // Without a co_await or co_return this lambda is a plain function: it throws from the call
  // itself, before there is a task. The run is over before its caller begins to wait.
  auto thrower = flight.run([]() -> QCoro::Task<int> { throw std::logic_error("sync"); });
  EXPECT_THROW(blockingWait(thrower), std::logic_error);
  EXPECT_FALSE(flight.isPending());
}

TEST_F(AsyncWithFakeClock, WithTimeoutFailsOnTheLimitAndPassesEarlierOutcomes) {
  auto slow = withTimeout(valueAfter(60s, 1), 10s);
  fake.advance(9999ms);
  EXPECT_FALSE(slow.isReady());
  fake.advance(1ms);
  ASSERT_TRUE(slow.isReady());
  EXPECT_THROW(blockingWait(slow), TimeoutError);
  fake.advance(60s);  // the abandoned work finishing later changes nothing

  auto fast = withTimeout(valueAfter(1s, 7), 10s);
  fake.advance(1s);
  EXPECT_EQ(blockingWait(fast), 7);
  // The 10 s limit still had 9 s to go; finishing the task cancelled it.
  EXPECT_EQ(fake.pendingTimers(), 0);

  auto failing = withTimeout(failAfter(1s), 10s);
  fake.advance(1s);
  EXPECT_THROW(blockingWait(failing), std::runtime_error);
}

TEST_F(AsyncWithFakeClock, FirstOfTakesTheEarlierOutcome) {
  auto t = firstOf(valueAfter(420ms, 1), valueAfter(50ms, 2));
  fake.advance(50ms);
  EXPECT_EQ(blockingWait(t), 2);

  auto failsFirst = firstOf(valueAfter(420ms, 1), failAfter(10ms));
  fake.advance(10ms);
  EXPECT_THROW(blockingWait(failsFirst), std::runtime_error);
  // Lets both losers finish, due at 420 ms and 470 ms of virtual time; their races are already
  // settled, so the values are dropped.
  fake.advance(1s);
}

TEST(RunOnWorker, ResultAndFailureComeBack) {
  EXPECT_EQ(blockingWait(runOnWorker([] { return 6 * 7; })), 42);
  EXPECT_THROW(blockingWait(runOnWorker([]() -> int { throw std::invalid_argument("bad"); })),
               std::invalid_argument);
  bool ran = false;
  blockingWait(runOnWorker([&ran] { ran = true; }));
  EXPECT_TRUE(ran);
}

// Work that is certainly over before its await: the first moved-from copy, dropped on the Qt thread
// inside runOnWorker before it awaits, waits until the worker ran.
struct DoneBeforeTheAwait {
  // Shared by all copies, so the copy that runs on the worker can release the one blocked in its
  // destructor.
  std::shared_ptr<QSemaphore> ran = std::make_shared<QSemaphore>();
  std::shared_ptr<bool> waited = std::make_shared<bool>(false);
  bool movedFrom = false;
  DoneBeforeTheAwait() = default;
  DoneBeforeTheAwait(const DoneBeforeTheAwait&) = default;
  // Copies the pointers instead of moving them, because the moved-from object still needs both in
  // its destructor.
  DoneBeforeTheAwait(DoneBeforeTheAwait&& other) noexcept : ran(other.ran), waited(other.waited) { other.movedFrom = true; }
  ~DoneBeforeTheAwait() {
    if (movedFrom && !*waited) {
      *waited = true;
      // Bounded to 5 s, so work that never runs cannot hang the test.
      ran->tryAcquire(1, 5000);
    }
  }
  int operator()() const {
    ran->release();
    return 7;
  }
};

TEST(RunOnWorker, WorkOverBeforeItsAwaitStillResumesOnALaterTurn) {
  bool turned = false;
  // A parameter, not a capture: the lambda object is gone once the coroutine first suspends.
  auto task = [](bool& turnedSoFar) -> QCoro::Task<bool> {
    // Queued before the work starts, so the flag is set only if control goes back to the event
    // loop before the await resumes.
    QMetaObject::invokeMethod(qApp, [&turnedSoFar] { turnedSoFar = true; }, Qt::QueuedConnection);
    const int value = co_await runOnWorker(DoneBeforeTheAwait{});
    co_return turnedSoFar && value == 7;
  }(turned);
  EXPECT_TRUE(blockingWait(task));
}

TEST(Lifetime, TokensExpireWithTheOwnerOrOnRenew) {
  // Outlives the Lifetime below, to observe what its destruction does to a token.
  LifetimeToken outer;
  {
    Lifetime life;
    auto t = life.token();
    EXPECT_TRUE(t);
    life.renew();
    EXPECT_FALSE(t);
    outer = life.token();
    EXPECT_TRUE(outer);
  }
  EXPECT_FALSE(outer);

  Generation g;
  const auto mine = g.next();
  EXPECT_TRUE(g.isCurrent(mine));
  g.next();
  EXPECT_FALSE(g.isCurrent(mine));
}

}  // namespace
}  // namespace core::async
