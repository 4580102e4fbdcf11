#pragma once

#include "core/state/session.h"
#include "core/state/state.h"

#include <exception>

namespace core::services {

// The session lives in the state layer, so that a record store follows it in its base.
using core::state::SessionScope;
using core::state::sessionScopeProvider;

// What a sign-in-only read raises when a page that shows it without a guard asks while signed
// out: the refusal the node agent would give (the page shows its sign-in block), with no call.
[[nodiscard]] std::exception_ptr signedOutFailure();

}  // namespace core::services
