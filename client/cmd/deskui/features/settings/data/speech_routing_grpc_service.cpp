/*
 * Reads and stores the speech routing policy through unary calls to the node agent, and lists the
 * installed plugins that fit a speech capability. Both policy calls convert the policy in their
 * answer the same way, and numbers outside the known range become unspecified. A store sends the
 * version of the policy it was given as the expected one, so the caller reads first and continues
 * with the policy that comes back. Failed calls and failures reported inside an answer are both
 * thrown, so a returned value means success.
 */
#include "features/settings/data/speech_routing_grpc_service.h"

#include "features/settings/data/speech_plugin_catalog_factory.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "features/plugins/data/plugin_grpc_service.h"
#include "protocol/common/wire.h"
#include "vantrel/client/plugins/management/status.pb.h"
#include "vantrel/facade/speech/speech_routing.pb.h"

#include <QUuid>

namespace features::settings {

namespace pb = vantrel::facade::speech;
namespace llmpb = vantrel::facade::llm;

namespace {
// The template arguments tie each path to its request and response type, so a wrong message does
// not compile. The path itself is plain text and has to match the service and method names of the
// proto definition.
constexpr core::connection::UnaryMethod<pb::GetSpeechRoutingPolicyRequest, pb::SpeechRoutingPolicyResponse>
    kGetPolicy{"/vantrel.facade.speech.SpeechRoutingService/GetSpeechRoutingPolicy"};
constexpr core::connection::UnaryMethod<pb::PutSpeechRoutingPolicyRequest, pb::SpeechRoutingPolicyResponse>
    kPutPolicy{"/vantrel.facade.speech.SpeechRoutingService/PutSpeechRoutingPolicy"};

using protocol::common::fromStd;

// The kind comes from its own number, while the ids come from whichever reference is set. Ids that
// belong to other references keep their defaults.
SpeechBackendPolicy backendFromProto(const pb::SpeechBackendPolicy& wire) {
  SpeechBackendPolicy backend;
  const auto& provider = wire.provider();
  const int kind = provider.backend_kind();
  // Accepts 0 to 6, so 6 is cast while 7 or a negative number becomes unspecified. A new kind
  // needs a higher upper bound here as well as a case in backendToProto.
  backend.kind = kind >= 0 && kind <= 6 ? static_cast<SpeechBackendKind>(kind) : SpeechBackendKind::unspecified;
  // Shared by the LAN and plugin references, the two that carry a selection mode; 3 or more gives
  // unspecified.
  const auto mode = [](int m) {
    return m >= 0 && m <= 2 ? static_cast<SpeechSelectionMode>(m) : SpeechSelectionMode::unspecified;
  };
  switch (provider.reference_case()) {
    case pb::SpeechProviderReference::kCloud:
      backend.cloudProviderId = fromStd(provider.cloud().ai_provider_id());
      break;
    case pb::SpeechProviderReference::kLan:
      backend.nodeId = fromStd(provider.lan().provider_node_id());
      backend.executorId = fromStd(provider.lan().executor_id());
      backend.selectionMode = mode(provider.lan().selection_mode());
      break;
    case pb::SpeechProviderReference::kPlugin:
      backend.pluginId = fromStd(provider.plugin().plugin_id());
      backend.instanceId = fromStd(provider.plugin().instance_id());
      backend.selectionMode = mode(provider.plugin().selection_mode());
      break;
    case pb::SpeechProviderReference::kNodeBuiltin:
      backend.engineId = fromStd(provider.node_builtin().engine_id());
      backend.modelId = fromStd(provider.node_builtin().model_id());
      break;
    // With no reference set, the ids stay at their defaults, but the three flags below are still
    // read.
    default: break;
  }
  backend.enabled = wire.enabled();
  backend.allowDataToLeaveDevice = wire.allow_data_to_leave_device();
  backend.allowPaidUsage = wire.allow_paid_usage();
  return backend;
}

// Here the kind decides which reference is written, and ids that do not belong to that kind are
// not sent. A kind without a case sends its number and the flags but no reference.
void backendToProto(const SpeechBackendPolicy& backend, pb::SpeechBackendPolicy* wire) {
  auto* provider = wire->mutable_provider();
  provider->set_backend_kind(static_cast<pb::SpeechBackendKind>(backend.kind));
  switch (backend.kind) {
    case SpeechBackendKind::cloud: provider->mutable_cloud()->set_ai_provider_id(backend.cloudProviderId.toStdString()); break;
    case SpeechBackendKind::lan: {
      auto* lan = provider->mutable_lan();
      lan->set_provider_node_id(backend.nodeId.toStdString());
      lan->set_executor_id(backend.executorId.toStdString());
      lan->set_selection_mode(static_cast<pb::SpeechProviderSelectionMode>(backend.selectionMode));
      break;
    }
    case SpeechBackendKind::plugin: {
      auto* plugin = provider->mutable_plugin();
      plugin->set_plugin_id(backend.pluginId.toStdString());
      plugin->set_instance_id(backend.instanceId.toStdString());
      plugin->set_selection_mode(static_cast<pb::SpeechProviderSelectionMode>(backend.selectionMode));
      break;
    }
    case SpeechBackendKind::nodeBuiltin: {
      auto* builtin = provider->mutable_node_builtin();
      builtin->set_engine_id(backend.engineId.toStdString());
      builtin->set_model_id(backend.modelId.toStdString());
      break;
    }
    default: break;
  }
  wire->set_enabled(backend.enabled);
  wire->set_allow_data_to_leave_device(backend.allowDataToLeaveDevice);
  wire->set_allow_paid_usage(backend.allowPaidUsage);
}

}  // namespace

// Capabilities and their backends keep the order of the message, which for the backends is the
// order of the routing itself.
SpeechRoutingPolicy speechRoutingPolicyFromProto(const pb::SpeechRoutingPolicy& wire) {
  SpeechRoutingPolicy policy;
  policy.policyId = fromStd(wire.policy_id());
  policy.version = wire.version();
  policy.policyDigestSha256 = fromStd(wire.policy_digest_sha256());
  for (const auto& capability : wire.capabilities()) {
    SpeechCapabilityRoutingPolicy entry;
    const int c = capability.capability();
    // An unknown capability, such as 4, is kept as an entry marked unspecified and is not dropped,
    // so the list has as many entries as the message. The mode below follows the same rule.
    entry.capability = c >= 0 && c <= 3 ? static_cast<SpeechCapability>(c) : SpeechCapability::unspecified;
    const int m = capability.mode();
    entry.mode = m >= 0 && m <= 3 ? static_cast<SpeechRoutingMode>(m) : SpeechRoutingMode::unspecified;
    for (const auto& backend : capability.ordered_backends()) entry.orderedBackends.append(backendFromProto(backend));
    policy.capabilities.append(std::move(entry));
  }
  // A profile reference that was sent with neither choice filled still sets the optional, with
  // both of its members at their defaults. A missing reference leaves the optional unset.
  if (wire.has_permission_profile()) {
    SpeechPermissionProfile profile;
    const auto& ref = wire.permission_profile();
    if (ref.profile_case() == llmpb::AgentPermissionProfileRef::kBuiltIn) {
      const int b = ref.built_in();
      profile.builtIn = b >= 0 && b <= 3 ? static_cast<SpeechBuiltInProfile>(b) : SpeechBuiltInProfile::unspecified;
    } else if (ref.profile_case() == llmpb::AgentPermissionProfileRef::kConfiguredProfileId) {
      profile.configuredProfileId = fromStd(ref.configured_profile_id());
    }
    policy.permissionProfile = profile;
  }
  return policy;
}

// Appends the backends to the message, so it expects a newly added one; a message that already had
// backends would keep them in front.
void speechCapabilityToProto(const SpeechCapabilityRoutingPolicy& policy, pb::SpeechCapabilityRoutingPolicy* wire) {
  wire->set_capability(static_cast<pb::SpeechCapability>(policy.capability));
  wire->set_mode(static_cast<pb::SpeechRoutingMode>(policy.mode));
  for (const auto& backend : policy.orderedBackends) backendToProto(backend, wire->add_ordered_backends());
}

SpeechRoutingGrpcService::SpeechRoutingGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("SpeechRoutingGrpcService"), connector) {}

