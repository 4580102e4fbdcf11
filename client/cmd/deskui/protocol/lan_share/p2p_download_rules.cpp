/*
 * Builds the messages for a peer-to-peer file download and interprets the events and replies that
 * come back. A download is prepared in a fixed order: the lawful-use declaration goes into the
 * transfer consent, and the consent goes into the download request. Progress, billing and approval
 * events are then read by small functions without state. Only the billing filter, which remembers
 * the last notice per transfer, and the completed-downloads reader, which remembers its page
 * tokens, keep anything between calls.
 */
#include "protocol/lan_share/p2p_download_rules.h"

#include <algorithm>

#include "core/utils/text_rules.h"
#include "protocol/common/wire.h"

namespace protocol::lan_share {

using protocol::common::fromStd;
using protocol::common::toStd;

// The basis must lie between the two named enum values, so a number outside that range is refused
// just like a missing confirmation. The time arrives in microseconds and is stored in
// milliseconds, rounded down: 1500 becomes 1, and -1500 becomes -((1500 + 999) / 1000) = -2, where
// plain division would give -1.
std::optional<ls::P2PFileLawfulUseDeclaration> lawfulUseDeclaration(ls::P2PFileLawfulUseBasis basis, bool allConfirmed,
                                                                     const QString& statementLocale,
                                                                     std::int64_t nowMicros) {
  if (basis < ls::P2P_FILE_LAWFUL_USE_BASIS_RIGHTS_HOLDER || basis > ls::P2P_FILE_LAWFUL_USE_BASIS_ENTERPRISE_AUTHORIZATION ||
      !allConfirmed) {
    return std::nullopt;
  }
  ls::P2PFileLawfulUseDeclaration declaration;
  declaration.set_schema_version(1);
  declaration.set_basis(basis);
  declaration.set_statement_id(kLawfulUseStatementId);
  declaration.set_statement_version(1);
  declaration.set_statement_locale(toStd(statementLocale));
  // The four confirmations can be set to true without further tests because allConfirmed was
  // required above.
  declaration.set_lawful_access_confirmed(true);
  declaration.set_no_unauthorized_redistribution_confirmed(true);
  declaration.set_cross_node_transfer_understood(true);
  declaration.set_audit_record_understood(true);
  // Floor division, so that a time before the epoch still rounds down.
  declaration.set_declared_at_unix_ms(nowMicros >= 0 ? nowMicros / 1000 : -((-nowMicros + 999) / 1000));
  return declaration;
}

// Refuses rather than repairs: "a " is rejected, not shortened to "a". Blanks inside the id are
// accepted.
bool downloadSpaceAcceptable(const QString& spaceId) {
  return !spaceId.isEmpty() && core::utils::trimmed(spaceId) == spaceId;
}

// Does not check the space itself; that happens in downloadRequest, the step that can return
// nothing.
ls::P2PFileTransferConsent transferConsent(const P2PDownloadTarget& target, const QString& transferId,
                                           const ls::P2PFileLawfulUseDeclaration& declaration) {
  ls::P2PFileTransferConsent consent;
  consent.set_schema_version(2);
  consent.set_decision(ls::P2P_FILE_TRANSFER_CONSENT_DECISION_APPROVED);
  consent.set_transfer_id(toStd(transferId));
  consent.set_space_id(toStd(target.spaceId));
  *consent.mutable_knowledge_base_route_id() = target.knowledgeBaseRouteId;
  *consent.mutable_file_content_route_id() = target.fileContentRouteId;
  // Peers are copied one by one in the target's order, and downloadRequest does the same, so both
  // messages list them identically.
  for (const auto& peer : target.providerPeerIds) {
    consent.add_provider_peer_ids(toStd(peer));
  }
  consent.set_decided_at_unix_ms(declaration.declared_at_unix_ms());
  *consent.mutable_lawful_use_declaration() = declaration;
  return consent;
}

// The consent is copied in as given and not compared with the other arguments, so callers must
// have built it from the same target and transfer id.
std::optional<ls::P2PFileDownloadRequest> downloadRequest(const P2PDownloadTarget& target, const QString& destinationPath,
                                                          const QString& transferId,
                                                          const ls::P2PFileTransferConsent& consent) {
  if (!downloadSpaceAcceptable(target.spaceId)) {
    return std::nullopt;
  }
  ls::P2PFileDownloadRequest request;
  request.set_space_id(toStd(target.spaceId));
  for (const auto& peer : target.providerPeerIds) {
    request.add_provider_peer_ids(toStd(peer));
  }
  *request.mutable_knowledge_base_route_id() = target.knowledgeBaseRouteId;
  *request.mutable_file_content_route_id() = target.fileContentRouteId;
  request.set_destination_path(toStd(destinationPath));
  request.set_resume(true);
  request.set_overwrite_existing(true);
  request.set_transfer_id(toStd(transferId));
  *request.mutable_transfer_consent() = consent;
  request.mutable_permission_profile()->set_built_in(vantrel::facade::llm::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);
  return request;
}

std::optional<double> downloadFraction(const ls::P2PFileDownloadEvent& event) {
  // Also keeps the division below away from a zero total.
  if (event.total_bytes() < 1) {
    return std::nullopt;
  }
  // The clamp matters when the counts disagree: 150 of 100 bytes gives 1.0 instead of 1.5.
  return std::clamp(static_cast<double>(event.downloaded_bytes()) / static_cast<double>(event.total_bytes()), 0.0, 1.0);
}

bool awaitsApproval(const ls::P2PFileDownloadEvent& event) {
  return event.phase() == ls::P2P_FILE_DOWNLOAD_PHASE_WAITING_FOR_APPROVAL && event.has_approval_request();
}

// Which field holds the amount depends on the kind. Reserved and charged amounts sit inside
// billing_result and stay absent without it, while a released amount is read from the notice
// itself and is therefore always filled in, possibly with 0.
BillingAmount billingAmount(const ls::P2PFileDownloadBillingNotice& notice) {
  BillingAmount amount;
  switch (notice.kind()) {
    case ls::P2P_FILE_DOWNLOAD_BILLING_NOTICE_KIND_RESERVED:
      amount.shown = true;
      // The amount inside billing_result has no presence of its own: the message is what is tested.
      if (notice.has_billing_result()) {
        amount.credits = notice.billing_result().reserved_amount();
      }
      break;
    case ls::P2P_FILE_DOWNLOAD_BILLING_NOTICE_KIND_CHARGED_ONCE:
      amount.shown = true;
      if (notice.has_billing_result()) {
        amount.credits = notice.billing_result().charged_amount();
      }
      break;
    case ls::P2P_FILE_DOWNLOAD_BILLING_NOTICE_KIND_RELEASED:
    case ls::P2P_FILE_DOWNLOAD_BILLING_NOTICE_KIND_EMPTY_FILE_RELEASED:
      amount.shown = true;
      amount.credits = notice.released_amount();
      break;
    default:
      break;
  }
  return amount;
}

// Only the last shown kind is kept per transfer, so the kinds reserved, reserved, charged,
// reserved give yes, no, yes, yes. An unspecified kind returns before the lookup and leaves the
// memory untouched, so it does not make a repeated notice appear again. Transfers do not affect
// one another, and entries stay for the filter's lifetime.
bool BillingNoticeFilter::shouldShow(const QString& transferId, const ls::P2PFileDownloadBillingNotice& notice) {
  if (notice.kind() == ls::P2P_FILE_DOWNLOAD_BILLING_NOTICE_KIND_UNSPECIFIED) {
    return false;
  }
  const auto last = lastKind_.constFind(transferId);
  if (last != lastKind_.constEnd() && *last == notice.kind()) {
    return false;
  }
  lastKind_.insert(transferId, notice.kind());
  return true;
}

// Does not advance by itself: until accept() stores a new token, repeated calls ask for the same
// page. The first request carries an empty token.
ls::P2PFileCompletedDownloadListRequest CompletedDownloadsReader::nextRequest() const {
  ls::P2PFileCompletedDownloadListRequest request;
  request.set_page_size(100);
  request.set_page_token(toStd(token_));
  return request;
}

// Returns true when another page should be requested. After false the token is unchanged, so
// asking again would fetch the same page and append its downloads a second time; callers must stop
// there.
bool CompletedDownloadsReader::accept(const ls::P2PFileCompletedDownloadListResponse& reply) {
  // Appended before the token is examined, so the last page's downloads are kept as well.
  downloads_.insert(downloads_.end(), reply.downloads().begin(), reply.downloads().end());
  const QString next = core::utils::trimmed(fromStd(reply.next_page_token()));
  // The set of used tokens stops a server that goes round in circles: after the tokens t1, t2, t1
  // the third reply ends the reading.
  if (next.isEmpty() || used_.contains(next)) {
    return false;
  }
  used_.insert(next);
  token_ = next;
  return true;
}

bool approvalNeedsLocationAcknowledgement(const ls::P2PFileDownloadApprovalRequest& request) {
  return request.compliance_preflight().decision() == ls::CROSS_BORDER_DECISION_REQUIRE_MANUAL_APPROVAL;
}

bool approvalMayBeApproved(const ls::P2PFileDownloadApprovalRequest& request, bool acknowledged) {
  // Acknowledgement matters only when the preflight demands manual approval; otherwise approval is
  // open regardless of the flag.
  return !approvalNeedsLocationAcknowledgement(request) || acknowledged;
}

// The approval id, transfer id and hash are copied unchanged from the request, which ties the
// decision to exactly that request. If acknowledgement is needed, approve without it is sent as
// denied.
ls::DecideP2PFileDownloadApprovalRequest approvalDecision(const ls::P2PFileDownloadApprovalRequest& request,
                                                          const QString& spaceId, bool approve, bool acknowledged) {
  ls::DecideP2PFileDownloadApprovalRequest decision;
  decision.set_space_id(toStd(spaceId));
  decision.set_approval_id(request.approval_id());
  decision.set_transfer_id(request.transfer_id());
  decision.set_request_sha256(request.request_sha256());
  // An approval without the required acknowledgement is never sent as approved.
  const bool approved = approve && approvalMayBeApproved(request, acknowledged);
  decision.set_decision(approved ? ls::P2P_FILE_DOWNLOAD_APPROVAL_DECISION_APPROVED
                                 : ls::P2P_FILE_DOWNLOAD_APPROVAL_DECISION_DENIED);
  // Set only on an approval that needed the acknowledgement. If none was needed, a ticked box is
  // still sent as false, and a denial carries false too.
  decision.set_unresolved_location_risk_acknowledged(approved && approvalNeedsLocationAcknowledgement(request) && acknowledged);
  return decision;
}

}  // namespace protocol::lan_share
