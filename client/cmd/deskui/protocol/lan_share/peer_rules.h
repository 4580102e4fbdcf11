#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "vantrel/facade/lan_share/nodes.pb.h"

namespace protocol::lan_share {

namespace ls = vantrel::facade::lan_share;

// The one peer list of the client, keyed by peer id in first-insertion order, built from the
// events of the peer stream.
class PeerList final {
public:
  void apply(const ls::PeerEvent& event);
  void replaceAll(const ls::PeerEvent& snapshotLike) { replace(snapshotLike.peers()); }
  [[nodiscard]] const std::vector<ls::PeerInfo>& peers() const { return peers_; }

private:
  void replace(const google::protobuf::RepeatedPtrField<ls::PeerInfo>& peers);
  std::vector<ls::PeerInfo>::iterator find(const std::string& peerId);

  std::vector<ls::PeerInfo> peers_;
};

// The peer capabilities the client keeps (embedding, chat, knowledge search, asset sync);
// every other value is dropped.
[[nodiscard]] std::vector<ls::PeerCapability> keptCapabilities(const ls::PeerInfo& peer);

enum class LanService { Channel, FileSharing, Compute, KbSearch, AnalysisAssetSync };
enum class LanServiceState { Available, Disabled, Degraded };
[[nodiscard]] LanService readLanService(int number);
[[nodiscard]] LanServiceState readLanServiceState(int number);
// A peer offers a service when one of its service capabilities has that type and reads as available.
[[nodiscard]] bool offersService(const ls::PeerInfo& peer, LanService service);

// The user's search text as a request: none for an empty text; a whole IPv4 address with an
// optional port goes out as address with the chosen mode, anything else as node id in local mode.
[[nodiscard]] std::optional<ls::SearchPeersRequest> searchRequest(const QString& text, ls::PeerSearchMode chosenMode);
[[nodiscard]] bool isIpv4WithOptionalPort(const QString& text);

enum class PeerView { All, FileSharing, Compute, KbSearch, AnalysisAssetSync, Topology };
[[nodiscard]] ls::QueryPeersRequest queryRequest(const QString& spaceId, PeerView view, const QString& query,
                                                 const QString& pageToken);

// The host part of a peer address: "host:port", "[v6]:port" or a bare host.
[[nodiscard]] QString addressHost(const QString& address);
// The name shown for a peer: nickname, else its own name, else its node id (first 8 characters
// of an id of 18 or more), then " (host)" when the address has a host.
[[nodiscard]] QString peerShownName(const ls::PeerInfo& peer);

enum class AccessMode { Allow, Deny };

// The client's access rule, distinct from the wire record of the same name.
struct PeerAccessControlRecord final {
  QString recordId;
  QString nodeId;
  QString ipAddress;
  QString displayName;
  AccessMode accessMode = AccessMode::Allow;
  QString note;
  std::optional<QDateTime> updatedAt;

  [[nodiscard]] static PeerAccessControlRecord fromPb(const ls::PeerAccessControlRecord& record);
  [[nodiscard]] QString primaryLabel() const;
  // Never sends the default mode.
  [[nodiscard]] ls::SetPeerAccessControlRequest toSetRequest() const;
};

// The rule editor's check: trimmed, at least one of node id and address, a valid IP address.
[[nodiscard]] bool accessRuleInputValid(const QString& nodeId, const QString& ipAddress);

// Reply readings.
[[nodiscard]] std::optional<PeerAccessControlRecord> storedAccessRule(const ls::SetPeerAccessControlResponse& response);

}  // namespace protocol::lan_share
