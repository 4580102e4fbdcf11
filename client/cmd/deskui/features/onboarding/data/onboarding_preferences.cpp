/*
 * Writes the onboarding step and completed version to a preference store and answers with both
 * integers read back from it, not with the values passed in. Loading, saving and completing all
 * reach the store through store(), and a refused write leaves by exception before the read-back.
 */
#include "features/onboarding/data/onboarding_preferences.h"

#include "core/persistence/preferences_store.h"
#include "core/services/state_error.h"

namespace features::onboarding {

namespace {

QCoro::Task<void> saveInt(first_task::FirstTaskPreferenceStore& store, const char* key, qint64 value) {
  // The store reports a refused write as false; the exception ends the calling coroutine, so none
  // of its later writes follow.
  if (!co_await store.setInt(QString::fromLatin1(key), value)) {
    throw core::services::StateError(QStringLiteral("首次引导进度写入本地偏好失败"));
  }
}

OnboardingProgress snapshot(const first_task::FirstTaskPreferenceStore& store) {
  return {store.getInt(QString::fromLatin1(kOnboardingCompletedVersionKey)),
          store.getInt(QString::fromLatin1(kOnboardingStepKey))};
}

}  // namespace

SharedPreferencesOnboardingPreferences::SharedPreferencesOnboardingPreferences(
    std::shared_ptr<first_task::FirstTaskPreferenceStore> store)
    : store_(std::move(store)) {}

first_task::FirstTaskPreferenceStore& SharedPreferencesOnboardingPreferences::store() {
  // Chosen on first use, so construction alone does not touch the shared preferences; the same
  // instance is kept afterwards.
  if (!store_) {
    store_ = std::make_shared<first_task::SharedPreferencesFirstTaskStore>(core::persistence::PreferencesStore::shared());
  }
  return *store_;
}

QCoro::Task<OnboardingProgress> SharedPreferencesOnboardingPreferences::load() { co_return snapshot(store()); }

QCoro::Task<OnboardingProgress> SharedPreferencesOnboardingPreferences::saveStep(OnboardingStep step) {
  auto& s = store();
  co_await saveInt(s, kOnboardingStepKey, onboardingStepNumber(step));
  co_return snapshot(s);
}

QCoro::Task<OnboardingProgress> SharedPreferencesOnboardingPreferences::complete() {
  auto& s = store();
  co_await saveInt(s, kOnboardingStepKey, onboardingStepNumber(OnboardingStep::storageSetup));
  co_await saveInt(s, kOnboardingCompletedVersionKey, kOnboardingCompletedVersion);
  co_return snapshot(s);
}

}  // namespace features::onboarding
