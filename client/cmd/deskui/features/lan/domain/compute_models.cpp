/*
 * Derives what the compute screens show and filter from plain model values: node labels, search
 * matches, schedule counts, and the audit log's durations, short ids and diagnostic text. The
 * functions change no shared state and perform no requests, so each result follows from its
 * arguments, apart from the local time zone in formatted times. Both searches trim and lower-case
 * the query first and treat an empty one as matching.
 */
#include "features/lan/domain/compute_models.h"

#include "core/utils/text_rules.h"
#include "features/lan/domain/lan_peer_models.h"

#include <QDateTime>

#include <algorithm>

namespace features::lan_sharing {

QString ComputeNodeInfo::hostLabel() const { return lanHostLabel(address); }

QString ComputeNodeInfo::displayNameWithAddress() const {
  const QString host = hostLabel();
  return host.isEmpty() ? displayName : displayName + QStringLiteral(" (") + host + u')';
}

int ComputeNodeInfo::runningPluginCount() const {
  return static_cast<int>(std::count_if(plugins.begin(), plugins.end(), [](const auto& p) { return p.state.isRunning(); }));
}

bool ComputeNodeInfo::matchesSearch(const QString& query) const {
  const QString needle = core::utils::trimmed(query).toLower();
  if (needle.isEmpty()) {
    return true;
  }
  QStringList candidates{nodeId,      shortId(),  displayName, address, hostLabel(), displayNameWithAddress(),
                         hardware.gpu.name, hardware.gpu.backend};
  for (const auto& p : plugins) {
    candidates << p.pluginId << p.pluginType << p.state.modelId;
  }
  // Each candidate is tested separately, so a query cannot match across two fields. It does match
  // the combined label, which is why "desk (10" finds the node above.
  return std::any_of(candidates.begin(), candidates.end(), [&](const QString& c) { return c.toLower().contains(needle); });
}

QList<ComputeNodeInfo> ComputeStatus::onlineNeighbours() const {
  QList<ComputeNodeInfo> out;
  for (const auto& n : remoteNodes) {
    if (n.online) {
      out.append(n);
    }
  }
  return out;
}

// The first accepted entry wins, even with a count of 0; the candidate list is used only when no
// such entry exists. With 5 decisions and an accepted count of 2, rejectedCount gives 3.
int ComputeScheduleExplanation::acceptedCount() const {
  for (const auto& r : reasonCounts) {
    if (r.reason == kScheduleReasonAccepted) {
      return r.count;
    }
  }
  return static_cast<int>(candidates.size());
}

LanComputeReceiptVerification receiptVerificationFromWire(int value) {
  switch (value) {
    case 1:
      return LanComputeReceiptVerification::providerSignatureValid;
    case 2:
      return LanComputeReceiptVerification::providerSignatureInvalid;
    // Zero and any number not listed here become unknown, so an unfamiliar value is never shown as
    // a valid signature.
    default:
      return LanComputeReceiptVerification::unknown;
  }
}

QString receiptVerificationName(LanComputeReceiptVerification verification) {
  switch (verification) {
    case LanComputeReceiptVerification::providerSignatureValid:
      return QStringLiteral("providerSignatureValid");
    case LanComputeReceiptVerification::providerSignatureInvalid:
      return QStringLiteral("providerSignatureInvalid");
    case LanComputeReceiptVerification::unknown:
      break;
  }
  return QStringLiteral("unknown");
}

std::int64_t LanComputeReceiptAuditRecord::durationMs() const {
  // Subtraction of two arbitrary 64-bit values may overflow; clamp in a wider type.
  const long double d = static_cast<long double>(completedAtUnixMs) - static_cast<long double>(startedAtUnixMs);
  // A start of 5000 and a completion of 3000 give -2000, which becomes 0. The upper bound of 2^31
  // ms is a little under 25 days.
  return static_cast<std::int64_t>(std::clamp<long double>(d, 0, 2147483648.0L));
}

bool auditRecordMatches(const LanComputeReceiptAuditRecord& r, AuditOutcomeFilter filter, const QString& query) {
  // The outcome is checked before the text, so an empty query still respects the chosen filter.
  if ((filter == AuditOutcomeFilter::succeeded && !r.succeeded) || (filter == AuditOutcomeFilter::failed && r.succeeded)) {
    return false;
  }
  const QString needle = core::utils::trimmed(query).toLower();
  if (needle.isEmpty()) {
    return true;
  }
  QStringList fields{r.executionId, r.reservationId, r.consumerNodeId, r.providerNodeId,
                     r.pluginId,    r.instanceId,    r.modelId,        r.replicaId};
  // Device ids are searched one by one, like the fixed fields.
  fields += r.deviceIds;
  return std::any_of(fields.begin(), fields.end(), [&](const QString& f) { return f.toLower().contains(needle); });
}

QString auditShortId(const QString& id) {
  if (id.size() <= 16) {
    return id;
  }
  // A 20-character id shrinks to 8 + 1 + 6 = 15 characters. The limit of 16 ensures that
  // shortening never makes an id longer.
  return id.left(8) + QStringLiteral("…") + id.right(6);
}

QString auditHex(const QByteArray& bytes) {
  return bytes.isEmpty() ? QStringLiteral("—") : QString::fromLatin1(bytes.toHex());
}

QString formatAuditTime(std::int64_t unixMs, bool withMillis) {
  // Zero is the record's default for a time that was not set, so it shows a dash instead of a date
  // in 1970.
  if (unixMs < 1) {
    return QStringLiteral("—");
  }
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(unixMs, Qt::UTC).toLocalTime();
  return local.toString(withMillis ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString auditWorkerTypeLabel(const QString& workerTypeName) {
  QString label = workerTypeName;
  if (label.startsWith(QStringLiteral("WORKER_TYPE_"))) {
    // The prefix is 12 characters long: "WORKER_TYPE_LLM" becomes "LLM", while a name without the
    // prefix stays whole.
    label.remove(0, 12);
  }
  return label;
}

// Times stay as raw milliseconds and ids stay unshortened, so the text can be compared exactly
// with other records. An empty hash prints as a dash, whereas an empty id leaves nothing after the
// equals sign.
QString auditDiagnosticSummary(const LanComputeReceiptAuditRecord& r) {
  const QStringList lines{
      QStringLiteral("execution_id=") + r.executionId,
      QStringLiteral("reservation_id=") + r.reservationId,
      QStringLiteral("space_id=") + r.spaceId,
      QStringLiteral("consumer_uid=") + r.consumerUid,
      QStringLiteral("consumer_node_id=") + r.consumerNodeId,
      QStringLiteral("provider_node_id=") + r.providerNodeId,
      QStringLiteral("plugin_id=") + r.pluginId,
      QStringLiteral("instance_id=") + r.instanceId,
      QStringLiteral("model_id=") + r.modelId,
      QStringLiteral("replica_id=") + r.replicaId,
      QStringLiteral("device_ids=") + r.deviceIds.join(u','),
      QStringLiteral("started_at_unix_ms=") + QString::number(r.startedAtUnixMs),
      QStringLiteral("completed_at_unix_ms=") + QString::number(r.completedAtUnixMs),
      QStringLiteral("succeeded=") + (r.succeeded ? QStringLiteral("true") : QStringLiteral("false")),
      QStringLiteral("failure_code=") + r.failureCode,
      QStringLiteral("request_sha256=") + auditHex(r.requestSha256),
      QStringLiteral("response_sha256=") + auditHex(r.responseSha256),
      QStringLiteral("provider_certificate_sha256=") + auditHex(r.providerCertificateSha256),
      QStringLiteral("provider_signature_verification=") + receiptVerificationName(r.verification),
  };
  return lines.join(u'\n');
}

}  // namespace features::lan_sharing
