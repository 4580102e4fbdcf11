#pragma once

// The support pages' and the file report dialog's way to the node agent's support cases.

#include "core/state/state.h"
#include "features/support/domain/support_case.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace features::support {

inline constexpr int kSupportCasePageSize = 100;

// Inputs go out as given: the callers trim, check and default them. Every operation throws
// CommonPublicFailure for a refusal (or an answer without its result), GrpcPublicFailure for a
// transport failure and the connector's StateError without a channel.
class SupportRepository {
 public:
  virtual ~SupportRepository() = default;

  virtual QCoro::Task<SupportCasePage> listCases(SupportCaseDeliveryRole deliveryRole, QString pageToken) = 0;
  virtual QCoro::Task<SupportCaseDetail> getCase(QString caseId, SupportCaseDeliveryRole deliveryRole) = 0;
  virtual QCoro::Task<void> acknowledge(QString caseId, SupportCaseDeliveryRole deliveryRole,
                                        quint64 statusRevision) = 0;
  virtual QCoro::Task<SupportCase> submitFeedback(QString clientOperationId, AppFeedbackCategory category,
                                                  QString subject, QString content, QString contactEmail,
                                                  bool diagnosticsAuthorized,
                                                  std::optional<DiagnosticOperationReference> diagnosticOperation) = 0;
  virtual QCoro::Task<SupportCase> submitFileReport(QString clientOperationId, QString transferId,
                                                    QString providerPeerId, FileReportReason reason,
                                                    QString details) = 0;
  virtual QCoro::Task<SupportCase> submitLANFileReport(QString clientOperationId, LanDeliveryReceipt deliveryReceipt,
                                                       FileReportReason reason, QString details) = 0;
};

// The node agent's process-wide repository, for a context outside any scope.
[[nodiscard]] std::shared_ptr<SupportRepository> processSupportRepository();
// The process-wide repository unless a scope overrides it.
extern const core::state::Provider<std::shared_ptr<SupportRepository>> supportRepositoryProvider;

// Every case of the role, page after page: stops when no page follows or at a blank token; a token
// the agent already gave in this listing fails it with the pager's failure, as a failed page does.
QCoro::Task<QList<SupportCase>> listAllSupportCases(std::shared_ptr<SupportRepository> repository,
                                                    SupportCaseDeliveryRole deliveryRole);

}  // namespace features::support
