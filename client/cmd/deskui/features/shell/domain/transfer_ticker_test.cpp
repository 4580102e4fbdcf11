/*
 * Runs the ticker model on a fake clock, so its 3 second rotation is stepped by hand. A test hands
 * lines to setLines, advances the clock and reads back the shown line, the timer state and the
 * display counts kept by the limiter. Running lines stay in the rotation, while a finished line is
 * limited to three displays under its terminal key.
 */
#include "features/shell/domain/transfer_ticker.h"

#include "core/async/fake_clock.h"

#include <gtest/gtest.h>

namespace features::shell {
namespace {

using namespace std::chrono_literals;

TransferStatusLine running(const QString& title) { return {.title = title, .progress = 0.5, .percentText = "50%"}; }
TransferStatusLine finished(const QString& title, const QString& key) {
  return {.title = title, .terminal = true, .terminalKey = key};
}

class TransferTickerTest : public ::testing::Test {
 protected:
  // Must be declared before the override below: members are built in order and destroyed in
  // reverse, so the clock outlives the override that refers to it.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
};

TEST_F(TransferTickerTest, NothingOrOneRunningLineNeedsNoTimer) {
  TransferTickerModel ticker;
  ticker.setLines({});
  EXPECT_FALSE(ticker.shownLine().has_value());
  EXPECT_FALSE(ticker.isTimerRunning());
  ticker.setLines({running("↓ peer")});
  EXPECT_EQ(ticker.shownLine()->title, "↓ peer");
  EXPECT_FALSE(ticker.isTimerRunning());
  EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(TransferTickerTest, FinishedLineAlternatesForThreeTicksThenDropsOut) {
  TransferTickerModel ticker;
  int redraws = 0;
  ticker.onChanged = [&] { ++redraws; };
  // The running line comes first and is shown at once, so the finished line has its first display
  // at tick 1.
  const QList<TransferStatusLine> lines{running("↓ peer"), finished("kb done", "kb:kb1:t1:completed")};
  ticker.setLines(lines);
  ASSERT_TRUE(ticker.isTimerRunning());
  QStringList shown{ticker.shownLine()->title};
  // Eight ticks reach past the drop at tick 6, so the last entries also show that nothing changes
  // afterwards.
  for (int i = 0; i < 8; ++i) {
    clock.advance(3s);
    shown << ticker.shownLine()->title;
  }
  // Ticks 1, 3 and 5 show the finished line; tick 6 finds it has had its three and drops it.
  EXPECT_EQ(shown, (QStringList{"↓ peer", "kb done", "↓ peer", "kb done", "↓ peer", "kb done", "↓ peer",
                                "↓ peer", "↓ peer"}));
  EXPECT_EQ(ticker.visibleLines().size(), 1);
  EXPECT_FALSE(ticker.isTimerRunning());
  EXPECT_EQ(ticker.rotationIndex(), 0);
  // The spent count is kept while the line is still among those given to setLines; that is what
  // keeps it hidden.
  EXPECT_EQ(ticker.limiter().displayCountFor("kb:kb1:t1:completed"), 3);
  // The shown line changes at ticks 1 to 6, which accounts for the six calls; the first setLines
  // adds none.
  EXPECT_EQ(redraws, 6);
}

TEST_F(TransferTickerTest, RebuildWithoutATickCountsNothingTwice) {
  TransferTickerModel ticker;
  const QList<TransferStatusLine> lines{finished("lan done", "lan:g:t1:completed")};
  // The line is on display from the first call, which counts as one. The repeats fall within the
  // same tick and add nothing.
  ticker.setLines(lines);
  ticker.setLines(lines);
  ticker.setLines(lines);
  EXPECT_EQ(ticker.limiter().displayCountFor("lan:g:t1:completed"), 1);
  // A lone finished line keeps the timer alive until it is gone.
  EXPECT_TRUE(ticker.isTimerRunning());
  // Two ticks raise the count from 1 to 3; the third tick finds the limit reached and removes the
  // line.
  clock.advance(3s);
  clock.advance(3s);
  EXPECT_EQ(ticker.limiter().displayCountFor("lan:g:t1:completed"), 3);
  clock.advance(3s);
  EXPECT_FALSE(ticker.shownLine().has_value());
  EXPECT_FALSE(ticker.isTimerRunning());
}

TEST_F(TransferTickerTest, ANewFinishedTaskShowsTheGroupAgainAndLeftWorkIsForgotten) {
  TransferTickerModel ticker;
  ticker.setLines({finished("lan done", "lan:g:t1:completed")});
  // Covers three ticks in one step: the count goes 1, 2, 3, and the last tick drops the line.
  clock.advance(9s);
  EXPECT_FALSE(ticker.shownLine().has_value());
  // A second finished task changes the terminal key, so the group counts as new and starts again
  // at 1. The old key is no longer among the lines, so its count is discarded.
  ticker.setLines({finished("lan done", "lan:g:t1:completed,t2:failed")});
  ASSERT_TRUE(ticker.shownLine().has_value());
  EXPECT_EQ(ticker.limiter().displayCountFor("lan:g:t1:completed"), 0);
  EXPECT_EQ(ticker.limiter().displayCountFor("lan:g:t1:completed,t2:failed"), 1);
}

TEST_F(TransferTickerTest, LimiterRules) {
  StatusBarTerminalDisplayLimiter limiter;
  // The second argument identifies the tick. The repeated 0 counts once, ticks 1 and 2 bring the
  // count to 3, and tick 3 no longer raises it.
  limiter.markDisplayed("a", 0);
  limiter.markDisplayed("a", 0);
  limiter.markDisplayed("a", 1);
  limiter.markDisplayed("a", 2);
  limiter.markDisplayed("a", 3);
  EXPECT_EQ(limiter.displayCountFor("a"), 3);
  EXPECT_FALSE(limiter.canDisplay("a"));
  limiter.retainKeys({"b"});
  EXPECT_EQ(limiter.displayCountFor("a"), 0);
  // A line without a terminal key is limited by its title.
  TransferStatusLine untitled{.title = "t", .terminal = true};
  EXPECT_EQ(untitled.limiterKey(), "t");
}

TEST_F(TransferTickerTest, TwoRunningLinesRotateAndKeyTheirRows) {
  TransferTickerModel ticker;
  ticker.setLines({running("↓ a"), running("↑ b")});
  // The row key joins the rotation index and the title, so it changes whenever the rotation moves
  // on.
  EXPECT_EQ(ticker.shownRowKey(), "0-↓ a");
  clock.advance(3s);
  EXPECT_EQ(ticker.shownRowKey(), "1-↑ b");
  clock.advance(3s);
  EXPECT_EQ(ticker.shownRowKey(), "0-↓ a");
  ticker.setLines({running("↓ a")});
  EXPECT_FALSE(ticker.isTimerRunning());
  EXPECT_EQ(ticker.rotationIndex(), 0);
}

}  // namespace
}  // namespace features::shell
