#pragma once

#include "core/services/profile_identity_scope.h"
#include "core/services/session_scope.h"
#include "core/state/state.h"
#include "features/account/auth/domain/auth_status_provider.h"

#include <optional>

namespace features::identity {

// A scope only for a known status (a value, kept as well while a reload or refresh runs; no
// error) that is signed in, whose profile runtime is ready, whose active profile id is
// not blank and whose generation is positive. The profile id is kept as given.
[[nodiscard]] std::optional<core::services::ProfileIdentityScope> profileIdentityScopeOf(
    const core::state::AsyncValue<auth::AuthStatus>& status);

// Makes core::services::profileIdentityScopeProvider follow the account status: recomputed
// whenever it changes; none while signed out, before the first status arrives, or while the profile runtime is
// not ready.
[[nodiscard]] core::state::Override signedInProfileIdentityScope();

// Makes core::services::sessionScopeProvider follow the sign-in: none while signed out (as far as
// last known), a new generation on each sign-in and on a change of account. A new node agent's
// process that keeps the account goes on with the session: nothing of it is asked of that process
// before it says so, as its return waits (app::ReturnGateHold).
[[nodiscard]] core::state::Override signedInSessionScope();

}  // namespace features::identity
