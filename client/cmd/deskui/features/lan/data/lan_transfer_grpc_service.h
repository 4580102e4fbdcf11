#pragma once

// The wrapper of the node agent's LAN transfer service: download jobs from peers and the signed
// receipts of completed LAN deliveries.

#include "core/services/base_grpc_service.h"
#include "features/lan/domain/lan_gateways.h"
#include "vantrel/facade/lan_share/share.pb.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <chrono>

namespace features::lan_sharing {

inline constexpr std::chrono::seconds kCompletedDeliveriesPageDeadline{10};
inline constexpr std::chrono::seconds kCreateDownloadJobDeadline{30};

[[nodiscard]] TransferJobInfo transferJobInfoFromPb(const vantrel::facade::lan_share::JobInfo& job);

class LanTransferGrpcService final : public core::services::BaseGrpcService, public LanTransferGateway {
 public:
  explicit LanTransferGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static LanTransferGrpcService& instance();

  // Every page, 100 each with its own deadline; ends at an empty token and also at one already
  // sent, so an agent that repeats a token cannot keep the listing going. The receipts come back
  // exactly as received, since a file report forwards them unchanged.
  QCoro::Task<QList<vantrel::facade::lan_share::LANDeliveryReceipt>> listCompletedDeliveries();

  // The job leaves the output name to the node agent and never overwrites; a refusal in the answer
  // fails as its public failure.
  QCoro::Task<DownloadJobResult> createDownloadJob(QString outputDir, QString peerId, QString peerName,
                                                   bool preserveStructure, QString remotePath,
                                                   QString shareId) override;
};

}  // namespace features::lan_sharing
