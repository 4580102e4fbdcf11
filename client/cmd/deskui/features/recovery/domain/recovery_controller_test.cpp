/*
 * Drives the recovery controller through a provider container whose authority, connection status
 * and gateway are replaced, so that each test decides when a load, a watch event or a request
 * answer arrives. A load has to be completed before there is a watch to send on, and the event
 * loop has to be drained before the state shows the effect. Domain revisions start below the
 * snapshot revision, which lets a case move either one alone. The last test needs no container: it
 * feeds snapshots straight to the shell projection.
 */
#include "features/recovery/domain/recovery_controller.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "features/recovery/domain/shell_recovery.h"
#include "features/recovery/testing/fake_recovery_gateway.h"

#include <gtest/gtest.h>

#include <functional>

namespace features::recovery {
namespace {

using core::connection::NodeAgentConnectionStatus;
using testing::FakeRecoveryGateway;

// The two authorities differ only in the space revision, 2 against 3, so a test that switches
// between them shows that the same profile and space are not enough to count as the same
// authority.
const RecoveryAuthority kA{{"profile-1", 3}, "space-a", 2};
const RecoveryAuthority kB{{"profile-1", 3}, "space-a", 3};

// The container's overrides watch these two, so setting a new value through the notifier is how a
// test switches the authority or drops the connection while the controller is running.
inline const core::state::StateProvider<std::optional<RecoveryAuthority>> testAuthority(
    [](core::state::Ref&) { return std::optional<RecoveryAuthority>(kA); });
inline const core::state::StateProvider<NodeAgentConnectionStatus> testTransport(
    [](core::state::Ref&) { return NodeAgentConnectionStatus::connected; });

using S = RecoveryConnectivityState;
using Reason = RecoveryFailureReason;

// The default revision 4 leaves room on both sides: a case can send 3 to go back or 5 to move on.
// The DHT gets its own replay policy, which by itself already rules out read recovery.
RecoveryDomainSnapshot record(RecoveryFaultDomain domain, S state = S::online, Reason reason = Reason::none,
                              qint64 revision = 4) {
  RecoveryDomainSnapshot r;
  r.domain = domain;
  r.state = state;
  r.failureReason = reason;
  r.replayPolicy = domain == RecoveryFaultDomain::dht ? RecoveryReplayPolicy::explicitDhtOnly : RecoveryReplayPolicy::readOnlyAuto;
  r.revision = revision;
  // The time is fixed because record equality includes it. With the current time, two snapshots
  // built the same way could differ, and the cases that need an identical snapshot would fail.
  r.changedAt = QDateTime::fromSecsSinceEpoch(1765789200, Qt::UTC);
  return r;
}

// All five online, the LAN offline and recoverable unless changed.
RecoverySnapshot snapshot(qint64 revision, const std::function<void(RecoverySnapshot&)>& change = {}) {
  RecoverySnapshot s;
  s.authority = kA;
  s.revision = revision;
  s.updatedAt = QDateTime::fromSecsSinceEpoch(1765789260, Qt::UTC);
  // The order matters to the tests, which reach records by position: 0 javaServer, 1 modelSource,
  // 2 lan, 3 dht, 4 local.
  for (auto d : {RecoveryFaultDomain::javaServer, RecoveryFaultDomain::modelSource, RecoveryFaultDomain::lan,
                 RecoveryFaultDomain::dht, RecoveryFaultDomain::local}) {
    s.domains.append(d == RecoveryFaultDomain::lan ? record(d, S::offline, Reason::unreachable) : record(d));
  }
  // The change runs last, so it can override anything set above, the authority included. Calling
  // an empty std::function throws, hence the check.
  if (change) {
    change(s);
  }
  return s;
}

// Gives a reference into the snapshot, so assigning to it edits the snapshot in place. It relies
// on the LAN record being third.
RecoveryDomainSnapshot& lan(RecoverySnapshot& s) { return s.domains[2]; }

// Member order counts here: the gateway must exist before the container that is given it, and the
// subscription, declared last, is released before the container is destroyed.
class RecoveryControllerTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeRecoveryGateway> gateway_ = std::make_shared<FakeRecoveryGateway>();
  core::state::ProviderContainer container_{{
      recoveryAuthorityProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testAuthority); }),
      recoveryTransportStatusProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testTransport); }),
      recoveryGatewayProvider.overrideWithValue(std::shared_ptr<RecoveryGateway>(gateway_)),
  }};
  core::state::ProviderSubscription keep_ =
      container_.listen(currentRecoveryStateProvider, [](const std::optional<RecoveryState>&) {});

  // Drains first so that finished tasks and stream events have reached the controller. The
  // optional is dereferenced unchecked, so an authority must be set whenever this is called.
  RecoveryState state() {
    core::async::drainEvents();
    return *container_.read(currentRecoveryStateProvider);
  }
  // The authority is the family key: after a switch to another one, the default argument no longer
  // names the current controller.
  RecoveryController& controller(const RecoveryAuthority& a = kA) {
    return container_.read(recoveryControllerProvider(a).notifier());
  }
  // Loaded and watching with the held revision.
  void loadWith(const RecoverySnapshot& s) {
    // The load has to be pending before it can be completed, so events are drained first. A failed
    // ASSERT leaves only this helper; the calling test carries on.
    core::async::drainEvents();
    ASSERT_FALSE(gateway_->pendingGets.isEmpty());
    gateway_->pendingGets.last()->complete(s);
    core::async::drainEvents();
    ASSERT_EQ(state().phase, RecoveryPhase::ready);
  }
  void watchSends(const RecoverySnapshot& s) {
    // Needs a completed load, since the list of watches is empty until then.
    gateway_->watches.last().events->add(s);
    core::async::drainEvents();
  }
};

