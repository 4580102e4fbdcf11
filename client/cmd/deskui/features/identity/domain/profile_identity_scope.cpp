/*
 * Derives the profile scope from the account status and feeds it to the shared scope provider
 * through an override.
 */
#include "features/identity/domain/profile_identity_scope.h"

#include "core/utils/text_rules.h"

namespace features::identity {

std::optional<core::services::ProfileIdentityScope> profileIdentityScopeOf(
    const core::state::AsyncValue<auth::AuthStatus>& status) {
  // isLoading() also holds while a reload or refresh keeps the previous value visible.
  if (status.isLoading() || status.hasError() || !status.hasValue()) {
    return std::nullopt;
  }
  // Dereferencing is valid only after the hasValue() check above.
  const auto& value = *status.valueOrNone();
  // The generation must be positive here because the gateway refuses any answer whose generation
  // is not.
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
