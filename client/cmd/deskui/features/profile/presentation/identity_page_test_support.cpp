/*
 * Defines the scope provider the identity page tests share; its builder yields no scope, as when
 * signed out.
 */
#include "features/profile/presentation/identity_page_test_support.h"

namespace features::identity::testing {

const core::state::StateProvider<std::optional<core::services::ProfileIdentityScope>> testScopeProvider(
    [](core::state::Ref&) { return std::optional<core::services::ProfileIdentityScope>(); });

}  // namespace features::identity::testing
