/*
 * Defines the values that pass between the audit list and the node agent, and the abstract gateway
 * that carries them. A query yields a page of records, each joining the facts of a transfer with
 * metadata that can be edited and, where there is one, a governance directive. Changes go out
 * through the gateway and come back as a whole record, which the list puts in place of its old one
 * by audit id. The governance calls start from a subject taken from a record's facts.
 */
#pragma once

// A space's transfer audits as the settings list, show and change them, the content governance
// around a record's file, and the gateway to the node agent. Enum numbers are the node agent's;
// one it sends that we do not know is kept as sent.

#include "core/state/state.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace features::settings {

// The role decides who may object: transferAuditOffersCounterNotice accepts sender alone.
enum class P2PTransferAuditRole : int { unspecified = 0, sender = 1, receiver = 2 };

enum class P2PTransferResult : int {
  unspecified = 0,
  inProgress = 1,
  completed = 2,
  failed = 3,
  cancelled = 4,
  expired = 5,
  blocked = 6,
};

enum class P2PTransferRouteKind : int {
  unspecified = 0,
  lanDirect = 1,
  dhtP2PDirect = 2,
  dhtP2PRelay = 3,
  cloudProvider = 4,
  sharedRemote = 5,
  thirdPartyStorage = 6,
};

enum class P2PTransferReconciliationState : int {
  unspecified = 0,
  pending = 1,
  submitted = 2,
  matched = 3,
  mismatched = 4,
  retryWait = 5,
  retained = 6,
};

// Has the same numbers as P2PCrossBorderDecision but is a type of its own, so going from one to
// the other takes an explicit cast.
enum class P2PTransferCrossBorderDecision : int {
  unspecified = 0,
  notRequired = 1,
  allow = 2,
  requireManualApproval = 3,
  deny = 4,
};

enum class P2PTransferAuditDeletionReason : int {
  unspecified = 0,
  userRequested = 1,
  privacyRequest = 2,
  retentionExpired = 3,
};

// A counter notice is offered in reviewPending, temporarilyBlocked and takedownRequired. It is not
// offered in counterNoticePending, nor for a number outside this list.
enum class P2PContentGovernanceState : int {
  unspecified = 0,
  active = 1,
  reviewPending = 2,
  temporarilyBlocked = 3,
  takedownRequired = 4,
  counterNoticePending = 5,
  restored = 6,
  permanentlyBlocked = 7,
};

// Equality covers all three fields, so the same digest under another key epoch is a different id.
struct P2PTransferRouteId final {
  quint32 algorithmVersion = 0;
  quint32 keyEpoch = 0;
  QByteArray digest;
  bool operator==(const P2PTransferRouteId&) const = default;
};

struct P2PTransferComplianceSummary final {
  QString sourceCountryCode;
  QString destinationCountryCode;
  P2PTransferCrossBorderDecision decision = P2PTransferCrossBorderDecision::unspecified;
  bool operator==(const P2PTransferComplianceSummary&) const = default;
};

// No gateway call takes these as a change; auditId is the key by which
// P2PTransferAuditList::replace finds a record.
struct P2PTransferAuditFacts final {
  QString auditId;
  P2PTransferAuditRole localRole = P2PTransferAuditRole::unspecified;
  QString spaceId;
  P2PTransferRouteKind routeKind = P2PTransferRouteKind::unspecified;
  P2PTransferRouteId knowledgeBaseRouteId;
  P2PTransferRouteId fileContentRouteId;
  QByteArray canonicalFileSha256;
  qint64 startedAtUnixMs = 0;
  P2PTransferResult transferResult = P2PTransferResult::unspecified;
  // Empty means no summary at all, which is not the same as a summary whose decision is
  // unspecified.
  std::optional<P2PTransferComplianceSummary> complianceSummary;
  bool operator==(const P2PTransferAuditFacts&) const = default;
};

