#pragma once

// The full-window page a first-time user sees before the app: a welcome that explains the
// first task, where data is stored, and the storage set-up itself. Steps change only through
// its buttons; it never leaves by itself (the storage set-up gate replaces it).

#include "core/async/clock.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/onboarding/data/onboarding_preferences.h"

#include <QCoro/QCoroTask>

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace features::onboarding {

// Builds the storage set-up step (the program gives the storage set-up area's page);
// `onInitialized` is awaited after a directory was set up.
using StorageSetupStepFactory = std::function<QWidget*(QWidget* parent, std::function<QCoro::Task<>()> onInitialized)>;

// The width of one highlight card in a row of `available` width: the whole row below 900,
// else half of (width − 16) for four highlights and a third of (width − 32) otherwise.
[[nodiscard]] double onboardingHighlightWidth(double available, int highlightCount);

class StartupOnboardingPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  static constexpr core::async::Duration kStepAnimation{280};

  // No factory: the step stays empty.
  explicit StartupOnboardingPage(OnboardingStep initialStep = OnboardingStep::welcome,
                                 StorageSetupStepFactory storageSetup = {}, QWidget* parent = nullptr);

  [[nodiscard]] OnboardingStep currentStep() const { return step_; }
  [[nodiscard]] bool isAnimating() const { return animating_; }
  [[nodiscard]] QPushButton* backButton() const { return back_; }
  [[nodiscard]] QPushButton* nextButton() const { return next_; }
  [[nodiscard]] QString progressText() const;
  [[nodiscard]] bool showsProgressText() const;

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupPager(StorageSetupStepFactory storageSetup);
  void setupControls();
  void goNext();
  void goBack();
  void animateTo(OnboardingStep step);
  void handlePageChanged(int position);
  void applyStep();
  QCoro::Task<> completeOnboarding();

  OnboardingStep step_;
  bool animating_ = false;
  core::async::Timer animation_;
  QStackedWidget* pager_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  std::array<QWidget*, 3> bars_{};
  QLabel* progress_ = nullptr;
  QWidget* progressNode_ = nullptr;
  std::optional<core::i18n::I18nService> texts_;
};

}  // namespace features::onboarding
