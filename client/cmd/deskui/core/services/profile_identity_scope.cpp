/*
 * Defines the default provider, which ignores its Ref, depends on nothing and holds an empty
 * optional.
 */
#include "core/services/profile_identity_scope.h"

namespace core::services {

const core::state::Provider<std::optional<ProfileIdentityScope>> profileIdentityScopeProvider(
    [](core::state::Ref&) { return std::optional<ProfileIdentityScope>(); }, {.name = "profileIdentityScopeProvider"});

}  // namespace core::services
