#pragma once

#include "vantrel/facade/llm/skills.pb.h"

#include <QString>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;

// A skill without dependencies is always selectable; otherwise it needs its inspection
// and is ready, or every required status is a secret waiting for input with a 32-byte
// consumer digest (and there is at least one).
[[nodiscard]] bool isSkillSelectable(const pb::Skill& skill, const pb::SkillDependencyInspection* inspection);

// The missing MCP server of a dependency can be installed from the market.
[[nodiscard]] bool isHostInstallable(const pb::SkillDependencyStatus& status);

// Empty when acceptable, else the reason the plan is refused.
[[nodiscard]] QString installPlanProblem(const pb::SkillDependencyInstallPlan* plan);
[[nodiscard]] QString removalImpactPlanProblem(const pb::MCPServerRemovalImpactPlan* plan, const QString& serverId);

[[nodiscard]] pb::InstallSkillDependencyRequest installSkillDependencyRequest(
    const pb::SkillDependencyInstallPlan& plan, const std::vector<pb::MCPInstallSecretInput>& secrets);

}  // namespace protocol::llm
