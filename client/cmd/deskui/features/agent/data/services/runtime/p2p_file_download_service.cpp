/*
 * Turns typed arguments into calls on the node agent's P2PFileService and its answers back into
 * client types. A download is the one server stream: download() checks the space id and hands a
 * request to DownloadWatcher, which maps every event through fromEvent and passes it to the sink.
 * The other operations are single calls that share the helper call(), with its deadline and its
 * error conversion. An approval that a download asks for arrives in a progress value and is
 * answered outside the stream, through decideApproval. Where an answer must carry a record,
 * policy, audit or directive, its absence throws a StateError rather than returning an empty
 * message.
 */
#include "features/agent/data/services/runtime/p2p_file_download_service.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/paging/pager.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/agent/data/services/runtime/watch_stream.h"
#include "protocol/common/wire.h"
#include "protocol/llm/wire_bytes.h"
#include "vantrel/facade/lan_share/p2p_file_service.pb.h"

#include <QSet>

#include <algorithm>

namespace features::agent {

namespace {

using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;
namespace common = ::vantrel::common;

// Every answer of the download service is a record read or written on the node agent: a hung
// one must not leave the download dialogs waiting for ever.
constexpr std::chrono::seconds kDownloadCallDeadline{20};

// Name serves twice: ListCompletedDownloads becomes the constant kListCompletedDownloads and the
// last part of the path "/vantrel.facade.lan_share.P2PFileService/ListCompletedDownloads". It must
// therefore match the method's name in the service definition letter for letter; a misspelt one
// still compiles and fails only when called.
#define P2P_METHOD(Name, Req, Resp) \
  constexpr UnaryMethod<Req, Resp> k##Name{"/vantrel.facade.lan_share.P2PFileService/" #Name};
P2P_METHOD(ListCompletedDownloads, ls::P2PFileCompletedDownloadListRequest, ls::P2PFileCompletedDownloadListResponse)
P2P_METHOD(GetDownloadApprovalPolicy, ls::GetP2PFileDownloadApprovalPolicyRequest,
           ls::GetP2PFileDownloadApprovalPolicyResponse)
P2P_METHOD(UpdateDownloadApprovalPolicy, ls::UpdateP2PFileDownloadApprovalPolicyRequest,
           ls::UpdateP2PFileDownloadApprovalPolicyResponse)
P2P_METHOD(DecideDownloadApproval, ls::DecideP2PFileDownloadApprovalRequest, ls::DecideP2PFileDownloadApprovalResponse)
P2P_METHOD(ListTransferAudits, ls::ListP2PFileTransferAuditsRequest, ls::ListP2PFileTransferAuditsResponse)
P2P_METHOD(UpdateTransferAuditMetadata, ls::UpdateP2PFileTransferAuditMetadataRequest,
           ls::UpdateP2PFileTransferAuditMetadataResponse)
P2P_METHOD(RequestTransferAuditDeletion, ls::RequestP2PFileTransferAuditDeletionRequest,
           ls::RequestP2PFileTransferAuditDeletionResponse)
P2P_METHOD(ExportTransferAudits, ls::ExportP2PFileTransferAuditsRequest, ls::ExportP2PFileTransferAuditsResponse)
P2P_METHOD(GetContentGovernance, ls::GetP2PFileContentGovernanceRequest, ls::GetP2PFileContentGovernanceResponse)
P2P_METHOD(SubmitContentCounterNotice, ls::SubmitP2PFileContentCounterNoticeRequest,
           ls::SubmitP2PFileContentCounterNoticeResponse)
#undef P2P_METHOD
constexpr ServerStreamMethod<ls::P2PFileDownloadRequest, ls::P2PFileDownloadEvent> kDownloadFile{
    "/vantrel.facade.lan_share.P2PFileService/DownloadFile"};

// Size of one request, not a limit on the result: listCompletedDownloads goes on through the
// pages, so 250 records take pages of 100, 100 and 50 if the node agent fills them.
constexpr int kCompletedDownloadPageSize = 100;
// Here the page is the result: listTransferAudits asks for one and leaves the next to its caller.
constexpr int kAuditPageSize = 50;

using protocol::common::toStd;

// For an answer whose status was fine but whose content is not there. Being noreturn, it lets the
// callers read the field straight after their check without an else branch.
[[noreturn]] void missing(const char* message) { throw core::services::StateError(QString::fromUtf8(message)); }

// Joins one DownloadFile stream to one sink. The service is held by reference and has to outlive
// the watcher, while the request is the watcher's own copy, so the arguments of download() may be
// gone by the time the stream opens.
class DownloadWatcher final : public CallWatcher<DownloadWatcher, P2PFileDownloadProgress> {
 public:
  DownloadWatcher(P2PFileDownloadService& service, std::shared_ptr<WatchSink<P2PFileDownloadProgress>> sink,
                  ls::P2PFileDownloadRequest request)
      : CallWatcher(std::move(sink)), service_(service), request_(std::move(request)) {}