// Created on first use and never deleted, so the reference stays valid until the process ends, and
// no destructor runs while other static objects are being torn down.
SpeechRoutingGrpcService& SpeechRoutingGrpcService::instance() {
  static auto* service = new SpeechRoutingGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

SpeechRoutingGateway& speechRoutingService() { return SpeechRoutingGrpcService::instance(); }

// The caller owns the catalog, while the plugin service behind it is the shared instance.
std::unique_ptr<SpeechPluginCatalog> makeSpeechPluginCatalog() {
  return std::make_unique<SpeechPluginGrpcCatalog>(plugin_manager::PluginGrpcService::instance());
}

QCoro::Task<SpeechRoutingPolicy> SpeechRoutingGrpcService::getPolicy() {
  // The stub and the options are named locals, which the coroutine keeps in its frame for the
  // whole wait.
  const auto stub = client();
  const auto options = createCallOptions();
  auto awaited = stub.unary(kGetPolicy, pb::GetSpeechRoutingPolicyRequest(), options);
  const auto result = co_await awaited;
  // The call status comes first, because the response has meaning only once the call itself went
  // through.
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  const auto& answer = result.response;
  // An answer that claims success but has no policy is treated as a failure too. The error is
  // passed as null if the answer holds none, since the getter would otherwise yield an empty
  // default message.
  if (!answer.success() || !answer.has_policy()) {
    throw handleCommonError(answer.has_error() ? &answer.error() : nullptr);
  }
  co_return speechRoutingPolicyFromProto(answer.policy());
}

// The new capabilities come from the second argument. Of the policy, just the version and the
// permission profile are used, so edits made to policy.capabilities are not sent.
QCoro::Task<SpeechRoutingPolicy> SpeechRoutingGrpcService::putPolicy(SpeechRoutingPolicy policy,
                                                                    QList<SpeechCapabilityRoutingPolicy> capabilities) {
  const auto stub = client();
  pb::PutSpeechRoutingPolicyRequest request;
  // A new id is made for each call, so calling this twice with the same data sends two distinct
  // requests.
  request.set_request_id(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
  request.set_expected_version(policy.version);
  for (const auto& capability : capabilities) speechCapabilityToProto(capability, request.add_capabilities());
  if (policy.permissionProfile) {
    auto* ref = request.mutable_permission_profile();
    // The two choices share a oneof, where setting one clears the other, so a configured id takes
    // precedence if both are present. If neither is, the reference is still sent, but empty.
    if (policy.permissionProfile->configuredProfileId) {
      ref->set_configured_profile_id(policy.permissionProfile->configuredProfileId->toStdString());
    } else if (policy.permissionProfile->builtIn) {
      ref->set_built_in(static_cast<llmpb::AgentBuiltInPermissionProfile>(*policy.permissionProfile->builtIn));
    }
  }
  const auto options = createCallOptions();
  auto awaited = stub.unary(kPutPolicy, request, options);
  const auto result = co_await awaited;
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  // As in getPolicy, an answer without a policy counts as failed. The result is the policy from
  // the answer, so its version is the one for the next store.
  const auto& answer = result.response;
  if (!answer.success() || !answer.has_policy()) {
    throw handleCommonError(answer.has_error() ? &answer.error() : nullptr);
  }
  co_return speechRoutingPolicyFromProto(answer.policy());
}

QList<SpeechPluginOption> speechPluginOptionsFrom(SpeechCapability capability,
                                                  const vantrel::client::plugins::management::ListInstalledPluginsResponse& response) {
  // Maps asr to worker type 40 and tts to 41. Any other capability gives -1, which ends in an
  // empty list before a plugin is looked at.
  const int workerType = capability == SpeechCapability::asr ? 40 : capability == SpeechCapability::tts ? 41 : -1;
  QList<SpeechPluginOption> out;
  if (workerType < 0) return out;
  for (const auto& plugin : response.plugins()) {
    // A plugin is offered if it is enabled, has the wanted worker type and has an id. For asr, an
    // enabled plugin of type 41 is skipped, and so is one of type 40 with an empty id, since it
    // could not be referred to in a policy.
    if (!plugin.enabled() || !plugin.has_info() || plugin.info().worker_type() != workerType ||
        plugin.info().plugin_id().empty()) {
      continue;
    }
    const QString id = fromStd(plugin.info().plugin_id());
    const QString name = fromStd(plugin.info().name());
    // A plugin without a name is shown by its id, so no option has an empty label.
    out.append(SpeechPluginOption{id, name.isEmpty() ? id : name});
  }
  return out;
}

// Other capabilities return an empty list before the call, so they cost no request and cannot
// fail.
QCoro::Task<QList<SpeechPluginOption>> SpeechPluginGrpcCatalog::listPlugins(SpeechCapability capability) {
  if (capability != SpeechCapability::asr && capability != SpeechCapability::tts) co_return QList<SpeechPluginOption>();
  auto task = plugins_.listInstalledPlugins();
  const auto response = co_await std::move(task);
  // Checked before the conversion, because a failed answer without plugins would otherwise look
  // like a node with none installed.
  if (core::services::hasFailure(response)) throw core::services::commonPublicFailureFromError(response.error());
  co_return speechPluginOptionsFrom(capability, response);
}

}  // namespace features::settings
