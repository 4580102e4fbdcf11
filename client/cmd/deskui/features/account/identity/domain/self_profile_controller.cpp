/*
 * Loads one scope's self profile and saves drafts against the revision that was loaded. build()
 * returns the loading state and queues the first reload(); save() needs a loaded snapshot and
 * sends its revision along, and a revision conflict gets a phase of its own. After their waits
 * both check again that the notifier lives and its scope is current before they touch the state.
 */
#include "features/account/identity/domain/self_profile_controller.h"

#include "core/async/event_loop.h"
#include "core/async/held_saves.h"
#include "features/account/identity/domain/identity_failure.h"

#include <QUuid>

namespace features::identity {

namespace {

class UnavailableSelfProfileGateway final : public UserSelfProfileGateway {
 public:
  QCoro::Task<UserSelfProfileSnapshot> get(core::services::ProfileIdentityScope) override {
    throw IdentityFailure(IdentityFailureReason::profileUnavailable, QString());
    co_return UserSelfProfileSnapshot{};
  }
  QCoro::Task<UserSelfProfileSnapshot> update(UserSelfProfileDraft, qint64, QString,
                                              core::services::ProfileIdentityScope) override {
    throw IdentityFailure(IdentityFailureReason::profileUnavailable, QString());
    co_return UserSelfProfileSnapshot{};
  }
};

}  // namespace

std::shared_ptr<UserSelfProfileGateway> unavailableUserSelfProfileGateway() {
  static const auto gateway = std::make_shared<UnavailableSelfProfileGateway>();
  return gateway;
}

SelfProfileState UserSelfProfileController::build() {
  ref().onDispose([this] { ++requestGeneration_; });
  auto alive = token();
  // The first load starts after build() has returned its state. The token is captured because the
  // notifier may be disposed before the posted call runs.
  core::async::post([this, alive] {
    if (alive.isAlive()) {
      reload();
    }
  });
  return SelfProfileState{};
}

bool UserSelfProfileController::isCurrent() {
  return token().isAlive() && ref().read(core::services::profileIdentityScopeProvider) == scope_;
}

QCoro::Task<void> UserSelfProfileController::reload() {
  auto alive = token();
  // The newest reload wins: if two are in flight with numbers 1 and 2, the answer to 1 no longer
  // matches the counter and is dropped, whether it is a snapshot or an error.
  const quint64 generation = ++requestGeneration_;
  if (!isCurrent()) {
    co_return;
  }
  setState(SelfProfileState{});
  const auto gateway = ref().read(userSelfProfileGatewayProvider);
  const auto scope = scope_;
  std::exception_ptr failure;
  try {
    auto snapshot = co_await gateway->get(scope);
    if (alive.isAlive() && isCurrent() && generation == requestGeneration_) {
      setState(SelfProfileState{.phase = SelfProfilePhase::ready, .snapshot = std::move(snapshot)});
    }
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.isAlive() && isCurrent() && generation == requestGeneration_) {
    setState(SelfProfileState{.phase = SelfProfilePhase::failed, .error = failure});
  }
}

QCoro::Task<bool> UserSelfProfileController::save(UserSelfProfileDraft draft) {
  auto alive = token();
  if (!isCurrent()) {
    co_return false;
  }
  const auto base = state().snapshot;
  // Without a loaded snapshot there is no revision to save against. Either refusal leaves the
  // state as it was and sends nothing.
  if (!base || !draft.validate().isEmpty()) {
    co_return false;
  }
  // The window's close waits for the save, whether or not its page is still shown; one the node
  // agent did not store keeps the window open.
  core::async::HeldSave held;
  setState(SelfProfileState{.phase = SelfProfilePhase::saving, .snapshot = base});
  const auto gateway = ref().read(userSelfProfileGatewayProvider);
  const auto scope = scope_;
  const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  std::exception_ptr failure;
  try {
    auto saved = co_await gateway->update(std::move(draft), base->revision, requestId, scope);
    if (!alive.isAlive() || !isCurrent()) {
      co_return false;
    }
    setState(SelfProfileState{.phase = SelfProfilePhase::ready, .snapshot = std::move(saved)});
    co_return true;
  } catch (...) {
    failure = std::current_exception();
  }
  // Comes before the liveness check, so that a failed save counts as failed even when this
  // notifier is already gone.
  held.fail();
  if (!alive.isAlive() || !isCurrent()) {
    co_return false;
  }
  SelfProfilePhase phase = SelfProfilePhase::failed;
  // The stored exception has to be rethrown to learn its type. Only revisionConflict changes the
  // phase; anything else stays failed.
  try {
    std::rethrow_exception(failure);
  } catch (const IdentityFailure& identity) {
    if (identity.reason() == IdentityFailureReason::revisionConflict) {
      phase = SelfProfilePhase::conflict;
    }
  } catch (...) {
  }
  // The snapshot from before the save goes back with the error, so the page keeps its data and a
  // retry still has a revision to send. That revision stays the old one until a reload brings a
  // newer one.
  setState(SelfProfileState{.phase = phase, .snapshot = base, .error = failure});
  co_return false;
}

}  // namespace features::identity

namespace features::identity {

const core::state::Provider<std::shared_ptr<UserSelfProfileGateway>> userSelfProfileGatewayProvider(
    [](core::state::Ref&) { return unavailableUserSelfProfileGateway(); }, {.name = "userSelfProfileGatewayProvider"});

const core::state::Family<core::state::NotifierProvider<UserSelfProfileController>,
                          core::services::ProfileIdentityScope>
    userSelfProfileProvider({.name = "userSelfProfileProvider"});

}  // namespace features::identity
