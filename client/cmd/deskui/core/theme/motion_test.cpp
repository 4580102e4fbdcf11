/*
 * Exercises the tween, the shared reduced-motion flag and the snapshot fade on a fake clock, so
 * time passes only when a test advances it. The flag and the theme manager are process-wide, which
 * is why tests first set the state they rely on and the fixture turns reduced motion off before
 * and after each case. Dropped overlays linger until deferred deletes run, so tests that count
 * them flush those events first.
 */
#include "core/theme/motion_tween.h"
#include "core/theme/reduced_motion.h"
#include "core/theme/theme_cross_fade.h"
#include "core/theme/theme_manager.h"

#include "core/async/fake_clock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

namespace core::theme {
namespace {

using core::async::Duration;

TEST(MotionTween, StepsLinearlyAndEndsExactlyAtItsDuration) {
  core::async::FakeClock fake;
  // Must be in place before the tween starts, because the tween reads the current clock at its
  // start and at each tick.
  core::async::ScopedClockOverride use(fake);
  MotionTween tween;
  std::vector<double> steps;
  int done = 0;
  tween.start(Duration(200), [&](double t) { steps.push_back(t); }, [&] { ++done; });
  // The step at 0 runs inside start(), before any time has passed.
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps.front(), 0.0);
  fake.advance(Duration(100));
  // Frames are 16 ms apart, so the latest step can trail the clock by up to 16/200 = 0.08; the
  // tolerance of 0.09 allows for that.
  EXPECT_NEAR(steps.back(), 0.5, 0.09);
  EXPECT_TRUE(tween.isRunning());
  fake.advance(Duration(100));
  EXPECT_EQ(steps.back(), 1.0);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(tween.isRunning());
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
  fake.advance(Duration(500));
  EXPECT_EQ(done, 1);

  // A stopped tween neither steps nor finishes; finish() jumps to the end once.
  steps.clear();
  tween.start(Duration(200), [&](double t) { steps.push_back(t); }, [&] { ++done; });
  tween.stop();
  fake.advance(Duration(300));
  // The single step is the 0.0 that start() made before stop().
  EXPECT_EQ(steps.size(), 1u);
  EXPECT_EQ(done, 1);
  tween.start(Duration(200), [&](double t) { steps.push_back(t); }, [&] { ++done; });
  tween.finish();
  // The second call finds the tween no longer running and returns, so done rises from 1 to 2 and
  // not to 3.
  tween.finish();
  EXPECT_EQ(steps.back(), 1.0);
  EXPECT_EQ(done, 2);
}

TEST(ReducedMotion, OneFlagBehindTheManagerAndNotifiedOnChangeOnly) {
  auto& flag = ReducedMotion::instance();
  // Sets a known value before the spies attach, so that the next switch to true is a real change
  // and counting starts at zero.
  flag.set(false);
  QSignalSpy changed(&flag, &ReducedMotion::changed);
  QSignalSpy themeChanged(&ThemeManager::instance(), &ThemeManager::themeChanged);
  ThemeManager::instance().setAnimationsDisabled(true);
  EXPECT_TRUE(reducedMotion());
  // Repeats the value the manager has just set, so it emits nothing and the count stays at 1.
  setReducedMotion(true);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(themeChanged.count(), 1);
  setReducedMotion(false);
  EXPECT_FALSE(ThemeManager::instance().animationsDisabled());
  EXPECT_EQ(changed.count(), 2);
}

class ThemeCrossFadeTest : public ::testing::Test {
 protected:
  // The themes are set while the window is still hidden, and hidden windows are not covered, so
  // the setup itself starts no fade. Every test begins in light mode with a visible window.
  void SetUp() override {
    setReducedMotion(false);
    auto& manager = ThemeManager::instance();
    manager.setMode(ThemeMode::light);
    manager.setThemes(buildMinimalLightTheme(kDefaultSeedColor), buildMinimalDarkTheme(kDefaultSeedColor));
    window.resize(400, 300);
    window.show();
    fake.runUntilIdle();
  }
  void TearDown() override { setReducedMotion(false); }

  // Members are destroyed in reverse order: the window and its overlay go first, then the
  // override, and the clock last. Another order could leave a tween or the override using a dead
  // clock.
  core::async::FakeClock fake;
  core::async::ScopedClockOverride use{fake};
  QWidget window;
};

TEST_F(ThemeCrossFadeTest, ThemeChangeFadesTheOldLookOutOver200Ms) {
  ThemeManager::instance().setMode(ThemeMode::dark);
  // The overlay's constructor starts its tween, whose first step at 0 gives opacity 1 before the
  // clock moves.
  EXPECT_EQ(ThemeCrossFade::overlayOpacity(&window), 1.0);
  auto* overlay = window.findChild<QWidget*>(QString::fromLatin1(ThemeCrossFade::kOverlayName));
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->geometry(), window.rect());
  EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
  fake.advance(Duration(100));
  EXPECT_NEAR(ThemeCrossFade::overlayOpacity(&window), 0.5, 0.09);

  // A second change mid-fade starts again from what is on screen, with one layer only.
  ThemeManager::instance().setThemes(buildAiCoreLightTheme(kDefaultSeedColor), buildAiCoreDarkTheme(kDefaultSeedColor));
  EXPECT_EQ(ThemeCrossFade::overlayOpacity(&window), 1.0);
  // The replaced overlay is hidden but still a child until its deferred delete runs; without this
  // flush the count could be 2.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window.findChildren<QWidget*>(QString::fromLatin1(ThemeCrossFade::kOverlayName)).size(), 1);
  // At 199 of 200 ms the opacity is still at least 0.005. The last millisecond ends the tween,
  // which drops the overlay, and a hidden overlay reads as 0.
  fake.advance(Duration(199));
  EXPECT_GT(ThemeCrossFade::overlayOpacity(&window), 0.0);
  fake.advance(Duration(1));
  EXPECT_EQ(ThemeCrossFade::overlayOpacity(&window), 0.0);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.findChildren<QWidget*>(QString::fromLatin1(ThemeCrossFade::kOverlayName)).isEmpty());
}

TEST_F(ThemeCrossFadeTest, NoFadeWithReducedMotionForHiddenWindowsOrTextSizeAlone) {
  setReducedMotion(true);
  ThemeManager::instance().setMode(ThemeMode::dark);
  EXPECT_EQ(ThemeCrossFade::overlayOpacity(&window), 0.0);
  setReducedMotion(false);

  ThemeManager::instance().setTextScale(1.5);
  EXPECT_EQ(ThemeCrossFade::overlayOpacity(&window), 0.0);
  // Restores the process-wide scale for the tests that follow.
  ThemeManager::instance().setTextScale(1.0);

  window.hide();
  ThemeManager::instance().setMode(ThemeMode::light);
  EXPECT_EQ(ThemeCrossFade::overlayOpacity(&window), 0.0);
}

TEST_F(ThemeCrossFadeTest, ResizingOrHidingTheWindowDropsTheSnapshot) {
  for (const bool hide : {false, true}) {
    window.show();
    // Setup leaves light mode, so the first round goes to dark and the second back to light. Each
    // round is thus a real change that starts a fade.
    ThemeManager::instance().setMode(hide ? ThemeMode::light : ThemeMode::dark);
    ASSERT_EQ(ThemeCrossFade::overlayOpacity(&window), 1.0);
    if (hide) {
      window.hide();
    } else {
      window.resize(500, 320);
    }
    EXPECT_EQ(ThemeCrossFade::overlayOpacity(&window), 0.0) << hide;
    fake.runUntilIdle();
  }
}

}  // namespace
}  // namespace core::theme
