#pragma once

// The gateways over the node agent's connector, lifecycle hook and remote-control services.

#include "features/agent/data/services/capabilities/capability_grpc_service.h"
#include "features/agent/domain/capabilities/connector_gateway.h"
#include "features/agent/domain/capabilities/lifecycle_hook_gateway.h"
#include "features/agent/domain/capabilities/remote_control.h"
#include "protocol/llm/hook_connector_rules.h"
#include "protocol/llm/request_id_table.h"
#include "vantrel/facade/llm/permissions.pb.h"

namespace features::agent {

namespace llm_pb = ::vantrel::facade::llm;

[[nodiscard]] llm_pb::AgentPermissionProfileRef permissionProfileRefToProto(const PermissionProfileRef& profile);

// No channel test of its own: without a channel the stub's state error is raised, before a
// request id is made.
class ConnectorGrpcService final : public CapabilityGrpcService, public ConnectorGateway {
 public:
  explicit ConnectorGrpcService(core::connection::NodeAgentConnector& connector,
                                std::function<QString()> makeRequestId = {});
  [[nodiscard]] static ConnectorGrpcService& instance();

  QCoro::Task<ConnectorCapabilities> listCapabilities(PermissionProfileRef profile) override;
  QCoro::Task<ConnectorActionsPage> listActions(QString runId) override;
  QCoro::Task<ConnectorActionRef> startAction(ConnectorActionRef action, QString approvalId) override;
  QCoro::Task<ConnectorActionRef> cancelAction(ConnectorActionRef action) override;

 private:
  protocol::llm::ConnectorActionRequests requests_;
};

class LLMGrpcService;

// The configured permission profiles of the agent runtime gateway, as the connector page reads them.
class RuntimeConfiguredProfiles final : public ConfiguredPermissionProfileGateway {
 public:
  explicit RuntimeConfiguredProfiles(LLMGrpcService& runtime) : runtime_(&runtime) {}
  QCoro::Task<QList<ConfiguredPermissionProfile>> listConfiguredPermissionProfiles() override;

 private:
  LLMGrpcService* runtime_;
};

class LifecycleHookGrpcService final : public CapabilityGrpcService, public LifecycleHookGateway {
 public:
  explicit LifecycleHookGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static LifecycleHookGrpcService& instance();

  QCoro::Task<QList<LifecycleHookHandler>> listHandlers() override;
  QCoro::Task<QList<LifecycleHookConfig>> listConfigs() override;
  QCoro::Task<LifecycleHookAuditPage> listAudits() override;
  QCoro::Task<LifecycleHookConfigPreview> preview(LifecycleHookConfigDraft draft) override;
  QCoro::Task<LifecycleHookConfig> save(QString requestId, LifecycleHookConfig sealedConfig) override;
};

class RemoteControlGrpcService final : public CapabilityGrpcService, public RemoteControlGateway {
 public:
  explicit RemoteControlGrpcService(core::connection::NodeAgentConnector& connector,
                                    std::function<QString()> makeRequestId = {});
  [[nodiscard]] static RemoteControlGrpcService& instance();

  QCoro::Task<QList<RemoteDevice>> listDevices() override;
  [[nodiscard]] RemotePairingDraft createDraft(QString projectId, QString threadId, QString runId) override;
  QCoro::Task<RemotePairingChallenge> createPairing(RemotePairingDraft draft) override;
  QCoro::Task<RemoteDevice> revokeDevice(QString deviceId) override;

 private:
  protocol::llm::RequestIdTable revokeRequestIds_;
};

}  // namespace features::agent
