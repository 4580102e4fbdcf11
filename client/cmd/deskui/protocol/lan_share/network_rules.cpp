/*
 * Translates between the network messages on the wire and the client's own endpoint, status and
 * policy types. Incoming values pass through switches or fallbacks that map whatever is not
 * recognised to a fixed client value, so callers never handle raw wire numbers. Outgoing requests
 * are built field by field from the client types. The functions keep no state and can be called in
 * any order; replies that do not count come back as nullopt.
 */
#include "protocol/lan_share/network_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/common/wire.h"

namespace protocol::lan_share {

using protocol::common::fromStd;
using protocol::common::toStd;

// Goes through a switch rather than a cast because the client enum is numbered differently from
// the wire enum. Fields without a counterpart in the client record, such as the last status, are
// dropped here and so cannot return in toUpsertRequest.
P2PEndpoint P2PEndpoint::fromPb(const ls::P2PEndpoint& endpoint) {
  P2PEndpoint out;
  out.id = fromStd(endpoint.id());
  switch (endpoint.type()) {
    case ls::P2P_ENDPOINT_TYPE_RELAY:
      out.type = Type::Relay;
      break;
    case ls::P2P_ENDPOINT_TYPE_ANNOUNCE:
      out.type = Type::Announce;
      break;
    default:
      out.type = Type::Bootstrap;
      break;
  }
  out.source = endpoint.source() == ls::P2P_ENDPOINT_SOURCE_SERVER ? Source::Server : Source::Local;
  out.label = fromStd(endpoint.label());
  out.address = fromStd(endpoint.multiaddr());
  out.enabled = endpoint.enabled();
  out.priority = endpoint.priority();
  out.weight = endpoint.weight();
  return out;
}

// The id and label stay empty. The address is only trimmed, not checked, so blank input gives an
// endpoint with an empty address.
P2PEndpoint P2PEndpoint::newLocalRelay(const QString& typedAddress) {
  P2PEndpoint out;
  out.type = Type::Relay;
  out.source = Source::Local;
  out.address = core::utils::trimmed(typedAddress);
  out.enabled = true;
  out.priority = 100;
  out.weight = 100;
  return out;
}

ls::UpsertP2PEndpointRequest P2PEndpoint::toUpsertRequest() const {
  ls::UpsertP2PEndpointRequest request;
  request.set_id(toStd(id));
  // Bootstrap is the last branch, so a type added to the client enum would silently be sent as
  // bootstrap until it gets a branch here.
  request.set_type(type == Type::Relay      ? ls::P2P_ENDPOINT_TYPE_RELAY
                   : type == Type::Announce ? ls::P2P_ENDPOINT_TYPE_ANNOUNCE
                                            : ls::P2P_ENDPOINT_TYPE_BOOTSTRAP);
  request.set_source(source == Source::Server ? ls::P2P_ENDPOINT_SOURCE_SERVER : ls::P2P_ENDPOINT_SOURCE_LOCAL);
  request.set_label(toStd(label));
  request.set_multiaddr(toStd(address));
  request.set_enabled(enabled);
  request.set_priority(priority);
  request.set_weight(weight);
  return request;
}

ls::ListP2PEndpointsRequest relayListRequest() {
  ls::ListP2PEndpointsRequest request;
  request.set_type(ls::P2P_ENDPOINT_TYPE_RELAY);
  // Asks for disabled relays too; the enabled flag of each endpoint then tells them apart.
  request.set_include_disabled(true);
  return request;
}

// Keeps two cases apart: nullopt means the request did not succeed, an empty vector means it
// succeeded and there are no endpoints. The reply's order is kept.
std::optional<std::vector<P2PEndpoint>> listedEndpoints(const ls::ListP2PEndpointsResponse& reply) {
  if (!reply.success()) {
    return std::nullopt;
  }
  std::vector<P2PEndpoint> endpoints;
  for (const auto& endpoint : reply.endpoints()) {
    endpoints.push_back(P2PEndpoint::fromPb(endpoint));
  }
  return endpoints;
}

std::optional<P2PEndpoint> storedEndpoint(const ls::UpsertP2PEndpointResponse& reply) {
  if (!reply.success() || !reply.has_endpoint()) {
    return std::nullopt;
  }
  return P2PEndpoint::fromPb(reply.endpoint());
}

bool errorHasCode(const ls::ListP2PEndpointsResponse& reply) {
  // An error that is present but has an unspecified code yields false, just like no error at all.
  return reply.has_error() && reply.error().code() != vantrel::client::common::ERROR_CODE_UNSPECIFIED;
}

// Takes an int instead of the enum, so a number without a case here is valid input and ends as
// Unknown. The two readers below work the same way.
NatKind readNat(int number) {
  switch (number) {
    case ls::NAT_TYPE_NONE:
      return NatKind::None;
    case ls::NAT_TYPE_FULL_CONE:
      return NatKind::FullCone;
    case ls::NAT_TYPE_RESTRICTED:
      return NatKind::Restricted;
    case ls::NAT_TYPE_PORT_RESTRICTED:
      return NatKind::PortRestricted;
    case ls::NAT_TYPE_SYMMETRIC:
      return NatKind::Symmetric;
    default:
      return NatKind::Unknown;
  }
}

RelayKind readRelay(int number) {
  switch (number) {
    case ls::RELAY_STATUS_DISABLED:
      return RelayKind::Disabled;
    case ls::RELAY_STATUS_SEARCHING:
      return RelayKind::Searching;
    case ls::RELAY_STATUS_CONNECTED:
      return RelayKind::Connected;
    case ls::RELAY_STATUS_NOT_NEEDED:
      return RelayKind::NotNeeded;
    default:
      return RelayKind::Unknown;
  }
}

ReachabilityKind readReachability(int number) {
  switch (number) {
    case ls::REACHABILITY_PUBLIC:
      return ReachabilityKind::PublicReachable;
    case ls::REACHABILITY_PRIVATE:
      return ReachabilityKind::PrivateOnly;
    default:
      return ReachabilityKind::Unknown;
  }
}

UpnpState upnpState(const ls::NetworkStatusResponse& status) {
  // Mapped is tested first, so an existing mapping wins even if the available flag is not set.
  if (status.upnp_mapped()) {
    return UpnpState::Mapped;
  }
  return status.upnp_available() ? UpnpState::AvailableUnmapped : UpnpState::Unavailable;
}

QStringList shownAddresses(const google::protobuf::RepeatedPtrField<std::string>& addresses) {
  QStringList shown;
  for (const auto& address : addresses) {
    // The limit is tested before appending: with a, b, c, d the loop stops on reaching d and
    // returns the first three. Fewer addresses, or none, come back as they are.
    if (shown.size() == 3) {
      break;
    }
    shown.append(fromStd(address));
  }
  return shown;
}

namespace {
// Shared by both policy readers, so that an empty id means the same space in each. Only a truly
// empty id is replaced; one made of blanks is kept.
QString spaceOrPublic(const std::string& spaceId) {
  return spaceId.empty() ? QStringLiteral("public") : fromStd(spaceId);
}
}  // namespace

P2PSpacePolicy P2PSpacePolicy::fromPb(const ls::P2PSpacePolicy& policy) {
  // The values are matched to the struct's fields by position. Two swapped flags would still
  // compile, so the order here must follow the declaration.
  return {spaceOrPublic(policy.space_id()), policy.publish_enabled(), policy.remote_access_enabled()};
}

// An argument left out keeps the current flag, so one switch can be changed without touching the
// other. The space id is always carried over.
P2PSpacePolicy P2PSpacePolicy::copyWith(std::optional<bool> publish, std::optional<bool> remoteAccess) const {
  return {spaceId, publish.value_or(publishEnabled), remoteAccess.value_or(remoteAccessEnabled)};
}

ls::SetP2PSpacePolicyRequest P2PSpacePolicy::toSetRequest() const {
  ls::SetP2PSpacePolicyRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_publish_enabled(publishEnabled);
  request.set_remote_access_enabled(remoteAccessEnabled);
  return request;
}

SpaceCapabilityPolicy SpaceCapabilityPolicy::fromPb(const ls::SpacePolicy& policy) {
  // Also filled by position: after the space id come six flags in the order the struct declares
  // them, and the compiler cannot notice a mix-up among them.
  return {spaceOrPublic(policy.space_id()), policy.lan_enabled(),        policy.p2p_enabled(),
          policy.file_share_enabled(),      policy.compute_share_enabled(), policy.kb_search_enabled(),
          policy.analysis_asset_sync_enabled()};
}

// Writes each flag even when it is false, so the message describes the whole policy and not just a
// change to it.
ls::SpacePolicy SpaceCapabilityPolicy::toPb() const {
  ls::SpacePolicy policy;
  policy.set_space_id(toStd(spaceId));
  policy.set_lan_enabled(lanEnabled);
  policy.set_p2p_enabled(p2pEnabled);
  policy.set_file_share_enabled(fileShareEnabled);
  policy.set_compute_share_enabled(computeShareEnabled);
  policy.set_kb_search_enabled(kbSearchEnabled);
  policy.set_analysis_asset_sync_enabled(analysisAssetSyncEnabled);
  return policy;
}

}  // namespace protocol::lan_share
