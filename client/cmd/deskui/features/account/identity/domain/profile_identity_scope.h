#pragma once

#include "core/services/profile_identity_scope.h"
#include "core/services/session_scope.h"
#include "core/state/state.h"
#include "features/account/auth/domain/auth_status_provider.h"

#include <cstdint>
#include <optional>

namespace features::identity {

// A scope only for a known status (a value, kept as well while a reload or refresh runs; no
// error) that is signed in, whose profile runtime is ready, whose active profile id is
// not blank and whose generation is positive. The profile id is kept as given.
[[nodiscard]] std::optional<core::services::ProfileIdentityScope> profileIdentityScopeOf(
    const core::state::AsyncValue<auth::AuthStatus>& status);

// Whether the status was told by the node agent process App follows now (nodeAgent, the
// connector's number of it): false for the word of an earlier process once another answers, true
// while either is unknown (no process followed now, an answer of no known process).
[[nodiscard]] bool toldByTheNodeAgentFollowed(const std::optional<auth::AuthStatus>& status, std::uint64_t nodeAgent);

// Makes core::services::profileIdentityScopeProvider follow the account status: recomputed
// whenever it changes; none while signed out, before the first status arrives, while the profile
// runtime is not ready, or while a new node agent's process has not told its status yet.
[[nodiscard]] core::state::Override signedInProfileIdentityScope();

// Makes core::services::sessionScopeProvider follow the sign-in: none while signed out (as far as
// last known), and from the moment another node agent's process answers until it says who is
// signed in; a new generation on each sign-in (the one that process confirms included) and on a
// change of account.
[[nodiscard]] core::state::Override signedInSessionScope();

}  // namespace features::identity
