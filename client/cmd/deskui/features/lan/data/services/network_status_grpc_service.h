#pragma once

// The node agent's network status (NetworkStatusService): read anew on every call.

#include "core/services/base_grpc_service.h"
#include "features/lan/domain/lan_gateways.h"

namespace vantrel::facade::lan_share {
class NetworkStatusResponse;
}

namespace features::lan_sharing {

[[nodiscard]] NetworkStatusInfo networkStatusInfoFromPb(const vantrel::facade::lan_share::NetworkStatusResponse& status);

class NetworkStatusGrpcService final : public core::services::BaseGrpcService, public NetworkStatusGateway {
 public:
  explicit NetworkStatusGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static NetworkStatusGrpcService& instance();

  QCoro::Task<NetworkStatusInfo> getStatus() override;
};

}  // namespace features::lan_sharing
