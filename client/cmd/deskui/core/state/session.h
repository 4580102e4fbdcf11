#pragma once

// The signed-in session that account data belongs to. A new sign-in, or another account, is a new
// generation, so that nothing read in one session lands in the next.
//
// A provider that reads account data says so once, in its options (`.sessionScoped = true`,
// element.h): every build follows the session, so a sign-out or another sign-in builds it anew and
// what it held leaves at once; signed out a computed kind runs no body; a token taken in a session
// ends with it. A record store (record_store.h) follows the session in its base.

#include "core/state/provider.h"

#include <QtGlobal>

#include <optional>
#include <stdexcept>

namespace core::state {

struct SessionScope {
  quint64 generation = 0;

  friend bool operator==(const SessionScope&, const SessionScope&) = default;
};

// Present while an account is signed in, none while signed out. The state layer knows no account:
// the default holds one session for the whole run, and the app's root scope (and tests that sign
// out) install the derivation from the account status.
extern const Provider<std::optional<SessionScope>> sessionScopeProvider;

// Why a sign-in-only record was not read or written: the session it belonged to ended, or none is
// signed in.
class SessionEnded final : public std::runtime_error {
 public:
  SessionEnded() : std::runtime_error("the session ended") {}
};

}  // namespace core::state
