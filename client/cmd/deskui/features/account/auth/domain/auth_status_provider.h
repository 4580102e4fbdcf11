#pragma once

// The signed-in state as the node agent reports it, and the flag derived from it. Until
// storage set-up is complete the app reads as signed out and the node agent is not asked.

#include "core/state/state.h"
#include "features/account/auth/domain/auth_gateway.h"
#include "features/account/auth/domain/auth_models.h"

namespace features::auth {

// Whether storage set-up is complete. The root scope overrides it with the storage set-up
// readiness; the default answers ready.
extern const core::state::FutureProvider<bool> authStorageReadyProvider;

// The account status: the empty status while storage set-up is not complete; a failure to
// ask is the future's error. Kept for the whole run.
extern const core::state::FutureProvider<AuthStatus> authStatusProvider;

// The signed-in flag of the latest status; while the status reloads or has failed, the last
// known flag; false while nothing is known.
[[nodiscard]] bool lastKnownSignedIn(const core::state::AsyncValue<AuthStatus>& status);
extern const core::state::Provider<bool> isLoggedInProvider;

}  // namespace features::auth
