/*
 * Checks the waits, the row ends and the failure texts of the reopen policy. The policy tests
 * install a fake clock, so time passes only where a test advances it and exact boundaries can be
 * tested. reopenUntilTheEnd() plays the owner of a stream: it asks for a wait, lets the wait and
 * some open time pass, and asks again until the policy throws. The last test builds failures
 * directly and follows them through the text and feedback functions.
 */
#include "core/paging/reopen_policy.h"

#include "core/async/fake_clock.h"
#include "core/feedback/caught_failure.h"
#include "core/paging/paging_failure_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace core::paging {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Linear growth by default: 0, 200, 400, then 600 cut to 500 ms. The fifth ask in a row ends it.
constexpr ReopenSchedule kSchedule{.first = 0ms, .step = 200ms, .longest = 500ms, .maxReopens = 4, .cleanStretch = 10s};

// The waits answered until the policy gives up, each reopen held open for `held` before it fails again.
struct Row final {
  std::vector<milliseconds> waits;
  // Stays empty when the limit is reached without a failure, so the comparison with the expected
  // cause fails.
  std::optional<ReopenCause> endedBy;
  QString log;
};

// `limit` keeps a policy that never gives up from looping forever.
Row reopenUntilTheEnd(core::async::FakeClock& clock, ReopenPolicy& policy, milliseconds held, ReopenCause cause,
                      int limit = 50) {
  Row row;
  for (int i = 0; i < limit; ++i) {
    try {
      const auto wait = policy.next(cause);
      row.waits.push_back(wait);
      // The policy counts open time from the end of the wait, so `held` is exactly the stretch it
      // sees at the next ask.
      clock.advance(wait + held);
    } catch (const ReopenFailure& failure) {
      row.endedBy = failure.cause();
      row.log = QString::fromUtf8(failure.what());
      return row;
    }
  }
  return row;
}

TEST(ReopenPolicy, WaitsGrowToTheLongestAndTheRowEndsAtItsCapWhateverComesBetween) {
  const struct {
    const char* name;
    milliseconds held;  // open this long (events and all) before each new failure
    ReopenCause cause;
    const char* log;
  } cases[] = {
      {"fails at once", 0ms, ReopenCause::failed, "watchThings was reopened 4 times in a row after it failed"},
      {"a good stretch shorter than the clean one", 9s, ReopenCause::gap,
       "watchThings was reopened 4 times in a row after gaps in its sequence"},
      {"resync after resync", 1ms, ReopenCause::resync,
       "watchThings was reopened 4 times in a row after resync requests"},
      {"ends cleanly where it should go on", 0ms, ReopenCause::ended,
       "watchThings was reopened 4 times in a row after it ended"},
  };
  // The 9 s case stays under the 10 s clean stretch even though wait and open time together reach
  // 9.5 s, so it yields the same four waits as the streams that fail at once.
  for (const auto& c : cases) {
    core::async::FakeClock clock;
    core::async::ScopedClockOverride use(clock);
    ReopenPolicy policy(QStringLiteral("watchThings"), kSchedule);
    const Row row = reopenUntilTheEnd(clock, policy, c.held, c.cause);
    EXPECT_EQ(row.waits, (std::vector<milliseconds>{0ms, 200ms, 400ms, 500ms})) << c.name;
    EXPECT_EQ(row.endedBy, c.cause) << c.name;
    EXPECT_EQ(row.log, QString::fromUtf8(c.log)) << c.name;
    EXPECT_TRUE(policy.ended()) << c.name;
    // The clock plays no part here: once ended, next() throws before it measures any stretch.
    EXPECT_THROW((void)policy.next(ReopenCause::failed), ReopenFailure) << c.name << ": an ended policy stays ended";
  }
}

