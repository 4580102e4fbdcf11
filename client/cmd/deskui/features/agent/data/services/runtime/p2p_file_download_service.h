#pragma once

// Files that a chat answer references, fetched from the peers that hold them inside a space, with
// the approvals, policies, transfer audits and content governance around such downloads. The
// service keeps no state: every call takes a stub on the connector's current channel, and no
// call has a deadline. Every message it returns, and every message it puts into a request, is a
// copy of its own.

#include "core/async/stream.h"
#include "core/services/base_grpc_service.h"
#include "features/agent/domain/models/p2p_billing_notice.h"
#include "vantrel/facade/lan_share/p2p_approval.pb.h"
#include "vantrel/facade/lan_share/p2p_audit.pb.h"
#include "vantrel/facade/lan_share/p2p_download.pb.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::agent {

namespace ls = ::vantrel::facade::lan_share;

struct P2PFileDownloadProgress final {
  ls::P2PFileDownloadPhase phase = ls::P2P_FILE_DOWNLOAD_PHASE_UNSPECIFIED;
  qint64 downloadedBytes = 0;
  qint64 totalBytes = 0;
  QString destinationPath;
  std::optional<ls::P2PFileDownloadBillingNotice> billingNotice;
  bool retryable = false;
  // The safe text of the event's error (an internal failure's for a failed event without one),
  // else empty; an error does not end the download stream.
  QString errorMessage;
  QStringList reportableProviderPeerIds;
  std::optional<ls::P2PFileDownloadApprovalRequest> approvalRequest;

  // None while the total is below 1; else the share downloaded, clamped to 0..1.
  [[nodiscard]] std::optional<double> fraction() const;
  // The file's size as reported: the total once known (1 or more), else the bytes received.
  [[nodiscard]] qint64 sizeBytes() const;
  [[nodiscard]] static P2PFileDownloadProgress fromEvent(const ls::P2PFileDownloadEvent& event);
};

// The notice in the client's terms; the amounts of a billing result count only when it is there.
[[nodiscard]] P2PFileBillingNotice billingNoticeOf(const ls::P2PFileDownloadBillingNotice& notice);

struct P2PTransferAuditPage final {
  QList<ls::P2PFileTransferAuditRecord> audits;
  QString nextPageToken;
};

struct P2PFileDownload final {
  QString destinationPath;
  vantrel::client::node_agent::p2p::FileContentRouteId fileContentRouteId;
  vantrel::client::node_agent::p2p::KnowledgeBaseRouteId knowledgeBaseRouteId;
  vantrel::facade::llm::AgentPermissionProfileRef permissionProfile;
  QStringList providerPeerIds;
  QString spaceId;
  ls::P2PFileTransferConsent transferConsent;
  QString transferId;
};

struct P2PTransferAuditQuery final {
  bool includeArchived = false;
  bool includeTombstoned = false;
  QString pageToken;
  QList<ls::P2PFileTransferReconciliationState> reconciliationStates;
  QList<ls::P2PFileTransferResult> results;
  QList<ls::P2PFileTransferAuditRole> roles;
  QString spaceId;
};

class P2PFileDownloadService final : public core::services::BaseGrpcService {
 public:
  explicit P2PFileDownloadService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static P2PFileDownloadService& instance();

  // Throws at once, before a stream exists, when the space id is empty or has surrounding white
  // space. The stream asks for the download when listened to and ends when the node agent ends it.
  [[nodiscard]] core::async::Stream<P2PFileDownloadProgress> download(const P2PFileDownload& download);

  QCoro::Task<ls::P2PFileDownloadApprovalRecord> decideApproval(ls::P2PFileDownloadApprovalDecision decision,
                                                                ls::P2PFileDownloadApprovalRequest request,
                                                                QString spaceId,
                                                                bool unresolvedLocationRiskAcknowledged);
  QCoro::Task<ls::P2PFileDownloadApprovalPolicy> getApprovalPolicy(QString spaceId);
  QCoro::Task<ls::P2PFileDownloadApprovalPolicy> updateApprovalPolicy(
      bool allowManualReviewWhenLocationUnknown, QList<ls::P2PFileDownloadAutoApprovalRule> autoApprovalRules,
      qint64 expectedRevision, QList<ls::TransferJurisdictionRule> jurisdictionRules,
      ls::P2PFileDownloadApprovalMode mode, QString spaceId);
  // Every page, 100 each; ends at an empty token, and also at one already used.
  QCoro::Task<QList<ls::P2PFileCompletedDownload>> listCompletedDownloads();
  QCoro::Task<P2PTransferAuditPage> listTransferAudits(P2PTransferAuditQuery query);
  QCoro::Task<ls::P2PFileTransferAuditRecord> updateTransferAuditMetadata(bool archived, QString auditId,
                                                                          qint64 expectedUpdatedAtUnixMs,
                                                                          QString localNote, QString spaceId,
                                                                          QStringList tags);
  // The exported file's path, once the receipt shows every distinct audit written.
  QCoro::Task<QString> exportTransferAudits(QStringList auditIds, QString destinationPath, QString spaceId);
  QCoro::Task<ls::P2PFileTransferAuditRecord> requestTransferAuditDeletion(QString auditId,
                                                                           ls::P2PFileTransferAuditDeletionReason reason,
                                                                           QString spaceId);
  QCoro::Task<vantrel::common::P2PFileContentGovernanceDirective> getContentGovernance(
      vantrel::common::P2PFileContentGovernanceSubject subject);
  QCoro::Task<vantrel::common::P2PFileContentGovernanceDirective> submitContentCounterNotice(
      vantrel::common::P2PFileContentGovernanceDirective currentDirective, QString operationId, QString statement);

  // A stub on the connector's current channel; throws the state error without one.
  [[nodiscard]] core::connection::RpcStub stubForCall() const { return client(); }
};

}  // namespace features::agent
