#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "vantrel/facade/lan_share/p2p_audit.pb.h"

namespace protocol::lan_share {

namespace ls = vantrel::facade::lan_share;

enum class AuditRoleFilter { All, Receiver, Sender };
enum class AuditResultFilter { All, Completed, Failed, Blocked, Cancelled };

[[nodiscard]] ls::ListP2PFileTransferAuditsRequest auditListRequest(const QString& spaceId, AuditRoleFilter role,
                                                                    AuditResultFilter result, bool includeArchived,
                                                                    bool includeTombstoned, const QString& pageToken);

// Tags typed as text: split at commas, each part trimmed, empty parts dropped.
[[nodiscard]] QStringList parseAuditTags(const QString& typed);

[[nodiscard]] ls::UpdateP2PFileTransferAuditMetadataRequest auditMetadataUpdate(const QString& spaceId,
                                                                                const ls::P2PFileTransferAuditRecord& openedWith,
                                                                                const QString& note, const QString& tags,
                                                                                bool archived);
[[nodiscard]] ls::RequestP2PFileTransferAuditDeletionRequest auditDeletionRequest(const QString& spaceId,
                                                                                  const QString& auditId);

// A tombstoned audit can no longer be edited, saved or asked for deletion again.
[[nodiscard]] bool auditEditable(const ls::P2PFileTransferAuditRecord& record);

// "p2p-transfer-audit-<audit id>.pb".
[[nodiscard]] QString auditExportFileName(const QString& auditId);
// Done only with a path, a count of the distinct requested ids and a 32-byte digest.
[[nodiscard]] bool exportReceiptValid(const ls::ExportP2PFileTransferAuditsRequest& request,
                                      const ls::ExportP2PFileTransferAuditsResponse& response);

// The governance subject of an audit, its route ids copied field by field.
[[nodiscard]] ls::GetP2PFileContentGovernanceRequest governanceRequest(const ls::P2PFileTransferAuditFacts& facts);
// A counter notice only from the sending side, and only while the directive restricts the file
// in a way a review can lift.
[[nodiscard]] bool offersCounterNotice(const ls::P2PFileTransferAuditFacts& facts,
                                       const vantrel::common::P2PFileContentGovernanceDirective& directive);
// None for a statement that trims to nothing; a new operation id for every submission.
[[nodiscard]] std::optional<ls::SubmitP2PFileContentCounterNoticeRequest> counterNoticeRequest(
    const vantrel::common::P2PFileContentGovernanceDirective& current, const QString& statement);

// Shown values: the digest as lower-case hexadecimal, the start time to the minute; a dash when
// empty or below 1.
[[nodiscard]] QString auditDigestText(const std::string& digest);
[[nodiscard]] QString auditStartedText(std::int64_t startedAtUnixMs);

}  // namespace protocol::lan_share
