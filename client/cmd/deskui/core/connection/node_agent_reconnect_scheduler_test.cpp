/*
 * Drives the scheduler on a fake clock and checks when attempts run, when a sequence ends and what
 * restartNow answers. Fixture records the virtual start time of the attempts and the exhaustion
 * reports, while a test sets outcome and attemptTakes to shape the attempts. Time moves only when
 * a test advances the clock, so the expected times are exact.
 */
#include "core/connection/node_agent_reconnect_scheduler.h"

#include "core/async/fake_clock.h"
#include "core/async/frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using core::async::Duration;
using core::connection::NodeAgentReconnectScheduler;

// The callbacks from make keep the fixture's address, so a test declares the Fixture before the
// scheduler and the scheduler is destroyed first.
struct Fixture {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
  std::vector<std::pair<int, Duration>> attempts;  // attempt number, virtual time
  std::vector<std::pair<int, int>> exhausted;      // generation, count
  std::function<bool(int attempt)> outcome = [](int) { return false; };
  Duration attemptTakes{0};

  std::unique_ptr<NodeAgentReconnectScheduler> make() {
    return std::make_unique<NodeAgentReconnectScheduler>(
        core::async::bindFrame(
            [](auto* self, int, int attempt) -> QCoro::Task<bool> {
              // Noted before the simulated duration, so times() lists the starts of attempts and
              // not their ends.
              self->attempts.emplace_back(attempt, self->clock.elapsed());
              if (self->attemptTakes > Duration::zero()) {
                co_await core::async::delay(self->attemptTakes);
              }
              co_return self->outcome(attempt);
            },
            this),
        [this](int generation, int count) { exhausted.emplace_back(generation, count); });
  }

  [[nodiscard]] std::vector<Duration> times() const {
    std::vector<Duration> out;
    for (const auto& [n, t] : attempts) {
      out.push_back(t);
    }
    return out;
  }
};

// Shared between a test and the capture coroutine, which may finish after the call has returned;
// an empty value means the task has not answered yet.
struct Captured {
  std::optional<bool> value;
};

QCoro::Task<> capture(QCoro::Task<bool> task, std::shared_ptr<Captured> into) { into->value = co_await task; }

TEST(ReconnectScheduler, RestartNowRunsTheTimetableAndExhaustsAfterSix) {
  Fixture f;
  auto scheduler = f.make();
  auto result = std::make_shared<Captured>();
  capture(scheduler->restartNow(), result);
  f.clock.advance(0ms);
  ASSERT_TRUE(result->value.has_value());
  EXPECT_FALSE(*result->value);  // answered as soon as the first attempt failed
  f.clock.advance(120s);
  // The first attempt runs at once, so the gaps are the later delays: 2, 4, 8, 16 and 30 s add up
  // to 60 s.
  EXPECT_EQ(f.times(), (std::vector<Duration>{0s, 2s, 6s, 14s, 30s, 60s}));
  ASSERT_EQ(f.exhausted.size(), 1U);
  EXPECT_EQ(f.exhausted[0].second, 6);
  EXPECT_FALSE(scheduler->isActive());
  EXPECT_EQ(f.clock.pendingTimers(), 0);
}

TEST(ReconnectScheduler, StartAfterFailureWaitsTheFirstDelay) {
  Fixture f;
  auto scheduler = f.make();
  scheduler->startAfterFailure();
  f.clock.advance(999ms);
  EXPECT_TRUE(f.attempts.empty());
  f.clock.advance(120s);
  // The same gaps, but here the 1 s entry is waited first, which shifts the whole timetable by 1
  // s.
  EXPECT_EQ(f.times(), (std::vector<Duration>{1s, 3s, 7s, 15s, 31s, 61s}));
  EXPECT_EQ(f.exhausted.size(), 1U);
}

TEST(ReconnectScheduler, DelaysCountFromTheEndOfASlowAttempt) {
  Fixture f;
  f.attemptTakes = 2s;
  auto scheduler = f.make();
  scheduler->startAfterFailure();
  f.clock.advance(10s);
  // Attempt 1 runs from 1 s to 3 s and the 2 s delay follows, giving 5 s. Attempt 2 ends at 7 s,
  // so the third, due at 11 s, lies beyond the 10 s advanced.
  EXPECT_EQ(f.times(), (std::vector<Duration>{1s, 5s}));
}

TEST(ReconnectScheduler, SuccessStopsTheSequence) {
  Fixture f;
  f.outcome = [](int attempt) { return attempt == 2; };
  auto scheduler = f.make();
  scheduler->startAfterFailure();
  f.clock.advance(200s);
  // Attempts run at 1 s and 3 s; the rest of the 200 s shows that the success left no timer to
  // start a third.
  EXPECT_EQ(f.attempts.size(), 2U);
  EXPECT_TRUE(f.exhausted.empty());
  EXPECT_FALSE(scheduler->isActive());
  EXPECT_EQ(f.clock.pendingTimers(), 0);
}

