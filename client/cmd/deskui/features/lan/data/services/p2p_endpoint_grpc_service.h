#pragma once

// The node agent's peer-to-peer endpoints (P2PEndpointService), of which the client manages the
// relays.

#include "core/services/base_grpc_service.h"
#include "features/lan/domain/lan_gateways.h"

namespace vantrel::facade::lan_share {
class P2PEndpoint;
class UpsertP2PEndpointRequest;
}  // namespace vantrel::facade::lan_share

namespace features::lan_sharing {

// Unknown types read as bootstrap, every source but server as local.
[[nodiscard]] P2PEndpoint p2pEndpointFromPb(const vantrel::facade::lan_share::P2PEndpoint& endpoint);
[[nodiscard]] vantrel::facade::lan_share::UpsertP2PEndpointRequest p2pEndpointToUpsertRequest(const P2PEndpoint& endpoint);

class P2PEndpointGrpcService final : public core::services::BaseGrpcService, public P2PEndpointGateway {
 public:
  explicit P2PEndpointGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static P2PEndpointGrpcService& instance();

  QCoro::Task<QList<P2PEndpoint>> listEndpoints() override;
  QCoro::Task<P2PEndpoint> upsertEndpoint(P2PEndpoint endpoint) override;
  QCoro::Task<void> deleteEndpoint(QString id) override;
  QCoro::Task<void> setEndpointEnabled(QString id, bool enabled) override;
};

}  // namespace features::lan_sharing
