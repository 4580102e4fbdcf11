#include "core/state/session.h"

namespace core::state {

bool followSession(Ref& ref) { return ref.watch(sessionScopeProvider).has_value(); }

const Provider<std::optional<SessionScope>> sessionScopeProvider(
    [](Ref&) { return std::optional<SessionScope>(SessionScope{1}); }, {.name = "sessionScopeProvider"});

}  // namespace core::state
