#pragma once

// Other devices paired with the node agent to control the agent remotely: the paired devices,
// their revoke, and the pairing code the client makes for a run. Enum fields carry the wire
// numbers of the protocol's enums.

#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace features::agent {

inline constexpr int kRemoteDeviceStateRevoked = 2;
inline constexpr int kRemoteSessionStateOnline = 1;

// The run a pairing is for.
struct RemotePairingScope final {
  QString projectId;
  QString threadId;
  QString runId;
  bool operator==(const RemotePairingScope&) const = default;
};

// What the client sends to create a pairing, kept so that a failed attempt is repeated with the
// same identity.
struct RemotePairingDraft final {
  QString requestId;  // a random UUID v4
  QString projectId;
  QString threadId;
  QString runId;
  // 10 characters drawn independently and uniformly from "A".."Z", "2".."7" by the operating
  // system's secure random source.
  QString pairingCode;
  bool operator==(const RemotePairingDraft&) const = default;
};

struct RemotePairingChallenge final {
  QString pairingId;
  QString pairingCode;
  std::optional<QDateTime> expiresAt;
  bool operator==(const RemotePairingChallenge&) const = default;
};

struct RemoteDevice final {
  QString deviceId;
  bool hasDescriptor = false;
  QString displayLabel;
  int platform = 0;            // wire RemoteDevicePlatform
  int state = 0;               // wire RemoteDeviceState
  int latestSessionState = 0;  // wire RemoteSessionState
  std::optional<QDateTime> lastSeenAt;
  bool operator==(const RemoteDevice&) const = default;

  // The trimmed label, or the device id when it is empty or there is no descriptor.
  [[nodiscard]] QString label() const;
  // "android", "ios", "macos", "windows", "linux", "web" or "unknown".
  [[nodiscard]] QString platformKey() const;
  // "online", "disconnected", "expired", "revoked" or "never_connected".
  [[nodiscard]] QString presenceWord() const;
  [[nodiscard]] bool isRevoked() const { return state == kRemoteDeviceStateRevoked; }
  [[nodiscard]] bool isOnline() const { return latestSessionState == kRemoteSessionStateOnline; }
};

// Every remote call has a 15 s deadline; without a channel it fails with
// "NodeAgentConnector 未初始化，请先调用 initialize()". A revoke of one device repeats its request
// id for the life of the process (the 1,024 devices revoked last are remembered).
class RemoteControlGateway {
 public:
  virtual ~RemoteControlGateway() = default;
  // Revoked devices included, in the node agent's order.
  virtual QCoro::Task<QList<RemoteDevice>> listDevices() = 0;
  // Local: a fresh request id and pairing code.
  [[nodiscard]] virtual RemotePairingDraft createDraft(QString projectId, QString threadId, QString runId) = 0;
  virtual QCoro::Task<RemotePairingChallenge> createPairing(RemotePairingDraft draft) = 0;
  virtual QCoro::Task<RemoteDevice> revokeDevice(QString deviceId) = 0;
};

[[nodiscard]] RemoteControlGateway* processRemoteControlGateway();
extern const core::state::Provider<RemoteControlGateway*> remoteControlGatewayProvider;

// The pairing attempts of one page: a failed attempt keeps its draft, which the next attempt
// sends again; a success forgets it, so that the next pairing is a new one.
class RemotePairingAttempts final {
 public:
  [[nodiscard]] const RemotePairingDraft& draftFor(const RemotePairingScope& scope, RemoteControlGateway& gateway);
  void succeeded() { draft_.reset(); }
  [[nodiscard]] bool hasDraft() const { return draft_.has_value(); }

 private:
  std::optional<RemotePairingDraft> draft_;
};

}  // namespace features::agent
