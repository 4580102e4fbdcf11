#include "features/account/identity/domain/profile_space_controller.h"

#include "core/async/event_loop.h"

#include <QUuid>

namespace features::identity {

ProfileSpaceState ProfileSpaceController::build() {
  // Loaded in a later turn: the gateway may answer at once, and publishing from inside build is
  // not allowed.
  auto alive = token();
  core::async::post([this, alive] {
    if (alive.isCurrent()) {
      load();
    }
  });
  return ProfileSpaceState{.loading = true};
}

bool ProfileSpaceController::scopeIsCurrent() { return ref().read(core::services::profileIdentityScopeProvider) == scope_; }

QCoro::Task<void> ProfileSpaceController::load() {
  auto alive = token();
  const auto gateway = ref().read(profileSpaceGatewayProvider);
  std::exception_ptr failure;
  try {
    auto snapshot = co_await gateway->loadSnapshot(scope_);
    if (alive.isCurrent()) {
      setState(ProfileSpaceState{.snapshot = std::move(snapshot)});
    }
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.isCurrent()) {
    setState(ProfileSpaceState{.error = failure});
  }
}

QCoro::Task<ActiveSpaceSnapshot> ProfileSpaceController::setSpace(QString spaceId) {
  auto alive = token();
  const auto current = state();
  if (!scopeIsCurrent() || !current.snapshot || current.switching) {
    throw IdentityFailure(IdentityFailureReason::profileUnavailable, QStringLiteral("The profile is not available."));
  }
  const ActiveSpaceSnapshot previous = *current.snapshot;
  const auto gateway = ref().read(profileSpaceGatewayProvider);
  const core::services::ProfileIdentityScope scope = scope_;
  setState(ProfileSpaceState{.switching = true, .snapshot = previous});

  std::exception_ptr failure;
  try {
    const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto next = co_await gateway->setActiveSpace(spaceId, previous.revision, requestId, scope);
    if (!alive.isAlive() || !scopeIsCurrent()) {
      throw IdentityFailure(IdentityFailureReason::profileGenerationMismatch,
                            QStringLiteral("The profile changed during the space switch."));
    }
    setState(ProfileSpaceState{.snapshot = next});
    co_return next;
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.isAlive() && scopeIsCurrent()) {
    setState(ProfileSpaceState{.snapshot = previous, .error = failure});
  }
  std::rethrow_exception(failure);
}

}  // namespace features::identity

namespace features::identity {

const core::state::Family<core::state::NotifierProvider<ProfileSpaceController>, core::services::ProfileIdentityScope>
    profileSpaceProvider({.name = "profileSpaceProvider"});

const core::state::Provider<QString> activeSpaceIdProvider(
    [](core::state::Ref& ref) {
      const auto scope = ref.watch(core::services::profileIdentityScopeProvider);
      if (!scope) {
        return QString();
      }
      const auto state = ref.watch(profileSpaceProvider(*scope));
      return state.snapshot ? state.snapshot->activeSpaceId : QString();
    },
    {.name = "activeSpaceIdProvider"});

const core::state::Provider<qint64> activeSpaceRevisionProvider(
    [](core::state::Ref& ref) -> qint64 {
      const auto scope = ref.watch(core::services::profileIdentityScopeProvider);
      if (!scope) {
        return 0;
      }
      const auto state = ref.watch(profileSpaceProvider(*scope));
      return state.snapshot && state.snapshot->scope == *scope ? state.snapshot->revision : 0;
    },
    {.name = "activeSpaceRevisionProvider"});

}  // namespace features::identity
