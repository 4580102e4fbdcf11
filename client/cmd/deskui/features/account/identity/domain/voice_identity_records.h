#pragma once

// Client records of the voice identity service and of the guest service. The data layer maps the
// node agent's answers into these as they came (presence kept, unknown enum numbers read as 0);
// every check is made by the voice identity state holder, so nothing here is trusted yet.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace features::identity {

// The profile an answer names.
struct ProfileAuthority {
  QString profileId;
  quint64 generation = 0;
  friend bool operator==(const ProfileAuthority&, const ProfileAuthority&) = default;
};

enum class VoiceIdentitySubjectKind { unspecified = 0, owner = 1, guest = 2 };

enum class VoiceIdentityRecordStatus { unspecified = 0, active = 1, revoked = 2, deleted = 3 };

enum class VoiceIdentityModelInstallState {
  unspecified = 0,
  notInstalled = 1,
  downloading = 2,
  verifying = 3,
  probing = 4,
  active = 5,
  reenrollmentRequired = 6,
  failed = 7,
};

// The numbers order the stages; a download never goes back.
enum class VoiceIdentityModelDownloadStage {
  unspecified = 0,
  preparing = 1,
  downloading = 2,
  verifying = 3,
  probing = 4,
  committing = 5,
  completed = 6,
  failed = 7,
};

struct VoiceIdentityModelState {
  QString modelId;
  VoiceIdentityModelInstallState installState = VoiceIdentityModelInstallState::unspecified;
  bool reenrollmentRequired = false;
  friend bool operator==(const VoiceIdentityModelState&, const VoiceIdentityModelState&) = default;
};

struct VoiceIdentityProtectionState {
  std::optional<ProfileAuthority> authority;
  bool enabled = false;
  quint64 revision = 0;
  bool requestError = false;
  friend bool operator==(const VoiceIdentityProtectionState&, const VoiceIdentityProtectionState&) = default;
};

struct VoiceIdentityState {
  std::optional<ProfileAuthority> authority;
  std::optional<VoiceIdentityModelState> model;
  std::optional<VoiceIdentityProtectionState> protection;
  quint64 identityRevision = 0;
  quint32 enrolledIdentityCount = 0;
  bool requestError = false;
  friend bool operator==(const VoiceIdentityState&, const VoiceIdentityState&) = default;
};

struct VoiceTemplateRecord {
  QString templateId;
  VoiceIdentitySubjectKind subject = VoiceIdentitySubjectKind::unspecified;
  QString guestId;
  VoiceIdentityRecordStatus status = VoiceIdentityRecordStatus::unspecified;
  quint64 templateRevision = 0;
  quint64 consentRevision = 0;
  bool requestError = false;
  friend bool operator==(const VoiceTemplateRecord&, const VoiceTemplateRecord&) = default;
};

struct ListVoiceIdentitiesResponse {
  std::optional<ProfileAuthority> authority;
  QList<VoiceTemplateRecord> templates;
  bool requestError = false;
};

struct VoiceIdentityEnrollmentOperation {
  QString operationId;
  std::optional<ProfileAuthority> authority;
  QString mediaSessionId;
  QString mediaSessionGeneration;
  VoiceIdentitySubjectKind subject = VoiceIdentitySubjectKind::unspecified;
  bool requestError = false;
  friend bool operator==(const VoiceIdentityEnrollmentOperation&, const VoiceIdentityEnrollmentOperation&) = default;
};

struct VoiceIdentityModelDownloadProgress {
  QString requestId;
  QString modelId;
  VoiceIdentityModelDownloadStage stage = VoiceIdentityModelDownloadStage::unspecified;
  QString currentFile;
  quint64 downloadedBytes = 0;
  quint64 totalBytes = 0;
  friend bool operator==(const VoiceIdentityModelDownloadProgress&, const VoiceIdentityModelDownloadProgress&) = default;
};

// ---- Guests and their grants ----

enum class AgentPermissionDecision { unspecified = 0, deny = 1, ask = 2, allow = 3 };

// The member of an agent resource access; the numbers are the wire's oneof field numbers.
enum class AgentResourceKind {
  none = 0,
  fileSystem = 1,
  network = 2,
  integration = 3,
  device = 4,
  knowledge = 5,
  memory = 6,
  plugin = 7,
  compute = 8,
  collaboration = 9,
  localProcess = 10,
  transfer = 11,
};

