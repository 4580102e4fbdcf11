#include "core/services/session_scope.h"

namespace core::services {

bool followSession(core::state::Ref& ref) { return ref.watch(sessionScopeProvider).has_value(); }

const core::state::Provider<std::optional<SessionScope>> sessionScopeProvider(
    [](core::state::Ref&) { return std::optional<SessionScope>(SessionScope{1}); }, {.name = "sessionScopeProvider"});

}  // namespace core::services