  // One download: its end or failure is its outcome.
  void start() override {
    // The stub is taken here, not in download(), so a missing channel shows when the stream is
    // started and not when it is built. The inner lambda captures the service's address instead of
    // the watcher, and asks for a stub anew whenever it is called.
    core::connection::WatchReopener::openOnce(service_.stubForCall(), [this](const core::connection::StreamKey& key) {
      open(key, [service = &service_] { return service->stubForCall(); }, kDownloadFile, request_,
           &DownloadWatcher::progressed, &DownloadWatcher::finished);
    });
  }

 private:
  // An event that carries an error takes this path too, as a normal delivery with errorMessage
  // filled. Only finished() ends the sink.
  void progressed(const ls::P2PFileDownloadEvent& event) { sink_->deliver(P2PFileDownloadProgress::fromEvent(event)); }

  void finished(const core::connection::RpcStatus& status) {
    // A sink that is no longer active gets neither an end nor a failure.
    if (!sink_->active()) {
      return;
    }
    if (status.ok()) {
      sink_->done();
    } else {
      // The same conversion as in call(), so a broken stream and a failed single call reach the
      // user as the same kind of error. It travels as an exception_ptr because nobody up the stack
      // of this callback could catch a throw on the listener's behalf.
      sink_->fail(std::make_exception_ptr(service_.handleGrpcError(status.status)));
    }
  }

  P2PFileDownloadService& service_;
  ls::P2PFileDownloadRequest request_;
};

// Request and method are taken by value and so live in the coroutine frame; a caller may return
// the task at once, as the page fetcher of listCompletedDownloads does with its local request. The
// service is only referenced and has to stay alive until the stub has answered, since the error
// path uses it after the wait.
template <class Service, class Req, class Resp>
QCoro::Task<Resp> call(const Service& service, UnaryMethod<Req, Resp> method, Req request) {
  const auto stub = service.stubForCall();
  // A deadline that runs out says nothing about whether the node agent carried out the request:
  // for the calls that change something, the change may have been made although this throws.
  auto result = co_await stub.unary(method, std::move(request),
                                    core::services::BaseGrpcService::createCallOptions(kDownloadCallDeadline));
  if (!result.ok()) {
    throw service.handleGrpcError(result.status);
  }
  Resp response = std::move(result.response);
  co_return response;
}

}  // namespace

// Reserved and charged amounts keep the defaults of P2PFileBillingNotice when the notice has no
// billing result.
P2PFileBillingNotice billingNoticeOf(const ls::P2PFileDownloadBillingNotice& notice) {
  P2PFileBillingNotice out;
  out.kind = notice.kind();
  if (notice.has_billing_result()) {
    out.reservedAmount = notice.billing_result().reserved_amount();
    out.chargedAmount = notice.billing_result().charged_amount();
  }
  // Copied without a condition, as this amount sits on the notice itself and not in its billing
  // result.
  out.releasedAmount = notice.released_amount();
  return out;
}

// With 50 of 200 bytes this gives 0.25, and 250 of 200 gives 1.0. The check for a total below 1
// also keeps the division from ever meeting a zero.
std::optional<double> P2PFileDownloadProgress::fraction() const {
  if (totalBytes < 1) {
    return std::nullopt;
  }
  return std::clamp(static_cast<double>(downloadedBytes) / static_cast<double>(totalBytes), 0.0, 1.0);
}

// A total of 0 with 512 bytes received gives 512; a negative count of received bytes gives 0.
qint64 P2PFileDownloadProgress::sizeBytes() const { return totalBytes >= 1 ? totalBytes : std::max<qint64>(0, downloadedBytes); }

// Absent optional parts stay nullopt, so a reader can tell "no approval asked for" from an empty
// approval request. The billing notice is kept in its wire form here; billingNoticeOf does the
// conversion.
P2PFileDownloadProgress P2PFileDownloadProgress::fromEvent(const ls::P2PFileDownloadEvent& event) {
  P2PFileDownloadProgress progress;
  progress.phase = event.phase();
  progress.downloadedBytes = event.downloaded_bytes();
  progress.totalBytes = event.total_bytes();
  progress.destinationPath = QString::fromStdString(event.destination_path());
  if (event.has_billing()) {
    progress.billingNotice = event.billing();
  }
  progress.retryable = event.retryable();
  if (event.has_error()) {
    // The event's own error wins over the phase: it is shown in whatever phase it comes, and the
    // general text below is used just for a failed event without one.
    progress.errorMessage = core::services::commonPublicFailureFromError(event.error()).safeFallbackMessage();
  } else if (event.phase() == ls::P2P_FILE_DOWNLOAD_PHASE_FAILED) {
    // A failure the node agent names no cause of is still a failure the user is told of whole.
    progress.errorMessage = core::services::commonPublicFailureFromError(nullptr).safeFallbackMessage();
  }
  for (const auto& peer : event.reportable_provider_peer_ids()) {
    progress.reportableProviderPeerIds.append(QString::fromStdString(peer));
  }
  if (event.has_approval_request()) {
    progress.approvalRequest = event.approval_request();
  }
  return progress;
}

P2PFileDownloadService::P2PFileDownloadService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("P2PFileDownloadService"), connector) {}

