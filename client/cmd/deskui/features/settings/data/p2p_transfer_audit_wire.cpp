/*
 * Turns peer-to-peer transfer audits and content governance messages from protobuf into the
 * settings' own models and back, and puts a gateway over the file download service on top of those
 * conversions. A gateway call converts its arguments where the service wants wire types, awaits
 * the shared service instance and converts the answer, so its callers handle models alone. Enums
 * cross as plain numbers, which the compile-time checks at the top keep in step. A governance
 * directive carries its whole serialized message along in the model, so that it can later be sent
 * back.
 */
#include "features/settings/data/p2p_transfer_audit_wire.h"

#include "features/agent/data/services/runtime/p2p_file_download_service.h"
#include "vantrel/common/p2p_file_transfer.pb.h"
#include "vantrel/facade/lan_share/p2p_approval.pb.h"
#include "vantrel/facade/lan_share/p2p_audit.pb.h"

namespace features::settings {

namespace ls = ::vantrel::facade::lan_share;
namespace common_pb = ::vantrel::common;

// These checks guard the static_casts in the functions below: if either side renumbers a listed
// value, the build stops instead of one meaning silently becoming another. A value added to an
// enum later is not covered until it gets its own line here.
#define SAME_NUMBER(ours, theirs) static_assert(static_cast<int>(ours) == (theirs))
SAME_NUMBER(P2PTransferAuditRole::sender, ls::P2P_FILE_TRANSFER_AUDIT_ROLE_SENDER);
SAME_NUMBER(P2PTransferAuditRole::receiver, ls::P2P_FILE_TRANSFER_AUDIT_ROLE_RECEIVER);
SAME_NUMBER(P2PTransferResult::inProgress, ls::P2P_FILE_TRANSFER_RESULT_IN_PROGRESS);
SAME_NUMBER(P2PTransferResult::completed, ls::P2P_FILE_TRANSFER_RESULT_COMPLETED);
SAME_NUMBER(P2PTransferResult::failed, ls::P2P_FILE_TRANSFER_RESULT_FAILED);
SAME_NUMBER(P2PTransferResult::cancelled, ls::P2P_FILE_TRANSFER_RESULT_CANCELLED);
SAME_NUMBER(P2PTransferResult::expired, ls::P2P_FILE_TRANSFER_RESULT_EXPIRED);
SAME_NUMBER(P2PTransferResult::blocked, ls::P2P_FILE_TRANSFER_RESULT_BLOCKED);
SAME_NUMBER(P2PTransferRouteKind::lanDirect, ls::TRANSFER_ROUTE_KIND_LAN_DIRECT);
SAME_NUMBER(P2PTransferRouteKind::dhtP2PDirect, ls::TRANSFER_ROUTE_KIND_DHT_P2P_DIRECT);
SAME_NUMBER(P2PTransferRouteKind::dhtP2PRelay, ls::TRANSFER_ROUTE_KIND_DHT_P2P_RELAY);
SAME_NUMBER(P2PTransferRouteKind::cloudProvider, ls::TRANSFER_ROUTE_KIND_CLOUD_PROVIDER);
SAME_NUMBER(P2PTransferRouteKind::sharedRemote, ls::TRANSFER_ROUTE_KIND_SHARED_REMOTE);
SAME_NUMBER(P2PTransferRouteKind::thirdPartyStorage, ls::TRANSFER_ROUTE_KIND_THIRD_PARTY_STORAGE);
SAME_NUMBER(P2PTransferReconciliationState::pending, ls::P2P_FILE_TRANSFER_RECONCILIATION_STATE_PENDING);
SAME_NUMBER(P2PTransferReconciliationState::submitted, ls::P2P_FILE_TRANSFER_RECONCILIATION_STATE_SUBMITTED);
SAME_NUMBER(P2PTransferReconciliationState::matched, ls::P2P_FILE_TRANSFER_RECONCILIATION_STATE_MATCHED);
SAME_NUMBER(P2PTransferReconciliationState::mismatched, ls::P2P_FILE_TRANSFER_RECONCILIATION_STATE_MISMATCHED);
SAME_NUMBER(P2PTransferReconciliationState::retryWait, ls::P2P_FILE_TRANSFER_RECONCILIATION_STATE_RETRY_WAIT);
SAME_NUMBER(P2PTransferReconciliationState::retained, ls::P2P_FILE_TRANSFER_RECONCILIATION_STATE_RETAINED);
SAME_NUMBER(P2PTransferCrossBorderDecision::notRequired, common_pb::P2P_FILE_TRANSFER_CROSS_BORDER_DECISION_NOT_REQUIRED);
SAME_NUMBER(P2PTransferCrossBorderDecision::allow, common_pb::P2P_FILE_TRANSFER_CROSS_BORDER_DECISION_ALLOW);
SAME_NUMBER(P2PTransferCrossBorderDecision::requireManualApproval,
            common_pb::P2P_FILE_TRANSFER_CROSS_BORDER_DECISION_REQUIRE_MANUAL_APPROVAL);
SAME_NUMBER(P2PTransferCrossBorderDecision::deny, common_pb::P2P_FILE_TRANSFER_CROSS_BORDER_DECISION_DENY);
SAME_NUMBER(P2PTransferAuditDeletionReason::userRequested, ls::P2P_FILE_TRANSFER_AUDIT_DELETION_REASON_USER_REQUESTED);
SAME_NUMBER(P2PTransferAuditDeletionReason::privacyRequest, ls::P2P_FILE_TRANSFER_AUDIT_DELETION_REASON_PRIVACY_REQUEST);
SAME_NUMBER(P2PTransferAuditDeletionReason::retentionExpired,
            ls::P2P_FILE_TRANSFER_AUDIT_DELETION_REASON_RETENTION_EXPIRED);
SAME_NUMBER(P2PContentGovernanceState::active, common_pb::P2P_FILE_CONTENT_GOVERNANCE_STATE_ACTIVE);
SAME_NUMBER(P2PContentGovernanceState::reviewPending, common_pb::P2P_FILE_CONTENT_GOVERNANCE_STATE_REVIEW_PENDING);
SAME_NUMBER(P2PContentGovernanceState::temporarilyBlocked,
            common_pb::P2P_FILE_CONTENT_GOVERNANCE_STATE_TEMPORARILY_BLOCKED);
SAME_NUMBER(P2PContentGovernanceState::takedownRequired, common_pb::P2P_FILE_CONTENT_GOVERNANCE_STATE_TAKEDOWN_REQUIRED);
SAME_NUMBER(P2PContentGovernanceState::counterNoticePending,
            common_pb::P2P_FILE_CONTENT_GOVERNANCE_STATE_COUNTER_NOTICE_PENDING);
SAME_NUMBER(P2PContentGovernanceState::restored, common_pb::P2P_FILE_CONTENT_GOVERNANCE_STATE_RESTORED);
SAME_NUMBER(P2PContentGovernanceState::permanentlyBlocked,
            common_pb::P2P_FILE_CONTENT_GOVERNANCE_STATE_PERMANENTLY_BLOCKED);
#undef SAME_NUMBER

namespace {

// The length is passed explicitly because digests are raw bytes: the two bytes 00 01 stay two
// bytes, where a constructor given just the pointer would stop at the first zero. QString is
// avoided for the same data, since decoding as UTF-8 would replace invalid bytes.
QByteArray bytesOf(const std::string& bytes) { return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())); }
std::string stdBytes(const QByteArray& bytes) { return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())); }

