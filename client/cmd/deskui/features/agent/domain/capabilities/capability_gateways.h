#pragma once

// The process-wide gateways of the agent's capability services as providers, so that the
// state holders and pages take them from one place and tests stand in for them. The
// process-wide instances are made by the capability data library.

#include "core/state/state.h"
#include "features/agent/domain/capabilities/mcp_feature_gateway.h"
#include "features/agent/domain/capabilities/skill_gateway.h"
#include "features/agent/domain/capabilities/tool_catalogue.h"

#include <QStringList>

namespace features::agent {

[[nodiscard]] MCPFeatureGateway* processMcpFeatureGateway();
[[nodiscard]] SkillGateway* processSkillGateway();
[[nodiscard]] ToolGateway* processToolGateway();

extern const core::state::Provider<MCPFeatureGateway*> mcpFeatureGatewayProvider;
extern const core::state::Provider<SkillGateway*> skillGatewayProvider;
extern const core::state::Provider<ToolGateway*> toolGatewayProvider;

// Saves a project's selected skills on the node agent; raises when the save fails or is
// refused. Defined by the capability data library over the agent runtime gateway.
class ProjectSkillSelectionGateway {
 public:
  virtual ~ProjectSkillSelectionGateway() = default;
  // An empty list clears the selection.
  virtual QCoro::Task<void> saveSelectedSkills(QString projectId, QStringList skillIds) = 0;
};
[[nodiscard]] ProjectSkillSelectionGateway* processProjectSkillSelectionGateway();
extern const core::state::Provider<ProjectSkillSelectionGateway*> projectSkillSelectionGatewayProvider;

// Raised by one after every successful change of the host's MCP servers or tools; the skill
// state reloads the skills with their dependency verdicts when it changes.
extern const core::state::StateProvider<int> hostCapabilityRevisionProvider;

}  // namespace features::agent
