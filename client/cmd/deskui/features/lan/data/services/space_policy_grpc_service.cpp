/*
 * Reads and stores a space's capability policy over two unary calls to the node agent. Each method
 * converts its argument to protobuf, awaits the call under a shared ten-second deadline and passes
 * the answer through one check that either converts the returned policy or throws. A caller
 * therefore receives a policy or an exception, never a half-filled default. The service lives as
 * one process-wide instance, which the gateway function exposes without owning it.
 */
#include "features/lan/data/services/space_policy_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "features/lan/data/services/lan_rpc_support.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/lan_share/space_policy.pb.h"

namespace features::lan_sharing {

using protocol::common::fromStd;
using protocol::common::toStd;

namespace {

namespace sp_pb = vantrel::facade::lan_share;

constexpr core::connection::UnaryMethod<sp_pb::GetSpacePolicyRequest, sp_pb::GetSpacePolicyResponse> kSpaceGetPolicy{
    "/vantrel.facade.lan_share.SpacePolicyService/GetSpacePolicy"};
constexpr core::connection::UnaryMethod<sp_pb::SetSpacePolicyRequest, sp_pb::SetSpacePolicyResponse> kSpaceSetPolicy{
    "/vantrel.facade.lan_share.SpacePolicyService/SetSpacePolicy"};
constexpr std::chrono::seconds kSpacePolicyDeadline{10};

const core::log::TaggedLogger& spacePolicyLog() {
  static const core::log::TaggedLogger log(QStringLiteral("SpacePolicyGrpc"));
  return log;
}

// A template because the get and set responses are distinct message types that offer the same
// success, policy and error accessors.
template <class Resp>
SpaceCapabilityPolicy storedSpacePolicy(const Resp& response, const char* fallback) {
  // A success without a policy is refused too, since converting the default message would look
  // like a real policy with all six flags off.
  if (!response.success() || !response.has_policy()) {
    throw lanRefusal(response.has_error() ? &response.error() : nullptr, fallback);
  }
  return spaceCapabilityPolicyFromPb(response.policy());
}

}  // namespace

SpaceCapabilityPolicy spaceCapabilityPolicyFromPb(const sp_pb::SpacePolicy& p) {
  SpaceCapabilityPolicy policy;
  // An id such as "team-a" passes through unchanged. The reverse conversion does not undo the
  // default, so a policy read as "public" is sent back with that word.
  policy.spaceId = p.space_id().empty() ? QStringLiteral("public") : fromStd(p.space_id());
  policy.lanEnabled = p.lan_enabled();
  policy.p2pEnabled = p.p2p_enabled();
  policy.fileShareEnabled = p.file_share_enabled();
  policy.computeShareEnabled = p.compute_share_enabled();
  policy.kbSearchEnabled = p.kb_search_enabled();
  policy.analysisAssetSyncEnabled = p.analysis_asset_sync_enabled();
  return policy;
}

sp_pb::SpacePolicy spaceCapabilityPolicyToPb(const SpaceCapabilityPolicy& p) {
  sp_pb::SpacePolicy policy;
  policy.set_space_id(toStd(p.spaceId));
  policy.set_lan_enabled(p.lanEnabled);
  policy.set_p2p_enabled(p.p2pEnabled);
  policy.set_file_share_enabled(p.fileShareEnabled);
  policy.set_compute_share_enabled(p.computeShareEnabled);
  policy.set_kb_search_enabled(p.kbSearchEnabled);
  policy.set_analysis_asset_sync_enabled(p.analysisAssetSyncEnabled);
  return policy;
}

SpacePolicyGrpcService::SpacePolicyGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("SpacePolicyGrpcService"), connector) {}

SpacePolicyGrpcService& SpacePolicyGrpcService::instance() {
  // Allocated once on first use and never deleted, so no destructor runs at program exit while
  // other code may still hold the reference.
  static auto* service = new SpacePolicyGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<SpaceCapabilityPolicy> SpacePolicyGrpcService::getPolicy(QString spaceId) {
  sp_pb::GetSpacePolicyRequest request;
  request.set_space_id(toStd(spaceId));
  const auto response = co_await lanUnaryCall(*this, spacePolicyLog(), client(), kSpaceGetPolicy, std::move(request),
                                              kSpacePolicyDeadline, QStringLiteral("getPolicy"));
  co_return storedSpacePolicy(response, "读取 Space 能力策略失败");
}

QCoro::Task<SpaceCapabilityPolicy> SpacePolicyGrpcService::setPolicy(SpaceCapabilityPolicy policy) {
  sp_pb::SetSpacePolicyRequest request;
  *request.mutable_policy() = spaceCapabilityPolicyToPb(policy);
  const auto response = co_await lanUnaryCall(*this, spacePolicyLog(), client(), kSpaceSetPolicy, std::move(request),
                                              kSpacePolicyDeadline, QStringLiteral("setPolicy"));
  // The result is the policy the agent answered with, not an echo of the argument, so callers
  // should go on with the returned value.
  co_return storedSpacePolicy(response, "保存 Space 能力策略失败");
}

std::shared_ptr<SpacePolicyGateway> grpcSpacePolicyGateway() {
  // Aliasing an empty owner gives a pointer that counts no references and deletes nothing, which
  // suits an instance that is never destroyed.
  return std::shared_ptr<SpacePolicyGateway>(std::shared_ptr<void>(), &SpacePolicyGrpcService::instance());
}

}  // namespace features::lan_sharing
