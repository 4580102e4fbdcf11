#pragma once

#include "core/state/state.h"
#include "features/auth/domain/auth_status_provider.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace features::identity {

// Which profile, and which generation of it, data was read under.
struct ProfileIdentityScope {
  QString profileId;
  qint64 generation = 0;
  friend bool operator==(const ProfileIdentityScope&, const ProfileIdentityScope&) = default;
};

inline size_t qHash(const ProfileIdentityScope& scope, size_t seed = 0) {
  return qHashMulti(seed, scope.profileId, scope.generation);
}

// A scope only for a settled status (not loading, also not reloading with its previous value
// kept; no error) that is signed in, whose profile runtime is ready, whose active profile id is
// not blank and whose generation is positive. The profile id is kept as given.
[[nodiscard]] std::optional<ProfileIdentityScope> profileIdentityScopeOf(
    const core::state::AsyncValue<auth::AuthStatus>& status);

// The current scope, recomputed whenever the account status changes; none while signed out,
// while the status loads, or while the profile runtime is not ready.
inline const core::state::Provider<std::optional<ProfileIdentityScope>> profileIdentityScopeProvider(
    [](core::state::Ref& ref) { return profileIdentityScopeOf(ref.watch(auth::authStatusProvider)); },
    {.name = "profileIdentityScopeProvider"});

}  // namespace features::identity
