/*
 * Declares a gRPC client behind the P2P policy gateway, with one coroutine to read a space's
 * policy and one to store it.
 */
#pragma once

// The per-space peer-to-peer policy (P2PSpacePolicyService): DHT publishing and remote access.

#include "core/services/base_grpc_service.h"
#include "features/lan/domain/lan_gateways.h"

namespace features::lan_sharing {

class P2PSpacePolicyGrpcService final : public core::services::BaseGrpcService, public P2PSpacePolicyGateway {
 public:
  explicit P2PSpacePolicyGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static P2PSpacePolicyGrpcService& instance();

  QCoro::Task<P2PSpacePolicy> getPolicy(QString spaceId) override;
  // Taken by value, so the coroutine's frame holds its own copy across suspension.
  QCoro::Task<P2PSpacePolicy> setPolicy(P2PSpacePolicy policy) override;
};

}  // namespace features::lan_sharing
