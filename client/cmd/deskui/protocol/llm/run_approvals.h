#pragma once

#include <QList>

#include "vantrel/facade/llm/runs.pb.h"

namespace protocol::llm {

namespace llm_pb = ::vantrel::facade::llm;

// Whether the advisory review of a tool or lifecycle hook approval, and its parts, may
// be relied on when the approval panel shows who and what is to be approved.
[[nodiscard]] bool isTrustedProjection(const llm_pb::RunApprovalParameterSafetySummary& summary);
[[nodiscard]] bool isTrustedProjection(const llm_pb::RunApprovalHistoryEvidence& evidence);
// History evidence of an unspecified identity scope counts as absent, and an absent
// history evidence makes the review untrusted.
[[nodiscard]] bool isTrustedProjection(const llm_pb::RunApprovalReview& review);

// The client keeps history evidence only when it is scoped to the project capability.
[[nodiscard]] bool keepsHistoryEvidence(const llm_pb::RunApprovalReview& review);

// The packed enumeration lists without the numbers that the enumeration does not define.
[[nodiscard]] QList<llm_pb::ToolApprovalRiskReason> knownRiskReasons(const llm_pb::RunToolApprovalDetails& details);
[[nodiscard]] QList<llm_pb::RunApprovalReviewReason> knownReviewReasons(const llm_pb::RunApprovalReview& review);

}  // namespace protocol::llm
