/*
 * Translates between protobuf messages and the support feature's models, without network access or
 * state. The functions ending in RequestOf build outgoing messages, and the rest copy received
 * ones into models. Strings pass through fromStd and toStd, and enumerations through one numeric
 * cast. Presence needs care in both directions: optional parts are tested with has_ before they
 * are read, and mutable_ is called only for parts that are to be sent, since the call itself makes
 * a part present.
 */
#include "features/support/data/support_wire.h"

#include "protocol/common/wire.h"

namespace features::support::wire {

namespace {

using protocol::common::fromStd;
using protocol::common::toStd;

// Casts by number with no table, so the client's enumerators must keep the protocol's values: 2 on
// the wire becomes whichever client enumerator equals 2. A number without an enumerator is not
// rejected, so code that switches on the result needs a path for it.
template <class To, class From>
To number(From value) {
  return static_cast<To>(static_cast<int>(value));
}

}  // namespace

SupportCase supportCaseOf(const spb::SupportCase& c) {
  SupportCase out;
  out.caseId = fromStd(c.case_id());
  out.kind = number<SupportCaseKind>(c.kind());
  out.status = number<SupportCaseStatus>(c.status());
  out.statusRevision = c.status_revision();
  out.subject = fromStd(c.subject());
  out.contentPreview = fromStd(c.content_preview());
  out.deliveryRole = number<SupportCaseDeliveryRole>(c.delivery_role());
  out.acknowledged = c.acknowledged();
  // Reading an unset submessage gives protobuf's default instance, not an error. Without this
  // check, a case with no operation would seem to have one with an empty id.
  if (c.has_diagnostic_operation()) {
    out.diagnosticOperation = DiagnosticOperationReference{
        number<DiagnosticOperationKind>(c.diagnostic_operation().kind()),
        fromStd(c.diagnostic_operation().operation_id())};
  }
  // The same check for the target, which otherwise would appear with an empty user and node id.
  if (c.has_file_report_target()) {
    out.fileReportTarget = FileReportTarget{fromStd(c.file_report_target().target_user_id()),
                                            fromStd(c.file_report_target().target_node_id())};
  }
  return out;
}

SupportCasePage casePageOf(const spb::ListSupportCasesResponse& response) {
  SupportCasePage page;
  page.cases.reserve(response.support_cases_size());
  // The cases keep the order in which the agent sent them.
  for (const auto& c : response.support_cases()) {
    page.cases.append(supportCaseOf(c));
  }
  page.nextPageToken = fromStd(response.next_page_token());
  page.hasMore = response.has_more();
  return page;
}

SupportCaseDetail caseDetailOf(const spb::GetSupportCaseResponse& response) {
  // An unset support_case() reads as the default instance, so an answer without a case gives one
  // with an empty caseId; look at the found flag before using it. The values are positional and
  // must follow the member order of SupportCaseDetail.
  return {response.found(), supportCaseOf(response.support_case()), fromStd(response.content()),
          fromStd(response.resolution())};
}

spb::ListSupportCasesRequest listRequestOf(SupportCaseDeliveryRole deliveryRole, const QString& pageToken) {
  spb::ListSupportCasesRequest request;
  // The page size is the same for every list request; callers choose only the role and the token.
  request.set_page_size(kSupportCasePageSize);
  request.set_page_token(toStd(pageToken));
  request.set_delivery_role(number<spb::SupportCaseDeliveryRole>(deliveryRole));
  return request;
}

spb::GetSupportCaseRequest getRequestOf(const QString& caseId, SupportCaseDeliveryRole deliveryRole) {
  spb::GetSupportCaseRequest request;
  request.set_case_id(toStd(caseId));
  request.set_delivery_role(number<spb::SupportCaseDeliveryRole>(deliveryRole));
  return request;
}

spb::AcknowledgeSupportCaseRequest acknowledgeRequestOf(const QString& caseId, SupportCaseDeliveryRole deliveryRole,
                                                        quint64 statusRevision) {
  spb::AcknowledgeSupportCaseRequest request;
  request.set_case_id(toStd(caseId));
  request.set_delivery_role(number<spb::SupportCaseDeliveryRole>(deliveryRole));
  // Sent as the caller gave it; nothing here compares it with the case's current revision.
  request.set_status_revision(statusRevision);
  return request;
}

spb::SubmitAppFeedbackRequest feedbackRequestOf(const QString& clientOperationId, AppFeedbackCategory category,
                                                const QString& subject, const QString& content,
                                                const QString& contactEmail, bool diagnosticsAuthorized,
                                                const std::optional<DiagnosticOperationReference>& diagnosticOperation) {
  spb::SubmitAppFeedbackRequest request;
  request.set_client_operation_id(toStd(clientOperationId));
  request.set_category(number<spb::AppFeedbackCategory>(category));
  request.set_subject(toStd(subject));
  request.set_content(toStd(content));
  request.set_contact_email(toStd(contactEmail));
  request.set_diagnostics_authorized(diagnosticsAuthorized);
  if (diagnosticOperation) {
    // This call marks the reference as present even if no field is set on it, so it has to stay
    // inside the condition.
    auto* reference = request.mutable_diagnostic_operation();
    reference->set_kind(number<spb::DiagnosticOperationKind>(diagnosticOperation->kind));
    reference->set_operation_id(toStd(diagnosticOperation->operationId));
  }
  return request;
}

spb::SubmitFileReportRequest fileReportRequestOf(const QString& clientOperationId, const QString& transferId,
                                                 const QString& providerPeerId, FileReportReason reason,
                                                 const QString& details) {
  spb::SubmitFileReportRequest request;
  request.set_client_operation_id(toStd(clientOperationId));
  request.set_reason(number<spb::FileReportReason>(reason));
  request.set_details(toStd(details));
  // Filling p2p and leaving lan untouched is what makes this a peer-to-peer report;
  // lanFileReportRequestOf does the reverse.
  request.mutable_p2p()->set_transfer_id(toStd(transferId));
  request.mutable_p2p()->set_provider_peer_id(toStd(providerPeerId));
  return request;
}

spb::SubmitFileReportRequest lanFileReportRequestOf(const QString& clientOperationId,
                                                    const LanDeliveryReceipt& deliveryReceipt, FileReportReason reason,
                                                    const QString& details) {
  spb::SubmitFileReportRequest request;
  request.set_client_operation_id(toStd(clientOperationId));
  request.set_reason(number<spb::FileReportReason>(reason));
  request.set_details(toStd(details));
  // Only the encoding is sent. The receipt's other fields are ignored, so changing them in the
  // model does not change the report.
  const QByteArray& encoded = deliveryReceipt.encoded;
  // The encoding is the agent's own, so it parses; unknown fields in it are kept.
  (void)request.mutable_lan()->mutable_delivery_receipt()->ParseFromArray(encoded.constData(),
                                                                          static_cast<int>(encoded.size()));
  return request;
}

// Copies out a few payload fields for reading and keeps the whole receipt as bytes beside them.
// The signature travels only in those bytes, which lanFileReportRequestOf later parses back into
// the request.
LanDeliveryReceipt lanReceiptOf(const ls::LANDeliveryReceipt& receipt) {
  const auto& payload = receipt.payload();
  return {fromStd(payload.delivery_id()), fromStd(payload.file_name()), payload.file_size_bytes(),
          payload.completed_at_unix_ms(), protocol::common::deterministicBytes(receipt)};
}

// Passed by pointer to the mapped template in completed_download_sources.cpp, as is lanReceiptOf,
// so both must keep the form of one const reference in and a model out.
P2PCompletedDownload p2pDownloadOf(const ls::P2PFileCompletedDownload& download) {
  P2PCompletedDownload out;
  out.transferId = fromStd(download.transfer_id());
  out.fileName = fromStd(download.file_name());
  out.sizeBytes = download.size_bytes();
  out.completedAtUnixMs = download.completed_at_unix_ms();
  // Peers keep their order and duplicates; with none on the wire, the model's list stays empty.
  for (const auto& peer : download.reportable_provider_peer_ids()) {
    out.reportableProviderPeerIds.append(fromStd(peer));
  }
  return out;
}

}  // namespace features::support::wire
