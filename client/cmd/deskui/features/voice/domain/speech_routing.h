#pragma once

// The node agent's speech routing policy: for each speech capability an ordered list of backends
// (a local plugin, a device of the sharing network, a cloud AI provider, the node agent's own
// engine), each with whether data may leave the device and whether paid use is allowed. Client
// records apart from the wire messages; the realtime voice session reads the id, version and
// digest, the speech routing page reads and replaces the whole policy.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace features::voice {

// The numbers are the protocol's.
enum class SpeechCapability { unspecified = 0, asr = 1, tts = 2, kws = 3 };
enum class SpeechRoutingMode { unspecified = 0, automatic = 1, fixed = 2, deny = 3 };
enum class SpeechBackendKind { unspecified = 0, cloud = 1, lan = 2, plugin = 3, osNative = 4, dht = 5, nodeBuiltin = 6 };
enum class SpeechSelectionMode { unspecified = 0, automatic = 1, fixed = 2 };
enum class SpeechBuiltInProfile { unspecified = 0, restricted = 1, standard = 2, autonomous = 3 };

// One backend; the reference fields that belong to its kind are filled, the others empty.
struct SpeechBackendPolicy {
  SpeechBackendKind kind = SpeechBackendKind::unspecified;
  QString cloudProviderId;                        // cloud
  QString nodeId, executorId;                     // LAN
  QString pluginId, instanceId;                   // plugin
  SpeechSelectionMode selectionMode = SpeechSelectionMode::unspecified;  // LAN and plugin
  QString engineId, modelId;                      // node built-in
  bool enabled = false;
  bool allowDataToLeaveDevice = false;
  bool allowPaidUsage = false;
  friend bool operator==(const SpeechBackendPolicy&, const SpeechBackendPolicy&) = default;
};

struct SpeechCapabilityRoutingPolicy {
  SpeechCapability capability = SpeechCapability::unspecified;
  SpeechRoutingMode mode = SpeechRoutingMode::unspecified;
  QList<SpeechBackendPolicy> orderedBackends;
  friend bool operator==(const SpeechCapabilityRoutingPolicy&, const SpeechCapabilityRoutingPolicy&) = default;
};

// Either a built-in profile or a configured profile's id; neither when the policy names none.
struct SpeechPermissionProfile {
  std::optional<SpeechBuiltInProfile> builtIn;
  std::optional<QString> configuredProfileId;
  friend bool operator==(const SpeechPermissionProfile&, const SpeechPermissionProfile&) = default;
};

struct SpeechRoutingPolicy {
  QString policyId;
  quint64 version = 0;
  QString policyDigestSha256;  // hexadecimal SHA-256
  QList<SpeechCapabilityRoutingPolicy> capabilities;
  std::optional<SpeechPermissionProfile> permissionProfile;
  friend bool operator==(const SpeechRoutingPolicy&, const SpeechRoutingPolicy&) = default;
};

class SpeechRoutingGateway {
 public:
  virtual ~SpeechRoutingGateway() = default;
  // The policy in force; throws the common failure of an unsuccessful answer (also a success
  // without a policy), or the public failure of the transport.
  virtual QCoro::Task<SpeechRoutingPolicy> getPolicy() = 0;
  // Replaces the capabilities under the policy's permission profile; the policy's version goes as
  // the expected one, so a stale write is refused. Answers the stored policy.
  virtual QCoro::Task<SpeechRoutingPolicy> putPolicy(SpeechRoutingPolicy policy,
                                                     QList<SpeechCapabilityRoutingPolicy> capabilities) = 0;
};

// One selectable local speech plugin.
struct SpeechPluginOption {
  QString pluginId;  // never empty
  QString label;     // the name, or the id when the name is empty
  friend bool operator==(const SpeechPluginOption&, const SpeechPluginOption&) = default;
};

class SpeechPluginCatalog {
 public:
  virtual ~SpeechPluginCatalog() = default;
  // The installed, enabled plugins of the capability's worker type; ASR and TTS only, any other
  // capability answers an empty list without a call.
  virtual QCoro::Task<QList<SpeechPluginOption>> listPlugins(SpeechCapability capability) = 0;
};

}  // namespace features::voice
