/*
 * Maps each approval risk reason to the translation key of its explanation, for example
 * networkAccess to "notification.tool_approval.risk_reasons.network_access".
 */
#include "features/agent/workbench/presentation/models/run_approval_presentation.h"

namespace features::agent {

QString runToolApprovalRiskReasonI18nKey(RunToolApprovalRiskReason reason) {
  // Preset so that a value outside the enumerators still gives a complete key.
  const char* name = "not_whitelisted";
  // Having no default label lets compilers warn when a new enumerator has no case here.
  switch (reason) {
    case RunToolApprovalRiskReason::notWhitelisted: name = "not_whitelisted"; break;
    case RunToolApprovalRiskReason::ruleRequiresApproval: name = "rule_requires_approval"; break;
    case RunToolApprovalRiskReason::shellControlSyntax: name = "shell_control_syntax"; break;
    case RunToolApprovalRiskReason::pathOutsideWorkspace: name = "path_outside_workspace"; break;
    case RunToolApprovalRiskReason::unrestrictedInterpreter: name = "unrestricted_interpreter"; break;
    case RunToolApprovalRiskReason::executableWorkspaceContent: name = "executable_workspace_content"; break;
    case RunToolApprovalRiskReason::networkAccess: name = "network_access"; break;
    case RunToolApprovalRiskReason::workspaceBoundaryUnproven: name = "workspace_boundary_unproven"; break;
  }
  return QStringLiteral("notification.tool_approval.risk_reasons.") + QString::fromUtf8(name);
}

}  // namespace features::agent