// An update takes note, tags and archived flag together, so a caller changing one must pass the
// current values of the other two.
struct P2PTransferAuditMetadata final {
  QString localNote;
  QStringList tags;
  bool archived = false;
  // An update names it as the expected time.
  qint64 updatedAtUnixMs = 0;
  bool operator==(const P2PTransferAuditMetadata&) const = default;
};

// State and envelope belong together: the state is what the code here judges, the envelope is what
// goes back. Copy or replace them as one.
struct P2PContentGovernanceDirective final {
  P2PContentGovernanceState state = P2PContentGovernanceState::unspecified;
  // The signed directive as the node agent sent it; a counter notice hands it back unchanged.
  QByteArray envelope;
  bool operator==(const P2PContentGovernanceDirective&) const = default;
};

struct P2PContentGovernanceSubject final {
  QString spaceId;
  P2PTransferRouteId knowledgeBaseRouteId;
  P2PTransferRouteId fileContentRouteId;
  QByteArray canonicalFileSha256;
  bool operator==(const P2PContentGovernanceSubject&) const = default;
};

struct P2PTransferAuditRecord final {
  P2PTransferAuditFacts facts;
  P2PTransferAuditMetadata metadata;
  // A deletion was asked for.
  bool tombstoned = false;
  P2PTransferReconciliationState reconciliationState = P2PTransferReconciliationState::unspecified;
  // The directive that came with the record; getContentGovernance can fetch one separately for the
  // same file.
  std::optional<P2PContentGovernanceDirective> contentGovernanceDirective;
  bool operator==(const P2PTransferAuditRecord&) const = default;
};

// P2PTransferAuditList leaves results and roles empty when no filter is chosen, and otherwise puts
// one value in each.
struct P2PTransferAuditQuery final {
  bool includeArchived = false;
  bool includeTombstoned = false;
  QString pageToken;
  QList<P2PTransferResult> results;
  QList<P2PTransferAuditRole> roles;
  QString spaceId;
  bool operator==(const P2PTransferAuditQuery&) const = default;
};

struct P2PTransferAuditPage final {
  QList<P2PTransferAuditRecord> audits;
  QString nextPageToken;
};

// Arguments are taken by value so that a coroutine owns them while suspended; a reference could
// outlive the caller's object. P2PTransferAuditList::load expects a failure as an exception.
class P2PTransferAuditGateway {
 public:
  virtual ~P2PTransferAuditGateway() = default;
  virtual QCoro::Task<P2PTransferAuditPage> listTransferAudits(P2PTransferAuditQuery query) = 0;
  // Audit id, note and space id are all QString, so the compiler does not catch two of them
  // swapped.
  virtual QCoro::Task<P2PTransferAuditRecord> updateTransferAuditMetadata(bool archived, QString auditId,
                                                                          qint64 expectedUpdatedAtUnixMs,
                                                                          QString localNote, QString spaceId,
                                                                          QStringList tags) = 0;
  virtual QCoro::Task<QString> exportTransferAudits(QStringList auditIds, QString destinationPath, QString spaceId) = 0;
  virtual QCoro::Task<P2PTransferAuditRecord> requestTransferAuditDeletion(QString auditId,
                                                                           P2PTransferAuditDeletionReason reason,
                                                                           QString spaceId) = 0;
  virtual QCoro::Task<P2PContentGovernanceDirective> getContentGovernance(P2PContentGovernanceSubject subject) = 0;
  virtual QCoro::Task<P2PContentGovernanceDirective> submitContentCounterNotice(
      P2PContentGovernanceDirective currentDirective, QString operationId, QString statement) = 0;
};

// Through the peer-to-peer file service, each call with its 20 s deadline.
[[nodiscard]] std::shared_ptr<P2PTransferAuditGateway> grpcP2PTransferAuditGateway();

extern const core::state::Provider<std::shared_ptr<P2PTransferAuditGateway>> p2pTransferAuditGatewayProvider;

}  // namespace features::settings
