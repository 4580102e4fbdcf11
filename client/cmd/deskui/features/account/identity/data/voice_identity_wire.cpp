/*
 * Translates the protobuf messages of the voice identity and guest services into the client's
 * domain types, and a resource access back again. Small helpers convert enums, ids and digests,
 * and the larger mappers are built from them, down from a guest list to its guests, their grants
 * and the access in each rule. Nothing here judges an answer: absent submessages leave the target
 * at its default, unknown enum numbers mostly become 0, and errors are reduced to a flag. Deciding
 * whether the result is acceptable is left to the caller.
 */
#include "features/account/identity/data/voice_identity_wire.h"
#include "protocol/common/wire.h"

namespace features::identity::wire {

namespace speech = vantrel::facade::speech;
namespace guest = vantrel::facade::identity::guest;
namespace llm = vantrel::facade::llm;

namespace {

// Proto3 enums are open, so a newer agent may send numbers this client does not know. With last =
// 2, the value 2 is kept, while 3 and -1 both become 0. When an enum gains a value, last must grow
// with it, or the new value is read as 0. The numbering of E must match the protocol's.
template <class E>
E enumOf(int value, int last) {
  return value >= 0 && value <= last ? static_cast<E>(value) : static_cast<E>(0);
}

ProfileAuthority authorityOf(const vantrel::facade::identity::ProfileAuthority& authority) {
  return ProfileAuthority{QString::fromStdString(authority.profile_id()), authority.generation()};
}

using protocol::common::fromStd;

// The length is passed explicitly because a digest is binary and may contain zero bytes, which
// would cut off a C string.
QByteArray bytes(const std::string& value) { return QByteArray(value.data(), static_cast<qsizetype>(value.size())); }

// Copies repeated enum values as bare numbers, in order and without enumOf's range check, so
// unknown operations and scopes keep their numbers.
template <class Repeated>
QList<int> numbers(const Repeated& values) {
  QList<int> out;
  out.reserve(values.size());
  for (const int value : values) {
    out.append(value);
  }
  return out;
}

VoiceIdentityModelState modelOf(const speech::VoiceIdentityModelState& model) {
  return VoiceIdentityModelState{
      .modelId = fromStd(model.model_id()),
      .installState = enumOf<VoiceIdentityModelInstallState>(model.install_state(), 7),
      .reenrollmentRequired = model.reenrollment_required(),
  };
}

// Shared by grant rules and the catalog's allowed decisions, so both read an unknown decision as
// 0.
AgentPermissionDecision decisionOf(int value) { return enumOf<AgentPermissionDecision>(value, 3); }

}  // namespace

VoiceIdentityProtectionState protectionOf(const speech::VoiceIdentityProtectionState& state) {
  VoiceIdentityProtectionState out;
  // Protobuf returns a default instance for a submessage that was not sent. Without this check, a
  // missing authority would look like one with an empty profile id and generation 0.
  if (state.has_authority()) {
    out.authority = authorityOf(state.authority());
  }
  out.enabled = state.enabled();
  out.revision = state.revision();
  // Keeps only whether an error was present; its content does not get past this point.
  out.requestError = state.has_request_error();
  return out;
}

// Maps the model and protection parts when they were sent. The protection part brings an authority
// of its own, which is not compared here with the outer one.
VoiceIdentityState identityStateOf(const speech::VoiceIdentityState& state) {
  VoiceIdentityState out;
  if (state.has_authority()) {
    out.authority = authorityOf(state.authority());
  }
  if (state.has_model()) {
    out.model = modelOf(state.model());
  }
  if (state.has_protection()) {
    out.protection = protectionOf(state.protection());
  }
  out.identityRevision = state.identity_revision();
  out.enrolledIdentityCount = state.enrolled_identity_count();
  out.requestError = state.has_request_error();
  return out;
}

// A single record carries no authority, so a caller cannot check its profile from the record
// alone.
VoiceTemplateRecord templateOf(const speech::VoiceTemplateRecord& record) {
  return VoiceTemplateRecord{
      .templateId = fromStd(record.template_id()),
      .subject = enumOf<VoiceIdentitySubjectKind>(record.subject(), 2),
      .guestId = fromStd(record.guest_id()),
      .status = enumOf<VoiceIdentityRecordStatus>(record.status(), 3),
      .templateRevision = record.template_revision(),
      .consentRevision = record.consent_revision(),
      .requestError = record.has_request_error(),
  };
}

ListVoiceIdentitiesResponse templatesOf(const speech::ListVoiceIdentitiesResponse& list) {
  ListVoiceIdentitiesResponse out;
  if (list.has_authority()) {
    out.authority = authorityOf(list.authority());
  }
  // Order and duplicates are kept as sent.
  for (const auto& record : list.templates()) {
    out.templates.append(templateOf(record));
  }
  out.requestError = list.has_request_error();
  return out;
}

// The ids and the subject come back as the agent states them, so a caller can compare them with
// what it asked for.
VoiceIdentityEnrollmentOperation operationOf(const speech::VoiceIdentityEnrollmentOperation& operation) {
  VoiceIdentityEnrollmentOperation out;
  out.operationId = fromStd(operation.operation_id());
  if (operation.has_authority()) {
    out.authority = authorityOf(operation.authority());
  }
  out.mediaSessionId = fromStd(operation.media_session_id());
  out.mediaSessionGeneration = fromStd(operation.media_session_generation());
  out.subject = enumOf<VoiceIdentitySubjectKind>(operation.subject(), 2);
  out.requestError = operation.has_request_error();
  return out;
}

// The byte counts are passed on unchecked. An unset total reads as 0, so test it before dividing
// to get a percentage.
VoiceIdentityModelDownloadProgress progressOf(const speech::VoiceIdentityModelDownloadProgress& progress) {
  return VoiceIdentityModelDownloadProgress{
      .requestId = fromStd(progress.request_id()),
      .modelId = fromStd(progress.model_id()),
      .stage = enumOf<VoiceIdentityModelDownloadStage>(progress.stage(), 7),
      .currentFile = fromStd(progress.current_file()),
      .downloadedBytes = progress.downloaded_bytes(),
      .totalBytes = progress.total_bytes(),
  };
}

// The oneof case picks the resource, and with it the meaning of the operation number. For the
// known kinds toProto is the reverse.
AgentResourceAccess accessOf(const llm::AgentResourceAccess& access) {
  AgentResourceAccess out;
  switch (access.resource_case()) {
    case llm::AgentResourceAccess::kKnowledge:
      return AgentResourceAccess::knowledge(access.knowledge().operation(), fromStd(access.knowledge().knowledge_base_id()));
    case llm::AgentResourceAccess::kFileSystem:
      out = AgentResourceAccess::fileSystem(access.file_system().operation(), access.file_system().scope());
      // The factory takes just the operation and the scope, so the configured root is added
      // afterwards. Returning the factory's result directly would lose it.
      out.configuredRootId = fromStd(access.file_system().configured_root_id());
      return out;
    case llm::AgentResourceAccess::kMemory:
      return AgentResourceAccess::memory(access.memory().operation());
    case llm::AgentResourceAccess::kPlugin:
      return AgentResourceAccess::plugin(access.plugin().operation(), fromStd(access.plugin().plugin_id()));
    case llm::AgentResourceAccess::kCompute:
      return AgentResourceAccess::compute(access.compute().operation());
    // An access that names no resource stays at its defaults.
    case llm::AgentResourceAccess::RESOURCE_NOT_SET:
      return out;
    // The oneof's field number is stored as the kind, so it must not coincide with an
    // AgentResourceKind that means something else. The operation and ids are not copied, and
    // toProto turns such an access into an empty message.
    default:
      // Kinds a guest can never hold; kept only as "some other resource".
      out.resource = static_cast<AgentResourceKind>(access.resource_case());
      return out;
  }
}

// Builds the message for the chosen resource. Calling a mutable_ accessor is what selects the
// oneof member, so it happens even when the id is empty. The numbers are cast without a range
// check: fileSystem(1, 4) goes out as operation READ in scope TEMPORARY.
llm::AgentResourceAccess toProto(const AgentResourceAccess& access) {
  llm::AgentResourceAccess out;
  switch (access.resource) {
    case AgentResourceKind::knowledge:
      out.mutable_knowledge()->set_operation(static_cast<llm::AgentKnowledgeOperation>(access.operation));
      out.mutable_knowledge()->set_knowledge_base_id(access.knowledgeBaseId.toStdString());
      break;
    case AgentResourceKind::fileSystem:
      out.mutable_file_system()->set_operation(static_cast<llm::AgentFileSystemOperation>(access.operation));
      out.mutable_file_system()->set_scope(static_cast<llm::AgentFileSystemScope>(access.scope));
      out.mutable_file_system()->set_configured_root_id(access.configuredRootId.toStdString());
      break;
    case AgentResourceKind::memory:
      out.mutable_memory()->set_operation(static_cast<llm::AgentMemoryOperation>(access.operation));
      break;
    case AgentResourceKind::plugin:
      out.mutable_plugin()->set_operation(static_cast<llm::AgentPluginOperation>(access.operation));
      out.mutable_plugin()->set_plugin_id(access.pluginId.toStdString());
      break;
    case AgentResourceKind::compute:
      out.mutable_compute()->set_operation(static_cast<llm::AgentComputeOperation>(access.operation));
      break;
    // The resource stays unset, so the receiver sees an access without any resource.
    default:
      break;
  }
  return out;
}

// Maps one guest with all its grants, in the order sent. A grant with missing parts is still
// added, so the number of grants matches the answer.
ProfileGuest guestOf(const guest::ProfileGuest& wire) {
  ProfileGuest out;
  if (wire.has_authority()) {
    out.authority = authorityOf(wire.authority());
  }
  out.guestId = fromStd(wire.guest_id());
  out.displayName = fromStd(wire.display_name());
  out.remark = fromStd(wire.remark());
  out.status = enumOf<GuestStatus>(wire.status(), 2);
  out.revision = wire.revision();
  out.consentRevision = wire.consent_revision();
  out.grantSetRevision = wire.grant_set_revision();
  out.grantSetSha256 = bytes(wire.grant_set_sha256());
  for (const auto& grant : wire.grants()) {
    ProfileGuestGrant g;
    g.grantId = fromStd(grant.grant_id());
    // Two gaps stay distinguishable: a grant without a rule leaves the optional empty, while a
    // rule without an access is present with a default access.
    if (grant.has_rule()) {
      AgentPermissionRule rule;
      if (grant.rule().has_access()) {
        rule.access = accessOf(grant.rule().access());
      }
      rule.decision = decisionOf(grant.rule().decision());
      g.rule = rule;
    }
    // The highest known ceiling is 1. A value of 2 from a newer agent becomes 0 and is not taken
    // for the local node.
    g.routeCeiling = enumOf<GuestExecutionRouteCeiling>(grant.route_ceiling(), 1);
    g.revision = grant.revision();
    g.digestSha256 = bytes(grant.digest_sha256());
    out.grants.append(std::move(g));
  }
  return out;
}

ListGuestsResponse guestsOf(const guest::ListGuestsResponse& list) {
  ListGuestsResponse out;
  if (list.has_authority()) {
    out.authority = authorityOf(list.authority());
  }
  for (const auto& g : list.guests()) {
    out.guests.append(guestOf(g));
  }
  out.error = list.has_error();
  return out;
}

// Maps the capabilities a guest may be given. Their order is kept, and an entry with unknown parts
// is still listed.
GuestCapabilityCatalog catalogOf(const guest::GetGuestCapabilityCatalogResponse& catalog) {
  GuestCapabilityCatalog out;
  if (catalog.has_authority()) {
    out.authority = authorityOf(catalog.authority());
  }
  out.catalogRevision = catalog.catalog_revision();
  out.catalogSha256 = bytes(catalog.catalog_sha256());
  out.error = catalog.has_error();
  for (const auto& c : catalog.capabilities()) {
    GuestManageableCapability capability;
    // Taken over without enumOf, so an unknown kind keeps its number where the other enums fall
    // back to 0.
    capability.kind = c.kind();
    // An unknown decision is added as 0 and not skipped, so the list keeps its length.
    for (const int decision : c.allowed_decisions()) {
      capability.allowedDecisions.append(decisionOf(decision));
    }
    capability.routeCeiling = enumOf<GuestExecutionRouteCeiling>(c.route_ceiling(), 1);
    capability.delegable = c.delegable();
    capability.availability = enumOf<GuestCapabilityAvailability>(c.availability(), 2);
    capability.unavailableReason = enumOf<GuestCapabilityUnavailableReason>(c.unavailable_reason(), 3);
    // The detail decides which lists are filled. Scopes exist for workspace files alone, and a
    // concrete id can be demanded for knowledge and plugins; elsewhere those fields keep their
    // defaults.
    switch (c.detail_case()) {
      case guest::GuestManageableCapability::kKnowledge:
        capability.detail = GuestCapabilityDetail::knowledge;
        capability.allowedOperations = numbers(c.knowledge().allowed_operations());
        capability.concreteIdRequired = c.knowledge().concrete_knowledge_base_id_required();
        break;
      case guest::GuestManageableCapability::kWorkspaceFile:
        capability.detail = GuestCapabilityDetail::workspaceFile;
        capability.allowedOperations = numbers(c.workspace_file().allowed_operations());
        capability.allowedScopes = numbers(c.workspace_file().allowed_scopes());
        break;
      case guest::GuestManageableCapability::kMemory:
        capability.detail = GuestCapabilityDetail::memory;
        capability.allowedOperations = numbers(c.memory().allowed_operations());
        break;
      case guest::GuestManageableCapability::kPlugin:
        capability.detail = GuestCapabilityDetail::plugin;
        capability.allowedOperations = numbers(c.plugin().allowed_operations());
        capability.concreteIdRequired = c.plugin().concrete_plugin_id_required();
        break;
      case guest::GuestManageableCapability::kLocalInference:
        capability.detail = GuestCapabilityDetail::localInference;
        capability.allowedOperations = numbers(c.local_inference().allowed_operations());
        break;
      // The capability is still appended below, with its detail left at the default.
      case guest::GuestManageableCapability::DETAIL_NOT_SET:
        break;
    }
    out.capabilities.append(std::move(capability));
  }
  return out;
}

// Success and guest are independent: an answer may report success without a guest, and then the
// optional stays empty. Callers must check both before using the guest.
GuestMutationResponse mutationOf(const guest::GuestMutationResponse& response) {
  GuestMutationResponse out;
  out.success = response.success();
  if (response.has_guest()) {
    out.guest = guestOf(response.guest());
  }
  out.error = response.has_error();
  return out;
}

}  // namespace features::identity::wire
