#pragma once

// Which start-up onboarding step the user reached and whether the onboarding was completed,
// as integers in the local preferences. Nothing reads them back to decide anything; they are
// kept because they are part of the local preferences format.

#include "features/first_task/data/first_task_preferences.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace features::onboarding {

inline constexpr const char* kOnboardingStepKey = "onboarding.current_step.v1";
inline constexpr const char* kOnboardingCompletedVersionKey = "onboarding.completed_version";
inline constexpr int kOnboardingCompletedVersion = 1;

// Stored by position: 0, 1 and 2 (the 2 that completion writes).
enum class OnboardingStep { welcome, storageExplanation, storageSetup };
[[nodiscard]] constexpr int onboardingStepNumber(OnboardingStep step) { return static_cast<int>(step); }

// The two integers as read back; each absent when never written.
struct OnboardingProgress final {
  std::optional<qint64> completedVersion;
  std::optional<qint64> currentStep;
  bool operator==(const OnboardingProgress&) const = default;
};

class OnboardingPreferences {
 public:
  virtual ~OnboardingPreferences() = default;
  virtual QCoro::Task<OnboardingProgress> load() = 0;
  virtual QCoro::Task<OnboardingProgress> saveStep(OnboardingStep step) = 0;
  // The step write, then the version write; a failed step write stops before the version.
  virtual QCoro::Task<OnboardingProgress> complete() = 0;
};

class SharedPreferencesOnboardingPreferences final : public OnboardingPreferences {
 public:
  // No store: the client's shared local preferences.
  explicit SharedPreferencesOnboardingPreferences(std::shared_ptr<first_task::FirstTaskPreferenceStore> store = nullptr);

  QCoro::Task<OnboardingProgress> load() override;
  QCoro::Task<OnboardingProgress> saveStep(OnboardingStep step) override;
  QCoro::Task<OnboardingProgress> complete() override;

 private:
  [[nodiscard]] first_task::FirstTaskPreferenceStore& store();
  std::shared_ptr<first_task::FirstTaskPreferenceStore> store_;
};

}  // namespace features::onboarding
