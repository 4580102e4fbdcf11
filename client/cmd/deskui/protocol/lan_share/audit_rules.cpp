/*
 * Builds the requests for listing, annotating, deleting and disputing file transfer audits, and
 * checks or formats what comes back. Metadata updates start from the record the user opened, so
 * its timestamp goes along as the expected one. Governance starts from the audit facts:
 * governanceRequest asks for the directive, offersCounterNotice decides from facts and directive
 * whether a notice may be offered, and counterNoticeRequest wraps that directive with the user's
 * statement.
 */
#include "protocol/lan_share/audit_rules.h"

#include <QDateTime>
#include <QSet>
#include <QUuid>

#include "core/utils/text_rules.h"
#include "protocol/common/p2p_records.h"
#include "protocol/common/wire.h"

namespace protocol::lan_share {

using protocol::common::fromStd;
using protocol::common::toStd;

// Each filter adds at most one value to its list, and All leaves the list empty. An empty page
// token leaves the field at its default; a page holds up to 50 entries as requested here.
ls::ListP2PFileTransferAuditsRequest auditListRequest(const QString& spaceId, AuditRoleFilter role, AuditResultFilter result,
                                                      bool includeArchived, bool includeTombstoned,
                                                      const QString& pageToken) {
  ls::ListP2PFileTransferAuditsRequest request;
  request.set_space_id(toStd(spaceId));
  switch (role) {
    case AuditRoleFilter::Receiver:
      request.add_roles(ls::P2P_FILE_TRANSFER_AUDIT_ROLE_RECEIVER);
      break;
    case AuditRoleFilter::Sender:
      request.add_roles(ls::P2P_FILE_TRANSFER_AUDIT_ROLE_SENDER);
      break;
    case AuditRoleFilter::All:
      break;
  }
  switch (result) {
    case AuditResultFilter::Completed:
      request.add_results(ls::P2P_FILE_TRANSFER_RESULT_COMPLETED);
      break;
    case AuditResultFilter::Failed:
      request.add_results(ls::P2P_FILE_TRANSFER_RESULT_FAILED);
      break;
    case AuditResultFilter::Blocked:
      request.add_results(ls::P2P_FILE_TRANSFER_RESULT_BLOCKED);
      break;
    case AuditResultFilter::Cancelled:
      request.add_results(ls::P2P_FILE_TRANSFER_RESULT_CANCELLED);
      break;
    case AuditResultFilter::All:
      break;
  }
  request.set_include_archived(includeArchived);
  request.set_include_tombstoned(includeTombstoned);
  request.set_page_size(50);
  request.set_page_token(toStd(pageToken));
  return request;
}

// " a, ,b," gives "a" and "b". Order and duplicates are kept, and only the ASCII comma splits, so
// a full-width comma stays inside its tag.
QStringList parseAuditTags(const QString& typed) {
  QStringList tags;
  for (const auto& part : typed.split(QLatin1Char(','))) {
    const QString tag = core::utils::trimmed(part);
    if (!tag.isEmpty()) {
      tags.append(tag);
    }
  }
  return tags;
}

// The note is sent as typed, while the tags go through parseAuditTags. Blank tag text therefore
// sends no tags at all.
ls::UpdateP2PFileTransferAuditMetadataRequest auditMetadataUpdate(const QString& spaceId,
                                                                  const ls::P2PFileTransferAuditRecord& openedWith,
                                                                  const QString& note, const QString& tags, bool archived) {
  ls::UpdateP2PFileTransferAuditMetadataRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_audit_id(openedWith.facts().audit_id());
  request.set_local_note(toStd(note));
  for (const auto& tag : parseAuditTags(tags)) {
    request.add_tags(toStd(tag));
  }
  request.set_archived(archived);
  // This must be the time from the record as opened, not from a newer copy; otherwise a change
  // made in between would no longer show as a mismatch.
  request.set_expected_updated_at_unix_ms(openedWith.metadata().updated_at_unix_ms());
  return request;
}

ls::RequestP2PFileTransferAuditDeletionRequest auditDeletionRequest(const QString& spaceId, const QString& auditId) {
  ls::RequestP2PFileTransferAuditDeletionRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_audit_id(toStd(auditId));
  request.set_reason(ls::P2P_FILE_TRANSFER_AUDIT_DELETION_REASON_USER_REQUESTED);
  return request;
}

bool auditEditable(const ls::P2PFileTransferAuditRecord& record) { return !record.has_tombstone(); }

QString auditExportFileName(const QString& auditId) {
  return QStringLiteral("p2p-transfer-audit-") + auditId + QStringLiteral(".pb");
}

// Repeated ids count once: a request for "a", "a" and "b" needs a count of 2. The digest is
// measured as raw bytes, so a SHA-256 written as 64 hexadecimal characters is refused.
bool exportReceiptValid(const ls::ExportP2PFileTransferAuditsRequest& request,
                        const ls::ExportP2PFileTransferAuditsResponse& response) {
  QSet<QString> distinct;
  for (const auto& id : request.audit_ids()) {
    distinct.insert(fromStd(id));
  }
  return !response.exported_path().empty() && response.exported_count() == distinct.size() &&
         response.export_sha256().size() == 32;
}

// The subject combines the space, a logical identity made from the two route ids, and the
// canonical file digest. The route ids pass through toCommon first because the identity helper
// takes the common types.
ls::GetP2PFileContentGovernanceRequest governanceRequest(const ls::P2PFileTransferAuditFacts& facts) {
  ls::GetP2PFileContentGovernanceRequest request;
  *request.mutable_subject() = protocol::common::governanceSubject(
      facts.space_id(),
      protocol::common::logicalIdentity(protocol::common::toCommon(facts.knowledge_base_route_id()),
                                        protocol::common::toCommon(facts.file_content_route_id())),
      facts.canonical_file_sha256());
  return request;
}

bool offersCounterNotice(const ls::P2PFileTransferAuditFacts& facts,
                         const vantrel::common::P2PFileContentGovernanceDirective& directive) {
  if (facts.local_role() != ls::P2P_FILE_TRANSFER_AUDIT_ROLE_SENDER) {
    return false;
  }
  switch (directive.payload().state()) {
    case vantrel::common::P2P_FILE_CONTENT_GOVERNANCE_STATE_REVIEW_PENDING:
    case vantrel::common::P2P_FILE_CONTENT_GOVERNANCE_STATE_TEMPORARILY_BLOCKED:
    case vantrel::common::P2P_FILE_CONTENT_GOVERNANCE_STATE_TAKEDOWN_REQUIRED:
      return true;
    // States not listed above, including values unknown to this build, offer no notice.
    default:
      return false;
  }
}

// The current directive is copied whole into the request. Two calls with the same text yield
// different operation ids, so sending the same operation again means keeping the request instead
// of building a new one.
std::optional<ls::SubmitP2PFileContentCounterNoticeRequest> counterNoticeRequest(
    const vantrel::common::P2PFileContentGovernanceDirective& current, const QString& statement) {
  const QString trimmed = core::utils::trimmed(statement);
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  ls::SubmitP2PFileContentCounterNoticeRequest request;
  request.set_operation_id(toStd(QUuid::createUuid().toString(QUuid::WithoutBraces)));
  *request.mutable_current_directive() = current;
  request.set_statement(toStd(trimmed));
  return request;
}

QString auditDigestText(const std::string& digest) {
  return digest.empty() ? QStringLiteral("-") : protocol::common::lowerHex(digest);
}

// Takes milliseconds, unlike dhtTimeText, which takes seconds. The result is in the local time
// zone.
QString auditStartedText(std::int64_t startedAtUnixMs) {
  if (startedAtUnixMs < 1) {
    return QStringLiteral("-");
  }
  return QDateTime::fromMSecsSinceEpoch(startedAtUnixMs).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace protocol::lan_share
