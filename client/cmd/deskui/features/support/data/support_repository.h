#pragma once

// The support pages' and the file report dialog's way to the node agent's support cases.

#include "core/connection/rpc_method.h"
#include "core/services/base_grpc_service.h"
#include "core/state/state.h"
#include "vantrel/facade/support/support.pb.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace features::support {

namespace spb = vantrel::facade::support;

inline constexpr int kSupportCasePageSize = 100;

// Inputs go out as given: the callers trim, check and default them. Every operation throws
// CommonPublicFailure for a refusal (or an answer without its result), GrpcPublicFailure for a
// transport failure and the connector's StateError without a channel.
class SupportRepository {
 public:
  virtual ~SupportRepository() = default;

  virtual QCoro::Task<spb::ListSupportCasesResponse> listCases(spb::SupportCaseDeliveryRole deliveryRole,
                                                               QString pageToken) = 0;
  virtual QCoro::Task<spb::GetSupportCaseResponse> getCase(QString caseId,
                                                           spb::SupportCaseDeliveryRole deliveryRole) = 0;
  virtual QCoro::Task<void> acknowledge(QString caseId, spb::SupportCaseDeliveryRole deliveryRole,
                                        quint64 statusRevision) = 0;
  virtual QCoro::Task<spb::SupportCase> submitFeedback(
      QString clientOperationId, spb::AppFeedbackCategory category, QString subject, QString content,
      QString contactEmail, bool diagnosticsAuthorized,
      std::optional<spb::DiagnosticOperationReference> diagnosticOperation) = 0;
  virtual QCoro::Task<spb::SupportCase> submitFileReport(QString clientOperationId, QString transferId,
                                                         QString providerPeerId, spb::FileReportReason reason,
                                                         QString details) = 0;
  virtual QCoro::Task<spb::SupportCase> submitLANFileReport(
      QString clientOperationId, vantrel::facade::lan_share::LANDeliveryReceipt deliveryReceipt,
      spb::FileReportReason reason, QString details) = 0;
};

class GrpcSupportRepository final : public core::services::BaseGrpcService, public SupportRepository {
 public:
  explicit GrpcSupportRepository(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static GrpcSupportRepository& instance();

  QCoro::Task<spb::ListSupportCasesResponse> listCases(spb::SupportCaseDeliveryRole deliveryRole,
                                                       QString pageToken) override;
  QCoro::Task<spb::GetSupportCaseResponse> getCase(QString caseId, spb::SupportCaseDeliveryRole deliveryRole) override;
  QCoro::Task<void> acknowledge(QString caseId, spb::SupportCaseDeliveryRole deliveryRole,
                                quint64 statusRevision) override;
  QCoro::Task<spb::SupportCase> submitFeedback(QString clientOperationId, spb::AppFeedbackCategory category,
                                               QString subject, QString content, QString contactEmail,
                                               bool diagnosticsAuthorized,
                                               std::optional<spb::DiagnosticOperationReference> diagnosticOperation) override;
  QCoro::Task<spb::SupportCase> submitFileReport(QString clientOperationId, QString transferId, QString providerPeerId,
                                                 spb::FileReportReason reason, QString details) override;
  QCoro::Task<spb::SupportCase> submitLANFileReport(QString clientOperationId,
                                                    vantrel::facade::lan_share::LANDeliveryReceipt deliveryReceipt,
                                                    spb::FileReportReason reason, QString details) override;

 private:
  template <class Req, class Resp>
  QCoro::Task<Resp> call(core::connection::UnaryMethod<Req, Resp> method, Req request) const;
};

extern const core::state::Provider<std::shared_ptr<SupportRepository>> supportRepositoryProvider;

// Every case of the role, page after page: stops when no page follows, at a blank token, and at a
// token the agent already gave in this listing (its page is kept). A failed page fails the whole.
QCoro::Task<QList<spb::SupportCase>> listAllSupportCases(std::shared_ptr<SupportRepository> repository,
                                                         spb::SupportCaseDeliveryRole deliveryRole);

}  // namespace features::support
