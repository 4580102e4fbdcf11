#pragma once

// The per-space capability policy (SpacePolicyService): which sharing capabilities a space offers.

#include "core/services/base_grpc_service.h"
#include "features/lan/domain/lan_gateways.h"

namespace vantrel::facade::lan_share {
class SpacePolicy;
}

namespace features::lan_sharing {

// An empty space id in the answer is the space "public".
[[nodiscard]] SpaceCapabilityPolicy spaceCapabilityPolicyFromPb(const vantrel::facade::lan_share::SpacePolicy& policy);
// The six flags and the id as they are; no times.
[[nodiscard]] vantrel::facade::lan_share::SpacePolicy spaceCapabilityPolicyToPb(const SpaceCapabilityPolicy& policy);

class SpacePolicyGrpcService final : public core::services::BaseGrpcService, public SpacePolicyGateway {
 public:
  explicit SpacePolicyGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static SpacePolicyGrpcService& instance();

  QCoro::Task<SpaceCapabilityPolicy> getPolicy(QString spaceId) override;
  QCoro::Task<SpaceCapabilityPolicy> setPolicy(SpaceCapabilityPolicy policy) override;
};

}  // namespace features::lan_sharing