// Built on the first call and shared from then on; C++ makes that first construction happen once
// even when threads race for it.
P2PFileDownloadService& P2PFileDownloadService::instance() {
  static P2PFileDownloadService service(core::connection::NodeAgentConnector::instance());
  return service;
}

core::async::Stream<P2PFileDownloadProgress> P2PFileDownloadService::download(const P2PFileDownload& download) {
  // A padded id is refused, not repaired: " s1" differs from its trimmed form "s1" and throws. As
  // download() is no coroutine, the exception reaches the caller directly and not through the
  // stream.
  if (download.spaceId.isEmpty() || core::utils::trimmed(download.spaceId) != download.spaceId) {
    throw protocol::llm::ArgumentError(QStringLiteral("Space ID 必须非空且不能包含首尾空白"), QStringLiteral("spaceId"),
                                       download.spaceId);
  }
  ls::P2PFileDownloadRequest request;
  request.set_space_id(toStd(download.spaceId));
  for (const auto& peer : download.providerPeerIds) {
    request.add_provider_peer_ids(toStd(peer));
  }
  *request.mutable_knowledge_base_route_id() = download.knowledgeBaseRouteId;
  *request.mutable_file_content_route_id() = download.fileContentRouteId;
  request.set_destination_path(toStd(download.destinationPath));
  // Resuming and overwriting are fixed for every download; P2PFileDownload has no field to turn
  // either off.
  request.set_resume(true);
  request.set_overwrite_existing(true);
  request.set_transfer_id(toStd(download.transferId));
  *request.mutable_transfer_consent() = download.transferConsent;
  *request.mutable_permission_profile() = download.permissionProfile;
  P2PFileDownloadService* service = this;
  // The lambda owns a copy of the request but holds the service as a plain pointer, so the service
  // must outlive the stream.
  return watchStream<P2PFileDownloadProgress>([service, request](auto sink) {
    return std::make_shared<DownloadWatcher>(*service, std::move(sink), request);
  });
}

// The request is the one a progress value delivered in approvalRequest. Its approval id, transfer
// id and digest go back exactly as received, which ties the decision to that very request; nothing
// is recomputed here.
QCoro::Task<ls::P2PFileDownloadApprovalRecord> P2PFileDownloadService::decideApproval(
    ls::P2PFileDownloadApprovalDecision decision, ls::P2PFileDownloadApprovalRequest request, QString spaceId,
    bool unresolvedLocationRiskAcknowledged) {
  ls::DecideP2PFileDownloadApprovalRequest wire;
  wire.set_space_id(toStd(spaceId));
  wire.set_approval_id(request.approval_id());
  wire.set_transfer_id(request.transfer_id());
  wire.set_request_sha256(request.request_sha256());
  wire.set_decision(decision);
  wire.set_unresolved_location_risk_acknowledged(unresolvedLocationRiskAcknowledged);
  const auto response = co_await call(*this, kDecideDownloadApproval, std::move(wire));
  if (!response.has_record()) {
    missing("下载审批未返回审批记录");
  }
  co_return response.record();
}

