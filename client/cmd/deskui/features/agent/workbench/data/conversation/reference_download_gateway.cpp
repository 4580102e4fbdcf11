// Peer downloads of reference files over the agent runtime's download service. The consent of a
// transfer is rebuilt from the same declaration, transfer id and file on every attempt, so a
// resumption sends exactly what the first attempt sent.

#include "features/agent/data/services/runtime/p2p_file_download_service.h"
#include "features/agent/workbench/domain/gateways/reference_download_gateway.h"

namespace features::agent {
namespace {

namespace ls = ::vantrel::facade::lan_share;
namespace p2p = ::vantrel::client::node_agent::p2p;

// The knowledge base id and the file content id reach the wire as two protobuf types with the same
// three setters, so one template fills whichever type the caller names.
template <class RouteId>
RouteId routeOf(const std::optional<P2PRouteId>& id) {
  RouteId out;
  // An absent id gives a default message, not an error. consentOf assigns that result through a
  // mutable_ accessor, so the field still counts as present in the consent, only with nothing set
  // in it.
  if (!id) return out;
  out.set_algorithm_version(id->algorithmVersion);
  out.set_key_epoch(id->keyEpoch);
  out.set_digest(id->digest.toStdString());
  return out;
}

// A route number that has no case here, including one a newer agent might send, falls to remote
// instead of being reported as one of the four specific routes.
TransferRoute routeOfKind(ls::TransferRouteKind kind) {
  switch (kind) {
    case ls::TRANSFER_ROUTE_KIND_LAN_DIRECT: return TransferRoute::lanDirect;
    case ls::TRANSFER_ROUTE_KIND_DHT_P2P_DIRECT: return TransferRoute::networkDirect;
    case ls::TRANSFER_ROUTE_KIND_DHT_P2P_RELAY: return TransferRoute::networkRelay;
    case ls::TRANSFER_ROUTE_KIND_CLOUD_PROVIDER: return TransferRoute::cloudProvider;
    default: return TransferRoute::remote;
  }
}

// Everything below comes from the request or is a constant; no clock is read and no id is
// generated. Keep it so, or two attempts with the same request would no longer build equal
// consents.
ls::P2PFileTransferConsent consentOf(const DownloadRequest& r) {
  ls::P2PFileTransferConsent consent;
  consent.set_schema_version(2);
  consent.set_decision(ls::P2P_FILE_TRANSFER_CONSENT_DECISION_APPROVED);
  consent.set_transfer_id(r.transferId.toStdString());
  consent.set_space_id(r.file.spaceId.toStdString());
  *consent.mutable_knowledge_base_route_id() = routeOf<p2p::KnowledgeBaseRouteId>(r.file.knowledgeBaseRouteId);
  *consent.mutable_file_content_route_id() = routeOf<p2p::FileContentRouteId>(r.file.fileContentRouteId);
  for (const QString& peer : r.file.providerPeerIds) consent.add_provider_peer_ids(peer.toStdString());
  // The decision takes the time of the declaration, not the current time, so a retry an hour later
  // still carries the first value.
  consent.set_decided_at_unix_ms(r.declaration.declaredAtUnixMs);
  auto* d = consent.mutable_lawful_use_declaration();
  d->set_schema_version(1);
  // The basis crosses by number, so the domain enum and the wire enum must stay numbered alike. An
  // enumerator inserted on one side would still compile and send a different basis.
  d->set_basis(static_cast<ls::P2PFileLawfulUseBasis>(static_cast<int>(r.declaration.basis)));
  d->set_statement_id("p2p-file-download-lawful-use");
  d->set_statement_version(1);
  d->set_statement_locale(r.declaration.statementLocale.toStdString());
  d->set_lawful_access_confirmed(true);
  d->set_no_unauthorized_redistribution_confirmed(true);
  d->set_cross_node_transfer_understood(true);
  d->set_audit_record_understood(true);
  d->set_declared_at_unix_ms(r.declaration.declaredAtUnixMs);
  return consent;
}

// Three phases have a counterpart in the domain; the rest arrive as other, with fraction and size
// still filled in.
DownloadProgress progressOf(const P2PFileDownloadProgress& p) {
  DownloadProgress out;
  switch (p.phase) {
    case ls::P2P_FILE_DOWNLOAD_PHASE_WAITING_FOR_APPROVAL: out.phase = DownloadPhase::waitingForApproval; break;
    case ls::P2P_FILE_DOWNLOAD_PHASE_COMPLETED: out.phase = DownloadPhase::completed; break;
    case ls::P2P_FILE_DOWNLOAD_PHASE_FAILED: out.phase = DownloadPhase::failed; break;
    default: out.phase = DownloadPhase::other; break;
  }
  out.fraction = p.fraction();
  out.sizeBytes = p.sizeBytes();
  out.destinationPath = p.destinationPath;
  if (p.billingNotice) out.billingNotice = billingNoticeOf(*p.billingNotice);
  out.retryable = p.retryable;
  out.errorMessage = p.errorMessage;
  out.reportableProviderPeerIds = p.reportableProviderPeerIds;
  // Approval stays empty unless this progress step carries a request, so its presence tells the
  // receiver that a decision can be given.
  if (p.approvalRequest) {
    const auto& request = *p.approvalRequest;
    const auto& preflight = request.compliance_preflight();
    // The record holds only a selection of the request's fields. The handle keeps a full copy of
    // the wire message beside them, because decideApproval has to send the whole request back.
    out.approval = TransferApprovalRequest{
        .route = routeOfKind(preflight.route_kind()),
        .providerCountry = QString::fromStdString(preflight.provider_location().country_code()),
        .receiverCountry = QString::fromStdString(preflight.receiver_location().country_code()),
        .requiresManualAcknowledgement = preflight.decision() == ls::CROSS_BORDER_DECISION_REQUIRE_MANUAL_APPROVAL,
        .expectedSizeBytes = request.expected_size_bytes(),
        .destinationPath = QString::fromStdString(request.destination_path()),
        .handle = std::make_shared<const ls::P2PFileDownloadApprovalRequest>(request)};
  }
  return out;
}

class GrpcReferenceDownloads final : public ReferenceDownloadGateway {
 public:
  core::async::Stream<DownloadProgress> download(const DownloadRequest& request) override {
    P2PFileDownload d;
    d.destinationPath = request.destinationPath;
    d.fileContentRouteId = routeOf<p2p::FileContentRouteId>(request.file.fileContentRouteId);
    d.knowledgeBaseRouteId = routeOf<p2p::KnowledgeBaseRouteId>(request.file.knowledgeBaseRouteId);
    d.permissionProfile.set_built_in(vantrel::facade::llm::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);
    d.providerPeerIds = request.file.providerPeerIds;
    d.spaceId = request.file.spaceId;
    d.transferConsent = consentOf(request);
    d.transferId = request.transferId;
    return P2PFileDownloadService::instance().download(d).map(
        [](const P2PFileDownloadProgress& p) { return progressOf(p); });
  }

  QCoro::Task<> decideApproval(TransferApprovalChoice choice, TransferApprovalRequest request, QString spaceId) override {
    // The cast checks nothing at run time: the handle must be the one that progressOf stored,
    // pointing at this exact message type.
    const auto wire = std::static_pointer_cast<const ls::P2PFileDownloadApprovalRequest>(request.handle);
    // The throw happens inside the coroutine, so the caller meets it when awaiting the task, not
    // at the call itself.
    if (!wire) throw std::invalid_argument("approvalRequest");
    (void)co_await P2PFileDownloadService::instance().decideApproval(
        choice.approved ? ls::P2P_FILE_DOWNLOAD_APPROVAL_DECISION_APPROVED : ls::P2P_FILE_DOWNLOAD_APPROVAL_DECISION_DENIED,
        *wire, spaceId, choice.unresolvedLocationRiskAcknowledged);
  }
};

}  // namespace

std::shared_ptr<ReferenceDownloadGateway> processReferenceDownloadGateway() {
  static const auto gateway = std::make_shared<GrpcReferenceDownloads>();
  return gateway;
}

}  // namespace features::agent
