/*
 * Checks on a fake clock when streaming messages are published and when run events reload the
 * workspace. The fixture installs the clock and records the content of each published message, so
 * a test schedules, advances time and compares the list. Time moves only through advance, which
 * makes the edges of a window exact to the millisecond.
 */
#include "features/agent/domain/session/stream_ui_update_scheduler.h"

#include "core/async/fake_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace features::agent {
namespace {

ChatMessage withContent(const QString& text) {
  return ChatMessage::assistantPlaceholder("a", QDateTime()).copyWith({.content = text});
}

class StreamUiUpdateSchedulerTest : public ::testing::Test {
 protected:
  core::async::FakeClock clock_;
  // Declared after clock_, which it refers to, so that it is destroyed first.
  core::async::ScopedClockOverride use_{clock_};
  QStringList published_;
  StreamUiUpdateScheduler::Callback record_ = [this](const ChatMessage& m) { published_ << m.content; };
};

TEST_F(StreamUiUpdateSchedulerTest, BurstIsPublishedOnceAWindowAfterItsFirstDelta) {
  StreamUiUpdateScheduler scheduler;
  scheduler.schedule(withContent("1"), record_);
  clock_.advance(5ms);
  scheduler.schedule(withContent("2"), record_);
  clock_.advance(5ms);
  scheduler.schedule(withContent("3"), record_);
  // 5 + 5 + 22 ms is 32 ms after the first delta, one short of the 33 ms window.
  clock_.advance(22ms);
  EXPECT_TRUE(published_.isEmpty());
  clock_.advance(1ms);
  EXPECT_EQ(published_, QStringList{"3"});
  clock_.advance(100ms);
  EXPECT_EQ(published_.size(), 1);
}

TEST_F(StreamUiUpdateSchedulerTest, ContinuousDeltasAreAFixedWindowNotADebounce) {
  StreamUiUpdateScheduler scheduler;
  for (int i = 0; i < 10; ++i) {
    scheduler.schedule(withContent(QString::number(i)), record_);
    clock_.advance(10ms);
  }
  // A window opens with the first delta after a publication: 0..33 publishes "3", 40..73 "7";
  // the window opened at 80 is still running.
  EXPECT_EQ(published_, (QStringList{"3", "7"}));
  // The loop ended at 100 ms; 13 more reach 113, the end of the window opened at 80, and "9" is
  // the newest message by then.
  clock_.advance(13ms);
  EXPECT_EQ(published_, (QStringList{"3", "7", "9"}));
}

TEST_F(StreamUiUpdateSchedulerTest, FlushNowDropsThePendingDelta) {
  StreamUiUpdateScheduler scheduler;
  scheduler.schedule(withContent("delta"), record_);
  clock_.advance(10ms);
  scheduler.flushNow(withContent("tool"), record_);
  EXPECT_EQ(published_, QStringList{"tool"});
  clock_.advance(100ms);
  EXPECT_EQ(published_, QStringList{"tool"});
  // The timer itself must be gone, not just the message it would have published.
  EXPECT_EQ(clock_.pendingTimers(), 0);
}

TEST_F(StreamUiUpdateSchedulerTest, CancelPublishesNothingAndFlushPendingOnlyWhatWaits) {
  StreamUiUpdateScheduler scheduler;
  // With nothing scheduled there is neither a message nor a callback, and the call must simply do
  // nothing.
  scheduler.flushPending();
  EXPECT_TRUE(published_.isEmpty());
  scheduler.schedule(withContent("lost"), record_);
  scheduler.cancel();
  clock_.advance(100ms);
  EXPECT_TRUE(published_.isEmpty());
  scheduler.schedule(withContent("last"), record_);
  scheduler.flushPending();
  EXPECT_EQ(published_, QStringList{"last"});
}

TEST_F(StreamUiUpdateSchedulerTest, WorkspaceRefreshIsThrottledUnlessTheEventNeedsItNow) {
  RunWorkspaceRefreshPolicy policy;
  int refreshes = 0;
  auto refresh = [&] { ++refreshes; };
  StreamEvent tool;
  tool.phase = StreamPhase::toolCalling;
  tool.toolCallInfo = ToolCallInfo{.id = "t"};
  StreamEvent approval;
  approval.phase = StreamPhase::awaitingApproval;
  StreamEvent text;
  text.phase = StreamPhase::llmDelta;
  text.contentDelta = "x";
  StreamEvent context;
  context.phase = StreamPhase::contextWindowUpdated;

  policy.refreshForEvent(tool, refresh);
  clock_.advance(500ms);
  policy.refreshForEvent(tool, refresh);
  EXPECT_EQ(refreshes, 1);
  clock_.advance(100ms);
  // Only 600 ms have passed since the first refresh, but an approval does not wait. It also moves
  // the start of the interval to this moment.
  policy.refreshForEvent(approval, refresh);
  EXPECT_EQ(refreshes, 2);
  policy.refreshForEvent(text, refresh);
  // A plain text delta does not reload the workspace, even once the interval is over. It also
  // leaves the last refresh time alone, so the context event finds exactly 1200 ms elapsed and
  // passes.
  clock_.advance(1200ms);
  policy.refreshForEvent(text, refresh);
  EXPECT_EQ(refreshes, 2);
  policy.refreshForEvent(context, refresh);
  EXPECT_EQ(refreshes, 3);
  StreamEvent interrupted;
  interrupted.phase = StreamPhase::connectionInterrupted;
  EXPECT_FALSE(RunWorkspaceRefreshPolicy::shouldRefresh(interrupted));
}

}  // namespace
}  // namespace features::agent
