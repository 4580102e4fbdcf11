#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "vantrel/facade/lan_share/network.pb.h"
#include "vantrel/facade/lan_share/space_policy.pb.h"

namespace protocol::lan_share {

namespace ls = vantrel::facade::lan_share;

// The client's endpoint, distinct from the wire message of the same name; no last status,
// last error or times.
struct P2PEndpoint final {
  enum class Type { Bootstrap, Relay, Announce };
  enum class Source { Local, Server };

  QString id;
  Type type = Type::Bootstrap;
  Source source = Source::Local;
  QString label;
  QString address;
  bool enabled = false;
  int priority = 0;
  int weight = 0;

  // Unspecified and unknown types read as bootstrap; every source but server as local.
  [[nodiscard]] static P2PEndpoint fromPb(const ls::P2PEndpoint& endpoint);
  // A new local relay from the typed address: enabled, priority and weight 100.
  [[nodiscard]] static P2PEndpoint newLocalRelay(const QString& typedAddress);
  // Never carries an unspecified type or source.
  [[nodiscard]] ls::UpsertP2PEndpointRequest toUpsertRequest() const;
};

[[nodiscard]] ls::ListP2PEndpointsRequest relayListRequest();
[[nodiscard]] std::optional<std::vector<P2PEndpoint>> listedEndpoints(const ls::ListP2PEndpointsResponse& reply);
// Counts only with success and an endpoint.
[[nodiscard]] std::optional<P2PEndpoint> storedEndpoint(const ls::UpsertP2PEndpointResponse& reply);
// The public message is shown when the error has a code, else the caller's own text.
[[nodiscard]] bool errorHasCode(const ls::ListP2PEndpointsResponse& reply);

enum class NatKind { Unknown, None, FullCone, Restricted, PortRestricted, Symmetric };
enum class RelayKind { Unknown, Disabled, Searching, Connected, NotNeeded };
enum class ReachabilityKind { Unknown, PublicReachable, PrivateOnly };
[[nodiscard]] NatKind readNat(int number);
[[nodiscard]] RelayKind readRelay(int number);
[[nodiscard]] ReachabilityKind readReachability(int number);

enum class UpnpState { Mapped, AvailableUnmapped, Unavailable };
[[nodiscard]] UpnpState upnpState(const ls::NetworkStatusResponse& status);
// At most the first three addresses, one per line.
[[nodiscard]] QStringList shownAddresses(const google::protobuf::RepeatedPtrField<std::string>& addresses);

// Space policies: an empty space id is read as "public".
struct P2PSpacePolicy final {
  QString spaceId;
  bool publishEnabled = false;
  bool remoteAccessEnabled = false;

  [[nodiscard]] static P2PSpacePolicy fromPb(const ls::P2PSpacePolicy& policy);
  [[nodiscard]] P2PSpacePolicy copyWith(std::optional<bool> publishEnabled = std::nullopt,
                                        std::optional<bool> remoteAccessEnabled = std::nullopt) const;
  [[nodiscard]] ls::SetP2PSpacePolicyRequest toSetRequest() const;
};

struct SpaceCapabilityPolicy final {
  QString spaceId;
  bool lanEnabled = false;
  bool p2pEnabled = false;
  bool fileShareEnabled = false;
  bool computeShareEnabled = false;
  bool kbSearchEnabled = false;
  bool analysisAssetSyncEnabled = false;

  [[nodiscard]] static SpaceCapabilityPolicy fromPb(const ls::SpacePolicy& policy);
  // All six flags, no timestamps.
  [[nodiscard]] ls::SpacePolicy toPb() const;
};

// A policy reply counts only with success and a policy.
template <typename Reply>
[[nodiscard]] bool policyReplyCounts(const Reply& reply) {
  return reply.success() && reply.has_policy();
}

}  // namespace protocol::lan_share
