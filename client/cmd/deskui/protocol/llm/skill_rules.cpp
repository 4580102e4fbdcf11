/*
 * Checks plans for installing a skill dependency or removing a server, and builds the requests
 * around them. The two checks return the first problem found as text, or an empty string. The
 * builders do not call these checks, so a caller runs the matching one before it acts on a plan.
 */
#include "protocol/llm/skill_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/llm/wire_bytes.h"

namespace protocol::llm {

namespace {

bool blank(const std::string& text) { return core::utils::isBlank(fromStd(text)); }

}  // namespace

QString installPlanProblem(const pb::SkillDependencyInstallPlan* plan) {
  // The null test must come first, as the later conditions read the plan. The digest is measured
  // in bytes: 32 pass, while the same digest written as 64 hex characters would not.
  if (!plan || plan->dependency_digest().size() != 32 || plan->kind() != pb::SKILL_DEPENDENCY_INSTALL_KIND_MCP_MARKET) {
    return QStringLiteral("Invalid Skill dependency install plan");
  }
  return {};
}

QString removalImpactPlanProblem(const pb::MCPServerRemovalImpactPlan* plan, const QString& serverId) {
  // The id must equal the one asked about, so an answer for another server is refused.
  if (!plan || plan->impact_digest().size() != 32 || fromStd(plan->server_id()) != serverId) {
    return QStringLiteral("Invalid MCP removal impact plan");
  }
  // One incomplete entry refuses the whole plan; a plan without impacts passes.
  for (const auto& impact : plan->impacts()) {
    if (blank(impact.skill_id()) || blank(impact.skill_title()) || blank(impact.dependency_id()) ||
        blank(impact.tool_name())) {
      return QStringLiteral("MCP removal impact is incomplete");
    }
    // Names the two accepted kinds instead of excluding the unspecified one, so undefined numbers
    // are refused as well.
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
  // Both digests are copied from the plan, never computed here, so the request refers to exactly
  // the plan that was passed in.
  request.set_dependency_digest(plan.dependency_digest());
  request.set_mcp_plan_digest(plan.mcp_server_plan().plan_digest());
  request.set_target_os(plan.mcp_server_plan().target_os());
  for (const auto& secret : secrets) *request.add_secrets() = secret;
  // Set without condition, so call this only once the user has agreed to the plan.
  request.set_user_approved(true);
  return request;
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
  // Throws before a message is built; the other builders here take their ids unchecked.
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

}  // namespace protocol::llm
