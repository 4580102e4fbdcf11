#include "features/account/identity/domain/profile_identity_scope.h"

#include "core/utils/text_rules.h"

namespace features::identity {

std::optional<core::services::ProfileIdentityScope> profileIdentityScopeOf(
    const core::state::AsyncValue<auth::AuthStatus>& status) {
  // A re-read (certificate sync, sign-in, auth-required) keeps the previous value while it runs;
  // the account it shows is still the one in force, and dropping the scope meanwhile would discard
  // every scope-keyed controller (unsaved edits, downloads, saves) only to rebuild it equal.
  if (status.hasError() || !status.hasValue()) {
    return std::nullopt;
  }
  const auto& value = *status.valueOrNone();
  if (!value.loggedIn || value.profileRuntimeState != auth::ProfileRuntimeState::ready ||
      core::utils::isBlank(value.activeProfileId) || value.profileGeneration <= 0) {
    return std::nullopt;
  }
  return core::services::ProfileIdentityScope{value.activeProfileId, value.profileGeneration};
}

core::state::Override signedInProfileIdentityScope() {
  return core::services::profileIdentityScopeProvider.overrideWith(
      [](core::state::Ref& ref) { return profileIdentityScopeOf(ref.watch(auth::authStatusProvider)); });
}

}  // namespace features::identity
