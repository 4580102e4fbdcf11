#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "vantrel/facade/lan_share/p2p_download.pb.h"

namespace protocol::lan_share {

namespace ls = vantrel::facade::lan_share;
namespace p2p = vantrel::client::node_agent::p2p;

inline constexpr const char* kLawfulUseStatementId = "p2p-file-download-lawful-use";

// What the user declared; made only when a basis is picked and all four boxes are ticked.
[[nodiscard]] std::optional<ls::P2PFileLawfulUseDeclaration> lawfulUseDeclaration(ls::P2PFileLawfulUseBasis basis,
                                                                                   bool allConfirmed,
                                                                                   const QString& statementLocale,
                                                                                   std::int64_t nowMicros);

// The files to fetch: a space without surrounding white space, the providers in the reference's
// order and the two route ids copied whole.
struct P2PDownloadTarget final {
  QString spaceId;
  QStringList providerPeerIds;
  p2p::KnowledgeBaseRouteId knowledgeBaseRouteId;
  p2p::FileContentRouteId fileContentRouteId;
};

[[nodiscard]] bool downloadSpaceAcceptable(const QString& spaceId);

// The consent repeats the request's transfer, space, route ids and providers; its time is the
// declaration's.
[[nodiscard]] ls::P2PFileTransferConsent transferConsent(const P2PDownloadTarget& target, const QString& transferId,
                                                         const ls::P2PFileLawfulUseDeclaration& declaration);
// None when the space is not acceptable.
[[nodiscard]] std::optional<ls::P2PFileDownloadRequest> downloadRequest(const P2PDownloadTarget& target,
                                                                        const QString& destinationPath,
                                                                        const QString& transferId,
                                                                        const ls::P2PFileTransferConsent& consent);

// The shown fraction, clamped to 0..1; none (indeterminate) while the total is below 1.
[[nodiscard]] std::optional<double> downloadFraction(const ls::P2PFileDownloadEvent& event);

// A waiting-for-approval event without an approval request counts as progress.
[[nodiscard]] bool awaitsApproval(const ls::P2PFileDownloadEvent& event);

// The amount a billing notice shows: none for kinds without an amount; a dash ("-") when the
// amount it shows is not on the wire.
struct BillingAmount final {
  bool shown = false;
  std::optional<std::int64_t> credits;  // absent with shown: a dash
};
[[nodiscard]] BillingAmount billingAmount(const ls::P2PFileDownloadBillingNotice& notice);

// A notice is shown when its kind differs from the last one shown for the same transfer; kind 0
// shows nothing.
class BillingNoticeFilter final {
public:
  [[nodiscard]] bool shouldShow(const QString& transferId, const ls::P2PFileDownloadBillingNotice& notice);

private:
  QHash<QString, int> lastKind_;
};

// Reads completed downloads page after page (100 each); tokens are trimmed, and an empty or
// already used token ends the reading.
class CompletedDownloadsReader final {
public:
  [[nodiscard]] ls::P2PFileCompletedDownloadListRequest nextRequest() const;
  bool accept(const ls::P2PFileCompletedDownloadListResponse& reply);
  [[nodiscard]] const std::vector<ls::P2PFileCompletedDownload>& downloads() const { return downloads_; }

private:
  QString token_;
  QSet<QString> used_{QString()};
  std::vector<ls::P2PFileCompletedDownload> downloads_;
};

// The decision on one pending approval. Refusing, or leaving without a choice, always sends no
// acknowledgement.
[[nodiscard]] bool approvalNeedsLocationAcknowledgement(const ls::P2PFileDownloadApprovalRequest& request);
[[nodiscard]] bool approvalMayBeApproved(const ls::P2PFileDownloadApprovalRequest& request, bool acknowledged);
[[nodiscard]] ls::DecideP2PFileDownloadApprovalRequest approvalDecision(const ls::P2PFileDownloadApprovalRequest& request,
                                                                        const QString& spaceId, bool approve,
                                                                        bool acknowledged);

}  // namespace protocol::lan_share
