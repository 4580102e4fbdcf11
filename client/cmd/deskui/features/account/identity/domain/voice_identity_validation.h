#pragma once

// The closed contract the client holds the node agent to for voice identity and guests. Every
// rejection throws core::services::StateError with its message, and nothing of a rejected answer
// is used.

#include "core/services/profile_identity_scope.h"
#include "features/account/identity/domain/voice_identity_records.h"

#include <optional>

namespace features::identity {

struct VoiceIdentityValidation {
  static void validateAuthority(const std::optional<ProfileAuthority>& authority,
                                const core::services::ProfileIdentityScope& scope);
  static void validateIdentity(const VoiceIdentityState& state, const core::services::ProfileIdentityScope& scope);
  static void validateTemplates(const ListVoiceIdentitiesResponse& list,
                                const core::services::ProfileIdentityScope& scope);
  static void validateCapabilityCatalog(const GuestCapabilityCatalog& catalog,
                                        const core::services::ProfileIdentityScope& scope);
  static void validateGuests(const ListGuestsResponse& list, const core::services::ProfileIdentityScope& scope);
  static void validateGuest(const ProfileGuest& guest, const core::services::ProfileIdentityScope& scope);
  static void validateMutation(const GuestMutationResponse& response,
                               const core::services::ProfileIdentityScope& scope);
  // previous: the last accepted event of the same download, if any.
  static void validateDownload(const VoiceIdentityModelDownloadProgress& event, const QString& requestedModelId,
                               const std::optional<VoiceIdentityModelDownloadProgress>& previous);

  [[nodiscard]] static bool validCatalogCapability(const GuestManageableCapability& capability);
  // Whether a grant of this access and decision may be put under the catalogue.
  [[nodiscard]] static bool catalogAllowsAccess(const GuestCapabilityCatalog& catalog,
                                                const AgentResourceAccess& access, AgentPermissionDecision decision);
};

}  // namespace features::identity