// One resource access of an agent permission rule. `operation` and `scope` are the wire numbers
// of the member's own enums; only the fields of the member set are meaningful.
struct AgentResourceAccess {
  AgentResourceKind resource = AgentResourceKind::none;
  int operation = 0;
  int scope = 0;  // file system only
  QString configuredRootId;  // file system only
  QString knowledgeBaseId;
  QString pluginId;

  [[nodiscard]] static AgentResourceAccess knowledge(int operation, QString knowledgeBaseId);
  [[nodiscard]] static AgentResourceAccess fileSystem(int operation, int scope);
  [[nodiscard]] static AgentResourceAccess memory(int operation);
  [[nodiscard]] static AgentResourceAccess plugin(int operation, QString pluginId);
  [[nodiscard]] static AgentResourceAccess compute(int operation);
  friend bool operator==(const AgentResourceAccess&, const AgentResourceAccess&) = default;
};

struct AgentPermissionRule {
  std::optional<AgentResourceAccess> access;
  AgentPermissionDecision decision = AgentPermissionDecision::unspecified;
  friend bool operator==(const AgentPermissionRule&, const AgentPermissionRule&) = default;
};

enum class GuestStatus { unspecified = 0, active = 1, revoked = 2 };

enum class GuestExecutionRouteCeiling { unspecified = 0, localNode = 1 };

struct ProfileGuestGrant {
  QString grantId;
  std::optional<AgentPermissionRule> rule;
  GuestExecutionRouteCeiling routeCeiling = GuestExecutionRouteCeiling::unspecified;
  quint64 revision = 0;
  QByteArray digestSha256;
  friend bool operator==(const ProfileGuestGrant&, const ProfileGuestGrant&) = default;
};

struct ProfileGuest {
  std::optional<ProfileAuthority> authority;
  QString guestId;
  QString displayName;
  QString remark;
  GuestStatus status = GuestStatus::unspecified;
  quint64 revision = 0;
  quint64 consentRevision = 0;
  quint64 grantSetRevision = 0;
  QByteArray grantSetSha256;
  QList<ProfileGuestGrant> grants;

  [[nodiscard]] bool isActive() const { return status == GuestStatus::active; }
  friend bool operator==(const ProfileGuest&, const ProfileGuest&) = default;
};

enum class GuestManageableCapabilityKind {
  unspecified = 0,
  knowledgeBase = 1,
  workspaceFile = 2,
  memory = 3,
  plugin = 4,
  localInference = 5,
};

enum class GuestCapabilityAvailability { unspecified = 0, available = 1, unavailable = 2 };

enum class GuestCapabilityUnavailableReason { unspecified = 0, notSupported = 1, resourceUnavailable = 2, policyDisabled = 3 };

// Which detail member of a catalogue entry is set; at most one is.
enum class GuestCapabilityDetail { none, knowledge, workspaceFile, memory, plugin, localInference };

struct GuestManageableCapability {
  // The wire number, kept as sent so that an unknown kind is seen as such.
  int kind = 0;
  QList<AgentPermissionDecision> allowedDecisions;
  GuestExecutionRouteCeiling routeCeiling = GuestExecutionRouteCeiling::unspecified;
  bool delegable = false;
  GuestCapabilityAvailability availability = GuestCapabilityAvailability::unspecified;
  GuestCapabilityUnavailableReason unavailableReason = GuestCapabilityUnavailableReason::unspecified;
  GuestCapabilityDetail detail = GuestCapabilityDetail::none;
  // The detail's operations (wire numbers of its operation enum) and, for workspace files, scopes.
  QList<int> allowedOperations;
  QList<int> allowedScopes;
  // Knowledge: a grant must name a knowledge base; plugin: it must name a plugin.
  bool concreteIdRequired = false;

  [[nodiscard]] bool isOpen() const {
    return delegable && availability == GuestCapabilityAvailability::available;
  }
  friend bool operator==(const GuestManageableCapability&, const GuestManageableCapability&) = default;
};

struct GuestCapabilityCatalog {
  std::optional<ProfileAuthority> authority;
  quint64 catalogRevision = 0;
  QByteArray catalogSha256;
  QList<GuestManageableCapability> capabilities;
  bool error = false;
  friend bool operator==(const GuestCapabilityCatalog&, const GuestCapabilityCatalog&) = default;
};

struct ListGuestsResponse {
  std::optional<ProfileAuthority> authority;
  QList<ProfileGuest> guests;
  bool error = false;
};

struct GuestMutationResponse {
  bool success = false;
  std::optional<ProfileGuest> guest;
  bool error = false;
};

}  // namespace features::identity
