/*
 * Drives the persona controller through a fake gateway whose loads, saves and watch events the
 * tests release by hand, so that the state can be checked between the steps. The fixture puts that
 * gateway and a changeable scope into a provider container, and load() brings the controller to a
 * followed persona. The first read is posted to the event loop, so nothing is loaded until the
 * events are drained. A test that needs a second answer replaces the fake's used completer before
 * it starts the next read or save.
 */
#include "features/account/identity/domain/persona_controller.h"

#include "core/connection/connection_providers.h"
#include "core/async/completer.h"
#include "core/async/fake_clock.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/state/consumer.h"
#include "features/account/identity/domain/identity_failure.h"
#include "features/account/identity/domain/profile_identity_gateway.h"
#include "features/account/identity/testing/fake_profile_identity_gateway.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace features::identity {
namespace {

using core::services::ProfileIdentityScope;
using core::state::ProviderContainer;
using core::state::StateProvider;

// Serves as provider key, as scope of the snapshots and as the current scope; the controller drops
// answers once its own scope and the current one differ.
const ProfileIdentityScope kScope{.profileId = "p1", .generation = 3};

// Holds the current scope in a settable provider, so that a test can switch profiles while a call
// is under way.
inline const StateProvider<std::optional<ProfileIdentityScope>> testScopeProvider(
    [](core::state::Ref&) { return std::optional<ProfileIdentityScope>(kScope); });

PersonaSnapshot persona(qint64 revision, const QString& name = "Corvane") {
  return testing::personaSnapshot(kScope, revision, name);
}

// Gives no value for no error, and internal for an exception of another type, so internal alone
// does not prove that an IdentityFailure was thrown.
std::optional<IdentityFailureReason> reasonOf(const std::exception_ptr& error) {
  if (!error) {
    return std::nullopt;
  }
  try {
    std::rethrow_exception(error);
  } catch (const IdentityFailure& e) {
    return e.reason();
  } catch (...) {
  }
  return IdentityFailureReason::internal;
}

class PersonaControllerTest : public ::testing::Test {
 protected:
  PersonaControllerTest()
      : gateway_(std::make_shared<testing::FakeProfileIdentityGateway>()),
        container_({profileIdentityGatewayProvider.overrideWithValue(std::shared_ptr<ProfileIdentityGateway>(gateway_)),
                    core::services::profileIdentityScopeProvider.overrideWith(
                        [](core::state::Ref& ref) { return ref.watch(testScopeProvider); })}) {
    subscription_ = container_.listen(personaProvider(kScope), [](const PersonaState*, const PersonaState&) {});
  }

  PersonaController& controller() { return container_.read(personaProvider(kScope).notifier()); }
  PersonaState state() { return container_.read(personaProvider(kScope)); }
  // The first drain runs the posted read up to the gateway call; the second lets the answer resume
  // it and open the watch. A failed ASSERT ends this helper only, not the test that called it.
  void load(qint64 revision) {
    core::async::drainEvents();
    gateway_->loaded.complete(persona(revision));
    core::async::drainEvents();
    ASSERT_EQ(state().phase, PersonaPhase::ready);
  }
  bool save(QCoro::Task<bool> task) { return core::async::blockingWait(task); }

