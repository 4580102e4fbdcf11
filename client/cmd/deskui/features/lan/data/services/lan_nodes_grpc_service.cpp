/*
 * Turns peer directory calls into gRPC calls to the node agent and the protobuf answers into the
 * domain's peer models. Each unary method fills a request, awaits lanUnaryCall with a deadline,
 * then maps the answer with the FromPb functions, which nest: events and list items map their
 * peers, and a peer maps its service capabilities. Failures of the call are thrown inside
 * lanUnaryCall, while queryPeers and searchPeers also check the answer for a refusal before they
 * read it. The watch goes through lanServerStream instead and maps each event as it arrives.
 */
#include "features/lan/data/services/lan_nodes_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "features/lan/data/services/lan_rpc_support.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/lan_share/nodes.pb.h"

namespace features::lan_sharing {

using protocol::common::fromStd;
using protocol::common::toStd;

namespace {

namespace nodes_pb = vantrel::facade::lan_share;

constexpr core::connection::UnaryMethod<nodes_pb::ListPeersRequest, nodes_pb::ListPeersResponse> kNodesListPeers{
    "/vantrel.facade.lan_share.LANNodesService/ListPeers"};
constexpr core::connection::ServerStreamMethod<nodes_pb::WatchPeersRequest, nodes_pb::PeerEvent> kNodesWatchPeers{
    "/vantrel.facade.lan_share.LANNodesService/WatchPeers"};
constexpr core::connection::UnaryMethod<nodes_pb::QueryPeersRequest, nodes_pb::QueryPeersResponse> kNodesQueryPeers{
    "/vantrel.facade.lan_share.LANNodesService/QueryPeers"};
constexpr core::connection::UnaryMethod<nodes_pb::SearchPeersRequest, nodes_pb::SearchPeersResponse> kNodesSearchPeers{
    "/vantrel.facade.lan_share.LANNodesService/SearchPeers"};

constexpr std::chrono::seconds kNodesDeadline{10};
// Replaces kNodesDeadline for searchPeers alone, which gets 20 s where the other unary calls get
// 10 s.
constexpr std::chrono::seconds kNodesSearchDeadline{20};

// Built on first use, so it does not depend on the order in which static objects of other files
// are initialised.
const core::log::TaggedLogger& lanNodesLog() {
  static const core::log::TaggedLogger log(QStringLiteral("LanNodesGrpc"));
  return log;
}

// Filled by position: type, status, version, summary. The last two both come from fromStd, so
// swapping them would still compile.
LanServiceCapability capabilityFromPb(const nodes_pb::LANCapabilityInfo& c) {
  return {lanServiceCapabilityTypeFromWire(c.type()), lanServiceCapabilityStatusFromWire(c.status()), fromStd(c.version()),
          fromStd(c.summary())};
}

}  // namespace

LanPeerInfo lanPeerInfoFromPb(const nodes_pb::PeerInfo& p) {
  LanPeerInfo peer;
  peer.peerId = fromStd(p.peer_id());
  peer.displayName = fromStd(p.display_name());
  peer.nickname = fromStd(p.nickname());
  peer.address = fromStd(p.address());
  peer.online = p.online();
  // Protobuf gives a default Timestamp for an unset field, which would read as 1 January 1970. The
  // check leaves lastSeenAt empty instead.
  if (p.has_last_seen_at()) peer.lastSeenAt = lanUtcTime(p.last_seen_at());
  peer.vantrelEnabled = p.vantrel_enabled();
  for (const int c : p.capabilities()) {
    // A value without a domain counterpart is dropped: a peer sending PEER_CAPABILITY_COMPUTE and
    // PEER_CAPABILITY_KB_SEARCH ends up with kbSearch only. The service capabilities below are
    // kept one for one.
    if (const auto mapped = peerSharingCapabilityFromWire(c)) peer.capabilities.append(*mapped);
  }
  for (const auto& c : p.service_capabilities()) peer.serviceCapabilities.append(capabilityFromPb(c));
  for (const auto& kb : p.knowledge_bases()) {
    peer.knowledgeBases.append({fromStd(kb.knowledge_base_id()), fromStd(kb.name()), fromStd(kb.description()),
                                lanStrings(kb.labels())});
  }
  return peer;
}

LanPeerEvent lanPeerEventFromPb(const nodes_pb::PeerEvent& e) {
  LanPeerEvent event;
  event.type = lanPeerEventTypeFromWire(e.type());
  for (const auto& p : e.peers()) event.peers.append(lanPeerInfoFromPb(p));
  return event;
}

LanPeerListItem lanPeerListItemFromPb(const nodes_pb::LANPeerListItem& i) {
  LanPeerListItem item;
  // An unset peer is read as protobuf's default message, so such an item carries a peer with an
  // empty id rather than failing.
  item.peer = lanPeerInfoFromPb(i.peer());
  item.currentSpaceAvailable = i.current_space_available();
  item.activeInOtherSpace = i.active_in_other_space();
  for (const auto& c : i.matched_capabilities()) item.matchedCapabilities.append(capabilityFromPb(c));
  return item;
}

LanNodesGrpcService::LanNodesGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("LanNodesGrpcService"), connector) {}

