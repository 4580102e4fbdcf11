#include "features/account/auth/domain/auth_status_provider.h"

namespace features::auth {

using core::state::Ref;

const core::state::FutureProvider<AuthStatus> authStatusProvider(
    [](Ref& ref) -> QCoro::Task<AuthStatus> {
      auto gateway = ref.watch(authGatewayProvider);
      const bool ready = co_await ref.watch(authStorageReadyProvider.future());
      if (!ready) {
        co_return AuthStatus::signedOut();
      }
      co_return co_await gateway->getAuthStatus();
    },
    {.name = "authStatusProvider"});

bool lastKnownSignedIn(const core::state::AsyncValue<AuthStatus>& status) {
  // An error or a reload keeps the previous value beside it, which is the last known flag.
  const auto& value = status.valueOrNone();
  return value.has_value() && value->loggedIn;
}

const core::state::Provider<bool> isLoggedInProvider(
    [](Ref& ref) { return lastKnownSignedIn(ref.watch(authStatusProvider)); }, {.name = "isLoggedInProvider"});

}  // namespace features::auth

namespace features::auth {

const core::state::FutureProvider<bool> authStorageReadyProvider(
    [](core::state::Ref&) -> QCoro::Task<bool> { co_return true; }, {.name = "authStorageReadyProvider"});

}  // namespace features::auth
