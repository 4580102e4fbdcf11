#pragma once

#include "core/state/state.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace core::services {

// Which profile, and which generation of it, data was read under.
struct ProfileIdentityScope {
  QString profileId;
  qint64 generation = 0;

  friend bool operator==(const ProfileIdentityScope&, const ProfileIdentityScope&) = default;
};

inline size_t qHash(const ProfileIdentityScope& scope, size_t seed = 0) {
  return qHashMulti(seed, scope.profileId, scope.generation);
}

// Present only for a signed-in profile whose runtime is ready. It sits below the features so that
// core answers can follow it; the account status lives above core, so the default answers none
// and the app's root scope (and tests that sign in) install the derivation from that status.
extern const core::state::Provider<std::optional<ProfileIdentityScope>> profileIdentityScopeProvider;

}  // namespace core::services
