/*
 * Holds the recovery state of one authority, reading a snapshot first and then following changes
 * through a watch. Watch events and the answers to recovery requests meet in accept, which refuses
 * a snapshot that goes back or contradicts the held one, and errors meet in fail. Work that spans
 * turns carries the generation_ it started with; a reload, a failure or disposal raises the
 * number, so late results are dropped. The providers work out which authority is current, and
 * isCurrent compares the controller with it.
 */
#include "features/recovery/domain/recovery_controller.h"

#include "core/async/event_loop.h"
#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/profile_identity_scope.h"
#include "features/account/identity/domain/profile_space_controller.h"

#include <QUuid>

#include <utility>

namespace features::recovery {

using core::connection::NodeAgentConnectionStatus;

// Provides a function, not an id, so that each call yields a new UUID while the provider's value
// stays the same.
const core::state::Provider<std::function<QString()>> recoveryRequestIdProvider(
    [](core::state::Ref&) -> std::function<QString()> {
      return [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    },
    {.name = "recoveryRequestIdProvider"});

const core::state::Provider<NodeAgentConnectionStatus> recoveryTransportStatusProvider(
    [](core::state::Ref& ref) { return ref.watch(core::connection::connectionNotifierProvider).status; },
    {.name = "recoveryTransportStatusProvider"});

// Stays empty until the scope is known and its space has loaded, so no controller is asked for on
// half-known data.
const core::state::Provider<std::optional<RecoveryAuthority>> recoveryAuthorityProvider(
    [](core::state::Ref& ref) -> std::optional<RecoveryAuthority> {
      const auto scope = ref.watch(core::services::profileIdentityScopeProvider);
      if (!scope) {
        return std::nullopt;
      }
      const auto space = ref.watch(identity::profileSpaceProvider(*scope));
      if (space.loading || !space.snapshot) {
        return std::nullopt;
      }
      // A snapshot of another scope, or one without a positive revision, counts as not loaded.
      if (space.snapshot->scope != *scope || space.snapshot->revision <= 0) {
        return std::nullopt;
      }
      return RecoveryAuthority{*scope, space.snapshot->activeSpaceId, space.snapshot->revision};
    },
    {.name = "recoveryAuthorityProvider"});

const core::state::Provider<std::optional<RecoveryState>> currentRecoveryStateProvider(
    [](core::state::Ref& ref) -> std::optional<RecoveryState> {
      const auto authority = ref.watch(recoveryAuthorityProvider);
      if (!authority) {
        return std::nullopt;
      }
      return ref.watch(recoveryControllerProvider(*authority));
    },
    {.name = "currentRecoveryStateProvider"});

namespace {

// Same record: every field, with two absent retry times equal.
bool sameRecord(const RecoveryDomainSnapshot& a, const RecoveryDomainSnapshot& b) { return a == b; }

// Looks records up by domain, so their order does not matter. The equal sizes checked first keep
// an extra record in b from going unnoticed.
bool sameSnapshot(const RecoverySnapshot& a, const RecoverySnapshot& b) {
  if (!(a.authority == b.authority) || a.revision != b.revision || a.updatedAt != b.updatedAt ||
      a.domains.size() != b.domains.size()) {
    return false;
  }
  for (const auto& record : a.domains) {
    const auto* other = b.find(record.domain);
    if (other == nullptr || !sameRecord(record, *other)) {
      return false;
    }
  }
  return true;
}

// No domain goes back, and a domain that kept its revision kept its record.
bool monotonic(const RecoverySnapshot& previous, const RecoverySnapshot& next) {
  // Same size, and each new domain found in the old list. With a held record at revision 4, a new
  // one at 3 is refused, one at 4 must be identical, and one at 5 may differ.
  if (previous.domains.size() != next.domains.size()) {
    return false;
  }
  for (const auto& record : next.domains) {
    const auto* old = previous.find(record.domain);
    if (old == nullptr || record.revision < old->revision) {
      return false;
    }
    if (record.revision == old->revision && !sameRecord(record, *old)) {
      return false;
    }
  }
  return true;
}

}  // namespace

RecoveryController::~RecoveryController() {
  if (watch_) {
    watch_->cancel();
  }
}

RecoveryState RecoveryController::build() {
  ref().listen(recoveryTransportStatusProvider,
               [this](const NodeAgentConnectionStatus* previous, const NodeAgentConnectionStatus& next) {
                 // Reacts to a change into connected from another known status. The first report,
                 // without a previous status, is left to the load that build posts.
                 if (previous != nullptr && *previous != NodeAgentConnectionStatus::connected &&
                     next == NodeAgentConnectionStatus::connected && isCurrent()) {
                   // Another node agent's process is asked nothing of the account before it says who
                   // is signed in: its return reads the snapshot.
                   if (ref().read(core::connection::nodeAgentConnectorProvider)->returnHeld()) {
                     readOnReturn_ = true;
                   } else {
                     reload();
                   }
                 }
               });
  core::connection::followNodeAgentReturns(ref(), [this] {
    // The exchange clears the flag even when the controller is no longer current, so one held
    // return leads to one read at most.
    if (std::exchange(readOnReturn_, false) && isCurrent()) reload();
  });
  ref().onDispose([this] {
    // Makes callbacks and awaits still under way stale before the watch is cancelled.
    ++generation_;
    if (watch_) {
      watch_->cancel();
      watch_.reset();
    }
  });
  // Signed out it reads nothing; the next session builds it anew.
  if (!ref().signedIn()) {
    return RecoveryState::loadingState();
  }
  // Loaded in a later turn: publishing from inside build is not allowed.
  auto alive = token();
  core::async::post([this, alive] {
    if (alive.isCurrent()) {
      reload();
    }
  });
  return RecoveryState::loadingState();
}

// Two conditions, because the token speaks for this controller alone: the provider may already
// have moved on to another space or revision.
bool RecoveryController::isCurrent() {
  return token().isCurrent() && ref().read(recoveryAuthorityProvider) == std::optional<RecoveryAuthority>(authority_);
}

QCoro::Task<void> RecoveryController::reload() {
  auto alive = token();
  // With overlapping reloads the last one wins: if the first took 4 and the second 5, the answer
  // to the first finds 5 and is dropped.
  const int generation = ++generation_;
  if (watch_) {
    watch_->cancel();
    watch_.reset();
  }
  if (!isCurrent()) {
    co_return;
  }
  setState(RecoveryState::loadingState());
  auto gateway = ref().read(recoveryGatewayProvider);
  try {
    auto snapshot = co_await gateway->getSnapshot(authority_);
    // The token is asked first, and the short circuit matters: it is a local copy, while the other
    // two tests touch the controller, which may be gone after the await.
    if (!alive.isAlive() || !isCurrent() || generation_ != generation) {
      co_return;
    }
    if (!accept(snapshot, generation, false)) {
      co_return;
    }
    // Only after an accepted snapshot, as the watch starts from its revision.
    startWatch(generation);
  } catch (...) {
    if (alive.isAlive()) {
      fail(asRecoveryFailure(std::current_exception()).code(), generation);
    }
  }
}

void RecoveryController::startWatch(int generation) {
  if (!isCurrent() || generation_ != generation) {
    return;
  }
  auto gateway = ref().read(recoveryGatewayProvider);
  // With revision 12 held, the watch asks for what comes after 12. An event that repeats 12 would
  // be refused in accept as a violation.
  const qint64 after = state().snapshot ? state().snapshot->revision : 0;
  auto alive = token();
  watch_ = std::make_shared<core::async::Subscription>(gateway->watchSnapshots(authority_, after).listen(
      [this, alive, generation](const RecoverySnapshot& snapshot) {
        if (alive.isAlive() && isCurrent() && generation_ == generation) {
          accept(snapshot, generation, false);
        }
      },
      [this, alive, generation](std::exception_ptr error) {
        if (alive.isAlive()) {
          fail(asRecoveryFailure(error).code(), generation);
        }
      },
      [this, alive, generation] {
        // Even an orderly end counts as a transport failure: without a watch the shown state would
        // go stale unnoticed.
        if (alive.isAlive()) {
          fail(RecoveryFailureReasonCode::transport, generation);
        }
      }));
}

// Returns whether the snapshot became the state. Stale calls return false without a trace, while a
// broken rule also moves the controller to failed. allowEqualRevision is true for the answer to a
// recovery request, which may find nothing changed.
bool RecoveryController::accept(const RecoverySnapshot& snapshot, int generation, bool allowEqualRevision) {
  if (!isCurrent() || generation_ != generation) {
    return false;
  }
  if (!(snapshot.authority == authority_) || snapshot.revision <= 0) {
    fail(RecoveryFailureReasonCode::protocolViolation, generation);
    return false;
  }
  std::shared_ptr<const RecoverySnapshot> held = state().snapshot;
  std::shared_ptr<const RecoverySnapshot> next;
  if (held) {
    if (snapshot.revision < held->revision) {
      fail(RecoveryFailureReasonCode::protocolViolation, generation);
      return false;
    }
    if (snapshot.revision == held->revision) {
      if (!allowEqualRevision || !sameSnapshot(snapshot, *held)) {
        fail(RecoveryFailureReasonCode::protocolViolation, generation);
        return false;
      }
      // Keeps the held object, so an unchanged snapshot also keeps its pointer.
      next = held;
    } else if (!monotonic(*held, snapshot)) {
      fail(RecoveryFailureReasonCode::protocolViolation, generation);
      return false;
    }
  }
  if (!next) {
    next = std::make_shared<const RecoverySnapshot>(snapshot);
  }
  setState(RecoveryState{.phase = RecoveryPhase::ready, .snapshot = std::move(next)});
  return true;
}

void RecoveryController::fail(RecoveryFailureReasonCode code, int generation) {
  if (!isCurrent() || generation_ != generation) {
    return;
  }
  // Raised before the cancel, so that anything the cancel sets off already counts as stale and
  // cannot fail a second time.
  ++generation_;
  if (auto watch = std::move(watch_)) {
    // Cancelling may run inside the stream's own handler; the subscription goes in a later turn.
    watch->cancel();
    core::async::post([watch] {});
  }
  // The last accepted snapshot is kept beside the failure code.
  setState(RecoveryState{.phase = RecoveryPhase::failed, .snapshot = state().snapshot, .failure = code});
}

// Returns false without a call when the request is pointless or forbidden: another is in flight,
// the domain is the DHT, unknown or online, or its record rules a replay out. Failures of the call
// end in the state, not in an exception.
QCoro::Task<bool> RecoveryController::requestReadRecovery(RecoveryFaultDomain domain) {
  const auto held = state().snapshot;
  // Points into the held snapshot, which the local shared pointer keeps alive.
  const RecoveryDomainSnapshot* record = held ? held->find(domain) : nullptr;
  if (!isCurrent() || requestInFlight_ || domain == RecoveryFaultDomain::dht || record == nullptr ||
      !record->supportsReadRecovery() || record->state == RecoveryConnectivityState::online ||
      record->failureReason == RecoveryFailureReason::sideEffectReplayForbidden) {
    co_return false;
  }
  auto alive = token();
  requestInFlight_ = true;
  // Noted but not raised, so the watch keeps delivering during the request, while a reload in
  // between makes the answer stale.
  const int generation = generation_;
  const qint64 revisionAsked = held->revision;
  setState(RecoveryState{.phase = RecoveryPhase::retrying, .snapshot = held, .retryingDomain = domain});
  auto gateway = ref().read(recoveryGatewayProvider);
  const QString requestId = ref().read(recoveryRequestIdProvider)();
  bool accepted = false;
  try {
    auto answer = co_await gateway->requestReadRecovery(authority_, domain, requestId);
    if (!alive.isAlive()) {
      co_return false;
    }
    // Cleared before the staleness test: an answer that is dropped must still make way for the
    // next request.
    requestInFlight_ = false;
    if (isCurrent() && generation_ == generation) {
      const auto now = state().snapshot;
      // Asked at 12, with 14 now held from the watch, an answer of 13 is late and no violation. If
      // 12 is still held, an answer of 11 goes on to accept and fails there.
      if (now && now->revision > revisionAsked && answer.revision < now->revision) {
        // The watch delivered a newer snapshot while the request was out: this answer is simply late.
        if (state().phase == RecoveryPhase::retrying) {
          setState(RecoveryState{.phase = RecoveryPhase::ready, .snapshot = now});
        }
      } else {
        accepted = accept(answer, generation, true);
      }
    }
  } catch (...) {
    if (!alive.isAlive()) {
      co_return false;
    }
    requestInFlight_ = false;
    fail(asRecoveryFailure(std::current_exception()).code(), generation);
  }
  co_return accepted;
}

}  // namespace features::recovery

namespace features::recovery {

// Keyed by the whole authority, so a new space revision or profile generation gets a controller of
// its own instead of changing an existing one.
const core::state::Family<core::state::NotifierProvider<RecoveryController>, RecoveryAuthority>
    recoveryControllerProvider({.name = "recoveryControllerProvider", .autoDispose = true, .sessionScoped = true});

}  // namespace features::recovery
