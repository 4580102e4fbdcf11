#pragma once

// The node agent's compute sharing (LANComputeService): the status with its watch, the scheduler's
// explanation for one model and the receipt audit log. No answer carries a success flag: failures
// are gRPC statuses only.

#include "core/services/base_grpc_service.h"
#include "features/lan/domain/lan_gateways.h"

namespace vantrel::facade::lan_share::comput {
class GetComputeStatusResponse;
class ComputeNodeInfo;
class LANComputeReceiptAuditRecord;
class ExplainComputeScheduleResponse;
}  // namespace vantrel::facade::lan_share::comput

namespace features::lan_sharing {

[[nodiscard]] ComputeStatus computeStatusFromPb(const vantrel::facade::lan_share::comput::GetComputeStatusResponse& s);
[[nodiscard]] ComputeNodeInfo computeNodeFromPb(const vantrel::facade::lan_share::comput::ComputeNodeInfo& node);
[[nodiscard]] ComputeScheduleExplanation computeExplanationFromPb(
    const vantrel::facade::lan_share::comput::ExplainComputeScheduleResponse& response);
[[nodiscard]] LanComputeReceiptAuditRecord computeAuditRecordFromPb(
    const vantrel::facade::lan_share::comput::LANComputeReceiptAuditRecord& record);

class LanComputeGrpcService final : public core::services::BaseGrpcService, public LanComputeGateway {
 public:
  explicit LanComputeGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static LanComputeGrpcService& instance();

  QCoro::Task<ComputeStatus> getComputeStatus() override;
  core::async::Stream<ComputeStatusEvent> watchComputeStatus(const core::connection::StreamKey& key) override;
  QCoro::Task<ComputeScheduleExplanation> explainComputeSchedule(int costDomain, QString modelId,
                                                                 int workerType) override;
  QCoro::Task<LanComputeReceiptAuditPage> listLanComputeReceipts(ComputeReceiptPageRequest request) override;
};

}  // namespace features::lan_sharing
