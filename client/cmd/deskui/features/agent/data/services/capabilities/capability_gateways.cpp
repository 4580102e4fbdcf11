// The process-wide gateways behind the capability gateway providers.

#include "features/agent/data/services/capabilities/feature_grpc_service.h"
#include "features/agent/data/services/capabilities/provider_grpc_service.h"
#include "features/agent/data/services/capabilities/runtime_capability_services.h"
#include "features/agent/data/services/capabilities/skill_grpc_service.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/domain/capabilities/capability_gateways.h"

namespace features::agent {

namespace {

// Keeps the order and any duplicates; an empty field gives an empty list.
QStringList listOf(const google::protobuf::RepeatedPtrField<std::string>& ids) {
  QStringList out;
  for (const auto& id : ids) out.append(QString::fromStdString(id));
  return out;
}

ProjectSelection selectionOf(const llm_pb::Project& project) {
  return ProjectSelection{listOf(project.selected_skill_ids()), listOf(project.selected_tool_ids())};
}

// A project's selection over the agent runtime gateway, which answers the response as received: a
// response that is not a success is a refusal, never a read or a save.
class RuntimeProjectSelection final : public ProjectSelectionGateway {
 public:
  QCoro::Task<ProjectSelection> readSelection(QString projectId) override {
    auto& runtime = LLMGrpcService::instance();
    const auto response = co_await runtime.getProject(std::move(projectId));
    // The thrown failure reaches whoever awaits the task. A refusal may carry no error, and then
    // null is passed on rather than the address of a default message.
    if (!response.success()) throw runtime.handleCommonError(response.has_error() ? &response.error() : nullptr);
    co_return selectionOf(response.project());
  }
  QCoro::Task<ProjectSelection> saveSelectedSkills(QString projectId, QStringList skillIds) override {
    // Only the skill ids are filled in; the tool ids stay as a fresh ProjectUpdate has them.
    // saveSelectedToolIds does the reverse, and both share storeSelection.
    ProjectUpdate update;
    update.selectedSkillIds = std::move(skillIds);
    co_return co_await storeSelection(std::move(projectId), std::move(update));
  }
  QCoro::Task<ProjectSelection> saveSelectedToolIds(QString projectId, QStringList toolIds) override {
    ProjectUpdate update;
    update.selectedToolIds = std::move(toolIds);
    co_return co_await storeSelection(std::move(projectId), std::move(update));
  }

 private:
  // What the answer says is stored, else what a read of the project says.
  QCoro::Task<ProjectSelection> storeSelection(QString projectId, ProjectUpdate update) {
    auto& runtime = LLMGrpcService::instance();
    // The id is passed without std::move because the read at the end may still need it.
    const auto response = co_await runtime.updateProject(projectId, std::move(update));
    if (!response.success()) throw runtime.handleCommonError(response.has_error() ? &response.error() : nullptr);
    // A success may come without the project, and then a second call fetches the selection. If
    // that read fails, the caller gets its failure although the update itself was accepted.
    if (response.has_project()) co_return selectionOf(response.project());
    co_return co_await readSelection(std::move(projectId));
  }
};

}  // namespace

// These functions lend out the address of a singleton: callers must not delete it, and repeated
// calls give the same gateway.
ProviderGateway* processProviderGateway() { return &ProviderGrpcService::instance(); }
MCPFeatureGateway* processMcpFeatureGateway() { return &FeatureGrpcService::instance(); }
SkillGateway* processSkillGateway() { return &SkillGrpcService::instance(); }
ToolGateway* processToolGateway() { return &ToolGrpcService::instance(); }

ConnectorGateway* processConnectorGateway() { return &ConnectorGrpcService::instance(); }
LifecycleHookGateway* processLifecycleHookGateway() { return &LifecycleHookGrpcService::instance(); }
RemoteControlGateway* processRemoteControlGateway() { return &RemoteControlGrpcService::instance(); }

ConfiguredPermissionProfileGateway* processConfiguredPermissionProfileGateway() {
  // Built on the first call and kept for the rest of the process. LLMGrpcService::instance() is
  // evaluated at that moment too, so the runtime service exists before the gateway that is handed
  // it.
  static RuntimeConfiguredProfiles gateway(LLMGrpcService::instance());
  return &gateway;
}

ProjectSelectionGateway* processProjectSelectionGateway() {
  // Holds no state of its own: its methods fetch the runtime service when they are called, so
  // creating it does not touch that service.
  static RuntimeProjectSelection gateway;
  return &gateway;
}

}  // namespace features::agent
