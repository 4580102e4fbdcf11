#include "core/connection/watch_reopener.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/paging/reopen_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace core::connection {
namespace {

using namespace std::chrono_literals;
using core::paging::ReopenCause;
using core::paging::ReopenFailure;

constexpr core::paging::ReopenSchedule kSchedule{
    .first = 100ms, .step = 100ms, .longest = 300ms, .maxReopens = 3, .cleanStretch = 10s};

// A watch whose every call fails at once unless told to stay open, as its owner reports it.
struct FailingWatch {
  explicit FailingWatch(PastRowEnd pastEnd) : reopener(QStringLiteral("watch"), kSchedule, pastEnd) {
    reopener.setHooks({.open = [this] { open(); }, .back = [this] { ++backs; }});
    reopener.followReturns(returns.stream());
  }
  void open() {
    opens.push_back(core::async::elapsed());
    reopener.opened();
    if (staysOpen) return;
    if (auto end = reopener.reopen(ReopenCause::failed)) ends.push_back(end);
  }
  void returnOfTheNodeAgent() {
    returns.add(++returnCount);
    core::async::drainEvents();
  }

  core::async::BroadcastStream<std::uint64_t> returns{core::async::Delivery::Sync};
  std::uint64_t returnCount = 0;
  WatchReopener reopener;
  bool staysOpen = false;
  std::vector<std::chrono::milliseconds> opens;
  std::vector<std::exception_ptr> ends;
  int backs = 0;
};

class WatchReopenerTest : public ::testing::Test {
 protected:
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
};

int reopensOf(const std::exception_ptr& end) {
  try {
    std::rethrow_exception(end);
  } catch (const ReopenFailure& failure) {
    return failure.reopens();
  } catch (...) {
    return -1;
  }
}

// A row that ends waits for the node agent: nothing opens it until a return, which starts a new
// row at once; a watch that is running hears the return and goes on.
TEST_F(WatchReopenerTest, AnEndedRowWaitsForTheReturnWhichStartsANewRowAtOnce) {
  FailingWatch watch(PastRowEnd::waitsForReturn);
  watch.reopener.restart();
  clock.advance(10s);
  EXPECT_EQ(watch.opens, (std::vector<std::chrono::milliseconds>{0ms, 100ms, 300ms, 600ms}));
  ASSERT_EQ(watch.ends.size(), 1U);
  EXPECT_EQ(reopensOf(watch.ends[0]), 3);
  EXPECT_TRUE(watch.reopener.ended());
  EXPECT_FALSE(watch.reopener.waiting());
  EXPECT_EQ(clock.pendingTimers(), 0);

  watch.staysOpen = true;
  watch.returnOfTheNodeAgent();
  EXPECT_EQ(watch.opens.size(), 5U);
  EXPECT_EQ(watch.opens.back(), 10s);
  EXPECT_TRUE(watch.reopener.running());
  EXPECT_FALSE(watch.reopener.ended());
  EXPECT_EQ(watch.backs, 1);

  watch.returnOfTheNodeAgent();
  EXPECT_EQ(watch.opens.size(), 5U);
}

// The return cuts short a wait still running, and a wait then grows from the start of a row.
TEST_F(WatchReopenerTest, TheReturnCutsAWaitShort) {
  FailingWatch watch(PastRowEnd::waitsForReturn);
  watch.reopener.restart();
  clock.advance(150ms);
  ASSERT_EQ(watch.opens.size(), 2U);
  EXPECT_TRUE(watch.reopener.waiting());
  EXPECT_EQ(watch.reopener.lastWait(), 200ms);
  watch.returnOfTheNodeAgent();
  EXPECT_EQ(watch.opens.size(), 3U);
  EXPECT_EQ(watch.opens.back(), 150ms);
  EXPECT_EQ(watch.reopener.lastWait(), 100ms);
  EXPECT_TRUE(watch.ends.empty());
  EXPECT_EQ(watch.backs, 0);
}

// A watch whose failures the connection may not see goes on at its longest wait past its end; its
// end no longer holds once a value or a clean stretch comes.
TEST_F(WatchReopenerTest, AWatchThatKeepsTryingGoesOnAtItsLongestWaitUntilItIsBack) {
  FailingWatch watch(PastRowEnd::keepsTrying);
  watch.reopener.restart();
  clock.advance(600ms);
  ASSERT_EQ(watch.ends.size(), 1U);
  const auto endedAt = watch.opens.size();
  clock.advance(900ms);
  EXPECT_EQ(watch.opens.size(), endedAt + 3);
  EXPECT_EQ(watch.ends.size(), 1U);
  EXPECT_TRUE(watch.reopener.ended());

  watch.staysOpen = true;
  clock.advance(300ms);
  EXPECT_TRUE(watch.reopener.running());
  EXPECT_EQ(watch.backs, 0);
  watch.reopener.delivered();
  EXPECT_EQ(watch.backs, 1);

  // Ended again: a call that stays open its clean stretch, with no value, is back as well.
  watch.staysOpen = false;
  watch.reopener.restart();
  clock.advance(600ms);
  ASSERT_EQ(watch.ends.size(), 2U);
  watch.staysOpen = true;
  clock.advance(300ms);
  clock.advance(kSchedule.cleanStretch);
  EXPECT_EQ(watch.backs, 2);
}

// An error and the end of one call are one reopen; a stopped watch stays stopped across a return,
// a held one starts again on it.
TEST_F(WatchReopenerTest, OneReopenPerCallAndOnlyAStopOutlastsAReturn) {
  FailingWatch watch(PastRowEnd::waitsForReturn);
  watch.staysOpen = true;
  watch.reopener.restart();
  EXPECT_FALSE(watch.reopener.reopen(ReopenCause::failed));
  EXPECT_FALSE(watch.reopener.reopen(ReopenCause::ended));
  EXPECT_EQ(watch.reopener.policy().reopens(), 1);
  clock.advance(100ms);
  EXPECT_EQ(watch.opens.size(), 2U);

  watch.reopener.stop();
  watch.returnOfTheNodeAgent();
  EXPECT_EQ(watch.opens.size(), 2U);
  EXPECT_TRUE(watch.reopener.idle());

  watch.reopener.restart();
  watch.reopener.hold();
  EXPECT_TRUE(watch.reopener.ended());
  watch.returnOfTheNodeAgent();
  EXPECT_EQ(watch.opens.size(), 4U);
  EXPECT_TRUE(watch.reopener.running());
  EXPECT_FALSE(watch.reopener.ended());
}

}  // namespace
}  // namespace core::connection
