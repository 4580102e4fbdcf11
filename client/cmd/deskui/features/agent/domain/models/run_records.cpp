/*
 * Turns two run enums into stable text names and answers two questions about a RunWorkspace:
 * whether it holds anything to show, and which approvals still wait. The name functions feed the
 * diagnostic report. Their switches have no default label, so a compiler that checks enum switches
 * can point out a new value without a case.
 */
#include "features/agent/domain/models/run_info.h"
#include "features/agent/domain/models/run_workspace.h"

namespace features::agent {

QString restartRecoveryDecisionName(RunRestartRecoveryDecision decision) {
  switch (decision) {
    case RunRestartRecoveryDecision::resumedFromCheckpoint: return QStringLiteral("resumedFromCheckpoint");
    case RunRestartRecoveryDecision::interruptedCheckpointUnavailable:
      return QStringLiteral("interruptedCheckpointUnavailable");
    case RunRestartRecoveryDecision::interruptedUnsafeToReplay: return QStringLiteral("interruptedUnsafeToReplay");
    case RunRestartRecoveryDecision::interruptedSecretInputRequired:
      return QStringLiteral("interruptedSecretInputRequired");
    case RunRestartRecoveryDecision::unspecified: break;
  }
  // Reached for unspecified and for a number outside the enum, so the caller gets a printable name
  // in either case.
  return QStringLiteral("unspecified");
}

QString runCostSettlementStateName(RunCostSettlementState state) {
  switch (state) {
    case RunCostSettlementState::reserved: return QStringLiteral("reserved");
    case RunCostSettlementState::committed: return QStringLiteral("committed");
    case RunCostSettlementState::released: return QStringLiteral("released");
    case RunCostSettlementState::partial: return QStringLiteral("partial");
    case RunCostSettlementState::uncollected: return QStringLiteral("uncollected");
    case RunCostSettlementState::unspecified: break;
  }
  return QStringLiteral("unspecified");
}

// A run record alone is not activity: it counts only with instruction sources or execution timing.
// Otherwise a context window or one entry in a list is enough.
bool RunWorkspace::hasActivity() const {
  const bool runDetails = run && (!run->instructionSources.isEmpty() || run->executionTiming.has_value());
  return runDetails || contextWindow.has_value() || !toolCalls.isEmpty() || !subAgents.isEmpty() ||
         !artifacts.isEmpty() || !approvals.isEmpty();
}

// Returns copies in the order of approvals; changing them leaves the workspace as it was.
QList<RunApproval> RunWorkspace::pendingApprovals() const {
  QList<RunApproval> pending;
  for (const auto& approval : approvals) {
    if (approval.status == RunApprovalStatus::pending) {
      pending.append(approval);
    }
  }
  return pending;
}

}  // namespace features::agent
