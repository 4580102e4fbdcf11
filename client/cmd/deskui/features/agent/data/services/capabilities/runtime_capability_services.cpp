#include "features/agent/data/services/capabilities/runtime_capability_services.h"

#include "features/agent/data/services/capabilities/capability_methods.h"
#include "features/agent/data/services/capabilities/capability_wire.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "protocol/llm/remote_control_rules.h"
#include "protocol/llm/wire_bytes.h"

#include <chrono>

namespace features::agent {

namespace m = capability_methods;
using protocol::llm::fromStd;
using protocol::llm::toStd;
using std::chrono::seconds;

llm_pb::AgentPermissionProfileRef permissionProfileRefToProto(const PermissionProfileRef& profile) {
  llm_pb::AgentPermissionProfileRef ref;
  switch (profile.kind) {
    case GoalPermissionProfileKind::restricted: ref.set_built_in(llm_pb::AGENT_BUILT_IN_PERMISSION_PROFILE_RESTRICTED); break;
    case GoalPermissionProfileKind::standard: ref.set_built_in(llm_pb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD); break;
    case GoalPermissionProfileKind::autonomous: ref.set_built_in(llm_pb::AGENT_BUILT_IN_PERMISSION_PROFILE_AUTONOMOUS); break;
    case GoalPermissionProfileKind::configured: ref.set_configured_profile_id(toStd(profile.profileId)); break;
    case GoalPermissionProfileKind::unspecified: break;
  }
  return ref;
}

// ---- Connectors ----

namespace {

ConnectorAccountCapability convertAccount(const llm_pb::ConnectorAccountCapability& account) {
  ConnectorAccountCapability out;
  out.integrationId = fromStd(account.integration_id());
  out.kind = account.kind();
  out.state = account.state();
  out.displayLabel = fromStd(account.display_label());
  out.accountRevision = account.account_revision();
  for (const auto& operation : account.operations()) {
    out.operations.append(
        ConnectorOperationCapability{operation.operation(), operation.decision(), operation.requires_per_action_approval()});
  }
  for (const auto& scope : account.resource_scopes()) {
    out.resourceScopes.append(ConnectorResourceScope{fromStd(scope.resource_id()), fromStd(scope.display_label())});
  }
  for (const auto& origin : account.browser_origins()) {
    out.browserOrigins.append(fromStd(origin.origin()));
  }
  return out;
}

ConnectorActionRef actionRefOf(const llm_pb::ConnectorAction& action) {
  return ConnectorActionRef{fromStd(action.action_id()), QByteArray::fromStdString(action.action_sha256())};
}

}  // namespace

ConnectorGrpcService::ConnectorGrpcService(core::connection::NodeAgentConnector& connector,
                                           std::function<QString()> makeRequestId)
    : CapabilityGrpcService(QStringLiteral("ConnectorGrpcService"), connector), requests_(std::move(makeRequestId)) {}

ConnectorGrpcService& ConnectorGrpcService::instance() {
  static ConnectorGrpcService service(core::connection::NodeAgentConnector::instance());
  return service;
}

QCoro::Task<ConnectorCapabilities> ConnectorGrpcService::listCapabilities(PermissionProfileRef profile) {
  auto request = protocol::llm::listConnectorCapabilitiesRequest(permissionProfileRefToProto(profile));
  const auto response = co_await call(m::kListConnectorCapabilities, std::move(request), seconds(15));
  requireSuccess(response);
  ConnectorCapabilities out;
  for (const auto& account : response.capabilities()) {
    out.accounts.append(convertAccount(account));
  }
  out.permissionProfileRevision = response.permission_profile_revision();
  co_return out;
}

QCoro::Task<ConnectorActionsPage> ConnectorGrpcService::listActions(QString runId) {
  const auto response =
      co_await call(m::kListConnectorActions, protocol::llm::listConnectorActionsRequest(runId), seconds(15));
  requireSuccess(response);
  co_return ConnectorActionsPage{capability_wire::copiesOf(response.records()), response.total_count()};
}

QCoro::Task<ConnectorActionRef> ConnectorGrpcService::startAction(ConnectorActionRef action, QString approvalId) {
  auto stub = client();
  auto request = requests_.start(protocol::llm::connectorActionRef(action.actionId, {}, action.actionSha256), approvalId);
  const auto response =
      co_await callOn(std::move(stub), m::kStartConnectorAction, std::move(request), seconds(30), nullptr, this);
  requireSuccess(response);
  co_return actionRefOf(response.action());
}

QCoro::Task<ConnectorActionRef> ConnectorGrpcService::cancelAction(ConnectorActionRef action) {
  auto stub = client();
  auto request = requests_.cancel(protocol::llm::connectorActionRef(action.actionId, {}, action.actionSha256));
  const auto response =
      co_await callOn(std::move(stub), m::kCancelConnectorAction, std::move(request), seconds(30), nullptr, this);
  requireSuccess(response);
  co_return actionRefOf(response.action());
}

QCoro::Task<QList<ConfiguredPermissionProfile>> RuntimeConfiguredProfiles::listConfiguredPermissionProfiles() {
  const auto profiles = co_await runtime_->listConfiguredPermissionProfiles();
  QList<ConfiguredPermissionProfile> out;
  for (const auto& profile : profiles) {
    out.append(ConfiguredPermissionProfile{fromStd(profile.profile_id()), fromStd(profile.display_name())});
  }
  co_return out;
}

// ---- Lifecycle hooks ----

namespace {

QList<int> kindsOf(const google::protobuf::RepeatedField<int>& kinds) {
  QList<int> out;
  for (const int kind : kinds) {
    out.append(kind);
  }
  return out;
}

LifecycleHookHandler convertHandler(const llm_pb::LifecycleHookHandlerDescriptor& handler) {
  return LifecycleHookHandler{fromStd(handler.handler_id()), kindsOf(handler.supported_event_kinds())};
}

LifecycleHookConfig convertConfig(const llm_pb::LifecycleHookConfig& config) {
  return LifecycleHookConfig{fromStd(config.hook_id()), fromStd(config.handler_id()), config.enabled(),
                             kindsOf(config.event_kinds()), capability_wire::copyOf(config)};
}

}  // namespace

LifecycleHookGrpcService::LifecycleHookGrpcService(core::connection::NodeAgentConnector& connector)
    : CapabilityGrpcService(QStringLiteral("LifecycleHookGrpcService"), connector) {}

LifecycleHookGrpcService& LifecycleHookGrpcService::instance() {
  static LifecycleHookGrpcService service(core::connection::NodeAgentConnector::instance());
  return service;
}

QCoro::Task<QList<LifecycleHookHandler>> LifecycleHookGrpcService::listHandlers() {
  requireAvailable();
  const auto response = co_await call(m::kListLifecycleHookHandlers, llm_pb::ListLifecycleHookHandlersRequest());
  requireSuccess(response);
  QList<LifecycleHookHandler> handlers;
  for (const auto& handler : response.handlers()) {
    handlers.append(convertHandler(handler));
  }
  co_return handlers;
}

QCoro::Task<QList<LifecycleHookConfig>> LifecycleHookGrpcService::listConfigs() {
  requireAvailable();
  const auto response = co_await call(m::kListLifecycleHookConfigs, protocol::llm::listLifecycleHookConfigsRequest());
  requireSuccess(response);
  QList<LifecycleHookConfig> configs;
  for (const auto& config : response.configs()) {
    configs.append(convertConfig(config));
  }
  co_return configs;
}

QCoro::Task<LifecycleHookAuditPage> LifecycleHookGrpcService::listAudits() {
  requireAvailable();
  const auto response = co_await call(m::kListLifecycleHookAudits, protocol::llm::listLifecycleHookAuditsRequest());
  requireSuccess(response);
  LifecycleHookAuditPage page;
  for (const auto& record : response.records()) {
    const auto& result = record.result();
    page.records.append(LifecycleHookAuditRecord{fromStd(record.config().hook_id()), fromStd(result.invocation_id()),
                                                 result.event_kind(), result.status(),
                                                 static_cast<qint64>(result.duration_ms())});
  }
  page.hasMore = response.has_more();
  co_return page;
}

QCoro::Task<LifecycleHookConfigPreview> LifecycleHookGrpcService::preview(LifecycleHookConfigDraft draft) {
  requireAvailable();
  std::vector<llm_pb::LifecycleHookEventKind> kinds;
  for (const int kind : draft.eventKinds) {
    kinds.push_back(static_cast<llm_pb::LifecycleHookEventKind>(kind));
  }
  llm_pb::PreviewLifecycleHookConfigRequest request;
  *request.mutable_draft() = protocol::llm::lifecycleHookDraft(
      draft.hookId, draft.handlerId, draft.enabled, kinds, draft.timeoutMs,
      static_cast<llm_pb::LifecycleHookFailurePolicy>(draft.failurePolicy),
      permissionProfileRefToProto(draft.permissionProfile));
  const auto response = co_await call(m::kPreviewLifecycleHookConfig, std::move(request));
  if (!response.success() || !response.has_preview()) {
    failWith(response);
  }
  const auto& preview = response.preview();
  co_return LifecycleHookConfigPreview{convertConfig(preview.sealed_config()), convertHandler(preview.handler()),
                                       capability_wire::copiesOf(preview.permission_evaluations()),
                                       preview.executable_without_escalation()};
}

QCoro::Task<LifecycleHookConfig> LifecycleHookGrpcService::save(QString requestId, LifecycleHookConfig sealedConfig) {
  requireAvailable();
  llm_pb::LifecycleHookConfigPreview sealed;
  if (!sealed.mutable_sealed_config()->ParseFromArray(sealedConfig.wire.bytes.constData(),
                                                      static_cast<int>(sealedConfig.wire.bytes.size()))) {
    throw core::services::StateError(QStringLiteral("Lifecycle hook configuration is unreadable"));
  }
  const auto response =
      co_await call(m::kSaveLifecycleHookConfig, protocol::llm::saveLifecycleHookConfigRequest(requestId, sealed));
  if (!response.success() || !response.has_config()) {
    failWith(response);
  }
  co_return convertConfig(response.config());
}

// ---- Remote control ----

namespace {

RemoteDevice convertDevice(const llm_pb::RemoteDevice& device) {
  RemoteDevice out;
  out.deviceId = fromStd(device.device_id());
  out.hasDescriptor = device.has_device_descriptor();
  out.displayLabel = fromStd(device.device_descriptor().display_label());
  out.platform = device.device_descriptor().platform();
  out.state = device.state();
  out.latestSessionState = device.latest_session_state();
  out.lastSeenAt = capability_wire::timeIf(device.has_last_seen_at(), device.last_seen_at());
  return out;
}

}  // namespace

RemoteControlGrpcService::RemoteControlGrpcService(core::connection::NodeAgentConnector& connector,
                                                   std::function<QString()> makeRequestId)
    : CapabilityGrpcService(QStringLiteral("RemoteControlGrpcService"), connector),
      revokeRequestIds_(1024, std::move(makeRequestId)) {}

RemoteControlGrpcService& RemoteControlGrpcService::instance() {
  static RemoteControlGrpcService service(core::connection::NodeAgentConnector::instance());
  return service;
}

QCoro::Task<QList<RemoteDevice>> RemoteControlGrpcService::listDevices() {
  const auto response = co_await call(m::kListRemoteDevices, protocol::llm::listRemoteDevicesRequest(), seconds(15));
  requireSuccess(response);
  QList<RemoteDevice> devices;
  for (const auto& device : response.devices()) {
    devices.append(convertDevice(device));
  }
  co_return devices;
}

RemotePairingDraft RemoteControlGrpcService::createDraft(QString projectId, QString threadId, QString runId) {
  return RemotePairingDraft{protocol::llm::newRequestId(), std::move(projectId), std::move(threadId), std::move(runId),
                            protocol::llm::newPairingCode()};
}

QCoro::Task<RemotePairingChallenge> RemoteControlGrpcService::createPairing(RemotePairingDraft draft) {
  auto request = protocol::llm::createRemotePairingRequest(draft.requestId, draft.projectId, draft.threadId,
                                                           draft.runId, draft.pairingCode);
  const auto response = co_await call(m::kCreateRemotePairing, std::move(request), seconds(15));
  requireSuccess(response);
  const auto& pairing = response.pairing();
  co_return RemotePairingChallenge{fromStd(pairing.pairing_id()), fromStd(pairing.pairing_code()),
                                   capability_wire::timeIf(pairing.has_expires_at(), pairing.expires_at())};
}

QCoro::Task<RemoteDevice> RemoteControlGrpcService::revokeDevice(QString deviceId) {
  auto stub = client();
  auto request = protocol::llm::revokeRemoteDeviceRequest(revokeRequestIds_, deviceId);
  const auto response =
      co_await callOn(std::move(stub), m::kRevokeRemoteDevice, std::move(request), seconds(15), nullptr, this);
  requireSuccess(response);
  co_return convertDevice(response.device());
}

}  // namespace features::agent
