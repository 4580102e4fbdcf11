/*
 * Declares two gateways that speak to the node agent through a connector, one for skills and one
 * for the list of tools, and the converters that turn skill messages from the wire into domain
 * values. Each gateway can be built on a given connector or reached through a shared instance.
 */
#pragma once

// The one gateway to the node agent's skill service, and the one to its tool catalogue.

#include "features/agent/data/services/capabilities/capability_grpc_service.h"
#include "features/agent/domain/capabilities/skill_gateway.h"
#include "features/agent/domain/capabilities/tool_catalogue.h"
#include "vantrel/facade/llm/skills.pb.h"

namespace features::agent {

namespace llm_pb = ::vantrel::facade::llm;

[[nodiscard]] SkillInfo convertSkill(const llm_pb::Skill& skill);
// None for a dependency without a requirement.
[[nodiscard]] std::optional<SkillDependency> convertSkillDependency(const llm_pb::SkillDependency& dependency);
[[nodiscard]] SkillDependencyInspection convertSkillInspection(const llm_pb::SkillDependencyInspection& inspection);

class SkillGrpcService final : public CapabilityGrpcService, public SkillGateway {
 public:
  explicit SkillGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static SkillGrpcService& instance();

  QCoro::Task<QList<SkillInfo>> listSkills() override;
  // The answer is keyed by skill id and leaves out ids the agent does not report. An empty list
  // gives an empty map without a request, but still fails when the service is unavailable.
  QCoro::Task<QHash<QString, SkillDependencyInspection>> inspectSkillDependencies(QStringList skillIds) override;
  // Hand the plan to installDependency unchanged, because its digest and target system are sent
  // back with the approval.
  QCoro::Task<SkillDependencyInstallPlan> prepareDependencyInstall(QString skillId, QString dependencyId) override;
  QCoro::Task<SkillDependencyInstallResult> installDependency(SkillDependencyInstallPlan plan,
                                                              QList<MCPInstallSecretInput> secrets) override;
  QCoro::Task<RepoSyncState> syncSkillRepo(bool force) override;
  core::async::Stream<RepoSyncState> watchSyncStatus() override;
  QCoro::Task<MCPServerRemovalImpactPlan> analyzeMCPServerRemoval(QString serverId) override;
};

class ToolGrpcService final : public CapabilityGrpcService, public ToolGateway {
 public:
  explicit ToolGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static ToolGrpcService& instance();

  QCoro::Task<QList<ToolInfo>> listAvailableTools() override;
};

}  // namespace features::agent
