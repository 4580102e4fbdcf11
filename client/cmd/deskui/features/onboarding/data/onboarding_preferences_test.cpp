/*
 * Checks, through the controller and a recording store, that onboarding writes run one after
 * another in call order and that a failed write ends only its own operation. The fixture puts the
 * recording store under the real preferences class, so a controller call passes through both
 * before it is recorded. The gate holds a write just after recording it, which shows what has
 * started and what is still queued.
 */
#include "features/onboarding/data/onboarding_preferences.h"

#include "core/async/wait.h"
#include "core/state/state.h"
#include "features/first_task/testing/fake_preference_store.h"
#include "features/onboarding/domain/onboarding_providers.h"

#include <gtest/gtest.h>

namespace features::onboarding {
namespace {

// Records every integer write in order.
class RecordingStore final : public first_task::FirstTaskPreferenceStore {
 public:
  first_task::FakeStore inner;
  QList<std::pair<QString, qint64>> writes;
  std::shared_ptr<core::async::Completer<>> gate;  // while set, each write waits for it after recording
  std::optional<bool> getBool(const QString& key) const override { return inner.getBool(key); }
  QCoro::Task<bool> setBool(const QString& key, bool value) override { return inner.setBool(key, value); }
  std::optional<qint64> getInt(const QString& key) const override { return inner.getInt(key); }
  QCoro::Task<bool> setInt(const QString& key, qint64 value) override { return gatedSetInt(key, value); }
  // Takes the key by value: the coroutine can suspend at the gate, and the reference given to
  // setInt() may be gone when it resumes.
  QCoro::Task<bool> gatedSetInt(QString key, qint64 value) {
    writes.append({key, value});
    // The local copy keeps the completer alive when a test resets gate while this write waits.
    if (auto g = gate) {
      co_await g->future();
    }
    co_return co_await inner.setInt(key, value);
  }
  bool containsKey(const QString& key) const override { return inner.containsKey(key); }
};

struct Fixture {
  std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>();
  core::state::ProviderContainer container{{onboardingPreferencesProvider.overrideWithValue(
      std::shared_ptr<OnboardingPreferences>(std::make_shared<SharedPreferencesOnboardingPreferences>(store)))}};
  // The callback does nothing; the subscription keeps the controller's provider listened to for
  // the life of the fixture.
  core::state::ProviderSubscription sub =
      container.listen(onboardingControllerProvider, [](const core::state::AsyncValue<OnboardingProgress>&) {});
  OnboardingController& controller() { return container.read(onboardingControllerProvider.notifier()); }
};

TEST(OnboardingController, WritesRunInCallOrderAndCompletionWritesStepThenVersion) {
  Fixture f;
  auto loaded = f.container.read(onboardingControllerProvider.future());
  EXPECT_EQ(core::async::blockingWait(loaded), OnboardingProgress{});  // fresh installation: both absent

  f.store->gate = std::make_shared<core::async::Completer<>>();
  // A second reference, because the store's gate is reset before this one completes; the writes
  // that follow then find no gate.
  auto gate = f.store->gate;
  auto a = f.controller().saveStep(OnboardingStep::storageExplanation);
  auto b = f.controller().saveStep(OnboardingStep::storageSetup);
  EXPECT_EQ(f.store->writes.size(), 1);  // the second waits for the first to end
  f.store->gate.reset();
  gate->complete();
  auto c = f.controller().saveStep(OnboardingStep::storageExplanation);
  auto d = f.controller().complete();
  // Waiting for the last call is enough, since it runs after the three before it.
  core::async::blockingWait(d);
  const QString step = kOnboardingStepKey;
  const QString version = kOnboardingCompletedVersionKey;
  // The three saves give 1, 2 and 1; completion then adds step 2 and version 1.
  const QList<std::pair<QString, qint64>> expected = {{step, 1}, {step, 2}, {step, 1}, {step, 2}, {version, 1}};
  EXPECT_EQ(f.store->writes, expected);
  EXPECT_EQ(f.container.read(onboardingControllerProvider).valueOrNone(), (OnboardingProgress{1, 2}));
}

TEST(OnboardingController, ARejectedStepWriteStopsCompletionButNotTheNextWrite) {
  Fixture f;
  f.store->inner.failing = {kOnboardingStepKey};
  auto done = f.controller().complete();
  core::async::blockingWait(done);  // does not throw
  EXPECT_FALSE(f.store->inner.containsKey(kOnboardingCompletedVersionKey));

  f.store->inner.failing.clear();
  auto next = f.controller().saveStep(OnboardingStep::welcome);
  core::async::blockingWait(next);
  // The welcome step is stored as 0, which differs from a key that was never written.
  EXPECT_EQ(f.store->inner.getInt(kOnboardingStepKey), 0);
}

}  // namespace
}  // namespace features::onboarding
