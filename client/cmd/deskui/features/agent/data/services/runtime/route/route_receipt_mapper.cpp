#include "features/agent/data/services/runtime/route/route_receipt_mapper.h"

#include "core/utils/text_rules.h"
#include "features/agent/data/services/runtime/route/route_mapper_seals.h"
#include "protocol/common/wire.h"
#include "protocol/route/route_canonical.h"
#include "vantrel/facade/route/execution_route.pb.h"

#include <QSet>

#include <optional>

namespace features::agent {

namespace {

namespace route_pb = ::vantrel::facade::route;
using protocol::route::SealKind;

constexpr int kMaxCandidates = 16;
// 100,000,000 days around 1970-01-01, the range of a date-time with microseconds.
constexpr std::int64_t kMaxTimestampSeconds = 100'000'000LL * 86'400LL;

[[noreturn]] void violation(const char* what) {
  throw ExecutionRouteFailure(ExecutionRouteFailureCode::protocolViolation, what);
}

void require(bool condition, const char* what) {
  if (!condition) {
    violation(what);
  }
}

bool isDigest(const std::string& field) { return field.size() == 32; }

QString hex(const std::string& bytes) {
  return QString::fromLatin1(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex());
}

using protocol::common::fromStd;

std::int64_t asSigned(std::uint64_t value) { return static_cast<std::int64_t>(value); }

bool validTimestamp(const google::protobuf::Timestamp& t) {
  return t.seconds() > 0 && t.seconds() <= kMaxTimestampSeconds && t.nanos() >= 0 && t.nanos() <= 999'999'999;
}

bool notBefore(const google::protobuf::Timestamp& later, const google::protobuf::Timestamp& earlier) {
  return later.seconds() != earlier.seconds() ? later.seconds() > earlier.seconds() : later.nanos() >= earlier.nanos();
}

std::string_view view(const std::optional<std::string>& bytes) { return *bytes; }

RouteReceiptState stateOf(int wire) {
  require(wire >= route_pb::EXECUTION_ROUTE_STATE_RESOLVED && wire <= route_pb::EXECUTION_ROUTE_STATE_RESULT_UNKNOWN,
          "receipt state");
  return static_cast<RouteReceiptState>(wire - 1);
}

RouteFailureStage stageOf(int wire) {
  require(wire >= 0 && wire <= route_pb::EXECUTION_FAILURE_STAGE_CANCELLATION, "failure stage");
  return static_cast<RouteFailureStage>(wire);
}

RouteFailureReason reasonOf(int wire) {
  require(wire >= 0 && wire <= route_pb::EXECUTION_FAILURE_REASON_CIRCUIT_OPEN, "failure reason");
  return static_cast<RouteFailureReason>(wire);
}

RouteCleanupState cleanupOf(int wire) {
  require(wire >= 0 && wire <= route_pb::EXECUTION_CLEANUP_STATE_FAILED, "cleanup state");
  return static_cast<RouteCleanupState>(wire);
}

struct Candidate {
  RouteReceiptKind kind = RouteReceiptKind::local;
  RouteDhtChargeDisposition dhtChargeDisposition = RouteDhtChargeDisposition::notApplicable;
  std::string digest;
};

void checkLimits(const route_pb::ExecutionResourceLimits& limits) {
  const auto within = [](std::uint64_t value, std::int64_t lowExclusive, std::int64_t high) {
    const std::int64_t v = asSigned(value);
    return v > lowExclusive && v <= high;
  };
  require(within(limits.max_request_bytes(), 0, 67'108'864), "maxRequestBytes");
  require(within(limits.max_response_bytes(), 0, 536'870'912), "maxResponseBytes");
  require(within(limits.max_queue_milliseconds(), 0, 60'000), "maxQueueMilliseconds");
  require(within(limits.max_execution_milliseconds(), 0, 1'800'000), "maxExecutionMilliseconds");
  require(within(limits.max_cpu_milliseconds(), 0, 1'800'000), "maxCpuMilliseconds");
  require(within(limits.max_gpu_memory_bytes(), -1, 137'438'953'472LL), "maxGpuMemoryBytes");
  require(isDigest(limits.limits_sha256()), "limitsSha256");
}

Candidate checkCandidate(const route_pb::ExecutionRouteCandidate& candidate, std::string_view bytes,
                         const route_pb::ExecutionRouteDecision& decision, bool explicitDht,
                         const QSet<QByteArray>& earlierDigests) {
  require(isDigest(candidate.candidate_sha256()), "candidateSha256");
  require(candidate.pool() == decision.selected_pool(), "candidate pool");
  require(sealIsValid(SealKind::candidate, bytes, candidate.candidate_sha256()), "candidate seal");
  require(!earlierDigests.contains(QByteArray::fromStdString(candidate.candidate_sha256())), "repeated candidate");
  Candidate out;
  out.digest = candidate.candidate_sha256();
  switch (candidate.kind()) {
    case route_pb::EXECUTION_ROUTE_KIND_LOCAL:
      require(candidate.target_case() == route_pb::ExecutionRouteCandidate::kLocal, "candidate target");
      out.kind = RouteReceiptKind::local;
      break;
    case route_pb::EXECUTION_ROUTE_KIND_LAN:
      require(candidate.target_case() == route_pb::ExecutionRouteCandidate::kLan, "candidate target");
      out.kind = RouteReceiptKind::lan;
      break;
    case route_pb::EXECUTION_ROUTE_KIND_DHT:
      require(candidate.target_case() == route_pb::ExecutionRouteCandidate::kDht, "candidate target");
      out.kind = RouteReceiptKind::dht;
      switch (candidate.dht().charge_disposition()) {
        case route_pb::EXECUTION_CHARGE_DISPOSITION_ZERO_PRICE:
          out.dhtChargeDisposition = RouteDhtChargeDisposition::zeroPrice;
          break;
        case route_pb::EXECUTION_CHARGE_DISPOSITION_PAID:
          out.dhtChargeDisposition = RouteDhtChargeDisposition::paid;
          break;
        default:
          violation("dht charge disposition");
      }
      break;
    default:
      violation("candidate kind");
  }
  require(explicitDht == (out.kind == RouteReceiptKind::dht), "candidate pool admission");
  return out;
}

void checkStateCoherence(const route_pb::ExecutionRouteReceipt& receipt, RouteReceiptState state) {
  const auto reason = receipt.failure_reason();
  const bool noResponse = receipt.response_sha256().empty();
  switch (state) {
    case RouteReceiptState::resolved:
      require(reason == route_pb::EXECUTION_FAILURE_REASON_UNSPECIFIED && noResponse, "resolved");
      break;
    case RouteReceiptState::reserving:
    case RouteReceiptState::running:
      require(reason == route_pb::EXECUTION_FAILURE_REASON_UNSPECIFIED && isDigest(receipt.selected_candidate_sha256()) &&
                  noResponse,
              "in flight");
      break;
    case RouteReceiptState::succeeded:
      require(reason == route_pb::EXECUTION_FAILURE_REASON_UNSPECIFIED && isDigest(receipt.response_sha256()) &&
                  receipt.attempts_size() > 0 && receipt.cleanup_state() == route_pb::EXECUTION_CLEANUP_STATE_COMPLETED,
              "succeeded");
      break;
    case RouteReceiptState::failed:
      require(reason != route_pb::EXECUTION_FAILURE_REASON_UNSPECIFIED &&
                  reason != route_pb::EXECUTION_FAILURE_REASON_CANCELLED &&
                  reason != route_pb::EXECUTION_FAILURE_REASON_RESULT_UNKNOWN && noResponse,
              "failed");
      break;
    case RouteReceiptState::cancelled:
      require(reason == route_pb::EXECUTION_FAILURE_REASON_CANCELLED && noResponse, "cancelled");
      break;
    case RouteReceiptState::timedOut:
      require(reason == route_pb::EXECUTION_FAILURE_REASON_TIMEOUT && noResponse, "timed out");
      break;
    case RouteReceiptState::resultUnknown:
      require(reason == route_pb::EXECUTION_FAILURE_REASON_RESULT_UNKNOWN && noResponse, "result unknown");
      break;
  }
  const bool terminal = state != RouteReceiptState::resolved && state != RouteReceiptState::reserving &&
                        state != RouteReceiptState::running;
  require(!terminal || receipt.cleanup_state() != route_pb::EXECUTION_CLEANUP_STATE_PENDING, "terminal cleanup");
  require(receipt.cleanup_state() != route_pb::EXECUTION_CLEANUP_STATE_FAILED ||
              state == RouteReceiptState::resultUnknown,
          "failed cleanup");
}

}  // namespace

bool isCanonicalRouteId(const QString& id) {
  return !id.isEmpty() && id.size() <= 256 && core::utils::trimmed(id) == id;
}

ExecutionRouteReceiptView mapExecutionRouteReceipt(std::string_view receivedReceipt,
                                                   const ExecutionRouteAuthority& authority) {
  route_pb::ExecutionRouteReceipt receipt;
  require(receipt.ParseFromArray(receivedReceipt.data(), static_cast<int>(receivedReceipt.size())), "decode");

  // 1. The receipt and its seal.
  require(receipt.has_decision(), "decision");
  require(asSigned(receipt.revision()) > 0, "revision");
  require(receipt.has_updated_at(), "updatedAt");
  require(isDigest(receipt.receipt_sha256()), "receiptSha256");
  require(sealIsValid(SealKind::receipt, receivedReceipt, receipt.receipt_sha256()), "receipt seal");

  // 2. The decision and its seal.
  const auto& decision = receipt.decision();
  const auto decisionBytes = protocol::route::messageFieldBytes(receivedReceipt, 1);
  require(decisionBytes.has_value(), "decision bytes");
  require(isCanonicalRouteId(fromStd(decision.decision_id())), "decisionId");
  require(decision.has_operation() && decision.has_authority() && decision.has_expires_at(), "decision parts");
  require(isDigest(decision.decision_sha256()), "decisionSha256");
  require(decision.candidates_size() >= 1 && decision.candidates_size() <= kMaxCandidates, "candidate count");
  require(sealIsValid(SealKind::decision, view(decisionBytes), decision.decision_sha256()), "decision seal");

  // 3. The operation.
  const auto& operation = decision.operation();
  require(isCanonicalRouteId(fromStd(operation.operation_id())), "operationId");
  require(asSigned(operation.revision()) > 0, "operation revision");
  require(fromStd(operation.run_id()) == authority.runId, "operation run");
  require(isDigest(operation.request_sha256()) && isDigest(operation.run_snapshot_sha256()), "operation digests");

  // 4. The authority snapshot against the read authority.
  const auto& snapshot = decision.authority();
  require(fromStd(snapshot.profile_id()) == authority.scope.profileId &&
              asSigned(snapshot.profile_generation()) == authority.scope.generation &&
              fromStd(snapshot.space_id()) == authority.spaceId &&
              asSigned(snapshot.space_revision()) == authority.spaceRevision,
          "authority match");
  require(snapshot.has_policy() && snapshot.has_resource_limits(), "authority parts");
  require(isDigest(snapshot.authority_sha256()), "authoritySha256");

  // 5. Authority, limits and intent.
  const auto& policy = snapshot.policy();
  require(isCanonicalRouteId(fromStd(policy.policy_id())) && asSigned(policy.revision()) > 0 &&
              isDigest(policy.digest_sha256()),
          "policy");
  require(snapshot.ceiling() != route_pb::EXECUTION_ROUTE_CEILING_UNSPECIFIED &&
              snapshot.data_class() != route_pb::EXECUTION_DATA_CLASS_UNSPECIFIED,
          "ceiling and data class");
  checkLimits(snapshot.resource_limits());
  const auto authorityBytes = protocol::route::messageFieldBytes(view(decisionBytes), 3);
  require(authorityBytes.has_value(), "authority bytes");
  const auto limitsBytes = protocol::route::messageFieldBytes(view(authorityBytes), 9);
  require(limitsBytes.has_value(), "limits bytes");
  require(sealIsValid(SealKind::authority, view(authorityBytes), snapshot.authority_sha256()), "authority seal");
  require(sealIsValid(SealKind::resourceLimits, view(limitsBytes), snapshot.resource_limits().limits_sha256()),
          "limits seal");
  bool explicitDht = false;
  if (decision.intent() == route_pb::EXECUTION_ROUTE_INTENT_STANDARD_LB &&
      decision.selected_pool() == route_pb::EXECUTION_CANDIDATE_POOL_STANDARD) {
    explicitDht = false;
  } else if (decision.intent() == route_pb::EXECUTION_ROUTE_INTENT_EXPLICIT_DHT_LB &&
             decision.selected_pool() == route_pb::EXECUTION_CANDIDATE_POOL_DHT_EXPLICIT &&
             snapshot.ceiling() == route_pb::EXECUTION_ROUTE_CEILING_LOCAL_LAN_DHT_EXPLICIT &&
             snapshot.dht_max_credit_units() > 0) {
    explicitDht = true;
  } else {
    violation("intent");
  }

  // 6. Candidates, the selection and the attempts.
  const auto candidateBytes = protocol::route::repeatedFieldBytes(view(decisionBytes), 5);
  require(candidateBytes && static_cast<int>(candidateBytes->size()) == decision.candidates_size(), "candidate bytes");
  std::vector<Candidate> candidates;
  QSet<QByteArray> digests;
  for (int i = 0; i < decision.candidates_size(); ++i) {
    candidates.push_back(
        checkCandidate(decision.candidates(i), (*candidateBytes)[static_cast<std::size_t>(i)], decision, explicitDht, digests));
    digests.insert(QByteArray::fromStdString(candidates.back().digest));
  }
  const auto findCandidate = [&](const std::string& digest) -> const Candidate* {
    for (const auto& c : candidates) {
      if (c.digest == digest) {
        return &c;
      }
    }
    return nullptr;
  };
  const Candidate* selected = nullptr;
  if (!receipt.selected_candidate_sha256().empty()) {
    require(isDigest(receipt.selected_candidate_sha256()), "selectedCandidateSha256");
    selected = findCandidate(receipt.selected_candidate_sha256());
    require(selected != nullptr, "selected candidate");
  }
  require(receipt.attempts_size() <= static_cast<int>(candidates.size()), "attempt count");
  QList<RouteAttemptSummary> attempts;
  QSet<QByteArray> attempted;
  __int128 charged = 0;
  for (const auto& attempt : receipt.attempts()) {
    require(isDigest(attempt.candidate_sha256()), "attempt candidate digest");
    require(attempt.request_sha256() == operation.request_sha256(), "attempt request");
    require(attempt.has_started_at() && attempt.has_finished_at() && validTimestamp(attempt.started_at()) &&
                validTimestamp(attempt.finished_at()) && notBefore(attempt.finished_at(), attempt.started_at()),
            "attempt times");
    const Candidate* target = findCandidate(attempt.candidate_sha256());
    const QByteArray key = QByteArray::fromStdString(attempt.candidate_sha256());
    require(target != nullptr && !attempted.contains(key), "attempt candidate");
    attempted.insert(key);
    if (target->kind == RouteReceiptKind::dht) {
      const bool zero = attempt.charge_disposition() == route_pb::EXECUTION_CHARGE_DISPOSITION_ZERO_PRICE;
      const bool paid = attempt.charge_disposition() == route_pb::EXECUTION_CHARGE_DISPOSITION_PAID;
      require((zero && target->dhtChargeDisposition == RouteDhtChargeDisposition::zeroPrice) ||
                  (paid && target->dhtChargeDisposition == RouteDhtChargeDisposition::paid),
              "attempt dht charge");
      require(!zero || attempt.charged_credit_units() == 0, "zero price charge");
    } else {
      require(attempt.charge_disposition() == route_pb::EXECUTION_CHARGE_DISPOSITION_UNSPECIFIED &&
                  attempt.charged_credit_units() == 0,
              "attempt charge");
    }
    const auto stage = stageOf(attempt.stage());
    (void)reasonOf(attempt.reason());
    attempts.append(RouteAttemptSummary{stage, asSigned(attempt.charged_credit_units())});
    charged += attempt.charged_credit_units();
  }

  // 7. State and reason.
  const auto state = stateOf(receipt.state());
  const auto failureReason = reasonOf(receipt.failure_reason());

  // 8. Credits.
  const __int128 ceiling = snapshot.dht_max_credit_units();
  if (!explicitDht) {
    require(ceiling == 0 && charged == 0, "standard credits");
  }
  require(charged <= ceiling, "credit ceiling");

  // 9. to 11.
  checkStateCoherence(receipt, state);
  require(validTimestamp(receipt.updated_at()), "updatedAt range");
  const auto cleanup = cleanupOf(receipt.cleanup_state());

  ExecutionRouteReceiptView out;
  out.operationId = fromStd(operation.operation_id());
  out.runId = fromStd(operation.run_id());
  out.revision = asSigned(receipt.revision());
  out.kind = selected ? selected->kind
                      : (explicitDht ? RouteReceiptKind::explicitDhtPending : RouteReceiptKind::pending);
  out.state = state;
  out.failureStage = attempts.isEmpty() ? RouteFailureStage::none : attempts.back().stage;
  out.failureReason = failureReason;
  out.cleanupState = cleanup;
  out.dhtChargeDisposition = !explicitDht ? RouteDhtChargeDisposition::notApplicable
                                          : (selected ? selected->dhtChargeDisposition
                                                      : candidates.front().dhtChargeDisposition);
  out.dhtMaxCreditUnits = asSigned(snapshot.dht_max_credit_units());
  out.chargedCreditUnits = static_cast<qint64>(charged);
  const auto& l = snapshot.resource_limits();
  out.resourceLimits = RouteResourceLimits{asSigned(l.max_request_bytes()),        asSigned(l.max_response_bytes()),
                                           asSigned(l.max_queue_milliseconds()),   asSigned(l.max_execution_milliseconds()),
                                           asSigned(l.max_cpu_milliseconds()),     asSigned(l.max_gpu_memory_bytes())};
  out.attempts = attempts;
  out.receiptSha256 = hex(receipt.receipt_sha256());
  out.contentSha256 = QString::fromLatin1(sha256Of(receivedReceipt).toHex());
  return out;
}

}  // namespace features::agent
