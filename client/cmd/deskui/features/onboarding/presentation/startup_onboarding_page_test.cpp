/*
 * Drives the onboarding page through its real buttons under a fake clock, then checks the page's
 * state and the step that reached the fake store. Each page test builds its own PageFixture, so no
 * step or stored value carries over between tests. A move has two halves: a click starts it, and
 * finishMove() runs the clock to its end. The last test checks the card width arithmetic without a
 * page.
 */
#include "features/onboarding/presentation/startup_onboarding_page.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/state/consumer.h"
#include "features/first_task/testing/fake_preference_store.h"
#include "features/onboarding/domain/onboarding_providers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

namespace features::onboarding {
namespace {

// Members are built in this order and destroyed in reverse, so the clock override and the
// container exist before the page and outlive it.
struct PageFixture {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  std::shared_ptr<first_task::FakeStore> store = std::make_shared<first_task::FakeStore>();
  core::state::ProviderContainer container{{onboardingPreferencesProvider.overrideWithValue(
      std::shared_ptr<OnboardingPreferences>(std::make_shared<SharedPreferencesOnboardingPreferences>(store)))}};
  int completions = 0;
  StartupOnboardingPage page{OnboardingStep::welcome, [this](QWidget* parent, std::function<QCoro::Task<>()>) {
                               return new QWidget(parent);
                             }};

  PageFixture() {
    core::state::attachScope(page, container);
    page.resize(1200, 800);
    page.show();
    settle();
  }
  void settle() {
    clock.advance(std::chrono::milliseconds(0));
    QApplication::processEvents();
  }
  // Advances by exactly the animation length, 280 ms, so a running move ends here.
  void finishMove() {
    clock.advance(StartupOnboardingPage::kStepAnimation);
    QApplication::processEvents();
  }
  [[nodiscard]] std::optional<qint64> storedStep() const { return store->getInt(kOnboardingStepKey); }
};

TEST(StartupOnboardingPage, ButtonsFollowTheStepAndASecondPressDuringAMoveIsIgnored) {
  PageFixture f;
  EXPECT_TRUE(f.page.backButton()->isHidden());
  EXPECT_FALSE(f.page.nextButton()->isHidden());
  EXPECT_EQ(f.page.progressText(), "第 1 步，共 3 步");

  f.page.nextButton()->click();
  f.page.nextButton()->click();  // disabled while the pager moves
  // The step is already the target while the move still runs. Had the second press counted, it
  // would be storageSetup.
  EXPECT_EQ(f.page.currentStep(), OnboardingStep::storageExplanation);
  EXPECT_TRUE(f.page.isAnimating());
  f.finishMove();
  EXPECT_FALSE(f.page.isAnimating());
  EXPECT_FALSE(f.page.backButton()->isHidden());

  f.page.nextButton()->click();
  f.finishMove();
  EXPECT_EQ(f.page.currentStep(), OnboardingStep::storageSetup);
  EXPECT_TRUE(f.page.nextButton()->isHidden());
  EXPECT_FALSE(f.page.backButton()->isHidden());
  EXPECT_EQ(f.page.progressText(), "第 3 步，共 3 步");
}

TEST(StartupOnboardingPage, EveryPageChangeWritesItsStep) {
  PageFixture f;
  QList<qint64> written;
  f.page.nextButton()->click();
  f.finishMove();
  // -1 stands for nothing stored, which no step index equals.
  written << f.storedStep().value_or(-1);
  f.page.nextButton()->click();
  f.finishMove();
  written << f.storedStep().value_or(-1);
  // Going back from 2 stores 1, so the store follows the current page, not the furthest one
  // reached.
  f.page.backButton()->click();
  f.finishMove();
  written << f.storedStep().value_or(-1);
  EXPECT_EQ(written, (QList<qint64>{1, 2, 1}));
}

TEST(StartupOnboardingPage, ACompactWindowHidesTheProgressText) {
  PageFixture f;
  EXPECT_TRUE(f.page.showsProgressText());
  f.page.resize(599, 800);
  QApplication::processEvents();
  EXPECT_FALSE(f.page.showsProgressText());
}

TEST(StartupOnboardingPage, HighlightWidths) {
  // (1104 − 16) / 2 = 544; the next line is (1104 − 32) / 3, and 804 is below 900, so it stays
  // whole.
  EXPECT_DOUBLE_EQ(onboardingHighlightWidth(1104, 4), 544);   // a 1200 window: two per row
  EXPECT_DOUBLE_EQ(onboardingHighlightWidth(1104, 3), 357.33333333333331);  // three per row
  EXPECT_DOUBLE_EQ(onboardingHighlightWidth(804, 4), 804);    // a 900 window: one per row
}

}  // namespace
}  // namespace features::onboarding
