/*
 * Keeps the filtered, paged audit list of one space and formats its values for display. Filter
 * setters store their value and start a resetting load, which asks the gateway for a page and lets
 * the cursor accept it before the records are appended. Overlapping loads share loadNumber_, and
 * only the holder of the latest number may write a result. The free functions below keep no state.
 */
#include "features/settings/domain/network/p2p_transfer_audit_list.h"

#include "core/utils/text_rules.h"

#include <QDateTime>

namespace features::settings {

P2PTransferAuditList::P2PTransferAuditList(QString spaceId, std::shared_ptr<P2PTransferAuditGateway> gateway)
    : spaceId_(std::move(spaceId)), gateway_(std::move(gateway)) {}

void P2PTransferAuditList::changed() {
  if (onChanged) onChanged();
}

// Announces a change twice: before the request, so that loading shows, and once the answer is
// stored. When a next page fails, the records already listed stay.
QCoro::Task<void> P2PTransferAuditList::load(bool reset) {
  if (!reset && (loading_ || !cursor_.hasMore())) co_return;
  const quint64 number = ++loadNumber_;
  // Taken before the wait, because afterwards this object may be gone and its members must not be
  // read until the token is checked.
  const auto alive = lifetime_.token();
  loading_ = true;
  failure_ = nullptr;
  if (reset) {
    records_.clear();
    cursor_.restart();
  }
  changed();
  P2PTransferAuditQuery query;
  query.includeArchived = includeArchived_;
  query.includeTombstoned = includeTombstoned_;
  query.pageToken = cursor_.token();
  if (result_) query.results = {*result_};
  if (role_) query.roles = {*role_};
  query.spaceId = spaceId_;
  std::optional<P2PTransferAuditPage> page;
  std::exception_ptr failure;
  try {
    page = co_await gateway_->listTransferAudits(std::move(query));
  } catch (...) {
    // Kept, not rethrown, so that the check below also drops the failure of an outdated load.
    failure = std::current_exception();
  }
  // Closed meanwhile, or superseded by a reset: this answer belongs to nobody.
  if (!alive || number != loadNumber_) co_return;
  if (page) {
    // A refused page is the same page again (or a cycle): none of its records are listed twice.
    failure = cursor_.tryAdvance(page->nextPageToken);
    if (!failure) records_.append(page->audits);
  }
  failure_ = failure;
  loading_ = false;
  changed();
}

// An empty value lifts the filter. It is stored first because load reads it while building the
// query, before its first wait.
void P2PTransferAuditList::setRoleFilter(std::optional<P2PTransferAuditRole> role) {
  role_ = role;
  (void)load(true);
}

void P2PTransferAuditList::setResultFilter(std::optional<P2PTransferResult> result) {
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

// Filters are not applied again, so a record that no longer matches stays until the next reset.
void P2PTransferAuditList::replace(const P2PTransferAuditRecord& record) {
  for (auto& entry : records_) {
    if (entry.facts.auditId == record.facts.auditId) {
      entry = record;
      changed();
      // Leaving at once matters: onChanged may start a reset, which clears the list being walked.
      return;
    }
  }
}

// " a, ,b" gives "a" and "b"; duplicates are kept.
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

// The bytes 0A FF give "0aff".
QString transferAuditHex(const QByteArray& bytes) {
  if (bytes.isEmpty()) return QStringLiteral("—");
  return QString::fromLatin1(bytes.toHex());
}

QString transferAuditExportName(const QString& auditId) {
  return QStringLiteral("p2p-transfer-audit-") + auditId + QStringLiteral(".pb");
}

P2PContentGovernanceSubject transferAuditSubject(const P2PTransferAuditFacts& facts) {
  return {facts.spaceId, facts.knowledgeBaseRouteId, facts.fileContentRouteId, facts.canonicalFileSha256};
}

// Judges the directive passed in, not the one inside the record, so a caller can supply a newer
// one.
bool transferAuditOffersCounterNotice(const P2PTransferAuditRecord& record,
                                      const std::optional<P2PContentGovernanceDirective>& directive) {
  if (record.facts.localRole != P2PTransferAuditRole::sender || !directive) return false;
  const auto state = directive->state;
  return state == P2PContentGovernanceState::reviewPending || state == P2PContentGovernanceState::temporarilyBlocked ||
         state == P2PContentGovernanceState::takedownRequired;
}

}  // namespace features::settings
