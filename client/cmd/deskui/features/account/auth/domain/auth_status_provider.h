#pragma once

// The signed-in state as the node agent reports it, and the flag derived from it. Until
// storage set-up is complete the node agent is not asked: the account it last reported stands
// (signed out when it reported none), so a node agent that is lost and comes back is not a sign-out.

#include "core/state/state.h"
#include "features/account/auth/domain/auth_gateway.h"
#include "features/account/auth/domain/auth_models.h"

#include <memory>
#include <optional>

namespace features::auth {

// Whether storage set-up is complete. The root scope overrides it with the storage set-up
// readiness, whose failure is its failure; the default answers ready.
extern const core::state::FutureProvider<bool> authStorageReadyProvider;

// What the node agent last said of the account in one container: its last answer to the status
// call, and whether an account action it confirmed since has signed the account out.
class AuthStatusMemory final {
 public:
  [[nodiscard]] const std::optional<AuthStatus>& lastAnswer() const { return lastAnswer_; }
  [[nodiscard]] bool signOutConfirmed() const { return signOutConfirmed_; }
  void answered(const AuthStatus& status);
  // The node agent confirmed a sign-out (true) or a sign-in (false) that no status read has shown yet.
  void actionConfirmed(bool signedOut);

 private:
  std::optional<AuthStatus> lastAnswer_;
  bool signOutConfirmed_ = false;
};
extern const core::state::Provider<std::shared_ptr<AuthStatusMemory>> authStatusMemoryProvider;

// The account status, computed again whenever the storage readiness computes anew (a reconnect
// included). Not ready: the last answer, else the empty status, without a call. Ready: the node
// agent's answer; a failed call is the future's error, except after a sign-out the node agent
// confirmed, which stands (and is logged). A failure of the readiness is the future's error.
// Kept for the whole run.
extern const core::state::FutureProvider<AuthStatus> authStatusProvider;

// The signed-in flag of the latest status; while the status reloads or has failed, the last
// known flag; false while nothing is known, and from a sign-out the node agent confirmed until a
// status is read again.
[[nodiscard]] bool lastKnownSignedIn(const core::state::AsyncValue<AuthStatus>& status);
extern const core::state::Provider<bool> isLoggedInProvider;

}  // namespace features::auth
