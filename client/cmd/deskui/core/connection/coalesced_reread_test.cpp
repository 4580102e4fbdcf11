#include "core/connection/coalesced_reread.h"

#include "core/async/fake_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace core::connection {
namespace {

using namespace std::chrono_literals;

constexpr core::paging::ReopenSchedule kPace{
    .first = 500ms, .step = 500ms, .longest = 2s, .maxReopens = 4, .cleanStretch = 10s};

class CoalescedRereadTest : public ::testing::Test {
 protected:
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
};

// A flood of messages (20 a second for 30 s, each read taking 300 ms) makes a paced handful of
// reads, never two at once and never more than one waiting; after a quiet stretch the pace starts
// again from its first wait.
TEST_F(CoalescedRereadTest, AFloodOfMessagesMakesAPacedHandfulOfReads) {
  CoalescedReread reread(QStringLiteral("list"), kPace);
  std::vector<std::chrono::milliseconds> reads;
  bool inFlight = false;
  core::async::Timer answer;
  reread.setRead([&] {
    ASSERT_FALSE(inFlight);
    inFlight = true;
    reads.push_back(core::async::elapsed());
    answer = core::async::singleShot(300ms, [&] {
      inFlight = false;
      reread.done();
    });
  });
  for (int i = 0; i < 600; ++i) {
    reread.ask();
    clock.advance(50ms);
  }
  clock.advance(3s);
  EXPECT_EQ(reads.size(), 15U);
  EXPECT_EQ(reads.front(), 500ms);
  EXPECT_FALSE(reread.pending());
  // The last message is read: nothing it said is left unread.
  EXPECT_GT(reads.back(), 29s);

  clock.advance(kPace.cleanStretch);
  reread.ask();
  EXPECT_EQ(reread.lastWait(), kPace.first);
}

// A read that fails is over as well: the one waiting behind it still runs; a cancel forgets both.
TEST_F(CoalescedRereadTest, OneWaitsBehindTheReadInFlightAndACancelForgetsThem) {
  CoalescedReread reread(QStringLiteral("list"), kPace);
  int reads = 0;
  reread.setRead([&] { ++reads; });
  reread.ask();
  clock.advance(500ms);
  ASSERT_EQ(reads, 1);
  reread.ask();
  reread.ask();
  EXPECT_TRUE(reread.pending());
  reread.done();
  clock.advance(2s);
  EXPECT_EQ(reads, 2);
  reread.ask();
  reread.cancel();
  clock.advance(5s);
  EXPECT_EQ(reads, 2);
  EXPECT_FALSE(reread.inFlight());
}

}  // namespace
}  // namespace core::connection
