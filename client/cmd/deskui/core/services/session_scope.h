#pragma once

#include "core/state/state.h"

#include <QtGlobal>

#include <exception>
#include <optional>

namespace core::services {

// The signed-in session that sign-in-only state belongs to. A new sign-in, or another account,
// is a new generation, so that nothing read in one session lands in the next.
struct SessionScope {
  quint64 generation = 0;

  friend bool operator==(const SessionScope&, const SessionScope&) = default;
};

// Present while an account is signed in, none while signed out. Core knows no account: the
// default holds one session for the whole run, and the app's root scope (and tests that sign out)
// install the derivation from the account status.
extern const core::state::Provider<std::optional<SessionScope>> sessionScopeProvider;

// What every sign-in-only read goes through: it watches the session, so a sign-out rebuilds the
// reader at once (what it held leaves) and a sign-in reads anew. False while signed out: the
// reader then calls nothing and holds nothing.
[[nodiscard]] bool followSession(core::state::Ref& ref);

// What a sign-in-only read raises when a page that shows it without a guard asks while signed
// out: the refusal the node agent would give (the page shows its sign-in block), with no call.
[[nodiscard]] std::exception_ptr signedOutFailure();

}  // namespace core::services