TEST_F(RecoveryControllerTest, LoadsThenFollowsTheWatchFromTheHeldRevision) {
  EXPECT_EQ(state().phase, RecoveryPhase::loading);
  EXPECT_EQ(container_.read(shellRecoveryProjectionProvider), RecoveryShellProjection::checking());
  loadWith(snapshot(5));
  ASSERT_EQ(gateway_->watches.size(), 1);
  // The watch asks for what comes after revision 5, the one just loaded, so nothing is missed
  // between the load and the watch.
  EXPECT_EQ(gateway_->watches[0].afterRevision, 5);
  EXPECT_EQ(container_.read(shellRecoveryProjectionProvider)->phase, RecoveryShellPhase::offline);

  // The LAN's own revision goes from 4 to 5 along with its state. A changed record still at 4
  // would be refused as a protocol violation.
  watchSends(snapshot(6, [](auto& s) { lan(s) = record(RecoveryFaultDomain::lan, S::online, Reason::none, 5); }));
  EXPECT_EQ(state().snapshot->revision, 6);
  EXPECT_EQ(container_.read(shellRecoveryProjectionProvider), RecoveryShellProjection::online());

  // The node agent closes the watch: failed, the last snapshot kept, nothing retried.
  gateway_->watches[0].events->close();
  core::async::drainEvents();
  EXPECT_EQ(state().phase, RecoveryPhase::failed);
  EXPECT_EQ(state().failure, RecoveryFailureReasonCode::transport);
  EXPECT_EQ(state().snapshot->revision, 6);
  EXPECT_EQ(container_.read(shellRecoveryProjectionProvider), RecoveryShellProjection::actionRequired());
  // Still the one load from the start: the closed watch did not trigger another.
  EXPECT_EQ(gateway_->getCalls.size(), 1);

  // The connection coming back reloads; staying connected does not.
  container_.read(testTransport.notifier()).setState(NodeAgentConnectionStatus::error);
  core::async::drainEvents();
  // Losing the connection loads nothing; the second load comes only with the change back to
  // connected.
  EXPECT_EQ(gateway_->getCalls.size(), 1);
  container_.read(testTransport.notifier()).setState(NodeAgentConnectionStatus::connected);
  core::async::drainEvents();
  EXPECT_EQ(gateway_->getCalls.size(), 2);
  EXPECT_EQ(state().phase, RecoveryPhase::loading);
  // A reload drops revision 6 instead of showing it while the new load is out, unlike the failure
  // above, which kept it.
  EXPECT_EQ(state().snapshot, nullptr);
}

