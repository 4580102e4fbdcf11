#include "features/lan/data/services/network_status_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "features/lan/data/services/lan_rpc_support.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/lan_share/network.pb.h"

namespace features::lan_sharing {

using protocol::common::fromStd;

namespace {

namespace net_pb = vantrel::facade::lan_share;

constexpr core::connection::UnaryMethod<net_pb::GetNetworkStatusRequest, net_pb::NetworkStatusResponse>
    kNetGetStatus{"/vantrel.facade.lan_share.NetworkStatusService/GetNetworkStatus"};
constexpr std::chrono::seconds kNetStatusDeadline{15};

const core::log::TaggedLogger& netStatusLog() {
  static const core::log::TaggedLogger log(QStringLiteral("NetStatusGrpc"));
  return log;
}

}  // namespace

NetworkStatusInfo networkStatusInfoFromPb(const net_pb::NetworkStatusResponse& s) {
  NetworkStatusInfo info;
  info.natType = natTypeFromWire(s.nat_type());
  info.natTypeLabel = fromStd(s.nat_type_label());
  info.relayStatus = relayStatusFromWire(s.relay_status());
  info.relayStatusLabel = fromStd(s.relay_status_label());
  info.upnpAvailable = s.upnp_available();
  info.upnpMapped = s.upnp_mapped();
  info.upnpExternalAddress = fromStd(s.upnp_external_address());
  info.reachability = reachabilityFromWire(s.reachability());
  info.listenAddresses = lanStrings(s.listen_addresses());
  info.observedAddresses = lanStrings(s.observed_addresses());
  info.p2pPeerCount = s.p2p_peer_count();
  info.lanPeerCount = s.lan_peer_count();
  return info;
}

NetworkStatusGrpcService::NetworkStatusGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("NetworkStatusGrpcService"), connector) {}

NetworkStatusGrpcService& NetworkStatusGrpcService::instance() {
  static auto* service = new NetworkStatusGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<NetworkStatusInfo> NetworkStatusGrpcService::getStatus() {
  const auto response = co_await lanUnaryCall(*this, netStatusLog(), client(), kNetGetStatus,
                                              net_pb::GetNetworkStatusRequest(), kNetStatusDeadline,
                                              QStringLiteral("getNetworkStatus"));
  co_return networkStatusInfoFromPb(response);
}

std::shared_ptr<NetworkStatusGateway> grpcNetworkStatusGateway() {
  return std::shared_ptr<NetworkStatusGateway>(std::shared_ptr<void>(), &NetworkStatusGrpcService::instance());
}

}  // namespace features::lan_sharing
