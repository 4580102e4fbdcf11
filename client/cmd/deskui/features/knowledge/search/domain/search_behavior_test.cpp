/*
 * Runs SearchBehaviorController in a provider container against a gateway whose answers the test
 * releases by hand. That makes the phases between request and answer visible: the test starts a
 * call, looks at the state, completes the matching Completer and waits for the task. Draining the
 * event loop first runs the load that build() posted.
 */
#include "features/knowledge/search/domain/search_behavior.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"

#include <gtest/gtest.h>

namespace features::search {
namespace {

using core::services::ProfileIdentityScope;

const ProfileIdentityScope kScope{"p1", 3};

// Plays the current profile. It equals the scope the controller is created for, so isCurrent()
// holds throughout these tests.
inline const core::state::StateProvider<std::optional<ProfileIdentityScope>> testScopeProvider(
    [](core::state::Ref&) { return std::optional<ProfileIdentityScope>(kScope); });

// Counts calls and holds each answer back until its Completer is completed. A Completer serves one
// answer, so a test can script one outcome per method.
class ScriptedGateway final : public SearchBehaviorGateway {
 public:
  QCoro::Task<SearchBehaviorSnapshot> get(ProfileIdentityScope) override { co_return co_await loaded.future(); }
  QCoro::Task<SearchBehaviorSnapshot> update(SearchBehaviorDraft, qint64 revision, QString, ProfileIdentityScope) override {
    ++updates;
    lastRevision = revision;
    co_return co_await saved.future();
  }
  QCoro::Task<qint64> clear(QString, ProfileIdentityScope) override {
    ++clears;
    co_return co_await cleared.future();
  }
  core::async::Completer<SearchBehaviorSnapshot> loaded;
  core::async::Completer<SearchBehaviorSnapshot> saved;
  core::async::Completer<qint64> cleared;
  int updates = 0;
  int clears = 0;
  qint64 lastRevision = 0;
};

class SearchBehaviorTest : public ::testing::Test {
 protected:
  SearchBehaviorController& controller() { return container_.read(searchBehaviorProvider(kScope).notifier()); }
  SearchBehaviorState state() { return container_.read(searchBehaviorProvider(kScope)); }
  bool wait(QCoro::Task<bool> task) { return core::async::blockingWait(task); }

  // Order matters: the container's overrides take gateway_, and the subscription needs the
  // container, so it is built last and destroyed first.
  std::shared_ptr<ScriptedGateway> gateway_ = std::make_shared<ScriptedGateway>();
  core::state::ProviderContainer container_{
      {searchBehaviorGatewayProvider.overrideWithValue(std::shared_ptr<SearchBehaviorGateway>(gateway_)),
       core::services::profileIdentityScopeProvider.overrideWith(
           [](core::state::Ref& ref) { return ref.watch(testScopeProvider); })}};
  // Listening builds the controller and keeps it in use for the whole test, so the state is not
  // lost between reads.
  core::state::ProviderSubscription keep_ =
      container_.listen(searchBehaviorProvider(kScope), [](const SearchBehaviorState*, const SearchBehaviorState&) {});
};

TEST_F(SearchBehaviorTest, InvalidDraftsAndMissingSnapshotsSendNothing) {
  // Runs the posted reload(), which then waits on loaded; the state has no snapshot yet.
  core::async::drainEvents();
  EXPECT_FALSE(wait(controller().clear()));  // nothing loaded yet
  gateway_->loaded.complete(SearchBehaviorSnapshot{kScope, {true, false, 30}, 2});
  core::async::drainEvents();
  ASSERT_EQ(state().phase, SearchBehaviorPhase::ready);
  // One draft for each rule of isValid(): 0 is below the 1 to 365 range, 366 is above it, and the
  // last asks for personalisation without collection.
  for (const auto& draft : {SearchBehaviorDraft{true, false, 0}, SearchBehaviorDraft{true, false, 366},
                            SearchBehaviorDraft{false, true, 30}}) {
    EXPECT_FALSE(wait(controller().save(draft)));
  }
  EXPECT_EQ(gateway_->updates, 0);
  EXPECT_EQ(gateway_->clears, 0);
  // A refused save returns before it sets the saving phase, so the state is still ready.
  EXPECT_EQ(state().phase, SearchBehaviorPhase::ready);
}

TEST_F(SearchBehaviorTest, EveryFailedSaveIsAConflictAndAClearKeepsTheSettings) {
  core::async::drainEvents();
  gateway_->loaded.complete(SearchBehaviorSnapshot{kScope, {true, true, 90}, 2});
  core::async::drainEvents();
  auto save = controller().save({false, false, 7});
  EXPECT_EQ(state().phase, SearchBehaviorPhase::saving);
  // A plain deadline error, not a revision mismatch, to show that the controller does not tell
  // them apart.
  gateway_->saved.completeError(std::make_exception_ptr(std::runtime_error("deadline")));
  EXPECT_FALSE(wait(std::move(save)));
  EXPECT_EQ(gateway_->lastRevision, 2);
  EXPECT_EQ(state().phase, SearchBehaviorPhase::conflict);
  // 90 comes from the loaded snapshot; the rejected draft asked for 7.
  EXPECT_EQ(state().snapshot->settings.retentionDays, 90);

  // Starts from the conflict phase: clear() asks for a snapshot, not for the ready phase.
  auto clear = controller().clear();
  EXPECT_EQ(state().phase, SearchBehaviorPhase::clearing);
  gateway_->cleared.complete(12);
  EXPECT_TRUE(wait(std::move(clear)));
  EXPECT_EQ(state().phase, SearchBehaviorPhase::ready);
  EXPECT_EQ(state().snapshot->settings, (SearchBehaviorDraft{true, true, 90}));
}

}  // namespace
}  // namespace features::search
