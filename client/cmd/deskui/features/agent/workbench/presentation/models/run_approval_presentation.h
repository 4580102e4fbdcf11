#pragma once

#include "features/agent/domain/models/run_approval.h"

#include <QString>

namespace features::agent {

// "notification.tool_approval.risk_reasons." and the reason's name in snake case.
[[nodiscard]] QString runToolApprovalRiskReasonI18nKey(RunToolApprovalRiskReason reason);

}  // namespace features::agent
