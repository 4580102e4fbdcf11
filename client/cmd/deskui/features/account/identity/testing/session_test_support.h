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

inline QCoro::Task<auth::AuthStatus> testFlagStatus(core::state::Ref& ref, const core::state::StateProvider<bool>& signedIn) {
  co_return ref.watch(signedIn) ? testSignedIn() : auth::AuthStatus::signedOut();
}

// The same with the sign-in as a flag: signed in as "u1" while `signedIn` holds true.
inline std::vector<core::state::Override> sessionFollowing(const core::state::StateProvider<bool>& signedIn) {
  return {auth::authStatusProvider.overrideWith(
              [&signedIn](core::state::Ref& ref) { return testFlagStatus(ref, signedIn); }),
          signedInSessionScope()};
}

}  // namespace features::identity::testing