// Works for any message with these three getters, so one function serves both the knowledge base
// and the file content id. An id that was not sent reads as version 0, epoch 0 and an empty
// digest, because protobuf getters fall back to defaults.
template <typename RouteId>
P2PTransferRouteId routeIdOf(const RouteId& id) {
  return {id.algorithm_version(), id.key_epoch(), bytesOf(id.digest())};
}

// The message stays owned by its parent. Callers pass a pointer from a mutable_ getter, which
// already marks the id as present, even if all three values written here are zero or empty.
template <typename RouteId>
void fillRouteId(const P2PTransferRouteId& id, RouteId* into) {
  into->set_algorithm_version(id.algorithmVersion);
  into->set_key_epoch(id.keyEpoch);
  into->set_digest(stdBytes(id.digest));
}

}  // namespace

// Nothing is rejected here: a missing facts or metadata message reads as its defaults, so an empty
// record gives a default model. Presence is tested just where absence has its own meaning, which
// is the compliance summary, the tombstone and the governance directive.
P2PTransferAuditRecord p2pTransferAuditRecordFromWire(const ls::P2PFileTransferAuditRecord& record) {
  P2PTransferAuditRecord out;
  const auto& facts = record.facts();
  out.facts.auditId = QString::fromStdString(facts.audit_id());
  // A number the model has no name for is kept, not mapped to a default: a role sent as 9 arrives
  // as 9. Code that switches over these enums therefore has to cope with unnamed values.
  out.facts.localRole = static_cast<P2PTransferAuditRole>(facts.local_role());
  out.facts.spaceId = QString::fromStdString(facts.space_id());
  out.facts.routeKind = static_cast<P2PTransferRouteKind>(facts.route_kind());
  out.facts.knowledgeBaseRouteId = routeIdOf(facts.knowledge_base_route_id());
  out.facts.fileContentRouteId = routeIdOf(facts.file_content_route_id());
  out.facts.canonicalFileSha256 = bytesOf(facts.canonical_file_sha256());
  out.facts.startedAtUnixMs = facts.started_at_unix_ms();
  out.facts.transferResult = static_cast<P2PTransferResult>(facts.transfer_result());
  // Presence decides, not content: a summary sent with empty country codes still sets the
  // optional, while a missing one leaves it unset.
  if (facts.has_compliance_summary()) {
    const auto& summary = facts.compliance_summary();
    out.facts.complianceSummary = P2PTransferComplianceSummary{
        QString::fromStdString(summary.source_country_code()), QString::fromStdString(summary.destination_country_code()),
        static_cast<P2PTransferCrossBorderDecision>(summary.decision())};
  }
  const auto& metadata = record.metadata();
  out.metadata.localNote = QString::fromStdString(metadata.local_note());
  for (const auto& tag : metadata.tags()) out.metadata.tags.append(QString::fromStdString(tag));
  out.metadata.archived = metadata.archived();
  out.metadata.updatedAtUnixMs = metadata.updated_at_unix_ms();
  // The tombstone is reduced to a flag. Its contents are not carried over, and an empty tombstone
  // message counts as well.
  out.tombstoned = record.has_tombstone();
  out.reconciliationState = static_cast<P2PTransferReconciliationState>(record.reconciliation_state());
  // Left unset when the record has no directive, which keeps that case apart from a directive
  // whose state is the default.
  if (record.has_content_governance_directive()) {
    out.contentGovernanceDirective = p2pContentGovernanceDirectiveFromWire(record.content_governance_directive());
  }
  return out;
}