// Each case starts from snapshot revision 5 with all domains at 4. To be accepted, an event must
// carry the same authority and a higher snapshot revision, no domain revision may fall, and a
// domain whose revision is unchanged must be unchanged in every field. Anything else ends in a
// protocol violation with revision 5 still held.
TEST_F(RecoveryControllerTest, AWatchSnapshotMustMoveForwardWithoutRewritingADomain) {
  using Change = std::function<void(RecoverySnapshot&)>;
  struct Case {
    const char* name;
    qint64 revision;
    Change change;
    bool accepted;
  };
  for (const Case& c : {
           // The retry time may differ here because the LAN moves from 4 to 5; a later case adds
           // one while staying at 4 and is refused.
           Case{"newer, a domain moved on", 6, [](auto& s) { lan(s).revision = 5; lan(s).nextRetryAt = QDateTime::currentDateTimeUtc(); }, true},
           Case{"newer, nothing changed in the domains", 6, {}, true},
           Case{"the held revision, identical", 5, {}, false},
           Case{"older", 4, {}, false},
           Case{"newer, a domain's revision went down", 6, [](auto& s) { lan(s).revision = 3; }, false},
           Case{"newer, a domain changed under its revision", 6,
                [](auto& s) { lan(s).failureReason = Reason::backoff; }, false},
           Case{"newer, a retry time appeared under the same revision", 6,
                [](auto& s) { lan(s).nextRetryAt = QDateTime::fromSecsSinceEpoch(1765790000, Qt::UTC); }, false},
           Case{"of another authority", 6, [](auto& s) { s.authority = kB; }, false},
       }) {
    // A new fake and container per case keep a failure from leaking into the next one, and make
    // last() below refer to this case's own load and watch.
    gateway_ = std::make_shared<FakeRecoveryGateway>();
    core::state::ProviderContainer container({
        recoveryAuthorityProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testAuthority); }),
        recoveryTransportStatusProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testTransport); }),
        recoveryGatewayProvider.overrideWithValue(std::shared_ptr<RecoveryGateway>(gateway_)),
    });
    auto keep = container.listen(currentRecoveryStateProvider, [](const std::optional<RecoveryState>&) {});
    core::async::drainEvents();
    // Completing the load is what starts the watch used next.
    gateway_->pendingGets.last()->complete(snapshot(5));
    core::async::drainEvents();
    gateway_->watches.last().events->add(snapshot(c.revision, c.change));
    core::async::drainEvents();
    const auto s = *container.read(currentRecoveryStateProvider);
    if (c.accepted) {
      EXPECT_EQ(s.phase, RecoveryPhase::ready) << c.name;
      EXPECT_EQ(s.snapshot->revision, c.revision) << c.name;
    } else {
      EXPECT_EQ(s.phase, RecoveryPhase::failed) << c.name;
      EXPECT_EQ(s.failure, RecoveryFailureReasonCode::protocolViolation) << c.name;
      EXPECT_EQ(s.snapshot->revision, 5) << c.name;
      // The watch is stopped: a later event changes nothing.
      gateway_->watches.last().events->add(snapshot(9));
      // Revision 9 with unchanged domains would be accepted by a live watch, as the second case
      // shows, so staying failed proves that the watch has ended.
      core::async::drainEvents();
      EXPECT_EQ(container.read(currentRecoveryStateProvider)->phase, RecoveryPhase::failed) << c.name;
    }
  }
}

// The authority changes while the first load is still out, so two loads are pending at once and
// the stale one is answered first. It must neither set a snapshot nor start a watch.
TEST_F(RecoveryControllerTest, AnAnswerForAnAuthorityNoLongerCurrentIsDropped) {
  core::async::drainEvents();
  ASSERT_EQ(gateway_->pendingGets.size(), 1);
  container_.read(testAuthority.notifier()).setState(kB);
  core::async::drainEvents();
  ASSERT_EQ(gateway_->getCalls.size(), 2);
  EXPECT_EQ(gateway_->getCalls[1], kB);
  gateway_->pendingGets[0]->complete(snapshot(5));
  core::async::drainEvents();
  EXPECT_EQ(state().phase, RecoveryPhase::loading);
  EXPECT_TRUE(gateway_->watches.isEmpty());
  // The answer has to carry kB, because snapshot() fills in kA and a foreign authority is refused.
  gateway_->pendingGets[1]->complete(snapshot(7, [](auto& s) { s.authority = kB; }));
  EXPECT_EQ(state().snapshot->revision, 7);
}