QCoro::Task<ls::P2PFileDownloadApprovalPolicy> P2PFileDownloadService::getApprovalPolicy(QString spaceId) {
  ls::GetP2PFileDownloadApprovalPolicyRequest request;
  request.set_space_id(toStd(spaceId));
  const auto response = co_await call(*this, kGetDownloadApprovalPolicy, std::move(request));
  if (!response.has_policy()) {
    missing("下载审批策略未返回");
  }
  co_return response.policy();
}

// Sends the policy whole: an empty rule list puts no rules into the request, and nothing marks it
// as "leave as it is". To change one setting, pass the current values of the others. The expected
// revision is only handed on, so a refusal comes back as the error thrown by call().
QCoro::Task<ls::P2PFileDownloadApprovalPolicy> P2PFileDownloadService::updateApprovalPolicy(
    bool allowManualReviewWhenLocationUnknown, QList<ls::P2PFileDownloadAutoApprovalRule> autoApprovalRules,
    qint64 expectedRevision, QList<ls::TransferJurisdictionRule> jurisdictionRules,
    ls::P2PFileDownloadApprovalMode mode, QString spaceId) {
  ls::UpdateP2PFileDownloadApprovalPolicyRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_expected_revision(expectedRevision);
  request.set_mode(mode);
  for (const auto& rule : autoApprovalRules) {
    *request.add_auto_approval_rules() = rule;
  }
  for (const auto& rule : jurisdictionRules) {
    *request.add_jurisdiction_rules() = rule;
  }
  request.set_allow_manual_review_when_location_unknown(allowManualReviewWhenLocationUnknown);
  const auto response = co_await call(*this, kUpdateDownloadApprovalPolicy, std::move(request));
  if (!response.has_policy()) {
    missing("下载审批策略更新后未返回");
  }
  co_return response.policy();
}

QCoro::Task<QList<ls::P2PFileCompletedDownload>> P2PFileDownloadService::listCompletedDownloads() {
  QList<ls::P2PFileCompletedDownload> downloads;
  co_await core::paging::walkPages(
      QStringLiteral("listCompletedDownloads"),
      [this](QString token) {
        ls::P2PFileCompletedDownloadListRequest request;
        request.set_page_size(kCompletedDownloadPageSize);
        request.set_page_token(toStd(token));
        return call(*this, kListCompletedDownloads, std::move(request));
      },
      [](const ls::P2PFileCompletedDownloadListResponse& page) {
        // Tokens go through the pager's own trimming before they are used for the next request.
        return core::paging::trimmedToken(QStringLiteral("listCompletedDownloads"),
                                           QString::fromStdString(page.next_page_token()));
      },
      [&downloads](const ls::P2PFileCompletedDownloadListResponse& page) {
        // The list lives in this coroutine's frame, which stays in place while walkPages is
        // awaited, so the reference remains valid from page to page.
        downloads.append(QList<ls::P2PFileCompletedDownload>(page.downloads().begin(), page.downloads().end()));
      });
  co_return downloads;
}

// To go on, the caller puts nextPageToken into the pageToken of a query with the same filters. An
// empty filter list adds nothing to the request, and a page without audits is a valid answer, so
// there is no check for missing content.
QCoro::Task<P2PTransferAuditPage> P2PFileDownloadService::listTransferAudits(P2PTransferAuditQuery query) {
  ls::ListP2PFileTransferAuditsRequest request;
  request.set_space_id(toStd(query.spaceId));
  for (const auto role : query.roles) {
    request.add_roles(role);
  }
  for (const auto result : query.results) {
    request.add_results(result);
  }
  for (const auto state : query.reconciliationStates) {
    request.add_reconciliation_states(state);
  }
  request.set_include_archived(query.includeArchived);
  request.set_include_tombstoned(query.includeTombstoned);
  request.set_page_size(kAuditPageSize);
  request.set_page_token(toStd(query.pageToken));
  const auto response = co_await call(*this, kListTransferAudits, std::move(request));
  P2PTransferAuditPage page;
  page.audits = QList<ls::P2PFileTransferAuditRecord>(response.audits().begin(), response.audits().end());
  page.nextPageToken = QString::fromStdString(response.next_page_token());
  co_return page;
}