TEST(ReopenPolicy, ADoublingWaitStopsAtTheLongestHoweverLongTheRow) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  // The step is left out because doubling ignores it. The cap of 40 lets all the asks below be
  // answered.
  ReopenPolicy policy(QStringLiteral("watchThings"),
                      ReopenSchedule{.first = 5s, .longest = 60s, .maxReopens = 40, .cleanStretch = 10min,
                                     .growth = ReopenGrowth::doubling});
  std::vector<milliseconds> waits;
  // The clock stands still, so no stretch is ever clean and the row runs on. From reopen 32 the
  // doublings would pass 30, which exercises the clamp on the shift.
  for (int i = 0; i < 40; ++i) waits.push_back(policy.next(ReopenCause::failed));
  // The fifth wait would be 80 s and is cut to 60 s.
  EXPECT_EQ(std::vector<milliseconds>(waits.begin(), waits.begin() + 6),
            (std::vector<milliseconds>{5s, 10s, 20s, 40s, 60s, 60s}));
  EXPECT_EQ(waits.back(), 60s);
}

TEST(ReopenPolicy, OnlyACleanStretchStartsANewRowAndTheWaitItselfIsNotClean) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  ReopenPolicy policy(QStringLiteral("watchThings"), kSchedule);
  EXPECT_EQ(policy.next(ReopenCause::failed), 0ms);
  EXPECT_TRUE(policy.firstOfRow());
  clock.advance(9s);
  // The first wait was 0 ms, so the stream counts as open for the full 9 s, still short of 10 s.
  EXPECT_EQ(policy.next(ReopenCause::failed), 200ms);
  EXPECT_FALSE(policy.firstOfRow());
  // Waiting 10 s for the reopen is not 10 s open: the stretch counts from the reopen.
  clock.advance(200ms + 10s - 1ms);
  // Open for 9.999 s, one millisecond short, so the row continues with its third wait.
  EXPECT_EQ(policy.next(ReopenCause::failed), 400ms);
  // Exactly 10 s after the reopen was due: the comparison includes the boundary.
  clock.advance(400ms + 10s);
  EXPECT_EQ(policy.next(ReopenCause::failed), 0ms) << "open 10 s with no reopen asked: a new row";
  EXPECT_TRUE(policy.firstOfRow());
}

TEST(ReopenPolicy, AReopenLaterThanItsWaitCountsItsStretchFromTheOpen) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  ReopenPolicy policy(QStringLiteral("watchThings"), kSchedule);
  (void)policy.next(ReopenCause::failed);
  clock.advance(8s);  // the owner waited for the connection as well
  policy.opened();
  clock.advance(9s);
  // Without opened() the stretch would run from the end of the 0 ms wait, 8 s + 9 s = 17 s, and a
  // new row would answer 0 ms.
  EXPECT_EQ(policy.next(ReopenCause::failed), 200ms) << "open 9 s only";
}

TEST(ReopenPolicy, AScheduleMayJumpToItsLongestWaitAtAGivenReopen) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  ReopenPolicy policy(QStringLiteral("watchThings"), ReopenSchedule{.first = 200ms, .step = 200ms, .longest = 5s,
                                                                    .longestFrom = 6, .maxReopens = 7,
                                                                    .cleanStretch = 30s});
  const Row row = reopenUntilTheEnd(clock, policy, 0ms, ReopenCause::failed);
  // Reopen 6 would be 1200 ms by linear growth; longestFrom puts it at 5 s, and reopen 7 stays
  // there.
  EXPECT_EQ(row.waits, (std::vector<milliseconds>{200ms, 400ms, 600ms, 800ms, 1000ms, 5s, 5s}));
  EXPECT_EQ(row.endedBy, ReopenCause::failed);
}

TEST(ReopenPolicy, AResetStartsANewRowAfterTheEnd) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  ReopenPolicy policy(QStringLiteral("watchThings"), kSchedule);
  milliseconds wait{};
  // Uses up the whole row; the next ask is the one that ends it.
  for (int i = 0; i < kSchedule.maxReopens; ++i) ASSERT_EQ(policy.tryNext(ReopenCause::failed, wait), nullptr);
  // A marker that the schedule never answers, so any write to `wait` would show.
  wait = 123ms;
  EXPECT_NE(policy.tryNext(ReopenCause::failed, wait), nullptr);
  EXPECT_EQ(wait, 123ms) << "no wait is answered with the end";
  policy.reset();
  EXPECT_FALSE(policy.ended());
  EXPECT_EQ(policy.tryNext(ReopenCause::failed, wait), nullptr);
  EXPECT_EQ(wait, 0ms);
}

