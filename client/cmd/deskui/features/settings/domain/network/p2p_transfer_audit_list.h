#pragma once

// The transfer audits of one space as the audit dialogs show and change them: the filtered list
// with its paging, and the texts of times, digests and names.

#include "core/async/lifetime.h"
#include "core/paging/pager.h"
#include "features/settings/domain/network/p2p_transfer_audit.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace features::settings {

inline constexpr int kTransferAuditPageSize = 50;

// The list of the audit dialog. A reset (a filter change, a retry) starts at once and the answer
// of any earlier load still in flight is dropped, so two filters never mix in one list; a next
// page is not asked for while a load runs nor after the last one.
class P2PTransferAuditList final {
 public:
  P2PTransferAuditList(QString spaceId, std::shared_ptr<P2PTransferAuditGateway> gateway);

  QCoro::Task<void> load(bool reset);
  void setRoleFilter(std::optional<P2PTransferAuditRole> role);
  void setResultFilter(std::optional<P2PTransferResult> result);
  void setIncludeArchived(bool on);
  void setIncludeTombstoned(bool on);
  // Puts the record in place of the first one with its audit id; nothing when none has it.
  void replace(const P2PTransferAuditRecord& record);

  [[nodiscard]] const QList<P2PTransferAuditRecord>& records() const { return records_; }
  [[nodiscard]] bool loading() const { return loading_; }
  [[nodiscard]] bool hasMore() const { return cursor_.hasMore(); }
  // The failure of the latest load (a page the pager refused included), none after a success.
  [[nodiscard]] std::exception_ptr failure() const { return failure_; }
  [[nodiscard]] std::optional<P2PTransferAuditRole> roleFilter() const { return role_; }
  [[nodiscard]] std::optional<P2PTransferResult> resultFilter() const { return result_; }
  [[nodiscard]] bool includeArchived() const { return includeArchived_; }
  [[nodiscard]] bool includeTombstoned() const { return includeTombstoned_; }
  [[nodiscard]] const QString& spaceId() const { return spaceId_; }

  std::function<void()> onChanged;

 private:
  void changed();

  QString spaceId_;
  std::shared_ptr<P2PTransferAuditGateway> gateway_;
  QList<P2PTransferAuditRecord> records_;
  std::optional<P2PTransferAuditRole> role_;
  std::optional<P2PTransferResult> result_;
  bool includeArchived_ = false;
  bool includeTombstoned_ = false;
  bool loading_ = false;
  core::paging::PageCursor cursor_{QStringLiteral("listTransferAudits")};
  std::exception_ptr failure_;
  quint64 loadNumber_ = 0;
  core::async::Lifetime lifetime_;
};

// Tags typed as text: split at ASCII commas, trimmed, empty pieces dropped.
[[nodiscard]] QStringList transferAuditTags(const QString& typed);
// "—" below 1, else the local time as year-MM-dd HH:mm (the year unpadded).
[[nodiscard]] QString transferAuditTime(qint64 unixMs);
// "—" for no bytes, else lower-case hexadecimal, two digits per byte.
[[nodiscard]] QString transferAuditHex(const QByteArray& bytes);
// "p2p-transfer-audit-<audit id>.pb".
[[nodiscard]] QString transferAuditExportName(const QString& auditId);
// The subject of the record's file, from its facts (the facts' own space).
[[nodiscard]] P2PContentGovernanceSubject transferAuditSubject(const P2PTransferAuditFacts& facts);
// Only the sending side, while a known directive is under review, temporarily blocked or asks for takedown.
[[nodiscard]] bool transferAuditOffersCounterNotice(const P2PTransferAuditRecord& record,
                                                    const std::optional<P2PContentGovernanceDirective>& directive);

}  // namespace features::settings