// Fills the filters the settings know. The service's query also has reconciliationStates, which
// stays at its default here, so a new filter in the settings' model needs a line of its own.
agent::P2PTransferAuditQuery p2pTransferAuditQueryToWire(const P2PTransferAuditQuery& query) {
  agent::P2PTransferAuditQuery out;
  out.includeArchived = query.includeArchived;
  out.includeTombstoned = query.includeTombstoned;
  out.pageToken = query.pageToken;
  // Order and duplicates pass through unchanged, and an empty list stays empty.
  for (const auto result : query.results) out.results.append(static_cast<ls::P2PFileTransferResult>(result));
  for (const auto role : query.roles) out.roles.append(static_cast<ls::P2PFileTransferAuditRole>(role));
  out.spaceId = query.spaceId;
  return out;
}

// The state is copied out for reading, while the envelope holds the entire message, signature and
// certificates included. The two are independent afterwards: changing the state in the model does
// not change the envelope.
P2PContentGovernanceDirective p2pContentGovernanceDirectiveFromWire(const common_pb::P2PFileContentGovernanceDirective& directive) {
  return {static_cast<P2PContentGovernanceState>(directive.payload().state()), bytesOf(directive.SerializeAsString())};
}

// Rebuilds the message from the envelope alone and ignores the model's state field.
common_pb::P2PFileContentGovernanceDirective p2pContentGovernanceDirectiveToWire(const P2PContentGovernanceDirective& directive) {
  common_pb::P2PFileContentGovernanceDirective wire;
  // A failed parse can leave behind the fields read before the error, so they are cleared: the
  // bytes FF FF FF give a message with no field set. An empty envelope parses successfully to the
  // same result.
  if (!wire.ParseFromArray(directive.envelope.constData(), static_cast<int>(directive.envelope.size()))) wire.Clear();
  return wire;
}