// Each case in the table breaks one of the conditions for read recovery and expects false with
// nothing sent. The second half then follows real requests on the fixture's own container.
TEST_F(RecoveryControllerTest, ReadRecoveryIsAskedOnlyForARecoverableDomainOneAtATime) {
  using Change = std::function<void(RecoverySnapshot&)>;
  struct Case {
    const char* name;
    RecoveryFaultDomain domain;
    Change change;
  };
  for (const Case& c : {
           Case{"an online domain", RecoveryFaultDomain::local, {}},
           Case{"the DHT", RecoveryFaultDomain::dht,
                [](auto& s) { s.domains[3] = record(RecoveryFaultDomain::dht, S::offline, Reason::unreachable); }},
           Case{"an inactive domain", RecoveryFaultDomain::lan,
                [](auto& s) { lan(s).applicability = RecoveryDomainApplicability::inactive; }},
           Case{"replay forbidden", RecoveryFaultDomain::lan,
                [](auto& s) { lan(s).failureReason = Reason::sideEffectReplayForbidden; }},
           Case{"manual recovery only", RecoveryFaultDomain::lan,
                [](auto& s) { lan(s).replayPolicy = RecoveryReplayPolicy::sideEffectManualOnly; }},
       }) {
    auto fresh = std::make_shared<FakeRecoveryGateway>();
    core::state::ProviderContainer container({
        recoveryAuthorityProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testAuthority); }),
        recoveryGatewayProvider.overrideWithValue(std::shared_ptr<RecoveryGateway>(fresh)),
        recoveryTransportStatusProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testTransport); }),
    });
    auto keep = container.listen(currentRecoveryStateProvider, [](const std::optional<RecoveryState>&) {});
    core::async::drainEvents();
    fresh->pendingGets.last()->complete(snapshot(5, c.change));
    core::async::drainEvents();
    auto& controller = container.read(recoveryControllerProvider(kA).notifier());
    // The wait can end without an answer from the fake because a refused request is never sent.
    EXPECT_FALSE(core::async::blockingWait(controller.requestReadRecovery(c.domain))) << c.name;
    EXPECT_TRUE(fresh->requestCalls.isEmpty()) << c.name;
  }

  loadWith(snapshot(5));
  // Holding the pointer allows the check below that the very same object is kept, not just an
  // equal one.
  const auto held = state().snapshot;
  // A QCoro task starts running when it is called, so the phase is already retrying before
  // anything waits for the result.
  auto first = controller().requestReadRecovery(RecoveryFaultDomain::lan);
  EXPECT_EQ(state().phase, RecoveryPhase::retrying);
  EXPECT_EQ(state().retryingDomain, RecoveryFaultDomain::lan);
  // Refused because the first request is still out, so the call count below stays at 1.
  EXPECT_FALSE(core::async::blockingWait(controller().requestReadRecovery(RecoveryFaultDomain::lan)));
  ASSERT_EQ(gateway_->requestCalls.size(), 1);
  // The identical snapshot as the answer is accepted and the held object kept.
  gateway_->pendingRequests[0]->complete(snapshot(5));
  EXPECT_TRUE(core::async::blockingWait(std::move(first)));
  EXPECT_EQ(state().phase, RecoveryPhase::ready);
  EXPECT_EQ(state().snapshot, held);
  // A changed snapshot under the held revision is not.
  auto second = controller().requestReadRecovery(RecoveryFaultDomain::lan);
  // The snapshot revision stays at 5 while the LAN goes from 4 to 9. An answer may repeat the held
  // revision only if its content is identical too.
  gateway_->pendingRequests[1]->complete(snapshot(5, [](auto& s) { lan(s).revision = 9; }));
  EXPECT_FALSE(core::async::blockingWait(std::move(second)));
  EXPECT_EQ(state().failure, RecoveryFailureReasonCode::protocolViolation);
}