// Note, tags and archived state are all sent on every call, so pass the present values of those
// that should stay. The expected time of the last update goes along for the node agent to compare;
// no comparison is made here.
QCoro::Task<ls::P2PFileTransferAuditRecord> P2PFileDownloadService::updateTransferAuditMetadata(
    bool archived, QString auditId, qint64 expectedUpdatedAtUnixMs, QString localNote, QString spaceId,
    QStringList tags) {
  ls::UpdateP2PFileTransferAuditMetadataRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_audit_id(toStd(auditId));
  request.set_local_note(toStd(localNote));
  for (const auto& tag : tags) {
    request.add_tags(toStd(tag));
  }
  request.set_archived(archived);
  request.set_expected_updated_at_unix_ms(expectedUpdatedAtUnixMs);
  const auto response = co_await call(*this, kUpdateTransferAuditMetadata, std::move(request));
  if (!response.has_audit()) {
    missing("传输审计更新结果未返回");
  }
  co_return response.audit();
}

QCoro::Task<QString> P2PFileDownloadService::exportTransferAudits(QStringList auditIds, QString destinationPath,
                                                                  QString spaceId) {
  ls::ExportP2PFileTransferAuditsRequest request;
  request.set_space_id(toStd(spaceId));
  for (const auto& id : auditIds) {
    request.add_audit_ids(toStd(id));
  }
  request.set_destination_path(toStd(destinationPath));
  const auto response = co_await call(*this, kExportTransferAudits, std::move(request));
  // Repeated ids are sent as given but counted once: for a, a, b the receipt must say 2, and a
  // count of 3 is refused. An empty list expects 0.
  const auto distinct = QSet<QString>(auditIds.begin(), auditIds.end()).size();
  // A SHA-256 digest is 32 raw bytes, so one written as 64 hex characters fails this test. Just
  // its length is checked; it is not compared with the exported file.
  if (response.exported_path().empty() || response.exported_count() != distinct ||
      response.export_sha256().size() != 32) {
    missing("传输审计导出回执不完整");
  }
  co_return QString::fromStdString(response.exported_path());
}

// The answer is the audit record as the node agent returns it after the request, so the caller can
// replace the one it shows.
QCoro::Task<ls::P2PFileTransferAuditRecord> P2PFileDownloadService::requestTransferAuditDeletion(
    QString auditId, ls::P2PFileTransferAuditDeletionReason reason, QString spaceId) {
  ls::RequestP2PFileTransferAuditDeletionRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_audit_id(toStd(auditId));
  request.set_reason(reason);
  const auto response = co_await call(*this, kRequestTransferAuditDeletion, std::move(request));
  if (!response.has_audit()) {
    missing("传输审计删除请求结果未返回");
  }
  co_return response.audit();
}

QCoro::Task<common::P2PFileContentGovernanceDirective> P2PFileDownloadService::getContentGovernance(
    common::P2PFileContentGovernanceSubject subject) {
  ls::GetP2PFileContentGovernanceRequest request;
  *request.mutable_subject() = subject;
  const auto response = co_await call(*this, kGetContentGovernance, std::move(request));
  if (!response.has_directive()) {
    missing("内容治理状态未返回");
  }
  co_return response.directive();
}

// The directive the notice argues against is sent back whole, as the caller last received it. The
// operation id comes from the caller too, so a repeated attempt can carry the same one.
QCoro::Task<common::P2PFileContentGovernanceDirective> P2PFileDownloadService::submitContentCounterNotice(
    common::P2PFileContentGovernanceDirective currentDirective, QString operationId, QString statement) {
  ls::SubmitP2PFileContentCounterNoticeRequest request;
  request.set_operation_id(toStd(operationId));
  *request.mutable_current_directive() = currentDirective;
  request.set_statement(toStd(statement));
  const auto response = co_await call(*this, kSubmitContentCounterNotice, std::move(request));
  if (!response.has_directive()) {
    missing("反通知处理状态未返回");
  }
  co_return response.directive();
}

}  // namespace features::agent