// The mutable_ getters create the logical file and both route ids, so these are present on the
// wire even for an empty subject. The second call to mutable_logical_file returns the message made
// by the first, so both ids end up in one logical file.
common_pb::P2PFileContentGovernanceSubject p2pContentGovernanceSubjectToWire(const P2PContentGovernanceSubject& subject) {
  common_pb::P2PFileContentGovernanceSubject wire;
  wire.set_space_id(subject.spaceId.toStdString());
  fillRouteId(subject.knowledgeBaseRouteId, wire.mutable_logical_file()->mutable_knowledge_base_route_id());
  fillRouteId(subject.fileContentRouteId, wire.mutable_logical_file()->mutable_file_content_route_id());
  wire.set_canonical_file_sha256(stdBytes(subject.canonicalFileSha256));
  return wire;
}

namespace {

// Holds no data, so one object can serve any number of calls. Parameters are taken by value
// because a coroutine copies or moves them into its frame, where they outlive each suspension; a
// reference could dangle. Nothing is caught here, so what the service throws reaches the caller.
class GrpcP2PTransferAuditGateway final : public P2PTransferAuditGateway {
 public:
  // Fetches a single page. The records keep the service's order, and the token for the next page
  // is handed over as it came, to be put into the query's pageToken for the following call.
  QCoro::Task<P2PTransferAuditPage> listTransferAudits(P2PTransferAuditQuery query) override {
    const auto page = co_await service().listTransferAudits(p2pTransferAuditQueryToWire(query));
    P2PTransferAuditPage out;
    out.audits.reserve(page.audits.size());
    for (const auto& record : page.audits) out.audits.append(p2pTransferAuditRecordFromWire(record));
    out.nextPageToken = page.nextPageToken;
    co_return out;
  }
  // Several neighbouring parameters are strings, so swapping two of them would still compile; keep
  // the order equal to the service's. The result is built from the service's answer, not from the
  // arguments.
  QCoro::Task<P2PTransferAuditRecord> updateTransferAuditMetadata(bool archived, QString auditId, qint64 expected,
                                                                  QString note, QString spaceId,
                                                                  QStringList tags) override {
    co_return p2pTransferAuditRecordFromWire(
        co_await service().updateTransferAuditMetadata(archived, auditId, expected, note, spaceId, tags));
  }
  // Needs no conversion, as both the arguments and the returned string are Qt types already.
  QCoro::Task<QString> exportTransferAudits(QStringList ids, QString path, QString spaceId) override {
    co_return co_await service().exportTransferAudits(ids, path, spaceId);
  }
  // The reason crosses as a number, which the deletion reason checks above cover. The caller gets
  // the record that the service answers with.
  QCoro::Task<P2PTransferAuditRecord> requestTransferAuditDeletion(QString auditId, P2PTransferAuditDeletionReason reason,
                                                                   QString spaceId) override {
    co_return p2pTransferAuditRecordFromWire(co_await service().requestTransferAuditDeletion(
        auditId, static_cast<ls::P2PFileTransferAuditDeletionReason>(reason), spaceId));
  }
  QCoro::Task<P2PContentGovernanceDirective> getContentGovernance(P2PContentGovernanceSubject subject) override {
    co_return p2pContentGovernanceDirectiveFromWire(
        co_await service().getContentGovernance(p2pContentGovernanceSubjectToWire(subject)));
  }
  // The current directive goes back from its envelope, so fields the model does not show are sent
  // too. Build the argument from a directive received earlier, not by setting a state by hand.
  QCoro::Task<P2PContentGovernanceDirective> submitContentCounterNotice(P2PContentGovernanceDirective current,
                                                                        QString operationId, QString statement) override {
    co_return p2pContentGovernanceDirectiveFromWire(co_await service().submitContentCounterNotice(
        p2pContentGovernanceDirectiveToWire(current), operationId, statement));
  }

 private:
  // Looked up on each call, so the gateway stores no reference to the service.
  static agent::P2PFileDownloadService& service() { return agent::P2PFileDownloadService::instance(); }
};

}  // namespace

// Each call makes a new gateway, but all of them reach the same service instance.
std::shared_ptr<P2PTransferAuditGateway> grpcP2PTransferAuditGateway() {
  return std::make_shared<GrpcP2PTransferAuditGateway>();
}

// Exposes the interface type, so users of the provider do not depend on the class above. The
// builder ignores its Ref and thus depends on no other provider.
const core::state::Provider<std::shared_ptr<P2PTransferAuditGateway>> p2pTransferAuditGatewayProvider(
    [](core::state::Ref&) { return grpcP2PTransferAuditGateway(); }, {.name = "p2pTransferAuditGatewayProvider"});

}  // namespace features::settings
