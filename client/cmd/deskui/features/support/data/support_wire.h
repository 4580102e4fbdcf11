#pragma once

// The support protocol's messages to and from the client's models, one mapping per call.
// Enumeration numbers pass both ways unchanged, also those the client does not know; a missing
// message reads as its empty form, a missing optional one as absent.

#include "features/support/domain/support_repository.h"

#include "vantrel/facade/lan_share/p2p_download.pb.h"
#include "vantrel/facade/lan_share/share.pb.h"
#include "vantrel/facade/support/support.pb.h"

#include <optional>

namespace features::support::wire {

namespace spb = vantrel::facade::support;
namespace ls = vantrel::facade::lan_share;

[[nodiscard]] SupportCase supportCaseOf(const spb::SupportCase& supportCase);
[[nodiscard]] SupportCasePage casePageOf(const spb::ListSupportCasesResponse& response);
[[nodiscard]] SupportCaseDetail caseDetailOf(const spb::GetSupportCaseResponse& response);

// The kinds are never filtered.
[[nodiscard]] spb::ListSupportCasesRequest listRequestOf(SupportCaseDeliveryRole deliveryRole, const QString& pageToken);
[[nodiscard]] spb::GetSupportCaseRequest getRequestOf(const QString& caseId, SupportCaseDeliveryRole deliveryRole);
[[nodiscard]] spb::AcknowledgeSupportCaseRequest acknowledgeRequestOf(const QString& caseId,
                                                                      SupportCaseDeliveryRole deliveryRole,
                                                                      quint64 statusRevision);
// Without an operation there is no reference at all, not an empty one.
[[nodiscard]] spb::SubmitAppFeedbackRequest feedbackRequestOf(
    const QString& clientOperationId, AppFeedbackCategory category, const QString& subject, const QString& content,
    const QString& contactEmail, bool diagnosticsAuthorized,
    const std::optional<DiagnosticOperationReference>& diagnosticOperation);
[[nodiscard]] spb::SubmitFileReportRequest fileReportRequestOf(const QString& clientOperationId,
                                                               const QString& transferId,
                                                               const QString& providerPeerId, FileReportReason reason,
                                                               const QString& details);
// The receipt goes out as the agent gave it.
[[nodiscard]] spb::SubmitFileReportRequest lanFileReportRequestOf(const QString& clientOperationId,
                                                                  const LanDeliveryReceipt& deliveryReceipt,
                                                                  FileReportReason reason, const QString& details);

[[nodiscard]] LanDeliveryReceipt lanReceiptOf(const ls::LANDeliveryReceipt& receipt);
[[nodiscard]] P2PCompletedDownload p2pDownloadOf(const ls::P2PFileCompletedDownload& download);

}  // namespace features::support::wire
