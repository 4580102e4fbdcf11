#pragma once

// Test support: a scope whose sign-in the test sets. The account status is what the test's state
// provider holds, and the session derives from it as App derives it.

#include "core/state/state.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_identity_scope.h"

#include <vector>

namespace features::identity::testing {

inline auth::AuthStatus testSignedIn() { return auth::AuthStatus{.loggedIn = true, .userId = QStringLiteral("u1")}; }

inline QCoro::Task<auth::AuthStatus> testAccountStatus(core::state::Ref& ref,
                                                       const core::state::StateProvider<auth::AuthStatus>& account) {
  co_return ref.watch(account);
}

// `account` is a namespace-scope provider of the test.
inline std::vector<core::state::Override> sessionFollowing(const core::state::StateProvider<auth::AuthStatus>& account) {
  return {auth::authStatusProvider.overrideWith(
              [&account](core::state::Ref& ref) { return testAccountStatus(ref, account); }),
          signedInSessionScope()};
}

}  // namespace features::identity::testing
