#pragma once

#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "features/auth/domain/auth_status_provider.h"

#include <optional>

namespace features::identity {

// A scope only for a settled status (not loading, also not reloading with its previous value
// kept; no error) that is signed in, whose profile runtime is ready, whose active profile id is
// not blank and whose generation is positive. The profile id is kept as given.
[[nodiscard]] std::optional<core::services::ProfileIdentityScope> profileIdentityScopeOf(
    const core::state::AsyncValue<auth::AuthStatus>& status);

// Makes core::services::profileIdentityScopeProvider follow the account status: recomputed
// whenever it changes; none while signed out, while it loads, or while the profile runtime is
// not ready.
[[nodiscard]] core::state::Override signedInProfileIdentityScope();

}  // namespace features::identity
