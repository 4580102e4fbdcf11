#pragma once

// How this machine sits in the network, per-peer access rules, the peer-to-peer node's live status
// with its per-space DHT reports, relay endpoints and the two per-space sharing policies.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace features::lan_sharing {

// ---- Network status

enum class NATTypeInfo { unknown, none, fullCone, restricted, portRestricted, symmetric };
enum class RelayStatusInfo { unknown, disabled, searching, connected, notNeeded };
enum class ReachabilityInfo { unknown, publicReachable, privateOnly };
[[nodiscard]] NATTypeInfo natTypeFromWire(int value);
[[nodiscard]] RelayStatusInfo relayStatusFromWire(int value);
[[nodiscard]] ReachabilityInfo reachabilityFromWire(int value);

struct NetworkStatusInfo final {
  NATTypeInfo natType = NATTypeInfo::unknown;
  QString natTypeLabel;
  RelayStatusInfo relayStatus = RelayStatusInfo::unknown;
  QString relayStatusLabel;
  bool upnpAvailable = false;
  bool upnpMapped = false;
  QString upnpExternalAddress;
  ReachabilityInfo reachability = ReachabilityInfo::unknown;
  QStringList listenAddresses;
  QStringList observedAddresses;
  int p2pPeerCount = 0;
  int lanPeerCount = 0;
  bool operator==(const NetworkStatusInfo&) const = default;
};

enum class LanSecurityTone { warning, secure, informational };
// Warning with "⚠️" (with its variation selector) or without a password; secure with "🔒" and a
// password; otherwise informational.
[[nodiscard]] LanSecurityTone lanSecurityTone(const QString& notice, bool hasPassword);

// ---- Access rules

enum class PeerAccessMode { allow, deny };
[[nodiscard]] PeerAccessMode peerAccessModeFromWire(int value);
// Never the default value: deny is 2, allow 1.
[[nodiscard]] int peerAccessModeToWire(PeerAccessMode mode);

struct PeerAccessControlRecord final {
  QString recordId;
  QString nodeId;
  QString ipAddress;
  QString displayName;
  PeerAccessMode accessMode = PeerAccessMode::allow;
  QString note;
  std::optional<QDateTime> updatedAt;  // UTC

  // Display name, else node id, else address.
  [[nodiscard]] QString primaryLabel() const;
  bool operator==(const PeerAccessControlRecord&) const = default;
};

// Empty after trimming, or an IPv4 or IPv6 address literal.
[[nodiscard]] bool isValidAccessIpAddress(const QString& text);

// ---- Peer-to-peer status

enum class DHTPolicyRefreshState { unspecified, normal, retrying, grace, expired };
[[nodiscard]] DHTPolicyRefreshState dhtPolicyRefreshStateFromWire(int value);

struct DHTSpaceOperationalStatus final {
  QString spaceId;
  bool policyConfigured = false;
  bool nodeRunning = false;
  bool policyNetworkEnabled = false;
  bool policyQueryEnabled = false;
  bool policyPublishEnabled = false;
  bool policyRepublishEnabled = false;
  bool networkEffective = false;
  bool queryEffective = false;
  bool publishEffective = false;
  bool republishEffective = false;
  bool writePolicyCurrent = false;
  std::uint64_t policyRevision = 0;
  std::uint64_t globalRevision = 0;
  std::int64_t writeExpiresAt = 0;
  QString policyReason;
  QString policyError;
  int appliedLayerCount = 0;
  DHTPolicyRefreshState refreshState = DHTPolicyRefreshState::unspecified;
  int refreshFailureCount = 0;
  std::int64_t refreshNextCheckAt = 0;
  QString refreshLastError;
  bool refreshInProgress = false;
  std::int64_t providerTotalActive = 0;
  std::int64_t providerNeverPublished = 0;
  std::int64_t providerDueNow = 0;
  std::int64_t providerRetryWaiting = 0;
  std::int64_t providerQuarantined = 0;
  std::int64_t providerOldestDueAt = 0;
  std::int64_t providerNextRetryAt = 0;
  QString providerLatestPublishError;
  QString providerBacklogQueryError;
  std::int64_t providerBacklogSampledAt = 0;
  int publishInFlight = 0;
  int republishInFlight = 0;
  std::int64_t providerLocalOnly = 0;
  std::int64_t providerBroadcastOnly = 0;
  std::int64_t providerMetadataOnly = 0;
  std::int64_t providerBroadcastComplete = 0;
  std::int64_t queryTotal = 0;
  std::int64_t queryCacheHits = 0;
  std::int64_t queryNetworkRequests = 0;
  std::int64_t queryErrors = 0;
  std::int64_t queryEmptyResults = 0;
  std::int64_t queryValidationRejections = 0;
  std::int64_t queryP95LatencyMillis = 0;
  std::int64_t queryLastAt = 0;
  std::int64_t queryCacheReadErrors = 0;
  std::int64_t queryCacheWriteErrors = 0;

  [[nodiscard]] bool hasFailure() const;
  // No failure, and the network in force or closed by the server's policy.
  [[nodiscard]] bool healthy() const;
  bool operator==(const DHTSpaceOperationalStatus&) const = default;
};

struct P2PStatus final {
  QString peerId;
  int connectedPeers = 0;
  int routingTableSize = 0;
  bool relayEnabled = false;
  QString relayStatusLabel = QStringLiteral("未知");
  int relayMaxReservations = 0;
  int relayActiveCircuits = 0;
  std::int64_t bytesSent = 0;
  std::int64_t bytesReceived = 0;
  bool isRunning = false;
  QList<DHTSpaceOperationalStatus> dhtSpaces;

  // The panel takes no space for a node that does not run and reports no space.
  [[nodiscard]] bool panelHidden() const { return !isRunning && dhtSpaces.isEmpty(); }
  [[nodiscard]] bool showsRelayCircuits() const { return relayEnabled && relayMaxReservations > 0; }
  bool operator==(const P2PStatus&) const = default;
};

// "0 B" below 1, whole bytes below 1 KiB, KB and MB with one decimal, GB with two.
[[nodiscard]] QString formatP2PBytes(std::int64_t bytes);

// ---- Relay endpoints

enum class P2PEndpointType { bootstrap, relay, announce };
enum class P2PEndpointSource { local, server };

struct P2PEndpoint final {
  QString id;
  P2PEndpointType type = P2PEndpointType::bootstrap;
  P2PEndpointSource source = P2PEndpointSource::local;
  QString label;
  QString multiaddr;
  bool enabled = false;
  int priority = 0;
  int weight = 0;

  // A relay the user adds: local, enabled, priority and weight 100, the address trimmed.
  [[nodiscard]] static P2PEndpoint newLocalRelay(const QString& typedAddress);
  bool operator==(const P2PEndpoint&) const = default;
};

// ---- Space policies ("public" stands for an empty space id in an answer)

struct SpaceCapabilityPolicy final {
  QString spaceId;
  bool lanEnabled = false;
  bool p2pEnabled = false;
  bool fileShareEnabled = false;
  bool computeShareEnabled = false;
  bool kbSearchEnabled = false;
  bool analysisAssetSyncEnabled = false;
  bool operator==(const SpaceCapabilityPolicy&) const = default;
};

struct P2PSpacePolicy final {
  QString spaceId;
  bool publishEnabled = false;
  bool remoteAccessEnabled = false;
  bool operator==(const P2PSpacePolicy&) const = default;
};

}  // namespace features::lan_sharing
