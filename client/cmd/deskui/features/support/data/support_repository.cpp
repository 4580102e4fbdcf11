#include "features/support/data/support_repository.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/utils/text_rules.h"

#include <QSet>

namespace features::support {

namespace {

using core::connection::UnaryMethod;

constexpr UnaryMethod<spb::SubmitAppFeedbackRequest, spb::SubmitAppFeedbackResponse> kSubmitAppFeedback{
    "/vantrel.facade.support.SupportService/SubmitAppFeedback"};
constexpr UnaryMethod<spb::SubmitFileReportRequest, spb::SubmitFileReportResponse> kSubmitFileReport{
    "/vantrel.facade.support.SupportService/SubmitFileReport"};
constexpr UnaryMethod<spb::ListSupportCasesRequest, spb::ListSupportCasesResponse> kListSupportCases{
    "/vantrel.facade.support.SupportService/ListSupportCases"};
constexpr UnaryMethod<spb::GetSupportCaseRequest, spb::GetSupportCaseResponse> kGetSupportCase{
    "/vantrel.facade.support.SupportService/GetSupportCase"};
constexpr UnaryMethod<spb::AcknowledgeSupportCaseRequest, spb::AcknowledgeSupportCaseResponse> kAcknowledgeSupportCase{
    "/vantrel.facade.support.SupportService/AcknowledgeSupportCase"};

std::string utf8(const QString& text) { return text.toStdString(); }


template <class Resp>
spb::SupportCase createdCase(const GrpcSupportRepository& service, const Resp& response) {
  if (!response.has_support_case()) {
    throw service.handleCommonError(nullptr);
  }
  return response.support_case();
}

}  // namespace

// A set error fails the call whatever else the answer holds.
template <class Req, class Resp>
QCoro::Task<Resp> GrpcSupportRepository::call(core::connection::UnaryMethod<Req, Resp> method, Req request) const {
  const auto stub = client();
  const auto options = createCallOptions();
  const auto result = co_await stub.unary(method, std::move(request), options);
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  if (result.response.has_error()) {
    throw handleCommonError(&result.response.error());
  }
  Resp response = result.response;
  co_return response;
}

GrpcSupportRepository::GrpcSupportRepository(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("GrpcSupportRepository"), connector) {}

GrpcSupportRepository& GrpcSupportRepository::instance() {
  static auto* repository = new GrpcSupportRepository(core::connection::NodeAgentConnector::instance());
  return *repository;
}

QCoro::Task<spb::ListSupportCasesResponse> GrpcSupportRepository::listCases(spb::SupportCaseDeliveryRole deliveryRole,
                                                                            QString pageToken) {
  spb::ListSupportCasesRequest request;
  request.set_page_size(kSupportCasePageSize);
  request.set_page_token(utf8(pageToken));
  request.set_delivery_role(deliveryRole);
  co_return co_await call(kListSupportCases, std::move(request));
}

QCoro::Task<spb::GetSupportCaseResponse> GrpcSupportRepository::getCase(QString caseId,
                                                                        spb::SupportCaseDeliveryRole deliveryRole) {
  spb::GetSupportCaseRequest request;
  request.set_case_id(utf8(caseId));
  request.set_delivery_role(deliveryRole);
  co_return co_await call(kGetSupportCase, std::move(request));
}

QCoro::Task<void> GrpcSupportRepository::acknowledge(QString caseId, spb::SupportCaseDeliveryRole deliveryRole,
                                                     quint64 statusRevision) {
  spb::AcknowledgeSupportCaseRequest request;
  request.set_case_id(utf8(caseId));
  request.set_delivery_role(deliveryRole);
  request.set_status_revision(statusRevision);
  const auto response = co_await call(kAcknowledgeSupportCase, std::move(request));
  if (!response.success()) {
    throw handleCommonError(nullptr);
  }
}

QCoro::Task<spb::SupportCase> GrpcSupportRepository::submitFeedback(
    QString clientOperationId, spb::AppFeedbackCategory category, QString subject, QString content,
    QString contactEmail, bool diagnosticsAuthorized, std::optional<spb::DiagnosticOperationReference> diagnosticOperation) {
  spb::SubmitAppFeedbackRequest request;
  request.set_client_operation_id(utf8(clientOperationId));
  request.set_category(category);
  request.set_subject(utf8(subject));
  request.set_content(utf8(content));
  request.set_contact_email(utf8(contactEmail));
  request.set_diagnostics_authorized(diagnosticsAuthorized);
  if (diagnosticOperation) {
    *request.mutable_diagnostic_operation() = *diagnosticOperation;
  }
  const auto response = co_await call(kSubmitAppFeedback, std::move(request));
  co_return createdCase(*this, response);
}

QCoro::Task<spb::SupportCase> GrpcSupportRepository::submitFileReport(QString clientOperationId, QString transferId,
                                                                      QString providerPeerId,
                                                                      spb::FileReportReason reason, QString details) {
  spb::SubmitFileReportRequest request;
  request.set_client_operation_id(utf8(clientOperationId));
  request.set_reason(reason);
  request.set_details(utf8(details));
  request.mutable_p2p()->set_transfer_id(utf8(transferId));
  request.mutable_p2p()->set_provider_peer_id(utf8(providerPeerId));
  const auto response = co_await call(kSubmitFileReport, std::move(request));
  co_return createdCase(*this, response);
}

QCoro::Task<spb::SupportCase> GrpcSupportRepository::submitLANFileReport(
    QString clientOperationId, vantrel::facade::lan_share::LANDeliveryReceipt deliveryReceipt,
    spb::FileReportReason reason, QString details) {
  spb::SubmitFileReportRequest request;
  request.set_client_operation_id(utf8(clientOperationId));
  request.set_reason(reason);
  request.set_details(utf8(details));
  *request.mutable_lan()->mutable_delivery_receipt() = std::move(deliveryReceipt);
  const auto response = co_await call(kSubmitFileReport, std::move(request));
  co_return createdCase(*this, response);
}

QCoro::Task<QList<spb::SupportCase>> listAllSupportCases(std::shared_ptr<SupportRepository> repository,
                                                         spb::SupportCaseDeliveryRole deliveryRole) {
  QList<spb::SupportCase> cases;
  QSet<QString> seen;
  QString token;
  while (true) {
    const auto page = co_await repository->listCases(deliveryRole, token);
    cases.append(QList<spb::SupportCase>(page.support_cases().begin(), page.support_cases().end()));
    token = core::utils::trimmed(QString::fromStdString(page.next_page_token()));
    if (!page.has_more() || token.isEmpty() || seen.contains(token)) {
      break;
    }
    seen.insert(token);
  }
  co_return cases;
}

}  // namespace features::support

namespace features::support {

const core::state::Provider<std::shared_ptr<SupportRepository>> supportRepositoryProvider(
    [](core::state::Ref&) {
      // The process-wide wrapper; never deleted.
      return std::shared_ptr<SupportRepository>(&GrpcSupportRepository::instance(), [](SupportRepository*) {});
    },
    {.name = "supportRepositoryProvider"});

}  // namespace features::support
