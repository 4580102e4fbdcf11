#include "core/services/session_scope.h"

#include "core/services/public_failure_wire.h"

namespace core::services {

bool followSession(core::state::Ref& ref) { return ref.watch(sessionScopeProvider).has_value(); }

std::exception_ptr signedOutFailure() {
  return std::make_exception_ptr(CommonPublicFailure(vantrel::client::common::ERROR_CODE_UNAUTHORIZED,
                                                     CommonPublicFailureKind::authentication, false));
}

const core::state::Provider<std::optional<SessionScope>> sessionScopeProvider(
    [](core::state::Ref&) { return std::optional<SessionScope>(SessionScope{1}); }, {.name = "sessionScopeProvider"});

}  // namespace core::services
