/*
 * Checks the first-task preferences from the plain progress rules up to the controller and a real
 * file. Most tests put a FakeStore behind the opener and run the coroutines to their end with
 * wait(), then compare both the returned progress and what the store holds. The fake can be told
 * to fail chosen keys or to hold back its answers, which exercises half-finished migrations and
 * late writes. The last test uses a temporary file to show that marks survive reopening.
 */
#include "features/first_task/data/first_task_preferences.h"

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/persistence/preferences_store.h"
#include "core/services/state_error.h"
#include "core/state/state.h"
#include "features/first_task/domain/first_task_providers.h"
#include "features/first_task/testing/fake_preference_store.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include <map>
#include <stdexcept>
#include <variant>

namespace features::first_task {
namespace {

using core::state::AsyncValue;
using core::state::ProviderContainer;

// The lambda captures nothing and takes the store as a by-value parameter, so the pointer lives in
// the coroutine frame and not in a closure that may be gone by then.
std::shared_ptr<SharedPreferencesFirstTaskPreferences> preferencesOver(std::shared_ptr<FakeStore> store) {
  return std::make_shared<SharedPreferencesFirstTaskPreferences>(core::async::bindFrame(
      [](auto store) -> QCoro::Task<std::shared_ptr<FirstTaskPreferenceStore>> { co_return store; }, store));
}

// Blocks until the task is done and passes on its exception, which the failure tests below catch.
template <class T>
T wait(QCoro::Task<T> task) {
  return core::async::blockingWait(task);
}

const QString kV1Import = kFirstTaskLegacyImportKey;
const QString kV1Search = kFirstTaskLegacySearchKey;
const QString kV2Import = kFirstTaskImportKey;
const QString kV2Search = kFirstTaskSearchKey;
const QString kSchema = kFirstTaskSchemaKey;

// The stage depends on the first unset flag alone, while the count takes in flags set out of
// order. Import, answer and saved without search give the search stage with a count of 3.
TEST(FirstTaskProgress, StageIsTheFirstUnsetFlagAndCountCountsAllSet) {
  struct Case {
    FirstTaskProgress p;
    FirstTaskStage stage;
    int count;
  };
  const Case cases[] = {
      {{false, false, false, false}, FirstTaskStage::importFiles, 0},
      {{false, true, false, false}, FirstTaskStage::importFiles, 1},
      {{false, false, false, true}, FirstTaskStage::importFiles, 1},
      {{true, false, true, true}, FirstTaskStage::searchFiles, 3},
      {{true, true, false, false}, FirstTaskStage::askAi, 2},
      {{true, true, true, false}, FirstTaskStage::saveResult, 3},
      {{true, true, true, true}, FirstTaskStage::completed, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.p.stage(), c.stage) << c.count;
    EXPECT_EQ(c.p.completedCount(), c.count);
    EXPECT_EQ(c.p.completed(), c.stage == FirstTaskStage::completed);
  }
}

TEST(FirstTaskPreferences, MigrationOfTheOlderLayout) {
  struct Case {
    const char* name;
    // Holds booleans and integers in one map, so the comparison with the store also notices a
    // value of the wrong type.
    std::map<QString, std::variant<bool, qint64>> before;
    FirstTaskProgress loaded;
    std::map<QString, std::variant<bool, qint64>> after;
  };
  const Case cases[] = {
      {"legacy search only",
       {{kV1Search, true}},
       {false, true, false, false},
       {{kV1Search, true}, {kV2Search, true}, {kSchema, qint64(2)}}},
      {"new key wins over legacy",
       {{kV1Import, true}, {kV2Import, false}},
       {false, false, false, false},
       {{kV1Import, true}, {kV2Import, false}, {kSchema, qint64(2)}}},
      {"legacy false is copied as false",
       {{kV1Import, false}},
       {false, false, false, false},
       {{kV1Import, false}, {kV2Import, false}, {kSchema, qint64(2)}}},
      {"current schema ignores legacy keys",
       {{kV1Import, true}, {kSchema, qint64(2)}},
       {false, false, false, false},
       {{kV1Import, true}, {kSchema, qint64(2)}}},
      {"fresh installation", {}, {}, {{kSchema, qint64(2)}}},
  };
  // Each case gets a store of its own and compares the whole map afterwards, so a stray write or a
  // removed old key fails the case too.
  for (const auto& c : cases) {
    auto store = std::make_shared<FakeStore>();
    store->values = c.before;
    EXPECT_EQ(wait(preferencesOver(store)->load()), c.loaded) << c.name;
    EXPECT_EQ(store->values, c.after) << c.name;
  }
}

TEST(FirstTaskPreferences, FailedWritesNameTheKeyAndASchemaFailureRetriesNextTime) {
  auto store = std::make_shared<FakeStore>();
  store->values = {{kV1Search, true}};
  // Fails just the version write, so the copy of the search flag has already gone through when
  // load throws.
  store->failing = {kSchema};
  auto prefs = preferencesOver(store);
  try {
    wait(prefs->load());
    FAIL() << "a failed schema write must fail the load";
  } catch (const core::services::StateError& e) {
    EXPECT_EQ(e.message(), "首次任务偏好整数值写入失败：onboarding.first_task.schema_version");
  }
  EXPECT_EQ(store->getBool(kV2Search), true);  // the copy stays
  // Replaces the failing set, so the version can now be written and the flag itself is what fails.
  store->failing = {kFirstTaskResultSavedKey};
  try {
    wait(prefs->markResultSaved());
    FAIL() << "a failed flag write must fail the mark";
  } catch (const core::services::StateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("首次任务偏好布尔值写入失败：") + kFirstTaskResultSavedKey);
  }
  EXPECT_EQ(store->getInt(kSchema), 2);  // the migration ran again before the write
}

TEST(FirstTaskPreferences, MarksOnlySetTheirOwnFlag) {
  auto store = std::make_shared<FakeStore>();
  auto prefs = preferencesOver(store);
  // Saves the result first, out of the usual order: the flag is kept, yet the stage remains at the
  // first step.
  const auto first = wait(prefs->markResultSaved());
  EXPECT_EQ(first, (FirstTaskProgress{false, false, false, true}));
  EXPECT_EQ(first.stage(), FirstTaskStage::importFiles);
  // Marking the same milestone twice changes nothing.
  EXPECT_EQ(wait(prefs->markResultSaved()), first);
  EXPECT_EQ(wait(prefs->markSearchSucceeded()), (FirstTaskProgress{false, true, false, true}));
}

TEST(FirstTaskPreferences, AStoreThatAnswersLaterStillGetsEveryWrite) {
  auto store = std::make_shared<FakeStore>();
  store->values = {{kV1Import, true}};
  store->gate = std::make_shared<core::async::Completer<>>();
  // Keeps a handle of its own, because the store's pointer is cleared before the gate is
  // completed. Writes after the held one then find no gate.
  auto gate = store->gate;
  // The preferences object is a temporary that goes away at the end of this statement. The
  // suspended operation carries on with its own store pointer and key.
  auto marked = preferencesOver(store)->markResultSaved();
  EXPECT_TRUE(store->values.count(kSchema) == 0);  // still waiting
  store->gate.reset();
  gate->complete();
  // The import flag comes from the old key and the saved flag from the mark, so both the migration
  // and the write were completed after the wait.
  EXPECT_EQ(wait(std::move(marked)), (FirstTaskProgress{true, false, false, true}));
  EXPECT_EQ(store->getInt(kSchema), 2);
}

TEST(FirstTaskProgressController, PublishesMarksKeepsStateOnFailureAndShowsNoneWhileNotLoaded) {
  auto store = std::make_shared<FakeStore>();
  ProviderContainer container({firstTaskPreferencesProvider.overrideWithValue(preferencesOver(store))});
  auto sub = container.listen(firstTaskProgressControllerProvider, [](const AsyncValue<FirstTaskProgress>&) {});
  // An empty store loads as four unset flags.
  EXPECT_EQ(wait(container.read(firstTaskProgressControllerProvider.future())), FirstTaskProgress{});

  auto& controller = container.read(firstTaskProgressControllerProvider.notifier());
  wait(controller.markImportSubmitted());
  EXPECT_EQ(firstTaskProgressOrNone(container.read(firstTaskProgressControllerProvider)),
            (FirstTaskProgress{true, false, false, false}));

  // With the search key failing, the state must stay as the import mark left it.
  store->failing = {kFirstTaskSearchKey};
  wait(controller.markSearchSucceeded());  // does not throw
  EXPECT_EQ(firstTaskProgressOrNone(container.read(firstTaskProgressControllerProvider)),
            (FirstTaskProgress{true, false, false, false}));

  // All four flags are set in the earlier value, so any use of it while loading or in error would
  // show up against the empty progress expected below.
  const auto value = AsyncValue<FirstTaskProgress>::data({true, true, true, true});
  EXPECT_EQ(firstTaskProgressOrNone(AsyncValue<FirstTaskProgress>::loading().copyWithPrevious(value, false)),
            FirstTaskProgress{});
  EXPECT_EQ(firstTaskProgressOrNone(AsyncValue<FirstTaskProgress>::error(
                                        std::make_exception_ptr(std::runtime_error("x")))
                                        .withPreviousValue(value)),
            FirstTaskProgress{});
}

TEST(FirstTaskProgressController, FailedOpenIsTheErrorState) {
  auto prefs = std::make_shared<SharedPreferencesFirstTaskPreferences>(
      []() -> QCoro::Task<std::shared_ptr<FirstTaskPreferenceStore>> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception therefore travels inside the task and does not leave the call directly.
        throw std::runtime_error("preferences unavailable");
        co_return std::shared_ptr<FirstTaskPreferenceStore>();
      });
  ProviderContainer container({firstTaskPreferencesProvider.overrideWithValue(prefs)});
  auto sub = container.listen(firstTaskProgressControllerProvider, [](const AsyncValue<FirstTaskProgress>&) {});
  EXPECT_THROW(wait(container.read(firstTaskProgressControllerProvider.future())), std::runtime_error);
  // The failure is kept as the provider's state as well as thrown from its future.
  EXPECT_TRUE(container.read(firstTaskProgressControllerProvider).hasError());
}

TEST(FirstTaskPreferences, MilestonesPersistInTheLocalPreferencesFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("preferences.json");
  {
    // This store lives only in the inner block, so the checks after it read through a second store
    // opened on the same path.
    core::persistence::PreferencesStore file(path);
    auto store = std::make_shared<SharedPreferencesFirstTaskStore>(file);
    SharedPreferencesFirstTaskPreferences prefs(core::async::bindFrame(
        [](auto store) -> QCoro::Task<std::shared_ptr<FirstTaskPreferenceStore>> { co_return store; }, store));
    wait(prefs.markAiAnswerSucceeded());
  }
  core::persistence::PreferencesStore reopened(path);
  EXPECT_EQ(reopened.getBool(kFirstTaskAiAnswerKey), true);
  EXPECT_EQ(reopened.getInt(kFirstTaskSchemaKey), 2);
  // Marking the answer writes its own flag and the version, and leaves the other milestones absent
  // instead of storing them as false.
  EXPECT_FALSE(reopened.contains(kFirstTaskImportKey));
}

}  // namespace
}  // namespace features::first_task