// A stream nobody sees end keeps being tried at the longest wait; the end is told once, and a
// stream that then stays open a clean stretch starts a new row with the row's own waits.
TEST(ReopenPolicy, PastItsEndAStreamKeepsTryingAtTheLongestWait) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  ReopenPolicy policy(QStringLiteral("watchThings"), kSchedule);
  std::vector<milliseconds> waits;
  int ends = 0;
  // Four asks use up the row, the fifth ends it and already answers the longest wait, and the last
  // three come from past the end.
  for (int i = 0; i < 8; ++i) {
    std::exception_ptr endedNow;
    waits.push_back(policy.nextEvenAfterEnd(ReopenCause::failed, endedNow));
    if (endedNow) {
      ++ends;
      // Its end says it goes on trying, and how often.
      try {
        std::rethrow_exception(endedNow);
      } catch (const ReopenFailure& failure) {
        EXPECT_EQ(failure.textKey(), QStringLiteral("common.reopen.retrying"));
        // The longest wait of 500 ms is rounded up: (500 + 999) / 1000 = 1 second. With no table
        // given, the expected text is the built-in template.
        EXPECT_EQ(reopenFailureText(std::optional<core::i18n::I18nService>(), failure),
                  QStringLiteral("与本地服务的实时更新接连 4 次中断，之后每 1 秒再试一次，已显示的内容保留。"));
      }
    }
    // Only the wait itself passes, so the stream is open for 0 ms at each ask and never earns a
    // new row.
    clock.advance(waits.back());
  }
  EXPECT_EQ(waits, (std::vector<milliseconds>{0ms, 200ms, 400ms, 500ms, 500ms, 500ms, 500ms, 500ms}));
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(policy.ended());
  // The count is still 4 after the end, so opened() does record the time and the clean stretch
  // runs from here.
  policy.opened();
  clock.advance(kSchedule.cleanStretch);
  std::exception_ptr endedNow;
  // The answer is the first wait of a fresh row, not the 500 ms given past the end.
  EXPECT_EQ(policy.nextEvenAfterEnd(ReopenCause::ended, endedNow), 0ms);
  EXPECT_FALSE(endedNow);
  EXPECT_FALSE(policy.ended());
}

TEST(ReopenPolicy, TheEndIsALocalFailureWhoseTextFitsItsCause) {
  // With no retry interval the failure means a stream that stays stopped, so the text follows the
  // cause.
  const ReopenFailure gaps(ReopenCause::gap, QStringLiteral("watchRun"), 11);
  const ReopenFailure outage(ReopenCause::failed, QStringLiteral("watchRun"), 11);
  EXPECT_EQ(reopenFailureText(std::optional<core::i18n::I18nService>(), gaps),
            QStringLiteral("本地服务的更新接连 11 次出现缺漏，已停止跟随，已显示的内容保留。"));
  EXPECT_EQ(outage.fallbackText(), QStringLiteral("与本地服务的连接接连 11 次中断，已停止重新连接，已显示的内容保留。"));
  const auto caught = core::feedback::caughtFailure(std::optional<core::i18n::I18nService>(), std::make_exception_ptr(gaps));
  EXPECT_EQ(caught.origin, core::feedback::AppFeedbackFailureOrigin::local);
  EXPECT_EQ(caught.text, gaps.fallbackText());
  // The public message is not used, because a reopen failure is recognised by its type.
  EXPECT_EQ(listFailureText(std::optional<core::i18n::I18nService>(), std::make_exception_ptr(outage)),
            outage.fallbackText());
}

}  // namespace
}  // namespace core::paging
