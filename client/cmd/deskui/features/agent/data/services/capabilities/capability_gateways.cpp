// The process-wide gateways behind the capability gateway providers.

#include "features/agent/data/services/capabilities/feature_grpc_service.h"
#include "features/agent/data/services/capabilities/provider_grpc_service.h"
#include "features/agent/data/services/capabilities/runtime_capability_services.h"
#include "features/agent/data/services/capabilities/skill_grpc_service.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/domain/capabilities/capability_gateways.h"

namespace features::agent {

namespace {

// The save of a project's skills over the agent runtime gateway, which answers the response as
// received: a response that is not a success is a refused save.
class RuntimeProjectSkillSelection final : public ProjectSkillSelectionGateway {
 public:
  QCoro::Task<void> saveSelectedSkills(QString projectId, QStringList skillIds) override {
    auto& runtime = LLMGrpcService::instance();
    ProjectUpdate update;
    update.selectedSkillIds = std::move(skillIds);
    const auto response = co_await runtime.updateProject(std::move(projectId), std::move(update));
    if (!response.success()) {
      throw runtime.handleCommonError(response.has_error() ? &response.error() : nullptr);
    }
  }
};

}  // namespace

ProviderGateway* processProviderGateway() { return &ProviderGrpcService::instance(); }
MCPFeatureGateway* processMcpFeatureGateway() { return &FeatureGrpcService::instance(); }
SkillGateway* processSkillGateway() { return &SkillGrpcService::instance(); }
ToolGateway* processToolGateway() { return &ToolGrpcService::instance(); }

ConnectorGateway* processConnectorGateway() { return &ConnectorGrpcService::instance(); }
LifecycleHookGateway* processLifecycleHookGateway() { return &LifecycleHookGrpcService::instance(); }
RemoteControlGateway* processRemoteControlGateway() { return &RemoteControlGrpcService::instance(); }

ConfiguredPermissionProfileGateway* processConfiguredPermissionProfileGateway() {
  static RuntimeConfiguredProfiles gateway(LLMGrpcService::instance());
  return &gateway;
}

ProjectSkillSelectionGateway* processProjectSkillSelectionGateway() {
  static RuntimeProjectSkillSelection gateway;
  return &gateway;
}

}  // namespace features::agent
