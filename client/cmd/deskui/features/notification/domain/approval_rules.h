#pragma once

// How an approval request reads and whether it may be approved: the effective risk, the checks
// of the host's metadata (approve stays off unless every one holds), the remember flag an answer
// carries, and the words that name risk reasons and resource accesses.

#include "features/notification/domain/approval_models.h"

#include <QString>
#include <QStringList>

namespace features::notification {

// Low and medium as sent; anything else, the unspecified level included, is high.
[[nodiscard]] ApprovalRiskLevel effectiveRiskLevel(const ApprovalEvent& event);
// "low", "medium" or "high".
[[nodiscard]] QString riskLevelWord(ApprovalRiskLevel level);

[[nodiscard]] bool hasConsistentParameterSafety(const ParameterSafetySummary& s);
[[nodiscard]] bool hasConsistentHistoryEvidence(const HistoryEvidence& h);
// Every check in order; the first that fails makes the event unapprovable. A lifecycle hook's
// review and accesses must equal the event's own byte for byte.
[[nodiscard]] bool hasValidHostMetadata(const ApprovalEvent& event);

// Remembering is offered for terminal commands only, and only an approval is remembered.
[[nodiscard]] bool rememberFor(const ApprovalEvent& event, bool trustPattern, bool approved);

// "notification.tool_approval.risk_reasons.<reason>", or empty for unspecified and unknown values.
[[nodiscard]] QString riskReasonKey(ToolApprovalRiskReason reason);
// The one or two words ("read", "project_workspace") that name an access; "unknown" for a value
// the client does not know and for an access with nothing set.
[[nodiscard]] QStringList resourceAccessWords(const AgentResourceAccess& access);

// The text key of the source badge.
[[nodiscard]] QString approvalSourceKey(ApprovalCallSource source);

}  // namespace features::notification
