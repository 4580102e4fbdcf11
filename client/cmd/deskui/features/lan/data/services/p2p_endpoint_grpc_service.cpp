#include "features/lan/data/services/p2p_endpoint_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "features/lan/data/services/lan_rpc_support.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/lan_share/network.pb.h"

namespace features::lan_sharing {

using protocol::common::fromStd;
using protocol::common::toStd;

namespace {

namespace ep_pb = vantrel::facade::lan_share;

constexpr core::connection::UnaryMethod<ep_pb::ListP2PEndpointsRequest, ep_pb::ListP2PEndpointsResponse> kEpList{
    "/vantrel.facade.lan_share.P2PEndpointService/ListP2PEndpoints"};
constexpr core::connection::UnaryMethod<ep_pb::UpsertP2PEndpointRequest, ep_pb::UpsertP2PEndpointResponse> kEpUpsert{
    "/vantrel.facade.lan_share.P2PEndpointService/UpsertP2PEndpoint"};
constexpr core::connection::UnaryMethod<ep_pb::DeleteP2PEndpointRequest, ep_pb::DeleteP2PEndpointResponse> kEpDelete{
    "/vantrel.facade.lan_share.P2PEndpointService/DeleteP2PEndpoint"};
constexpr core::connection::UnaryMethod<ep_pb::SetP2PEndpointEnabledRequest, ep_pb::SetP2PEndpointEnabledResponse>
    kEpSetEnabled{"/vantrel.facade.lan_share.P2PEndpointService/SetP2PEndpointEnabled"};
constexpr std::chrono::seconds kEpDeadline{10};

const core::log::TaggedLogger& p2pEndpointLog() {
  static const core::log::TaggedLogger log(QStringLiteral("P2PEndpointGrpc"));
  return log;
}

template <class Resp>
void throwUnlessSucceeded(const Resp& response, const char* fallback) {
  if (!response.success()) {
    throw lanRefusal(response.has_error() ? &response.error() : nullptr, fallback);
  }
}

}  // namespace

LanServiceRefusal lanRefusal(const vantrel::client::common::Error* error, const char* fallback) {
  if (error != nullptr && error->code() != 0) {
    return LanServiceRefusal(core::services::safePublicMessage(*error), true);
  }
  return LanServiceRefusal(QString::fromUtf8(fallback));
}

P2PEndpoint p2pEndpointFromPb(const ep_pb::P2PEndpoint& e) {
  P2PEndpoint endpoint;
  endpoint.id = fromStd(e.id());
  switch (e.type()) {
    case ep_pb::P2P_ENDPOINT_TYPE_RELAY:
      endpoint.type = P2PEndpointType::relay;
      break;
    case ep_pb::P2P_ENDPOINT_TYPE_ANNOUNCE:
      endpoint.type = P2PEndpointType::announce;
      break;
    default:
      endpoint.type = P2PEndpointType::bootstrap;
      break;
  }
  endpoint.source = e.source() == ep_pb::P2P_ENDPOINT_SOURCE_SERVER ? P2PEndpointSource::server : P2PEndpointSource::local;
  endpoint.label = fromStd(e.label());
  endpoint.multiaddr = fromStd(e.multiaddr());
  endpoint.enabled = e.enabled();
  endpoint.priority = e.priority();
  endpoint.weight = e.weight();
  return endpoint;
}

ep_pb::UpsertP2PEndpointRequest p2pEndpointToUpsertRequest(const P2PEndpoint& e) {
  ep_pb::UpsertP2PEndpointRequest request;
  request.set_id(toStd(e.id));
  switch (e.type) {
    case P2PEndpointType::bootstrap:
      request.set_type(ep_pb::P2P_ENDPOINT_TYPE_BOOTSTRAP);
      break;
    case P2PEndpointType::relay:
      request.set_type(ep_pb::P2P_ENDPOINT_TYPE_RELAY);
      break;
    case P2PEndpointType::announce:
      request.set_type(ep_pb::P2P_ENDPOINT_TYPE_ANNOUNCE);
      break;
  }
  request.set_source(e.source == P2PEndpointSource::server ? ep_pb::P2P_ENDPOINT_SOURCE_SERVER
                                                           : ep_pb::P2P_ENDPOINT_SOURCE_LOCAL);
  request.set_label(toStd(e.label));
  request.set_multiaddr(toStd(e.multiaddr));
  request.set_enabled(e.enabled);
  request.set_priority(e.priority);
  request.set_weight(e.weight);
  return request;
}

P2PEndpointGrpcService::P2PEndpointGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("P2PEndpointGrpcService"), connector) {}

P2PEndpointGrpcService& P2PEndpointGrpcService::instance() {
  static auto* service = new P2PEndpointGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<QList<P2PEndpoint>> P2PEndpointGrpcService::listEndpoints() {
  ep_pb::ListP2PEndpointsRequest request;
  request.set_type(ep_pb::P2P_ENDPOINT_TYPE_RELAY);
  request.set_include_disabled(true);
  const auto response = co_await lanUnaryCall(*this, p2pEndpointLog(), client(), kEpList, std::move(request), kEpDeadline,
                                              QStringLiteral("listEndpoints"));
  throwUnlessSucceeded(response, "读取共享网络连接地址失败");
  QList<P2PEndpoint> endpoints;
  for (const auto& e : response.endpoints()) endpoints.append(p2pEndpointFromPb(e));
  co_return endpoints;
}

QCoro::Task<P2PEndpoint> P2PEndpointGrpcService::upsertEndpoint(P2PEndpoint endpoint) {
  const auto response = co_await lanUnaryCall(*this, p2pEndpointLog(), client(), kEpUpsert,
                                              p2pEndpointToUpsertRequest(endpoint), kEpDeadline,
                                              QStringLiteral("upsertEndpoint"));
  if (!response.success() || !response.has_endpoint()) {
    throw lanRefusal(response.has_error() ? &response.error() : nullptr, "保存共享网络连接地址失败");
  }
  co_return p2pEndpointFromPb(response.endpoint());
}

QCoro::Task<void> P2PEndpointGrpcService::deleteEndpoint(QString id) {
  ep_pb::DeleteP2PEndpointRequest request;
  request.set_id(toStd(id));
  const auto response = co_await lanUnaryCall(*this, p2pEndpointLog(), client(), kEpDelete, std::move(request),
                                              kEpDeadline, QStringLiteral("deleteEndpoint"));
  throwUnlessSucceeded(response, "删除共享网络连接地址失败");
}

QCoro::Task<void> P2PEndpointGrpcService::setEndpointEnabled(QString id, bool enabled) {
  ep_pb::SetP2PEndpointEnabledRequest request;
  request.set_id(toStd(id));
  request.set_enabled(enabled);
  const auto response = co_await lanUnaryCall(*this, p2pEndpointLog(), client(), kEpSetEnabled, std::move(request),
                                              kEpDeadline, QStringLiteral("setEndpointEnabled"));
  throwUnlessSucceeded(response, "更新共享网络连接状态失败");
}

std::shared_ptr<P2PEndpointGateway> grpcP2PEndpointGateway() {
  return std::shared_ptr<P2PEndpointGateway>(std::shared_ptr<void>(), &P2PEndpointGrpcService::instance());
}

}  // namespace features::lan_sharing
