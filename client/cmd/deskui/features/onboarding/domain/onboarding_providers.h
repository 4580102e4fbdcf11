#pragma once

// The start-up onboarding's progress. Writes are queued: each starts once every earlier one
// has ended, in call order, also when the caller does not wait; a failed write is logged and
// does not stop later ones.

#include "core/async/completer.h"
#include "core/state/state.h"
#include "features/onboarding/data/onboarding_preferences.h"

#include <functional>
#include <memory>

namespace features::onboarding {

extern const core::state::Provider<std::shared_ptr<OnboardingPreferences>> onboardingPreferencesProvider;

class OnboardingController final : public core::state::AsyncNotifier<OnboardingProgress> {
 public:
  QCoro::Task<OnboardingProgress> build() override;

  // Each completes when its write has run (successfully or not); neither fails.
  QCoro::Task<void> saveStep(OnboardingStep step);
  QCoro::Task<void> complete();

 private:
  using Action = std::function<QCoro::Task<OnboardingProgress>(OnboardingPreferences&)>;
  QCoro::Task<void> enqueueWrite(Action action, QString failureText);

  // The tail of the queue: completed once the last queued write has ended.
  std::shared_ptr<core::async::Completer<>> tail_;
};

extern const core::state::AsyncNotifierProvider<OnboardingController> onboardingControllerProvider;

}  // namespace features::onboarding