TEST(ReconnectScheduler, NewGenerationCancelsTheWaitingTimerAndRestartsTheCount) {
  Fixture f;
  auto scheduler = f.make();
  scheduler->startAfterFailure();
  f.clock.advance(1s);  // attempt 1, next at 3 s
  f.clock.advance(1500ms);
  scheduler->startAfterFailure();  // at 2.5 s: first attempt of the new sequence at 3.5 s
  f.clock.advance(1s);
  ASSERT_EQ(f.attempts.size(), 2U);
  // Number 1 shows that the count restarted, and 3.5 s that the old timer, due at 3 s, did not
  // fire.
  EXPECT_EQ(f.attempts[1], std::make_pair(1, Duration(3500ms)));
  EXPECT_EQ(scheduler->generation(), 2);
}

TEST(ReconnectScheduler, OlderGenerationsSuccessChangesNothing) {
  Fixture f;
  f.attemptTakes = 1s;
  f.outcome = [](int attempt) { return attempt == 1; };
  auto scheduler = f.make();
  auto first = std::make_shared<Captured>();
  capture(scheduler->restartNow(), first);  // attempt of generation 1 runs until 1 s
  f.clock.advance(500ms);
  scheduler->startAfterFailure();  // generation 2, due at 1.5 s
  f.clock.advance(600ms);          // generation 1's attempt succeeds at 1 s: ignored
  // The clock stands at 1.1 s, before generation 2's first attempt. The older caller hears false
  // although its attempt connected, because its generation was replaced.
  ASSERT_TRUE(first->value.has_value());
  EXPECT_FALSE(*first->value);
  EXPECT_TRUE(scheduler->isActive());
  EXPECT_EQ(scheduler->generation(), 2);
}

TEST(ReconnectScheduler, ConcurrentRestartsShareOneOutcome) {
  Fixture f;
  f.attemptTakes = 1s;
  f.outcome = [](int) { return true; };
  auto scheduler = f.make();
  auto a = std::make_shared<Captured>();
  auto b = std::make_shared<Captured>();
  capture(scheduler->restartNow(), a);
  capture(scheduler->restartNow(), b);
  f.clock.advance(2s);
  // The second call joined the first while its attempt was pending, so the generation moved only
  // once.
  EXPECT_EQ(f.attempts.size(), 1U);
  EXPECT_EQ(a->value, std::optional<bool>(true));
  EXPECT_EQ(b->value, std::optional<bool>(true));
  EXPECT_EQ(scheduler->generation(), 1);
}

TEST(ReconnectScheduler, ANewSequenceWaitsForTheAttemptInFlight) {
  Fixture f;
  f.attemptTakes = 2s;
  auto scheduler = f.make();
  auto first = std::make_shared<Captured>();
  capture(scheduler->restartNow(), first);
  f.clock.advance(500ms);
  auto second = std::make_shared<Captured>();
  capture(scheduler->restartNow(), second);  // shares the pending restart
  scheduler->startAfterFailure();            // due at 1.5 s
  f.clock.advance(1s);
  EXPECT_EQ(f.attempts.size(), 1U);  // waiting for the attempt in flight
  f.clock.advance(1s);               // which ends at 2 s
  ASSERT_EQ(f.attempts.size(), 2U);
  // The new sequence's timer fired at 1.5 s, but its attempt began at 2 s, when the older one
  // ended.
  EXPECT_EQ(f.attempts[1], std::make_pair(1, Duration(2s)));
  EXPECT_EQ(first->value, std::optional<bool>(false));
  EXPECT_EQ(second->value, std::optional<bool>(false));
}

TEST(ReconnectScheduler, RefusesBadDelays) {
  const auto make = [](std::vector<Duration> delays) {
    NodeAgentReconnectScheduler scheduler([](int, int) -> QCoro::Task<bool> { co_return false; }, [](int, int) {},
                                          std::move(delays));
  };
  EXPECT_THROW(make({}), std::invalid_argument);
  EXPECT_THROW(make({1s, 0s}), std::invalid_argument);
  EXPECT_NO_THROW(make({1ms}));
}

TEST(ReconnectScheduler, FailingAttemptCountsAsUnsuccessful) {
  Fixture f;
  NodeAgentReconnectScheduler scheduler(core::async::bindFrame(
                                            [](auto* f, int, int attempt) -> QCoro::Task<bool> {
                                              f->attempts.emplace_back(attempt, f->clock.elapsed());
                                              throw std::runtime_error("boom");
                                              // Never reached, but it makes the lambda a
                                              // coroutine, so the exception is carried by the task
                                              // to where the scheduler awaits it.
                                              co_return true;
                                            },
                                            &f),
                                        [&](int g, int n) { f.exhausted.emplace_back(g, n); }, {1s, 1s});
  scheduler.startAfterFailure();
  f.clock.advance(5s);
  EXPECT_EQ(f.attempts.size(), 2U);
  // Generation 1 with attempts at 1 s and 2 s: a throw uses up a delay just as a false answer
  // does.
  EXPECT_EQ(f.exhausted, (std::vector<std::pair<int, int>>{{1, 2}}));
}

}  // namespace
