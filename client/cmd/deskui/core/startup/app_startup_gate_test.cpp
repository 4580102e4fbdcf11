/*
 * Runs AppStartupGate<int> on a fake clock, mostly stepping to one millisecond before an expected
 * phase change and then onto it. The preparations are coroutines that wait a set time and then
 * answer or throw. A gate starts loading in its constructor, so the fixture's clock must already
 * be in force when a test creates one. From then on a run ends at the later of two moments: the
 * minimum splash time, and the preparation's end or the time limit, whichever of those comes
 * first.
 */
#include "core/startup/app_startup_gate.h"

#include "core/async/fake_clock.h"
#include "core/async/frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace core::startup {
namespace {

using namespace std::chrono_literals;
using Phase = StartupGatePhase;

// The clock is declared before the override that refers to it, so it is also destroyed after it.
class AppStartupGateTest : public ::testing::Test {
 protected:
  async::FakeClock clock;
  async::ScopedClockOverride use{clock};
};

// A preparation that answers value after d, or fails after d when value is none.
AppStartupGate<int>::Loader after(async::Duration d, std::optional<int> value, int* started = nullptr) {
  // The lambda captures nothing and takes its values as parameters, which a coroutine copies into
  // its frame. Captures would stay in the closure and could be gone after the co_await.
  return core::async::bindFrame(
      [](auto d, auto value, auto started) -> QCoro::Task<int> {
        // Counted before the delay, so a run that is abandoned later counts as well.
        if (started) {
          ++*started;
        }
        co_await async::delay(d);
        if (!value) {
          throw std::runtime_error("texts failed to load");
        }
        co_return *value;
      },
      d, value, started);
}

TEST_F(AppStartupGateTest, FastPreparationKeepsTheSplashForTheMinimum) {
  AppStartupGate<int> gate(after(50ms, 7));
  clock.advance(419ms);
  EXPECT_EQ(gate.phase(), Phase::loading);
  clock.advance(1ms);
  EXPECT_EQ(gate.phase(), Phase::ready);
  EXPECT_EQ(gate.snapshot(), 7);
}

// The program's splash was on screen before the gate: the first run serves the rest of the
// minimum, whether it succeeds or fails; a retry serves it whole.
TEST_F(AppStartupGateTest, SplashShownBeforeTheGateCountsTowardsTheFirstMinimumOnly) {
  // With 300 ms already shown, 420 - 300 = 120 ms of splash remain for this gate and the failing
  // one. For the late gate 420 - 2000 is clamped to 0, so its 50 ms preparation alone decides.
  AppStartupGate<int> ready(after(50ms, 7), kMinimumSplashTime, kStartupTimeLimit, nullptr, 300ms);
  AppStartupGate<int> failing(after(10ms, std::nullopt), kMinimumSplashTime, kStartupTimeLimit, nullptr, 300ms);
  AppStartupGate<int> late(after(50ms, 1), kMinimumSplashTime, kStartupTimeLimit, nullptr, 2s);
  clock.advance(49ms);
  EXPECT_EQ(late.phase(), Phase::loading);  // the preparation itself is always waited for
  clock.advance(1ms);
  EXPECT_EQ(late.phase(), Phase::ready);
  // 49 + 1 + 69 = 119 ms have passed, one short of the remaining 120.
  clock.advance(69ms);
  EXPECT_EQ(ready.phase(), Phase::loading);
  EXPECT_EQ(failing.phase(), Phase::loading);
  clock.advance(1ms);
  EXPECT_EQ(ready.phase(), Phase::ready);
  EXPECT_EQ(failing.phase(), Phase::failed);

  // The second run ignores the 300 ms and keeps the splash for 420 ms, although its preparation
  // fails after 10.
  failing.retry();
  clock.advance(419ms);
  EXPECT_EQ(failing.phase(), Phase::loading);
  clock.advance(1ms);
  EXPECT_EQ(failing.phase(), Phase::failed);
}

TEST_F(AppStartupGateTest, FastFailureShowsTheFailurePageOnlyAfterTheMinimum) {
  AppStartupGate<int> gate(after(10ms, std::nullopt));
  clock.advance(419ms);
  EXPECT_EQ(gate.phase(), Phase::loading);
  clock.advance(1ms);
  EXPECT_EQ(gate.phase(), Phase::failed);
  EXPECT_NE(gate.error(), nullptr);
}

TEST_F(AppStartupGateTest, SlowPreparationIsShownAsItEnds) {
  // The minimum runs alongside the preparation and is not added to it: ready comes at 5000 ms, not
  // at 5420.
  AppStartupGate<int> gate(after(5s, 3));
  clock.advance(4999ms);
  EXPECT_EQ(gate.phase(), Phase::loading);
  clock.advance(1ms);
  EXPECT_EQ(gate.phase(), Phase::ready);
}

TEST_F(AppStartupGateTest, HangingPreparationFailsOnTheLimitAndRetryStartsAgain) {
  int started = 0;
  QList<Phase> phases;
  AppStartupGate<int> gate(after(90s, 1, &started));
  // The initial loading phase emits no signal, as setPhase only reports a change, so phases begins
  // with the failure.
  QObject::connect(&gate, &AppStartupGateBase::phaseChanged, [&](Phase p) { phases << p; });
  clock.advance(59999ms);
  EXPECT_EQ(gate.phase(), Phase::loading);
  clock.advance(1ms);
  EXPECT_EQ(gate.phase(), Phase::failed);
  EXPECT_THROW(std::rethrow_exception(gate.error()), async::TimeoutError);

  gate.retry();
  EXPECT_EQ(gate.phase(), Phase::loading);
  EXPECT_EQ(started, 2);
  EXPECT_EQ(gate.runCount(), 2);
  // The abandoned first run ends at 90 s; its late result changes nothing.
  clock.advance(30s);
  EXPECT_EQ(gate.phase(), Phase::loading);
  // The second run started at 60 s, so its own limit passes at 120 s.
  clock.advance(30s);
  EXPECT_EQ(gate.phase(), Phase::failed);
  EXPECT_EQ(phases, (QList<Phase>{Phase::failed, Phase::loading, Phase::failed}));
}

TEST_F(AppStartupGateTest, RetryAfterAFailureCanSucceed) {
  int attempts = 0;
  AppStartupGate<int> gate(core::async::bindFrame(
      [](auto* attempts) -> QCoro::Task<int> {
        // The count lives outside the loader, which is called anew for each run: the first call
        // throws before any suspension, the second waits.
        if (++*attempts == 1) {
          throw std::runtime_error("first run fails before it waits");
        }
        co_await async::delay(100ms);
        co_return 42;
      },
      &attempts));
  clock.advance(420ms);
  ASSERT_EQ(gate.phase(), Phase::failed);
  gate.retry();
  clock.advance(420ms);
  EXPECT_EQ(gate.phase(), Phase::ready);
  EXPECT_EQ(gate.snapshot(), 42);
}

TEST_F(AppStartupGateTest, GateGoneBeforeTheEndIsHarmless) {
  {
    AppStartupGate<int> gate(after(50ms, 1));
  }
  // Passes the 420 ms at which the pending settle coroutine resumes. It must return on its
  // lifetime token before it reads any member of the destroyed gate.
  clock.advance(1s);
  SUCCEED();
}

}  // namespace
}  // namespace core::startup
