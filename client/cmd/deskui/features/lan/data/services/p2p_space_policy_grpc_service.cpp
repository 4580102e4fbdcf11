#include "features/lan/data/services/p2p_space_policy_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "features/lan/data/services/lan_rpc_support.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/lan_share/space_policy.pb.h"

namespace features::lan_sharing {

using protocol::common::fromStd;
using protocol::common::toStd;

namespace {

namespace p2p_sp_pb = vantrel::facade::lan_share;

constexpr core::connection::UnaryMethod<p2p_sp_pb::GetP2PSpacePolicyRequest, p2p_sp_pb::GetP2PSpacePolicyResponse>
    kP2PGetPolicy{"/vantrel.facade.lan_share.P2PSpacePolicyService/GetP2PSpacePolicy"};
constexpr core::connection::UnaryMethod<p2p_sp_pb::SetP2PSpacePolicyRequest, p2p_sp_pb::SetP2PSpacePolicyResponse>
    kP2PSetPolicy{"/vantrel.facade.lan_share.P2PSpacePolicyService/SetP2PSpacePolicy"};
constexpr std::chrono::seconds kP2PPolicyDeadline{10};

const core::log::TaggedLogger& p2pSpacePolicyLog() {
  static const core::log::TaggedLogger log(QStringLiteral("P2PSpacePolicyGrpc"));
  return log;
}

template <class Resp>
P2PSpacePolicy storedP2PPolicy(const Resp& response, const char* fallback) {
  if (!response.success() || !response.has_policy()) {
    throw lanRefusal(response.has_error() ? &response.error() : nullptr, fallback);
  }
  const auto& p = response.policy();
  return {p.space_id().empty() ? QStringLiteral("public") : fromStd(p.space_id()), p.publish_enabled(),
          p.remote_access_enabled()};
}

}  // namespace

P2PSpacePolicyGrpcService::P2PSpacePolicyGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("P2PSpacePolicyGrpcService"), connector) {}

P2PSpacePolicyGrpcService& P2PSpacePolicyGrpcService::instance() {
  static auto* service = new P2PSpacePolicyGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<P2PSpacePolicy> P2PSpacePolicyGrpcService::getPolicy(QString spaceId) {
  p2p_sp_pb::GetP2PSpacePolicyRequest request;
  request.set_space_id(toStd(spaceId));
  const auto response = co_await lanUnaryCall(*this, p2pSpacePolicyLog(), client(), kP2PGetPolicy, std::move(request),
                                              kP2PPolicyDeadline, QStringLiteral("getPolicy"));
  co_return storedP2PPolicy(response, "读取沃岚共享网络设置失败");
}

QCoro::Task<P2PSpacePolicy> P2PSpacePolicyGrpcService::setPolicy(P2PSpacePolicy policy) {
  p2p_sp_pb::SetP2PSpacePolicyRequest request;
  request.set_space_id(toStd(policy.spaceId));
  request.set_publish_enabled(policy.publishEnabled);
  request.set_remote_access_enabled(policy.remoteAccessEnabled);
  const auto response = co_await lanUnaryCall(*this, p2pSpacePolicyLog(), client(), kP2PSetPolicy, std::move(request),
                                              kP2PPolicyDeadline, QStringLiteral("setPolicy"));
  co_return storedP2PPolicy(response, "保存沃岚共享网络设置失败");
}

std::shared_ptr<P2PSpacePolicyGateway> grpcP2PSpacePolicyGateway() {
  return std::shared_ptr<P2PSpacePolicyGateway>(std::shared_ptr<void>(), &P2PSpacePolicyGrpcService::instance());
}

}  // namespace features::lan_sharing