  // The order of these members matters: the container is built from the gateway, and the
  // subscription is destroyed before the container it listens to.
  std::shared_ptr<testing::FakeProfileIdentityGateway> gateway_;
  ProviderContainer container_;
  core::state::ProviderSubscription subscription_;
};

TEST_F(PersonaControllerTest, LoadsThenFollowsTheWatchFromTheLoadedRevision) {
  EXPECT_EQ(state().phase, PersonaPhase::loading);
  load(4);
  EXPECT_EQ(gateway_->watchedAfter, std::vector<qint64>{4});

  // No drain follows add(), because the fake hands watch events over at once.
  gateway_->watch.add(persona(3, "older"));
  EXPECT_EQ(state().snapshot->revision, 4);  // lower revision ignored
  gateway_->watch.add(persona(4));
  EXPECT_EQ(state().phase, PersonaPhase::ready);  // the same persona again
  gateway_->watch.add(persona(5, "Nova"));
  EXPECT_EQ(state().snapshot->draft.assistantName, "Nova");

  // The first persona seen under revision 5 stays in the state beside the error.
  gateway_->watch.add(persona(5, "Other"));  // one revision, two personas
  EXPECT_EQ(state().phase, PersonaPhase::failed);
  EXPECT_EQ(state().snapshot->draft.assistantName, "Nova");
  EXPECT_EQ(reasonOf(state().error), IdentityFailureReason::protocolViolation);
}

TEST_F(PersonaControllerTest, SaveSendsTheBaseRevisionAndAFreshRequestId) {
  load(4);
  // The coroutine runs up to its wait for the gateway before save() returns, so the saving phase
  // and the recorded update can be checked before any answer.
  auto task = controller().save(PersonaDraft{"", "Nova", PersonaPreset::warm, ""}, 4);
  EXPECT_EQ(state().phase, PersonaPhase::saving);
  ASSERT_EQ(gateway_->updates.size(), 1u);
  EXPECT_EQ(gateway_->updates[0].expectedRevision, 4);
  // A string that is no UUID parses to a null one, whose version is not Random, so this checks the
  // form too.
  EXPECT_EQ(QUuid::fromString(gateway_->updates[0].requestId).version(), QUuid::Random);
  gateway_->saved.complete(persona(5, "Nova"));
  EXPECT_TRUE(save(std::move(task)));
  EXPECT_EQ(state().phase, PersonaPhase::ready);
  EXPECT_EQ(state().snapshot->revision, 5);
}

// A draft built on revision 4 after the watch brought 5 from another device: nothing is sent and
// the save is a conflict over the newest persona, which a reload then builds on.
TEST_F(PersonaControllerTest, ADraftOnAnOlderRevisionIsAConflictAndSendsNothing) {
  load(4);
  gateway_->watch.add(persona(5, "Elsewhere"));
  EXPECT_FALSE(save(controller().save(PersonaDraft{"", "Mine", PersonaPreset::warm, ""}, 4)));
  EXPECT_TRUE(gateway_->updates.empty());
  EXPECT_EQ(state().phase, PersonaPhase::conflict);
  EXPECT_EQ(state().snapshot->draft.assistantName, "Elsewhere");
  EXPECT_EQ(reasonOf(state().error), IdentityFailureReason::revisionConflict);

  // The conflict left revision 5 in the state, so a draft based on 5 is sent without a reload in
  // between.
  auto task = controller().save(PersonaDraft{"", "Mine", PersonaPreset::warm, ""}, 5);
  ASSERT_EQ(gateway_->updates.size(), 1u);
  EXPECT_EQ(gateway_->updates[0].expectedRevision, 5);
  gateway_->saved.complete(persona(6, "Mine"));
  EXPECT_TRUE(save(std::move(task)));
}

TEST_F(PersonaControllerTest, RefusalsEndInTheirOwnShapes) {
  struct Case {
    IdentityFailureReason reason;
    PersonaPhase phase;
    bool keepsSnapshot;
  };
  // Of these reasons, only the generation mismatch makes save() drop the snapshot.
  for (const auto& c : {Case{IdentityFailureReason::revisionConflict, PersonaPhase::conflict, true},
                        Case{IdentityFailureReason::profileGenerationMismatch, PersonaPhase::failed, false},
                        Case{IdentityFailureReason::internal, PersonaPhase::failed, true}}) {
    // From the second round on, both completers have been used; fresh ones make the new read and
    // save wait again.
    gateway_->saved = {};
    gateway_->loaded = {};
    // Not waited for here: the read gets its answer only inside load(), so a wait at this point
    // would not end.
    controller().reload();
    load(4);
    auto task = controller().save(PersonaDraft{"", "Nova", PersonaPreset::warm, ""}, 4);
    gateway_->saved.completeError(std::make_exception_ptr(IdentityFailure(c.reason, QString())));
    EXPECT_FALSE(save(std::move(task)));
    EXPECT_EQ(state().phase, c.phase) << identityFailureReasonName(c.reason);
    EXPECT_EQ(state().snapshot.has_value(), c.keepsSnapshot) << identityFailureReasonName(c.reason);
    EXPECT_EQ(reasonOf(state().error), c.reason);
  }
}

TEST_F(PersonaControllerTest, InvalidDraftsAndMissingSnapshotsSendNothing) {
  core::async::drainEvents();
  // The empty braces give the preset professional, so the draft is valid and only the missing
  // snapshot stops the save.
  EXPECT_FALSE(save(controller().save(PersonaDraft{"", "Nova", {}, ""}, 0)));  // nothing loaded yet
  gateway_->loaded.completeError(std::make_exception_ptr(std::runtime_error("gone")));
  core::async::drainEvents();
  EXPECT_EQ(state().phase, PersonaPhase::failed);
  EXPECT_FALSE(state().snapshot.has_value());
  EXPECT_FALSE(save(controller().save(PersonaDraft{"", "Nova", {}, ""}, 0)));

  gateway_->loaded = {};
  controller().reload();
  load(2);
  const auto before = state();
  // Snapshot and revision fit this time; the empty assistant name alone stops the save, and the
  // state must stay as it was.
  EXPECT_FALSE(save(controller().save(PersonaDraft{"", "", {}, ""}, 2)));
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(gateway_->updates.empty());
}

TEST_F(PersonaControllerTest, AnAnswerAfterTheScopeChangedIsDropped) {
  load(4);
  auto task = controller().save(PersonaDraft{"", "Nova", {}, ""}, 4);
  const auto during = state();
  // The save is suspended at this point. When it resumes, isCurrent() is false, so the stored
  // persona is not published and the result is false.
  container_.read(testScopeProvider.notifier()).setState(ProfileIdentityScope{"p2", 1});
  gateway_->saved.complete(persona(5, "Nova"));
  EXPECT_FALSE(save(std::move(task)));
  EXPECT_EQ(state().snapshot->revision, during.snapshot->revision);
}

TEST_F(PersonaControllerTest, AWatchErrorKeepsTheLastPersona) {
  load(4);
  // A save that fails for this reason drops the snapshot, but the watch's error handler keeps it
  // whatever the reason.
  gateway_->watch.addError(std::make_exception_ptr(IdentityFailure(IdentityFailureReason::profileGenerationMismatch, {})));
  EXPECT_EQ(state().phase, PersonaPhase::failed);
  EXPECT_EQ(state().snapshot->revision, 4);
  EXPECT_EQ(reasonOf(state().error), IdentityFailureReason::profileGenerationMismatch);
  EXPECT_TRUE(state().watchStopped);
}

// A watch the node agent ends cleanly is not reopened, and the state says the persona shown is no
// longer followed, through a save too, until a reload opens a new watch.
TEST_F(PersonaControllerTest, AWatchThatEndsKeepsThePersonaAndSaysItIsNoLongerFollowed) {
  load(4);
  EXPECT_FALSE(state().watchStopped);
  gateway_->watch.close();
  core::async::drainEvents();
  EXPECT_EQ(state().phase, PersonaPhase::ready);
  EXPECT_EQ(state().snapshot->revision, 4);
  EXPECT_TRUE(state().watchStopped);
  EXPECT_EQ(gateway_->watchedAfter.size(), 1u);

  auto task = controller().save(PersonaDraft{"", "Nova", PersonaPreset::warm, ""}, 4);
  gateway_->saved.complete(persona(5, "Nova"));
  EXPECT_TRUE(save(std::move(task)));
  // A save carries the flag over; only a new read clears it.
  EXPECT_TRUE(state().watchStopped);

  gateway_->loaded = {};
  auto reload = controller().reload();
  // The read publishes a fresh loading state before it asks the gateway, so the flag is gone
  // before the answer comes.
  EXPECT_FALSE(state().watchStopped);
  gateway_->loaded.complete(persona(5, "Nova"));
  core::async::blockingWait(reload);
  // The second watch starts after revision 5, the one just read, not after the 4 of the first.
  EXPECT_EQ(gateway_->watchedAfter, (std::vector<qint64>{4, 5}));
}

// Past its end, the last step of its row, the persona is read and followed anew every 30 s while its
// page shows it.
TEST_F(PersonaControllerTest, AnEndedWatchIsReadAndFollowedAgainEvery30Seconds) {
  // Installed before the load, so that the reopener's wait runs on the fake clock.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  load(4);
  gateway_->watch.close();
  core::async::drainEvents();
  ASSERT_TRUE(state().watchStopped);
  gateway_->loaded = {};
  // One second short of the wait: gets still counts the first load alone, and the next second
  // brings the second read.
  clock.advance(std::chrono::seconds(29));
  core::async::drainEvents();
  EXPECT_EQ(gateway_->gets, 1);
  clock.advance(std::chrono::seconds(1));
  core::async::drainEvents();
  EXPECT_EQ(gateway_->gets, 2);
  gateway_->loaded.complete(persona(6));
  core::async::drainEvents();
  EXPECT_EQ(gateway_->watchedAfter, (std::vector<qint64>{4, 6}));
  EXPECT_EQ(state().snapshot->revision, 6);
}

// A page that does nothing but watch the persona, so that showing and hiding it decides whether an
// ended watch is retried.
class PersonaPage final : public core::state::ConsumerWidget {
 protected:
  void updateView() override { (void)watch(personaProvider(kScope)); }
};

// Followed only by a page that is hidden, an ended watch tries nothing behind it; the page shown
// again reads the persona at once.
TEST_F(PersonaControllerTest, AnEndedWatchOfAHiddenPageWaitsForItsPage) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  PersonaPage page;
  core::state::attachScope(page, container_);
  page.show();
  load(4);
  // Drops the fixture's own listener, which belongs to no page, and leaves the page as the only
  // follower.
  subscription_ = {};
  page.hide();
  core::async::drainEvents();
  gateway_->watch.close();
  core::async::drainEvents();
  ASSERT_TRUE(state().watchStopped);
  gateway_->loaded = {};
  // Four full waits pass, 120 s in all; a retry in any of them would raise gets above 1.
  for (int i = 0; i < 4; ++i) {
    clock.advance(std::chrono::seconds(30));
    core::async::drainEvents();
  }
  EXPECT_EQ(gateway_->gets, 1);
  page.show();
  core::async::drainEvents();
  EXPECT_EQ(gateway_->gets, 2);
}

// Whatever ended the watch, the node agent's return reads the persona again at once and follows it
// anew from what it read, as a reload does.
TEST_F(PersonaControllerTest, AnEndedWatchFollowsAgainWhenTheNodeAgentReturns) {
  load(4);
  gateway_->watch.close();
  core::async::drainEvents();
  ASSERT_TRUE(state().watchStopped);
  gateway_->loaded = {};
  // No clock is advanced here, so the second read comes from this change and not from the 30 s
  // wait.
  container_.read(core::connection::nodeAgentReturnsProvider.notifier()).setState(1);
  core::async::drainEvents();
  EXPECT_EQ(gateway_->gets, 2);
  gateway_->loaded.complete(persona(6));
  core::async::drainEvents();
  EXPECT_EQ(gateway_->watchedAfter, (std::vector<qint64>{4, 6}));
  EXPECT_EQ(state().snapshot->revision, 6);
}

}  // namespace
}  // namespace features::identity