// Creates the shared instance on the first call, on the process-wide connector. The constructor
// stays public for callers that bring their own connector, as the tests do.
LanNodesGrpcService& LanNodesGrpcService::instance() {
  static auto* service = new LanNodesGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

// The answer's success flag is not read: peers sent beside success=false are still returned.
QCoro::Task<QList<LanPeerInfo>> LanNodesGrpcService::listPeers() {
  nodes_pb::ListPeersRequest request;
  request.set_include_offline(true);
  const auto response = co_await lanUnaryCall(*this, lanNodesLog(), client(), kNodesListPeers, std::move(request),
                                              kNodesDeadline, QStringLiteral("listPeers"));
  QList<LanPeerInfo> peers;
  peers.reserve(response.peers_size());
  for (const auto& p : response.peers()) peers.append(lanPeerInfoFromPb(p));
  co_return peers;
}

// Not a coroutine, so its body runs during the call itself and the stream is opened under the
// caller's key before it returns.
core::async::Stream<LanPeerEvent> LanNodesGrpcService::watchPeers(const core::connection::StreamKey& key) {
  nodes_pb::WatchPeersRequest request;
  request.set_include_offline(true);
  // client() throws at once without a channel: the caller learns it here, not from the stream.
  return lanServerStream(key, client(), kNodesWatchPeers, std::move(request),
                         [](const nodes_pb::PeerEvent& e) { return lanPeerEventFromPb(e); });
}

// Fetches one page. An empty pageToken asks for the first, and nextPageToken of one result is the
// pageToken of the next call. The strings are taken by value so that they live in the coroutine's
// frame across the co_await.
QCoro::Task<LanPeerQueryResult> LanNodesGrpcService::queryPeers(QString spaceId, LanPeerView view, QString query,
                                                                QString pageToken) {
  nodes_pb::QueryPeersRequest request;
  request.set_space_id(toStd(spaceId));
  // The domain's mapping does not return the protobuf enum, hence the cast: LanPeerView::compute
  // goes out as LAN_PEER_VIEW_COMPUTE.
  request.set_view(static_cast<nodes_pb::LANPeerView>(lanPeerViewToWire(view)));
  request.set_query(toStd(query));
  request.set_include_offline(true);
  request.set_page_size(kLanPeerPageSize);
  request.set_page_token(toStd(pageToken));
  request.set_sort(nodes_pb::LAN_PEER_SORT_DEFAULT);
  const auto response = co_await lanUnaryCall(*this, lanNodesLog(), client(), kNodesQueryPeers, std::move(request),
                                              kNodesDeadline, QStringLiteral("queryPeers"));
  // Checked before the items are read, so a refusal cannot pass for an empty page. An unset error
  // is handed on as null, because error() would return a default message in its place.
  if (!response.success()) {
    throw handleCommonError(response.has_error() ? &response.error() : nullptr);
  }
  LanPeerQueryResult result;
  result.items.reserve(response.items_size());
  for (const auto& i : response.items()) result.items.append(lanPeerListItemFromPb(i));
  result.nextPageToken = fromStd(response.next_page_token());
  // The agent's own count, not the size of this page: one item may come with a total of 7.
  result.totalCount = response.total_count();
  co_return result;
}

QCoro::Task<PeerSearchResult> LanNodesGrpcService::searchPeers(PeerSearchMode mode, QString address, QString nodeId) {
  nodes_pb::SearchPeersRequest request;
  request.set_mode(static_cast<nodes_pb::PeerSearchMode>(peerSearchModeToWire(mode)));
  // Both the node id and the address are sent whatever the mode is. The signature takes the
  // address first, and since both are strings a swapped call would compile.
  request.set_node_id(toStd(nodeId));
  request.set_address(toStd(address));
  const auto response = co_await lanUnaryCall(*this, lanNodesLog(), client(), kNodesSearchPeers, std::move(request),
                                              kNodesSearchDeadline, QStringLiteral("searchPeers"));
  if (!response.success()) {
    throw handleCommonError(response.has_error() ? &response.error() : nullptr);
  }
  PeerSearchResult result;
  for (const auto& p : response.peers()) result.peers.append(lanPeerInfoFromPb(p));
  result.newlyDiscovered = response.newly_discovered();
  co_return result;
}

// The aliasing constructor with an empty owner gives a usable pointer with a use count of 0. A
// weak_ptr made from it counts as expired at once, so callers must keep the shared_ptr itself.
std::shared_ptr<LanNodesGateway> grpcLanNodesGateway() {
  // The process-wide wrapper is never destroyed: the pointer does not own it.
  return std::shared_ptr<LanNodesGateway>(std::shared_ptr<void>(), &LanNodesGrpcService::instance());
}

}  // namespace features::lan_sharing
