#pragma once

// What the run workspace shows of the execution-route receipts of a run, once each has been
// verified, and the one failure of reading them.

#include "core/services/profile_identity_scope.h"

#include <QList>
#include <QString>

#include <exception>

namespace features::agent {

// The identity under which the receipts of one run are read. projectId and threadId come
// unchanged from the run list's authority and take part only in equality.
struct ExecutionRouteAuthority final {
  core::services::ProfileIdentityScope scope;
  QString spaceId;
  qint64 spaceRevision = 0;
  QString projectId;
  QString threadId;
  QString runId;

  bool operator==(const ExecutionRouteAuthority&) const = default;
};

enum class RouteReceiptKind { local, lan, dht, pending, explicitDhtPending };
enum class RouteReceiptState { resolved, reserving, running, succeeded, failed, cancelled, timedOut, resultUnknown };
enum class RouteFailureStage {
  none,
  validation,
  authority,
  localResolution,
  lanResolution,
  dhtResolution,
  reservation,
  invocation,
  receipt,
  cancellation,
};
enum class RouteFailureReason {
  none,
  invalidRequest,
  policyDenied,
  authorityChanged,
  localUnavailable,
  lanUnavailable,
  dhtUnavailable,
  sensitiveRouteForbidden,
  timeout,
  cancelled,
  requestConflict,
  resultUnknown,
  internal,
  resourceExhausted,
  noSlot,
  circuitOpen,
};
enum class RouteCleanupState { none, pending, completed, failed };
enum class RouteDhtChargeDisposition { notApplicable, zeroPrice, paid };
enum class ExecutionRoutePhase { loading, ready, reconciling, failed };

struct RouteResourceLimits final {
  qint64 maxRequestBytes = 0;
  qint64 maxResponseBytes = 0;
  qint64 maxQueueMilliseconds = 0;
  qint64 maxExecutionMilliseconds = 0;
  qint64 maxCpuMilliseconds = 0;
  qint64 maxGpuMemoryBytes = 0;

  bool operator==(const RouteResourceLimits&) const = default;
};

struct RouteAttemptSummary final {
  RouteFailureStage stage = RouteFailureStage::none;
  qint64 chargedCreditUnits = 0;

  bool operator==(const RouteAttemptSummary&) const = default;
};

struct ExecutionRouteReceiptView final {
  QString operationId;
  QString runId;
  qint64 revision = 0;
  RouteReceiptKind kind = RouteReceiptKind::pending;
  RouteReceiptState state = RouteReceiptState::resolved;
  RouteFailureStage failureStage = RouteFailureStage::none;
  RouteFailureReason failureReason = RouteFailureReason::none;
  RouteCleanupState cleanupState = RouteCleanupState::none;
  RouteDhtChargeDisposition dhtChargeDisposition = RouteDhtChargeDisposition::notApplicable;
  qint64 dhtMaxCreditUnits = 0;
  qint64 chargedCreditUnits = 0;
  RouteResourceLimits resourceLimits;
  QList<RouteAttemptSummary> attempts;
  QString receiptSha256;  // the receipt seal, lower-case hexadecimal
  QString contentSha256;  // SHA-256 of the receipt as received: tells a changed receipt at one revision

  bool operator==(const ExecutionRouteReceiptView&) const = default;

  [[nodiscard]] bool isTerminal() const {
    return state == RouteReceiptState::succeeded || state == RouteReceiptState::failed ||
           state == RouteReceiptState::cancelled || state == RouteReceiptState::timedOut ||
           state == RouteReceiptState::resultUnknown;
  }
};

enum class ExecutionRouteFailureCode { transport, timeout, notFound, authorityChanged, unavailable, protocolViolation, internal };

class ExecutionRouteFailure final : public std::exception {
 public:
  explicit ExecutionRouteFailure(ExecutionRouteFailureCode code, const char* detail = "")
      : code_(code), detail_(detail) {}
  [[nodiscard]] ExecutionRouteFailureCode code() const { return code_; }
  // What failed, for tests and logs; never shown.
  [[nodiscard]] const char* what() const noexcept override { return detail_; }

 private:
  ExecutionRouteFailureCode code_;
  const char* detail_;
};

}  // namespace features::agent