// Two revisions matter for an answer: the one held when the request went out and the one held when
// the answer arrives.
TEST_F(RecoveryControllerTest, ALateAnswerBehindTheWatchIsIgnoredButOneOlderThanWhatWasHeldFails) {
  loadWith(snapshot(5));
  auto request = controller().requestReadRecovery(RecoveryFaultDomain::lan);
  // The watch overtakes the request: ready at once, and the late answer changes nothing.
  watchSends(snapshot(7, [](auto& s) { lan(s) = record(RecoveryFaultDomain::lan, S::online, Reason::none, 6); }));
  EXPECT_EQ(state().phase, RecoveryPhase::ready);
  // Revision 6 is behind the 7 now held but ahead of the 5 held at the time of the request, so it
  // is merely late: the result is false, without a failure.
  gateway_->pendingRequests[0]->complete(snapshot(6, [](auto& s) { lan(s) = record(RecoveryFaultDomain::lan, S::online, Reason::none, 5); }));
  EXPECT_FALSE(core::async::blockingWait(std::move(request)));
  EXPECT_EQ(state().phase, RecoveryPhase::ready);
  EXPECT_EQ(state().snapshot->revision, 7);
  EXPECT_FALSE(state().failure.has_value());

  // Puts the LAN back to offline under a higher domain revision, 7 after 6, so that it can be
  // recovered again.
  watchSends(snapshot(8, [](auto& s) { lan(s).revision = 7; }));
  ASSERT_EQ(state().phase, RecoveryPhase::ready);
  auto older = controller().requestReadRecovery(RecoveryFaultDomain::lan);
  // A second call got through, so the late answer did release the one-request limit.
  ASSERT_EQ(gateway_->pendingRequests.size(), 2);
  // Revision 6 is below the 8 held when this request was sent, so being overtaken cannot explain
  // it and it counts as a violation.
  gateway_->pendingRequests[1]->complete(snapshot(6));
  EXPECT_FALSE(core::async::blockingWait(std::move(older)));
  EXPECT_EQ(state().phase, RecoveryPhase::failed);
  EXPECT_EQ(state().failure, RecoveryFailureReasonCode::protocolViolation);
}

// The expected values list phase, domains, reason and recoverable domain, in that order.
TEST(ProjectRecoveryForShell, TheWorstApplicableStateWinsAndNamesItsRecoverableDomain) {
  using Change = std::function<void(RecoverySnapshot&)>;
  struct Case {
    const char* name;
    Change change;
    RecoveryShellProjection expected;
  };
  using D = RecoveryFaultDomain;
  // Needed because snapshot() leaves the LAN offline, which would otherwise outrank the state
  // under test.
  const auto allOnline = [](RecoverySnapshot& s) { lan(s) = record(D::lan); };
  for (const Case& c : {
           Case{"all applicable online", allOnline, RecoveryShellProjection::online()},
           Case{"all inactive",
                [](auto& s) {
                  for (auto& r : s.domains) r.applicability = RecoveryDomainApplicability::inactive;
                },
                RecoveryShellProjection::actionRequired()},
           Case{"offline beats degraded; only the offline domain is listed",
                [](auto& s) { s.domains[0] = record(D::javaServer, S::degraded, Reason::backoff); },
                {RecoveryShellPhase::offline, {D::lan}, Reason::unreachable, D::lan}},
           Case{"degraded beats reconnecting",
                [](auto& s) {
                  // Takes the LAN out of offline first; otherwise offline would win over both
                  // states compared here.
                  lan(s) = record(D::lan, S::reconnecting, Reason::backoff);
                  s.domains[1] = record(D::modelSource, S::degraded, Reason::staleLastKnownGood);
                },
                {RecoveryShellPhase::degraded, {D::modelSource}, Reason::staleLastKnownGood, D::modelSource}},
           Case{"the first offline domain that qualifies is the recoverable one",
                [](auto& s) {
                  // The reason comes from the first offline domain, javaServer, though it forbids
                  // replay. modelSource is manual only, so the LAN, third in line, is the one
                  // offered for recovery.
                  s.domains[0] = record(D::javaServer, S::offline, Reason::sideEffectReplayForbidden);
                  s.domains[1] = record(D::modelSource, S::offline, Reason::integrity);
                  s.domains[1].replayPolicy = RecoveryReplayPolicy::sideEffectManualOnly;
                },
                {RecoveryShellPhase::offline, {D::javaServer, D::modelSource, D::lan}, Reason::sideEffectReplayForbidden, D::lan}},
           Case{"an offline DHT alone offers nothing to recover",
                [&](auto& s) {
                  allOnline(s);
                  s.domains[3] = record(D::dht, S::offline, Reason::unreachable);
                },
                {RecoveryShellPhase::offline, {D::dht}, Reason::unreachable, std::nullopt}},
           Case{"a domain that needs the user overrides everything",
                [](auto& s) { s.domains[4] = record(D::local, S::degraded, Reason::userActionRequired); },
                {RecoveryShellPhase::actionRequired, {D::local}, Reason::userActionRequired, std::nullopt}},
           Case{"an inactive offline domain is ignored",
                [](auto& s) { lan(s).applicability = RecoveryDomainApplicability::inactive; },
                RecoveryShellProjection::online()},
       }) {
    EXPECT_EQ(projectRecoveryForShell(snapshot(5, c.change)), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace features::recovery
