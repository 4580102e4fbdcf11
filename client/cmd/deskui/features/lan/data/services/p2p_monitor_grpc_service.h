#pragma once

// The node agent's peer-to-peer monitor (P2PMonitorService): a stream of status snapshots.

#include "core/services/base_grpc_service.h"
#include "features/lan/domain/lan_gateways.h"

namespace vantrel::facade::lan_share {
class P2PStatusResponse;
class DHTSpaceOperationalStatus;
}  // namespace vantrel::facade::lan_share

namespace features::lan_sharing {

[[nodiscard]] P2PStatus p2pStatusFromPb(const vantrel::facade::lan_share::P2PStatusResponse& status);
[[nodiscard]] DHTSpaceOperationalStatus dhtSpaceStatusFromPb(
    const vantrel::facade::lan_share::DHTSpaceOperationalStatus& status);

class P2PMonitorGrpcService final : public core::services::BaseGrpcService, public P2PMonitorGateway {
 public:
  explicit P2PMonitorGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static P2PMonitorGrpcService& instance();

  // Snapshots every 5 s; without a channel one default snapshot, then the end.
  core::async::Stream<P2PStatus> watchP2PStatus(const core::connection::StreamKey& key) override;
};

}  // namespace features::lan_sharing
