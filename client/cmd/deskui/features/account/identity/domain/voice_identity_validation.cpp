/*
 * Holds the node's answers to fixed conditions; the validate functions throw at the first that
 * fails and return silently otherwise. Answers tied to a profile are checked for missing parts
 * first, then for their authority against the caller's scope, then entry by entry, so a changed
 * profile is reported before the entries are read. Guest lists and mutations both end in
 * validateGuest. No state is kept between calls: the caller hands in the earlier download event,
 * and catalogAllowsAccess does not repeat the catalogue checks, so validateCapabilityCatalog has
 * to come first.
 */
#include "features/account/identity/domain/voice_identity_validation.h"

#include "core/services/state_error.h"
#include "core/utils/text_rules.h"

#include <QSet>

namespace features::identity {

namespace {

constexpr int kDigestBytes = 32;

// Never returns, so callers may dereference an optional right after the check that rejects its
// absence.
[[noreturn]] void reject(const char* message) { throw core::services::StateError(QString::fromUtf8(message)); }

bool blank(const QString& text) { return core::utils::trimmed(text).isEmpty(); }

// The number may be one the enum does not list: 9 matches no case and gives none, just as 0 does,
// and validCatalogCapability refuses both.
GuestCapabilityDetail detailOfKind(int kind) {
  switch (static_cast<GuestManageableCapabilityKind>(kind)) {
    case GuestManageableCapabilityKind::knowledgeBase:
      return GuestCapabilityDetail::knowledge;
    case GuestManageableCapabilityKind::workspaceFile:
      return GuestCapabilityDetail::workspaceFile;
    case GuestManageableCapabilityKind::memory:
      return GuestCapabilityDetail::memory;
    case GuestManageableCapabilityKind::plugin:
      return GuestCapabilityDetail::plugin;
    case GuestManageableCapabilityKind::localInference:
      return GuestCapabilityDetail::localInference;
    case GuestManageableCapabilityKind::unspecified:
      break;
  }
  return GuestCapabilityDetail::none;
}

// The access's kind picks the detail the entry must have, then the operation must be listed there.
// Knowledge and plugin accesses also need a non-blank id and an entry that demands one.
bool accessMatches(const GuestManageableCapability& c, const AgentResourceAccess& access) {
  switch (access.resource) {
    case AgentResourceKind::knowledge:
      return c.detail == GuestCapabilityDetail::knowledge && !blank(access.knowledgeBaseId) && c.concreteIdRequired &&
             c.allowedOperations.contains(access.operation);
    // Operation and scope must both be listed: with operations {1, 2} and scopes {1}, operation 2
    // in scope 1 matches but operation 2 in scope 2 does not. An access that names a configured
    // root never matches.
    case AgentResourceKind::fileSystem:
      return c.detail == GuestCapabilityDetail::workspaceFile && access.configuredRootId.isEmpty() &&
             c.allowedOperations.contains(access.operation) && c.allowedScopes.contains(access.scope);
    case AgentResourceKind::memory:
      return c.detail == GuestCapabilityDetail::memory && c.allowedOperations.contains(access.operation);
    case AgentResourceKind::plugin:
      return c.detail == GuestCapabilityDetail::plugin && !blank(access.pluginId) && c.concreteIdRequired &&
             c.allowedOperations.contains(access.operation);
    case AgentResourceKind::compute:
      return c.detail == GuestCapabilityDetail::localInference && c.allowedOperations.contains(access.operation);
    default:
      return false;
  }
}

}  // namespace

void VoiceIdentityValidation::validateAuthority(const std::optional<ProfileAuthority>& authority,
                                                const core::services::ProfileIdentityScope& scope) {
  // The two generations differ in signedness, so the record's is cast to signed before the
  // comparison. The null test has to stay first, as the rest dereferences the authority.
  if (!authority || authority->profileId != scope.profileId ||
      static_cast<qint64>(authority->generation) != scope.generation) {
    reject("声纹 Profile authority 已变化");
  }
}

void VoiceIdentityValidation::validateIdentity(const VoiceIdentityState& state,
                                               const core::services::ProfileIdentityScope& scope) {
  if (state.requestError || !state.authority || !state.model || !state.protection) {
    reject("Node 声纹状态不完整");
  }
  validateAuthority(state.authority, scope);
}

void VoiceIdentityValidation::validateTemplates(const ListVoiceIdentitiesResponse& list,
                                                const core::services::ProfileIdentityScope& scope) {
  if (list.requestError || !list.authority) {
    reject("Node 模板列表不可用");
  }
  validateAuthority(list.authority, scope);
  for (const auto& record : list.templates) {
    // An empty list passes. The status is not examined, so revoked and deleted templates pass too
    // and callers must tell them apart.
    if (blank(record.templateId) || record.templateRevision == 0 ||
        record.subject == VoiceIdentitySubjectKind::unspecified) {
      reject("Node 返回无效模板元数据");
    }
  }
}

bool VoiceIdentityValidation::validCatalogCapability(const GuestManageableCapability& capability) {
  const auto& decisions = capability.allowedDecisions;
  // The size test guards the two index reads after it. Ask and allow are accepted in either order,
  // but deny or a third entry fails.
  if (decisions.size() != 2 || decisions[0] == decisions[1] ||
      !decisions.contains(AgentPermissionDecision::ask) || !decisions.contains(AgentPermissionDecision::allow)) {
    return false;
  }
  // Availability and reason must agree: available goes with no reason, unavailable needs one, and
  // an unspecified availability fails either way.
  if (capability.availability == GuestCapabilityAvailability::available) {
    if (capability.unavailableReason != GuestCapabilityUnavailableReason::unspecified) {
      return false;
    }
  } else if (capability.availability != GuestCapabilityAvailability::unavailable ||
             capability.unavailableReason == GuestCapabilityUnavailableReason::unspecified) {
    return false;
  }
  const auto wanted = detailOfKind(capability.kind);
  return wanted != GuestCapabilityDetail::none && capability.detail == wanted;
}

void VoiceIdentityValidation::validateCapabilityCatalog(const GuestCapabilityCatalog& catalog,
                                                        const core::services::ProfileIdentityScope& scope) {
  if (catalog.error || !catalog.authority || catalog.catalogRevision == 0 ||
      catalog.catalogSha256.size() != kDigestBytes || catalog.capabilities.isEmpty()) {
    reject("Node Guest 能力目录不可用");
  }
  validateAuthority(catalog.authority, scope);
  // Holds the last accepted kind. Kinds 1, 3, 5 pass, since gaps are allowed; 1, 1 fails at the
  // second entry because 1 is not above 1.
  int previous = 0;
  for (const auto& capability : catalog.capabilities) {
    // Strictly ascending from above 0: no unspecified kind, no repeat.
    if (capability.kind <= previous || capability.routeCeiling != GuestExecutionRouteCeiling::localNode ||
        !validCatalogCapability(capability)) {
      reject("Node Guest 能力目录不符合闭集合同");
    }
    previous = capability.kind;
  }
}

void VoiceIdentityValidation::validateGuest(const ProfileGuest& guest, const core::services::ProfileIdentityScope& scope) {
  if (!guest.authority || blank(guest.guestId) || blank(guest.displayName) || guest.revision == 0 ||
      guest.status == GuestStatus::unspecified) {
    reject("Node 返回无效 Guest");
  }
  validateAuthority(guest.authority, scope);
  // Grant ids need to be unique within this guest only; the set starts empty for each guest.
  QSet<QString> seen;
  for (const auto& grant : guest.grants) {
    if (blank(grant.grantId) || grant.revision == 0 || seen.contains(grant.grantId)) {
      reject("Node 返回无效 Guest grant 标识");
    }
    seen.insert(grant.grantId);
  }
}

void VoiceIdentityValidation::validateGuests(const ListGuestsResponse& list,
                                             const core::services::ProfileIdentityScope& scope) {
  if (list.error || !list.authority) {
    reject("Node Guest 列表不可用");
  }
  validateAuthority(list.authority, scope);
  for (const auto& guest : list.guests) {
    validateGuest(guest, scope);
  }
}

void VoiceIdentityValidation::validateMutation(const GuestMutationResponse& response,
                                               const core::services::ProfileIdentityScope& scope) {
  // Success alone is not enough: the error flag must be clear and the changed guest present,
  // because it is dereferenced below.
  if (!response.success || response.error || !response.guest) {
    reject("Guest 变更未被 Node 接受");
  }
  validateGuest(*response.guest, scope);
}

void VoiceIdentityValidation::validateDownload(const VoiceIdentityModelDownloadProgress& event,
                                               const QString& requestedModelId,
                                               const std::optional<VoiceIdentityModelDownloadProgress>& previous) {
  // Equal values are not backwards, so a repeated event passes. After 500 bytes in downloading,
  // 500 bytes in verifying is accepted and 400 bytes in any stage is refused. As failed has the
  // highest number, it can follow every other stage. Without a previous event there is nothing to
  // go back from.
  const bool backwards = previous && (event.downloadedBytes < previous->downloadedBytes ||
                                      static_cast<int>(event.stage) < static_cast<int>(previous->stage));
  if (event.modelId != requestedModelId || blank(event.requestId) ||
      event.stage == VoiceIdentityModelDownloadStage::unspecified || event.downloadedBytes > event.totalBytes ||
      backwards) {
    reject("Node 返回无效声纹模型下载事件");
  }
}

bool VoiceIdentityValidation::catalogAllowsAccess(const GuestCapabilityCatalog& catalog,
                                                  const AgentResourceAccess& access,
                                                  AgentPermissionDecision decision) {
  // One entry must meet all the conditions by itself; they are not gathered across entries. In a
  // validated catalogue no entry lists deny, so asking with that decision gives false, as does an
  // empty catalogue.
  for (const auto& capability : catalog.capabilities) {
    if (capability.delegable && capability.allowedDecisions.contains(decision) &&
        capability.availability == GuestCapabilityAvailability::available && accessMatches(capability, access)) {
      return true;
    }
  }
  return false;
}

}  // namespace features::identity
