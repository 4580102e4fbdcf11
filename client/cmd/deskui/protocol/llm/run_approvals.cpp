/*
 * Decides whether the advisory review attached to an approval is consistent enough to rely on, and
 * reduces enumeration lists to defined values. The check of a whole review calls the checks of its
 * two parts and stops at the first rule that does not hold. The functions read the messages
 * without changing them, and a refusal gives no reason.
 */
#include "protocol/llm/run_approvals.h"

namespace protocol::llm {

namespace {

constexpr std::uint32_t kMaximumObservationLimit = 100;

}  // namespace

bool isTrustedProjection(const llm_pb::RunApprovalParameterSafetySummary& summary) {
  if (!summary.raw_values_excluded() || !summary.secret_values_excluded()) {
    return false;
  }
  switch (summary.validation_kind()) {
    // With nothing to validate, a counter other than zero would contradict the kind. The two kinds
    // below need a depth of at least 1, so depth 3 with nine fields passes and depth 0 does not.
    case llm_pb::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_NOT_APPLICABLE:
      return summary.top_level_field_count() == 0 && summary.total_value_count() == 0 && summary.maximum_depth() == 0;
    case llm_pb::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_BOUNDED_STRUCTURE:
    case llm_pb::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_HOST_POLICY_ANALYZED:
      return summary.maximum_depth() > 0;
    // Also catches numbers the enumeration does not define, which proto3 keeps when parsing.
    default:
      return false;
  }
}

bool isTrustedProjection(const llm_pb::RunApprovalHistoryEvidence& evidence) {
  if (evidence.observation_limit() < 1 || evidence.observation_limit() > kMaximumObservationLimit) {
    return false;
  }
  if (!evidence.advisory_only()) {
    return false;
  }
  // Summed wide so that counts near the 32-bit limit cannot wrap to zero.
  const std::uint64_t decisions = std::uint64_t{evidence.approved_count()} + evidence.rejected_count() +
                                  evidence.cancelled_count();
  const bool hasLatest = evidence.latest_decision() != llm_pb::RUN_APPROVAL_HISTORY_DECISION_UNSPECIFIED;
  // Without decisions, a latest decision or time would contradict the counts; from one decision
  // on, both must be there.
  if (decisions == 0) {
    return !hasLatest && !evidence.has_latest_resolved_at();
  }
  return hasLatest && evidence.has_latest_resolved_at();
}

// The scope is tested here and not in the evidence check, so evidence that passes there can still
// be refused for its scope.
bool keepsHistoryEvidence(const llm_pb::RunApprovalReview& review) {
  return review.has_history_evidence() &&
         review.history_evidence().identity_scope() == llm_pb::RUN_APPROVAL_HISTORY_IDENTITY_SCOPE_PROJECT_CAPABILITY;
}

bool isTrustedProjection(const llm_pb::RunApprovalReview& review) {
  if (review.reviewer_kind() == llm_pb::RUN_APPROVAL_REVIEWER_KIND_UNSPECIFIED ||
      review.recommendation() == llm_pb::RUN_APPROVAL_REVIEW_RECOMMENDATION_UNSPECIFIED) {
    return false;
  }
  if (!review.advisory_only() || !review.host_policy_final()) {
    return false;
  }
  if (!review.has_parameter_safety() || !isTrustedProjection(review.parameter_safety())) {
    return false;
  }
  return keepsHistoryEvidence(review) && isTrustedProjection(review.history_evidence());
}

QList<llm_pb::ToolApprovalRiskReason> knownRiskReasons(const llm_pb::RunToolApprovalDetails& details) {
  QList<llm_pb::ToolApprovalRiskReason> reasons;
  // The repeated field yields plain integers, so the cast comes after the validity test. Order and
  // duplicates are kept.
  for (const int value : details.risk_reasons()) {
    if (llm_pb::ToolApprovalRiskReason_IsValid(value)) {
      reasons.append(static_cast<llm_pb::ToolApprovalRiskReason>(value));
    }
  }
  return reasons;
}

QList<llm_pb::RunApprovalReviewReason> knownReviewReasons(const llm_pb::RunApprovalReview& review) {
  QList<llm_pb::RunApprovalReviewReason> reasons;
  for (const int value : review.reasons()) {
    if (llm_pb::RunApprovalReviewReason_IsValid(value)) {
      reasons.append(static_cast<llm_pb::RunApprovalReviewReason>(value));
    }
  }
  return reasons;
}

}  // namespace protocol::llm
