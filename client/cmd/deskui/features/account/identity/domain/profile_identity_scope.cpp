#include "features/account/identity/domain/profile_identity_scope.h"

#include "core/utils/text_rules.h"

#include <memory>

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

namespace {

// The sign-in the current generation stands for; kept for the life of the scope.
struct SessionMemory {
  bool signedIn = false;
  QString userId;
  quint64 generation = 0;
};

const core::state::Provider<std::shared_ptr<SessionMemory>> sessionMemoryProvider(
    [](core::state::Ref&) { return std::make_shared<SessionMemory>(); }, {.name = "sessionMemoryProvider"});

}  // namespace

core::state::Override signedInSessionScope() {
  return core::services::sessionScopeProvider.overrideWith(
      [](core::state::Ref& ref) -> std::optional<core::services::SessionScope> {
        const auto memory = ref.watch(sessionMemoryProvider);
        const bool signedIn = ref.watch(auth::isLoggedInProvider);
        // The user id only tells one account from another; a status that reloads keeps the last one.
        const auto status = ref.watch(auth::authStatusProvider).valueOrNone();
        const QString userId = signedIn && status ? status->userId : QString();
        if (signedIn && (!memory->signedIn || userId != memory->userId)) {
          ++memory->generation;
        }
        memory->signedIn = signedIn;
        memory->userId = userId;
        if (!signedIn) return std::nullopt;
        return core::services::SessionScope{memory->generation};
      });
}

}  // namespace features::identity
