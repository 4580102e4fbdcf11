#pragma once

// The transfer audits of one space as the audit dialogs show and change them: the gateway to the
// node agent, the filtered list with its paging, and the texts of roles, results, routes, times
// and digests.

#include "core/async/lifetime.h"
#include "core/state/state.h"
#include "features/agent/data/services/runtime/p2p_file_download_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace features::settings {

namespace audit_pb = ::vantrel::facade::lan_share;
namespace audit_common_pb = ::vantrel::common;

class P2PTransferAuditGateway {
 public:
  virtual ~P2PTransferAuditGateway() = default;
  virtual QCoro::Task<agent::P2PTransferAuditPage> listTransferAudits(agent::P2PTransferAuditQuery query) = 0;
  virtual QCoro::Task<audit_pb::P2PFileTransferAuditRecord> updateTransferAuditMetadata(
      bool archived, QString auditId, qint64 expectedUpdatedAtUnixMs, QString localNote, QString spaceId,
      QStringList tags) = 0;
  virtual QCoro::Task<QString> exportTransferAudits(QStringList auditIds, QString destinationPath, QString spaceId) = 0;
  virtual QCoro::Task<audit_pb::P2PFileTransferAuditRecord> requestTransferAuditDeletion(
      QString auditId, audit_pb::P2PFileTransferAuditDeletionReason reason, QString spaceId) = 0;
  virtual QCoro::Task<audit_common_pb::P2PFileContentGovernanceDirective> getContentGovernance(
      audit_common_pb::P2PFileContentGovernanceSubject subject) = 0;
  virtual QCoro::Task<audit_common_pb::P2PFileContentGovernanceDirective> submitContentCounterNotice(
      audit_common_pb::P2PFileContentGovernanceDirective currentDirective, QString operationId, QString statement) = 0;
};

[[nodiscard]] std::shared_ptr<P2PTransferAuditGateway> grpcP2PTransferAuditGateway();

extern const core::state::Provider<std::shared_ptr<P2PTransferAuditGateway>> p2pTransferAuditGatewayProvider;

inline constexpr int kTransferAuditPageSize = 50;

// The list of the audit dialog. A reset (a filter change, a retry) starts at once and the answer
// of any earlier load still in flight is dropped, so two filters never mix in one list; a next
// page is not asked for while a load runs.
class P2PTransferAuditList final {
 public:
  P2PTransferAuditList(QString spaceId, std::shared_ptr<P2PTransferAuditGateway> gateway);

  QCoro::Task<void> load(bool reset);
  void setRoleFilter(std::optional<audit_pb::P2PFileTransferAuditRole> role);
  void setResultFilter(std::optional<audit_pb::P2PFileTransferResult> result);
  void setIncludeArchived(bool on);
  void setIncludeTombstoned(bool on);
  // Puts the record in place of the first one with its audit id; nothing when none has it.
  void replace(const audit_pb::P2PFileTransferAuditRecord& record);

  [[nodiscard]] const QList<audit_pb::P2PFileTransferAuditRecord>& records() const { return records_; }
  [[nodiscard]] bool loading() const { return loading_; }
  [[nodiscard]] bool hasMore() const { return !nextPageToken_.isEmpty(); }
  [[nodiscard]] const std::optional<QString>& errorText() const { return errorText_; }
  [[nodiscard]] std::optional<audit_pb::P2PFileTransferAuditRole> roleFilter() const { return role_; }
  [[nodiscard]] std::optional<audit_pb::P2PFileTransferResult> resultFilter() const { return result_; }
  [[nodiscard]] bool includeArchived() const { return includeArchived_; }
  [[nodiscard]] bool includeTombstoned() const { return includeTombstoned_; }
  [[nodiscard]] const QString& spaceId() const { return spaceId_; }

  std::function<void()> onChanged;

 private:
  void changed();

  QString spaceId_;
  std::shared_ptr<P2PTransferAuditGateway> gateway_;
  QList<audit_pb::P2PFileTransferAuditRecord> records_;
  std::optional<audit_pb::P2PFileTransferAuditRole> role_;
  std::optional<audit_pb::P2PFileTransferResult> result_;
  bool includeArchived_ = false;
  bool includeTombstoned_ = false;
  bool loading_ = false;
  QString nextPageToken_;
  std::optional<QString> errorText_;
  quint64 loadNumber_ = 0;
  core::async::Lifetime lifetime_;
};

// Tags typed as text: split at ASCII commas, trimmed, empty pieces dropped.
[[nodiscard]] QStringList transferAuditTags(const QString& typed);
// "—" below 1, else the local time as year-MM-dd HH:mm (the year unpadded).
[[nodiscard]] QString transferAuditTime(qint64 unixMs);
// "—" for no bytes, else lower-case hexadecimal, two digits per byte.
[[nodiscard]] QString transferAuditHex(const std::string& bytes);
// "p2p-transfer-audit-<audit id>.pb".
[[nodiscard]] QString transferAuditExportName(const QString& auditId);
// The subject of the record's file, from its facts (the facts' own space).
[[nodiscard]] audit_common_pb::P2PFileContentGovernanceSubject transferAuditSubject(
    const audit_pb::P2PFileTransferAuditFacts& facts);
// Only the sending side, while a known directive is under review, temporarily blocked or asks for takedown.
[[nodiscard]] bool transferAuditOffersCounterNotice(const audit_pb::P2PFileTransferAuditRecord& record,
                                                    const std::optional<audit_common_pb::P2PFileContentGovernanceDirective>& directive);

}  // namespace features::settings
