#pragma once

// The wrapper of the node agent's LAN transfer service, as far as the client reads it: the signed
// receipts of completed LAN deliveries.

#include "core/services/base_grpc_service.h"
#include "vantrel/facade/lan_share/share.pb.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <chrono>

namespace features::lan_sharing {

inline constexpr std::chrono::seconds kCompletedDeliveriesPageDeadline{10};

class LanTransferGrpcService final : public core::services::BaseGrpcService {
 public:
  explicit LanTransferGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static LanTransferGrpcService& instance();

  // Every page, 100 each with its own deadline; ends at an empty token and also at one already
  // sent, so an agent that repeats a token cannot keep the listing going. The receipts come back
  // exactly as received, since a file report forwards them unchanged.
  QCoro::Task<QList<vantrel::facade::lan_share::LANDeliveryReceipt>> listCompletedDeliveries();
};

}  // namespace features::lan_sharing
