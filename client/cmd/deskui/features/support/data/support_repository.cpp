/*
 * Carries support calls to the node agent: each repository operation builds a request with the
 * wire helpers, sends it through the private call template and converts the answer back to client
 * models. The template turns transport failures and errors set in the answer into exceptions, so
 * the operations see only answers without a set error. What is left to them is to check that the
 * result is there: submissions need a case, and acknowledge needs its success flag. The last part
 * shares the one process-wide repository through a provider.
 */
#include "features/support/data/support_repository.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/services/public_failure_wire.h"
#include "features/support/data/support_wire.h"

namespace features::support {

namespace {

using core::connection::UnaryMethod;
namespace spb = wire::spb;

// Each constant ties a method path to its request and response types, from which call deduces Req
// and Resp. A path paired with the wrong types would still compile.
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

// Shared by the three submissions. A missing case has to fail here, because supportCaseOf would
// read it as a case with an empty id and the caller would take the submission as accepted.
template <class Resp>
SupportCase createdCase(const GrpcSupportRepository& service, const Resp& response) {
  if (!response.has_support_case()) {
    throw service.handleCommonError(nullptr);
  }
  return wire::supportCaseOf(response.support_case());
}

}  // namespace

// A set error fails the call whatever else the answer holds.
template <class Req, class Resp>
QCoro::Task<Resp> GrpcSupportRepository::call(core::connection::UnaryMethod<Req, Resp> method, Req request) const {
  // method and request are taken by value, so the coroutine owns them across the suspension below
  // even when the caller passed a temporary.
  const auto stub = client();
  const auto options = createCallOptions();
  const auto result = co_await stub.unary(method, std::move(request), options);
  // The status comes first, as the response is only worth reading once the transport has
  // succeeded.
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  if (core::services::refusedByPresence(result.response)) {
    throw handleCommonError(&result.response.error());
  }
  // result is const, so this copies the response into a local that can be moved into the task.
  Resp response = result.response;
  co_return response;
}

GrpcSupportRepository::GrpcSupportRepository(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("GrpcSupportRepository"), connector) {}

GrpcSupportRepository& GrpcSupportRepository::instance() {
  // The static holds a pointer, so no destructor runs at exit and references to the repository do
  // not dangle during shutdown.
  static auto* repository = new GrpcSupportRepository(core::connection::NodeAgentConnector::instance());
  return *repository;
}

QCoro::Task<SupportCasePage> GrpcSupportRepository::listCases(SupportCaseDeliveryRole deliveryRole, QString pageToken) {
  // Fetches one page per call and does not follow nextPageToken itself.
  const auto response = co_await call(kListSupportCases, wire::listRequestOf(deliveryRole, pageToken));
  co_return wire::casePageOf(response);
}

QCoro::Task<SupportCaseDetail> GrpcSupportRepository::getCase(QString caseId, SupportCaseDeliveryRole deliveryRole) {
  // An answer with found false does not throw; the flag comes back in the detail.
  const auto response = co_await call(kGetSupportCase, wire::getRequestOf(caseId, deliveryRole));
  co_return wire::caseDetailOf(response);
}

QCoro::Task<void> GrpcSupportRepository::acknowledge(QString caseId, SupportCaseDeliveryRole deliveryRole,
                                                     quint64 statusRevision) {
  const auto response =
      co_await call(kAcknowledgeSupportCase, wire::acknowledgeRequestOf(caseId, deliveryRole, statusRevision));
  // With success false there is no set error left to map, so null is passed; the tests expect that
  // to surface as an internal failure.
  if (!response.success()) {
    throw handleCommonError(nullptr);
  }
}

QCoro::Task<SupportCase> GrpcSupportRepository::submitFeedback(
    QString clientOperationId, AppFeedbackCategory category, QString subject, QString content, QString contactEmail,
    bool diagnosticsAuthorized, std::optional<DiagnosticOperationReference> diagnosticOperation) {
  const auto response =
      co_await call(kSubmitAppFeedback, wire::feedbackRequestOf(clientOperationId, category, subject, content,
                                                                contactEmail, diagnosticsAuthorized, diagnosticOperation));
  co_return createdCase(*this, response);
}

QCoro::Task<SupportCase> GrpcSupportRepository::submitFileReport(QString clientOperationId, QString transferId,
                                                                 QString providerPeerId, FileReportReason reason,
                                                                 QString details) {
  const auto response = co_await call(
      kSubmitFileReport, wire::fileReportRequestOf(clientOperationId, transferId, providerPeerId, reason, details));
  co_return createdCase(*this, response);
}

QCoro::Task<SupportCase> GrpcSupportRepository::submitLANFileReport(QString clientOperationId,
                                                                    LanDeliveryReceipt deliveryReceipt,
                                                                    FileReportReason reason, QString details) {
  // Uses the same remote method as submitFileReport; the request differs in filling lan instead of
  // p2p.
  const auto response = co_await call(
      kSubmitFileReport, wire::lanFileReportRequestOf(clientOperationId, deliveryReceipt, reason, details));
  co_return createdCase(*this, response);
}

}  // namespace features::support

namespace features::support {

// Each call makes a new shared_ptr with its own count on the same object, which works only because
// the deleter does nothing.
std::shared_ptr<SupportRepository> processSupportRepository() {
  // The process-wide wrapper; never deleted.
  return std::shared_ptr<SupportRepository>(&GrpcSupportRepository::instance(), [](SupportRepository*) {});
}

const core::state::Provider<std::shared_ptr<SupportRepository>> supportRepositoryProvider(
    [](core::state::Ref&) { return processSupportRepository(); }, {.name = "supportRepositoryProvider"});

}  // namespace features::support
