#include "features/settings/domain/network/p2p_transfer_audit_list.h"

#include "core/services/public_failure.h"
#include "core/utils/text_rules.h"

#include <QDateTime>

namespace features::settings {

namespace {

class GrpcP2PTransferAuditGateway final : public P2PTransferAuditGateway {
 public:
  QCoro::Task<agent::P2PTransferAuditPage> listTransferAudits(agent::P2PTransferAuditQuery query) override {
    co_return co_await agent::P2PFileDownloadService::instance().listTransferAudits(std::move(query));
  }
  QCoro::Task<audit_pb::P2PFileTransferAuditRecord> updateTransferAuditMetadata(bool archived, QString auditId,
                                                                                qint64 expected, QString note,
                                                                                QString spaceId,
                                                                                QStringList tags) override {
    co_return co_await agent::P2PFileDownloadService::instance().updateTransferAuditMetadata(archived, auditId, expected,
                                                                                         note, spaceId, tags);
  }
  QCoro::Task<QString> exportTransferAudits(QStringList ids, QString path, QString spaceId) override {
    co_return co_await agent::P2PFileDownloadService::instance().exportTransferAudits(ids, path, spaceId);
  }
  QCoro::Task<audit_pb::P2PFileTransferAuditRecord> requestTransferAuditDeletion(
      QString auditId, audit_pb::P2PFileTransferAuditDeletionReason reason, QString spaceId) override {
    co_return co_await agent::P2PFileDownloadService::instance().requestTransferAuditDeletion(auditId, reason, spaceId);
  }
  QCoro::Task<audit_common_pb::P2PFileContentGovernanceDirective> getContentGovernance(
      audit_common_pb::P2PFileContentGovernanceSubject subject) override {
    co_return co_await agent::P2PFileDownloadService::instance().getContentGovernance(std::move(subject));
  }
  QCoro::Task<audit_common_pb::P2PFileContentGovernanceDirective> submitContentCounterNotice(
      audit_common_pb::P2PFileContentGovernanceDirective current, QString operationId, QString statement) override {
    co_return co_await agent::P2PFileDownloadService::instance().submitContentCounterNotice(std::move(current), operationId,
                                                                                        statement);
  }
};

}  // namespace

std::shared_ptr<P2PTransferAuditGateway> grpcP2PTransferAuditGateway() {
  return std::make_shared<GrpcP2PTransferAuditGateway>();
}

P2PTransferAuditList::P2PTransferAuditList(QString spaceId, std::shared_ptr<P2PTransferAuditGateway> gateway)
    : spaceId_(std::move(spaceId)), gateway_(std::move(gateway)) {}

void P2PTransferAuditList::changed() {
  if (onChanged) onChanged();
}

QCoro::Task<void> P2PTransferAuditList::load(bool reset) {
  if (loading_ && !reset) co_return;
  const quint64 number = ++loadNumber_;
  const auto alive = lifetime_.token();
  loading_ = true;
  errorText_.reset();
  if (reset) {
    records_.clear();
    nextPageToken_.clear();
  }
  changed();
  agent::P2PTransferAuditQuery query;
  query.includeArchived = includeArchived_;
  query.includeTombstoned = includeTombstoned_;
  query.pageToken = nextPageToken_;
  if (result_) query.results = {*result_};
  if (role_) query.roles = {*role_};
  query.spaceId = spaceId_;
  std::optional<agent::P2PTransferAuditPage> page;
  std::optional<QString> failure;
  try {
    page = co_await gateway_->listTransferAudits(std::move(query));
  } catch (...) {
    failure = core::services::publicErrorMessage(std::current_exception());
  }
  // Closed meanwhile, or superseded by a reset: this answer belongs to nobody.
  if (!alive || number != loadNumber_) co_return;
  if (page) {
    records_.append(page->audits);
    nextPageToken_ = page->nextPageToken;
  } else {
    errorText_ = failure;
  }
  loading_ = false;
  changed();
}

void P2PTransferAuditList::setRoleFilter(std::optional<audit_pb::P2PFileTransferAuditRole> role) {
  role_ = role;
  (void)load(true);
}

void P2PTransferAuditList::setResultFilter(std::optional<audit_pb::P2PFileTransferResult> result) {
  result_ = result;
  (void)load(true);
}

void P2PTransferAuditList::setIncludeArchived(bool on) {
  includeArchived_ = on;
  (void)load(true);
}

void P2PTransferAuditList::setIncludeTombstoned(bool on) {
  includeTombstoned_ = on;
  (void)load(true);
}

void P2PTransferAuditList::replace(const audit_pb::P2PFileTransferAuditRecord& record) {
  for (auto& entry : records_) {
    if (entry.facts().audit_id() == record.facts().audit_id()) {
      entry = record;
      changed();
      return;
    }
  }
}

QStringList transferAuditTags(const QString& typed) {
  QStringList tags;
  for (const auto& piece : typed.split(u',')) {
    const QString tag = core::utils::trimmed(piece);
    if (!tag.isEmpty()) tags.append(tag);
  }
  return tags;
}

QString transferAuditTime(qint64 unixMs) {
  if (unixMs < 1) return QStringLiteral("—");
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(unixMs).toLocalTime();
  const QDate d = local.date();
  const QTime t = local.time();
  return QStringLiteral("%1-%2-%3 %4:%5")
      .arg(d.year())
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'))
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString transferAuditHex(const std::string& bytes) {
  if (bytes.empty()) return QStringLiteral("—");
  return QString::fromLatin1(QByteArray::fromStdString(bytes).toHex());
}

QString transferAuditExportName(const QString& auditId) {
  return QStringLiteral("p2p-transfer-audit-") + auditId + QStringLiteral(".pb");
}

audit_common_pb::P2PFileContentGovernanceSubject transferAuditSubject(const audit_pb::P2PFileTransferAuditFacts& facts) {
  audit_common_pb::P2PFileContentGovernanceSubject subject;
  subject.set_space_id(facts.space_id());
  auto* kb = subject.mutable_logical_file()->mutable_knowledge_base_route_id();
  kb->set_algorithm_version(facts.knowledge_base_route_id().algorithm_version());
  kb->set_key_epoch(facts.knowledge_base_route_id().key_epoch());
  kb->set_digest(facts.knowledge_base_route_id().digest());
  auto* file = subject.mutable_logical_file()->mutable_file_content_route_id();
  file->set_algorithm_version(facts.file_content_route_id().algorithm_version());
  file->set_key_epoch(facts.file_content_route_id().key_epoch());
  file->set_digest(facts.file_content_route_id().digest());
  subject.set_canonical_file_sha256(facts.canonical_file_sha256());
  return subject;
}

bool transferAuditOffersCounterNotice(const audit_pb::P2PFileTransferAuditRecord& record,
                                      const std::optional<audit_common_pb::P2PFileContentGovernanceDirective>& directive) {
  if (record.facts().local_role() != audit_pb::P2P_FILE_TRANSFER_AUDIT_ROLE_SENDER || !directive) return false;
  const auto state = directive->payload().state();
  return state == audit_common_pb::P2P_FILE_CONTENT_GOVERNANCE_STATE_REVIEW_PENDING ||
         state == audit_common_pb::P2P_FILE_CONTENT_GOVERNANCE_STATE_TEMPORARILY_BLOCKED ||
         state == audit_common_pb::P2P_FILE_CONTENT_GOVERNANCE_STATE_TAKEDOWN_REQUIRED;
}

}  // namespace features::settings

namespace features::settings {

const core::state::Provider<std::shared_ptr<P2PTransferAuditGateway>> p2pTransferAuditGatewayProvider(
    [](core::state::Ref&) { return grpcP2PTransferAuditGateway(); }, {.name = "p2pTransferAuditGatewayProvider"});

}  // namespace features::settings
