#pragma once

// The per-peer access rules of the LAN nodes service (list, find, save, remove).

#include "core/services/base_grpc_service.h"
#include "features/lan/domain/lan_gateways.h"

namespace vantrel::facade::lan_share {
class PeerAccessControlRecord;
}

namespace features::lan_sharing {

[[nodiscard]] PeerAccessControlRecord peerAccessControlRecordFromPb(
    const vantrel::facade::lan_share::PeerAccessControlRecord& record);

class LanPeerAccessControlService final : public core::services::BaseGrpcService, public PeerAccessControlRepository {
 public:
  explicit LanPeerAccessControlService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static LanPeerAccessControlService& instance();

  QCoro::Task<QList<PeerAccessControlRecord>> list() override;
  QCoro::Task<std::optional<PeerAccessControlRecord>> find(QString nodeId) override;
  // Fails also when the answer says success but holds no record.
  QCoro::Task<PeerAccessControlRecord> save(PeerAccessControlRecord record) override;
  QCoro::Task<void> remove(QString recordId) override;
};

}  // namespace features::lan_sharing
