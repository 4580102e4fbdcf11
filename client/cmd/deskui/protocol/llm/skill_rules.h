#pragma once

#include "vantrel/facade/llm/mcp.pb.h"
#include "vantrel/facade/llm/skills.pb.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;

// Empty when acceptable, else the reason the plan is refused.
[[nodiscard]] QString installPlanProblem(const pb::SkillDependencyInstallPlan* plan);
[[nodiscard]] QString removalImpactPlanProblem(const pb::MCPServerRemovalImpactPlan* plan, const QString& serverId);

[[nodiscard]] pb::InstallSkillDependencyRequest installSkillDependencyRequest(
    const pb::SkillDependencyInstallPlan& plan, const std::vector<pb::MCPInstallSecretInput>& secrets);

// The ids in the given order; the client does not ask with an empty list.
[[nodiscard]] pb::InspectSkillDependenciesRequest inspectSkillDependenciesRequest(const QStringList& skillIds);
[[nodiscard]] pb::PrepareSkillDependencyInstallRequest prepareSkillDependencyInstallRequest(
    const QString& skillId, const QString& dependencyId);
// Raises ArgumentError on a blank server id.
[[nodiscard]] pb::AnalyzeMCPServerRemovalRequest analyzeMcpServerRemovalRequest(const QString& serverId);

// force only when the user asked for the sync.
[[nodiscard]] pb::SyncSkillRepoRequest syncSkillRepoRequest(bool userAsked);

}  // namespace protocol::llm
