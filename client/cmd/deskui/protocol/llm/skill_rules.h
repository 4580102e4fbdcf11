#pragma once

#include "vantrel/facade/llm/mcp.pb.h"
#include "vantrel/facade/llm/skills.pb.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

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

// Declared dependencies without a requirement are dropped.
[[nodiscard]] std::vector<pb::SkillDependency> declaredDependencies(const pb::Skill& skill);

// Inspections by skill id; a later one for the same skill replaces an earlier one.
[[nodiscard]] QHash<QString, pb::SkillDependencyInspection> inspectionsBySkill(
    const pb::InspectSkillDependenciesResponse& response);

// A secret the user is asked for before a run with the skill; its value goes with the
// run, tied to the consumer digest.
struct SkillSecretPrompt {
  QString skillId;
  QString skillTitle;
  QString dependencyId;
  QString key;
  QString environmentName;
  QString scriptRelativePath;
  std::string consumerSha256;
  bool optional = false;
};
// Every secret dependency waiting for input with a 32-byte consumer digest.
[[nodiscard]] std::vector<SkillSecretPrompt> skillSecretPrompts(const pb::Skill& skill,
                                                                const pb::SkillDependencyInspection& inspection);
// "仅注入 {environment} → {script}".
[[nodiscard]] QString skillSecretBindingText(const pb::SkillSecretDependency& secret);

// The removal the user confirmed after seeing the plan: its digest, and the
// confirmation of the impacts when there were any.
[[nodiscard]] pb::RemoveMCPServerRequest removeMcpServerAfterImpact(const pb::MCPServerRemovalImpactPlan& plan);

// The ids in the given order; the client does not ask with an empty list.
[[nodiscard]] pb::InspectSkillDependenciesRequest inspectSkillDependenciesRequest(const QStringList& skillIds);
[[nodiscard]] pb::PrepareSkillDependencyInstallRequest prepareSkillDependencyInstallRequest(
    const QString& skillId, const QString& dependencyId);
// Raises ArgumentError on a blank server id.
[[nodiscard]] pb::AnalyzeMCPServerRemovalRequest analyzeMcpServerRemovalRequest(const QString& serverId);

// force only when the user asked for the sync.
[[nodiscard]] pb::SyncSkillRepoRequest syncSkillRepoRequest(bool userAsked);
// Cloning or pulling: the client follows the status stream until another status arrives.
[[nodiscard]] bool skillSyncRunning(int status);

}  // namespace protocol::llm
