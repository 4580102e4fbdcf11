#pragma once

// The signed-in session that sign-in-only state belongs to. A new sign-in, or another account,
// is a new generation, so that nothing read in one session lands in the next.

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

// What every sign-in-only read goes through: it watches the session, so a sign-out rebuilds the
// reader at once (what it held leaves) and a sign-in reads anew. False while signed out: the
// reader then calls nothing and holds nothing.
[[nodiscard]] bool followSession(Ref& ref);

// Why a sign-in-only record was not read or written: the session it belonged to ended, or none is
// signed in.
class SessionEnded final : public std::runtime_error {
 public:
  SessionEnded() : std::runtime_error("the session ended") {}
};

}  // namespace core::state
