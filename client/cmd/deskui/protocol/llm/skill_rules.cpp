#include "protocol/llm/skill_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/llm/mcp_rules.h"
#include "protocol/llm/wire_bytes.h"

#include <QByteArray>

namespace protocol::llm {

namespace {

bool blank(const std::string& text) { return core::utils::isBlank(fromStd(text)); }

}  // namespace

bool isSkillSelectable(const pb::Skill& skill, const pb::SkillDependencyInspection* inspection) {
  bool declaresAny = false;
  for (const auto& dependency : skill.dependencies()) {
    declaresAny = declaresAny || dependency.requirement_case() != pb::SkillDependency::REQUIREMENT_NOT_SET;
  }
  if (!declaresAny) return true;
  if (!inspection) return false;
  if (inspection->ready_for_selection()) return true;
  bool anySecret = false;
  for (const auto& status : inspection->statuses()) {
    if (!status.has_dependency() || status.dependency().optional()) continue;
    const bool waitingSecret = status.dependency().has_secret() &&
                               status.state() == pb::SKILL_DEPENDENCY_STATE_USER_INPUT_REQUIRED &&
                               status.reason() == pb::SKILL_DEPENDENCY_REASON_SECRET_REQUIRED &&
                               status.resolved_consumer_sha256().size() == 32;
    if (!waitingSecret) return false;
    anySecret = true;
  }
  return anySecret;
}

bool isHostInstallable(const pb::SkillDependencyStatus& status) {
  if (!status.dependency().has_mcp()) return false;
  const auto& mcp = status.dependency().mcp();
  return !blank(mcp.market_id()) && blank(mcp.server_id()) && !blank(mcp.tool_name()) &&
         status.state() == pb::SKILL_DEPENDENCY_STATE_MISSING &&
         status.reason() == pb::SKILL_DEPENDENCY_REASON_MCP_SERVER_UNAVAILABLE;
}

QString installPlanProblem(const pb::SkillDependencyInstallPlan* plan) {
  if (!plan || plan->dependency_digest().size() != 32 || plan->kind() != pb::SKILL_DEPENDENCY_INSTALL_KIND_MCP_MARKET) {
    return QStringLiteral("Invalid Skill dependency install plan");
  }
  return {};
}

QString removalImpactPlanProblem(const pb::MCPServerRemovalImpactPlan* plan, const QString& serverId) {
  if (!plan || plan->impact_digest().size() != 32 || fromStd(plan->server_id()) != serverId) {
    return QStringLiteral("Invalid MCP removal impact plan");
  }
  for (const auto& impact : plan->impacts()) {
    if (blank(impact.skill_id()) || blank(impact.skill_title()) || blank(impact.dependency_id()) ||
        blank(impact.tool_name())) {
      return QStringLiteral("MCP removal impact is incomplete");
    }
    if (impact.binding_kind() != pb::SKILL_MCP_DEPENDENCY_BINDING_KIND_DIRECT_SERVER &&
        impact.binding_kind() != pb::SKILL_MCP_DEPENDENCY_BINDING_KIND_MARKET_INSTALL) {
      return QStringLiteral("MCP removal impact binding is unspecified");
    }
  }
  return {};
}

pb::InstallSkillDependencyRequest installSkillDependencyRequest(const pb::SkillDependencyInstallPlan& plan,
                                                                const std::vector<pb::MCPInstallSecretInput>& secrets) {
  pb::InstallSkillDependencyRequest request;
  request.set_skill_id(plan.skill_id());
  request.set_dependency_id(plan.dependency_id());
  request.set_dependency_digest(plan.dependency_digest());
  request.set_mcp_plan_digest(plan.mcp_server_plan().plan_digest());
  request.set_target_os(plan.mcp_server_plan().target_os());
  for (const auto& secret : secrets) *request.add_secrets() = secret;
  request.set_user_approved(true);
  return request;
}

std::vector<pb::SkillDependency> declaredDependencies(const pb::Skill& skill) {
  std::vector<pb::SkillDependency> declared;
  for (const auto& dependency : skill.dependencies()) {
    if (dependency.requirement_case() != pb::SkillDependency::REQUIREMENT_NOT_SET) declared.push_back(dependency);
  }
  return declared;
}

QHash<QString, pb::SkillDependencyInspection> inspectionsBySkill(const pb::InspectSkillDependenciesResponse& response) {
  QHash<QString, pb::SkillDependencyInspection> bySkill;
  for (const auto& inspection : response.inspections()) bySkill.insert(fromStd(inspection.skill_id()), inspection);
  return bySkill;
}

std::vector<SkillSecretPrompt> skillSecretPrompts(const pb::Skill& skill,
                                                  const pb::SkillDependencyInspection& inspection) {
  std::vector<SkillSecretPrompt> prompts;
  for (const auto& status : inspection.statuses()) {
    if (!status.dependency().has_secret() || status.state() != pb::SKILL_DEPENDENCY_STATE_USER_INPUT_REQUIRED ||
        status.reason() != pb::SKILL_DEPENDENCY_REASON_SECRET_REQUIRED ||
        status.resolved_consumer_sha256().size() != 32) {
      continue;
    }
    const auto& secret = status.dependency().secret();
    prompts.push_back({fromStd(skill.skill_id()), fromStd(skill.title()), fromStd(status.dependency().dependency_id()),
                       fromStd(secret.key()), fromStd(secret.environment_name()),
                       fromStd(secret.script_relative_path()), status.resolved_consumer_sha256(),
                       status.dependency().optional()});
  }
  return prompts;
}

QString skillSecretBindingText(const pb::SkillSecretDependency& secret) {
  return QStringLiteral("仅注入 ") + fromStd(secret.environment_name()) + QStringLiteral(" → ") +
         fromStd(secret.script_relative_path());
}

pb::RemoveMCPServerRequest removeMcpServerAfterImpact(const pb::MCPServerRemovalImpactPlan& plan) {
  return removeMcpServerRequest(fromStd(plan.server_id()), QByteArray::fromStdString(plan.impact_digest()),
                                plan.impacts_size() > 0);
}

pb::InspectSkillDependenciesRequest inspectSkillDependenciesRequest(const QStringList& skillIds) {
  pb::InspectSkillDependenciesRequest request;
  for (const auto& id : skillIds) request.add_skill_ids(toStd(id));
  return request;
}

pb::PrepareSkillDependencyInstallRequest prepareSkillDependencyInstallRequest(const QString& skillId,
                                                                              const QString& dependencyId) {
  pb::PrepareSkillDependencyInstallRequest request;
  request.set_skill_id(toStd(skillId));
  request.set_dependency_id(toStd(dependencyId));
  return request;
}

pb::AnalyzeMCPServerRemovalRequest analyzeMcpServerRemovalRequest(const QString& serverId) {
  if (core::utils::isBlank(serverId)) {
    throw ArgumentError(QStringLiteral("must not be empty"), QStringLiteral("serverId"));
  }
  pb::AnalyzeMCPServerRemovalRequest request;
  request.set_server_id(toStd(serverId));
  return request;
}

pb::SyncSkillRepoRequest syncSkillRepoRequest(bool userAsked) {
  pb::SyncSkillRepoRequest request;
  request.set_force(userAsked);
  return request;
}

bool skillSyncRunning(int status) { return status == pb::SYNC_STATUS_CLONING || status == pb::SYNC_STATUS_PULLING; }

}  // namespace protocol::llm
