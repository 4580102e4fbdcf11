#include "features/onboarding/domain/onboarding_providers.h"

#include "core/async/frame.h"
#include "core/log/log.h"

namespace features::onboarding {

namespace {

// Waits for the previous write, runs this one, then lets the next one go. Swallows every
// failure, so the chain never breaks.
QCoro::Task<void> runQueued(std::shared_ptr<core::async::Completer<>> previous,
                            std::shared_ptr<core::async::Completer<>> done,
                            std::function<QCoro::Task<void>()> write) {
  if (previous) {
    try {
      co_await previous->future();
    } catch (...) {
      // The previous write's failure is its own; this one still runs.
    }
  }
  try {
    co_await write();
  } catch (...) {
    // Logged by the write itself; the chain never breaks.
  }
  done->complete();
}

}  // namespace

QCoro::Task<OnboardingProgress> OnboardingController::build() {
  const auto preferences = ref().watch(onboardingPreferencesProvider);
  co_return co_await preferences->load();
}

QCoro::Task<void> OnboardingController::enqueueWrite(Action action, QString failureText) {
  auto previous = tail_;
  auto done = std::make_shared<core::async::Completer<>>();
  tail_ = done;
  auto alive = token();
  // The preferences are read when the write runs, not when it is queued.
  auto write = core::async::bindFrame(
      [](auto* self, auto alive, auto action, auto failureText) -> QCoro::Task<void> {
        if (!alive.isAlive()) {
          co_return;
        }
        try {
          const auto preferences = self->ref().read(onboardingPreferencesProvider);
          auto next = co_await action(*preferences);
          if (alive.isAlive()) {
            self->setState(core::state::AsyncValue<OnboardingProgress>::data(next));
          }
        } catch (const std::exception& e) {
          core::log::Log::w(failureText, core::log::LogError::of(e), true);
        } catch (...) {
          core::log::Log::w(failureText, core::log::LogError::of(std::current_exception()), true);
        }
      },
      this, alive, std::move(action), failureText);
  runQueued(previous, done, std::move(write));
  co_await done->future();
}

QCoro::Task<void> OnboardingController::saveStep(OnboardingStep step) {
  return enqueueWrite([step](OnboardingPreferences& p) { return p.saveStep(step); },
                      QStringLiteral("保存首次引导步骤失败"));
}

QCoro::Task<void> OnboardingController::complete() {
  return enqueueWrite([](OnboardingPreferences& p) { return p.complete(); }, QStringLiteral("标记首次引导完成失败"));
}

}  // namespace features::onboarding

namespace features::onboarding {

const core::state::Provider<std::shared_ptr<OnboardingPreferences>> onboardingPreferencesProvider(
    [](core::state::Ref&) -> std::shared_ptr<OnboardingPreferences> {
      return std::make_shared<SharedPreferencesOnboardingPreferences>();
    },
    {.name = "onboardingPreferencesProvider"});

const core::state::AsyncNotifierProvider<OnboardingController> onboardingControllerProvider(
    {.name = "onboardingControllerProvider"});

}  // namespace features::onboarding
