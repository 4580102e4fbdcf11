/*
 * Checks the emblem's rules as plain functions first, then the widget that plays them. The widget
 * test runs on a fake clock, so time moves only through advance() and the progress after a given
 * delay is predictable. It also switches a setting on the shared theme manager and sets it back
 * before it ends.
 */
#include "core/widgets/ai_core_presentation.h"

#include <gtest/gtest.h>

namespace core::widgets {
namespace {

using std::chrono::microseconds;

TEST(AiCore, SpeedsAndPlayTimes) {
  // 0.75 + 1.25 × 0.65 = 1.5625 is the intensity factor on the base speed of 1.65.
  EXPECT_DOUBLE_EQ(aiCorePlaybackSpeedFor(AiCoreState::executing, 0.65), 1.65 * 1.5625);
  // The splash: 20 s of animation at that speed loops in about 7.76 s.
  EXPECT_EQ(aiCorePlayTime(AiCoreState::executing, 0.65, microseconds(20'000'000)), microseconds(7'757'576));
  EXPECT_DOUBLE_EQ(aiCorePlaybackSpeedFor(AiCoreState::success, 1.0), 1.0);
  // An intensity of 3 is clamped to 1, which gives the highest factor, 2.
  EXPECT_DOUBLE_EQ(aiCorePlaybackSpeedFor(AiCoreState::idle, 3.0), 0.65 * 2.0);
  // Success ignores the intensity: 20 s × 35 / 600 at speed 1.
  EXPECT_EQ(aiCorePlayTime(AiCoreState::success, 0.3, microseconds(20'000'000)), microseconds(1'166'667));
  EXPECT_FALSE(aiCoreSegmentOf(AiCoreState::error).loops);
  EXPECT_EQ(aiCoreSegmentOf(AiCoreState::error).endFrame, 1);
}

TEST(AiCore, SignalDotsAndHeat) {
  // Intensity 1 while executing: all eight bottom dots at 100, heat glow 88 in the last stop.
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(aiCoreBottomDotOpacity(AiCoreState::executing, k, 1.0), 100) << k;
  }
  EXPECT_EQ(aiCoreHeatGlowOpacity(1.0), 88);
  EXPECT_EQ(aiCoreHeatColor(1.0), 0xFFE77AABu);
  // Idle at intensity 0: three bottom dots at 72, no glow, the first stop.
  EXPECT_EQ(aiCoreBottomDotOpacity(AiCoreState::idle, 3, 0.0), 72);
  EXPECT_EQ(aiCoreBottomDotOpacity(AiCoreState::idle, 4, 0.0), 0);
  EXPECT_EQ(aiCoreHeatGlowOpacity(0.0), 0);
  EXPECT_EQ(aiCoreHeatColor(0.0), 0xFF625DFFu);
  // The lit run of the left dots moves one place every twentieth; the right run is two behind.
  const struct {
    double p;
    int left[4];
    int right[4];
  } runs[] = {{0.0, {88, 88, 88, 0}, {88, 0, 88, 88}}, {0.05, {0, 88, 88, 88}, {88, 88, 0, 88}}};
  for (const auto& r : runs) {
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(aiCoreLeftDotOpacity(AiCoreState::thinking, k, r.p), r.left[k - 1]) << r.p << " " << k;
      EXPECT_EQ(aiCoreRightDotOpacity(AiCoreState::thinking, k, r.p), r.right[k - 1]) << r.p << " " << k;
    }
  }
  // Unavailable has a lit count of 0, so even the first place of the run fails the comparison.
  EXPECT_EQ(aiCoreLeftDotOpacity(AiCoreState::unavailable, 1, 0.0), 0);
}

TEST(AiCore, StillStatesAndPresentation) {
  EXPECT_FALSE(aiCoreAnimates(AiCoreState::error, false, false));
  EXPECT_FALSE(aiCoreAnimates(AiCoreState::unavailable, false, false));
  EXPECT_FALSE(aiCoreAnimates(AiCoreState::executing, true, false));
  EXPECT_FALSE(aiCoreAnimates(AiCoreState::executing, false, true));
  EXPECT_TRUE(aiCoreAnimates(AiCoreState::executing, false, false));
  // A null context must work too, and the label then equals the fallback text.
  const AiCorePresentation p = aiCorePresentationOf(nullptr, AiCoreState::localGpu);
  EXPECT_EQ(p.label, QStringLiteral("正在使用本机 GPU"));
  EXPECT_EQ(p.icon, QStringLiteral("memory_outlined"));
}

}  // namespace
}  // namespace core::widgets

#include "core/async/fake_clock.h"
#include "core/theme/theme_manager.h"
#include "core/widgets/ai_core_widget.h"

namespace core::widgets {
namespace {

TEST(AiCoreWidget, AnimatesOnlyWhenAllowedAndRestartsOnANewState) {
  core::async::FakeClock fake;
  // Set up before the emblem exists, so that the timers it schedules run on the fake clock.
  core::async::ScopedClockOverride use(fake);
  auto& manager = core::theme::ThemeManager::instance();
  AiCoreWidget emblem(AiCoreState::executing, 0.65, 96);
  EXPECT_EQ(emblem.objectName(), QStringLiteral("ai_core"));
  EXPECT_EQ(emblem.accessibleName(), QStringLiteral("正在执行任务"));
  emblem.show();
  fake.advance(core::async::Duration(1000));
  EXPECT_TRUE(emblem.isAnimating());
  // One second of a loop of about 7.76 s is roughly 0.129.
  EXPECT_GT(emblem.progress(), 0.1);

  emblem.setState(AiCoreState::success);  // jumps to the start and plays once to frame 35
  // Advancing by zero runs the tick that play() schedules without delay, before any animation time
  // has passed.
  fake.advance(core::async::Duration(0));
  EXPECT_LT(emblem.progress(), 0.01);
  fake.advance(core::async::Duration(2000));
  // Two seconds exceed the play time of about 1.167 s. The last tick caps its fraction at 1, so
  // the progress lands on the segment's end and the timer stops.
  EXPECT_NEAR(emblem.progress(), 35.0 / 600.0, 1e-9);
  EXPECT_FALSE(emblem.isAnimating());

  emblem.setState(AiCoreState::error);
  EXPECT_FALSE(emblem.isAnimating());
  EXPECT_EQ(emblem.progress(), 0);

  manager.setAnimationsDisabled(true);
  emblem.setState(AiCoreState::thinking);
  EXPECT_FALSE(emblem.isAnimating());
  manager.setAnimationsDisabled(false);
  // No call on the emblem is needed: the manager's change reaches it through its theme callback,
  // which plays again because the emblem is visible.
  EXPECT_TRUE(emblem.isAnimating());
  AiCoreWidget labelled(AiCoreState::idle, 0, 44, QStringLiteral("Corvane AI Core"));
  // A label given to the constructor wins over the state's own.
  EXPECT_EQ(labelled.accessibleName(), QStringLiteral("Corvane AI Core"));
}

}  // namespace
}  // namespace core::widgets
