#pragma once

// The node agent's peer directory (LANNodesService): listing, the peer watch, the paged query of
// a space and view, the search for one peer, and the protocol mappings of the peer models.

#include "core/services/base_grpc_service.h"
#include "features/lan/domain/lan_gateways.h"

namespace vantrel::facade::lan_share {
class PeerInfo;
class PeerEvent;
class LANPeerListItem;
class LANCapabilityInfo;
}  // namespace vantrel::facade::lan_share

namespace features::lan_sharing {

[[nodiscard]] LanPeerInfo lanPeerInfoFromPb(const vantrel::facade::lan_share::PeerInfo& peer);
[[nodiscard]] LanPeerEvent lanPeerEventFromPb(const vantrel::facade::lan_share::PeerEvent& event);
[[nodiscard]] LanPeerListItem lanPeerListItemFromPb(const vantrel::facade::lan_share::LANPeerListItem& item);

class LanNodesGrpcService final : public core::services::BaseGrpcService, public LanNodesGateway {
 public:
  explicit LanNodesGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static LanNodesGrpcService& instance();

  QCoro::Task<QList<LanPeerInfo>> listPeers() override;
  core::async::Stream<LanPeerEvent> watchPeers(const core::connection::StreamKey& key) override;
  QCoro::Task<LanPeerQueryResult> queryPeers(QString spaceId, LanPeerView view, QString query,
                                             QString pageToken) override;
  QCoro::Task<PeerSearchResult> searchPeers(PeerSearchMode mode, QString address, QString nodeId) override;
};

}  // namespace features::lan_sharing
