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

// A project's selected skills and tools (its "kb/" tools included), as the node agent holds them.
struct ProjectSelection final {
  QStringList skillIds;
  QStringList toolIds;
  bool operator==(const ProjectSelection&) const = default;
};

// Reads and saves a project's selection on the node agent. Each save stores one list whole (an
// empty list clears it) and answers the selection the node agent then holds; a failure or a
// refusal is raised. Defined by the capability data library over the agent runtime gateway.
class ProjectSelectionGateway {
 public:
  virtual ~ProjectSelectionGateway() = default;
  virtual QCoro::Task<ProjectSelection> readSelection(QString projectId) = 0;
  virtual QCoro::Task<ProjectSelection> saveSelectedSkills(QString projectId, QStringList skillIds) = 0;
  virtual QCoro::Task<ProjectSelection> saveSelectedToolIds(QString projectId, QStringList toolIds) = 0;
};
[[nodiscard]] ProjectSelectionGateway* processProjectSelectionGateway();
extern const core::state::Provider<ProjectSelectionGateway*> projectSelectionGatewayProvider;

// Raised by one after every successful change of the host's MCP servers or tools; the skill
// state reloads the skills with their dependency verdicts when it changes.
extern const core::state::StateProvider<int> hostCapabilityRevisionProvider;

}  // namespace features::agent
