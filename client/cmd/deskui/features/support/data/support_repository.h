/*
 * Declares a support repository that does its work through gRPC calls to the node agent. It joins
 * two bases: one for the gRPC service side, including the stub and error mapping, and one that is
 * the interface it is handed out as. The overrides all go through one private template, so
 * transport and answer errors are handled in a single place.
 */
#pragma once

// The support repository on the node agent's support service.

#include "core/connection/rpc_method.h"
#include "core/services/base_grpc_service.h"
#include "features/support/domain/support_repository.h"

namespace features::support {

class GrpcSupportRepository final : public core::services::BaseGrpcService, public SupportRepository {
 public:
  // Lets tests bind a repository to their own connector, while instance() uses the process-wide
  // one.
  explicit GrpcSupportRepository(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static GrpcSupportRepository& instance();

  QCoro::Task<SupportCasePage> listCases(SupportCaseDeliveryRole deliveryRole, QString pageToken) override;
  QCoro::Task<SupportCaseDetail> getCase(QString caseId, SupportCaseDeliveryRole deliveryRole) override;
  QCoro::Task<void> acknowledge(QString caseId, SupportCaseDeliveryRole deliveryRole, quint64 statusRevision) override;
  QCoro::Task<SupportCase> submitFeedback(QString clientOperationId, AppFeedbackCategory category, QString subject,
                                          QString content, QString contactEmail, bool diagnosticsAuthorized,
                                          std::optional<DiagnosticOperationReference> diagnosticOperation) override;
  QCoro::Task<SupportCase> submitFileReport(QString clientOperationId, QString transferId, QString providerPeerId,
                                            FileReportReason reason, QString details) override;
  QCoro::Task<SupportCase> submitLANFileReport(QString clientOperationId, LanDeliveryReceipt deliveryReceipt,
                                               FileReportReason reason, QString details) override;

 private:
  // Defined in the .cpp file, so it can be instantiated only there.
  template <class Req, class Resp>
  QCoro::Task<Resp> call(core::connection::UnaryMethod<Req, Resp> method, Req request) const;
};

}  // namespace features::support
