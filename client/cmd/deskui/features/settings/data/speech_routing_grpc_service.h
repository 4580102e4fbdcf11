#pragma once

#include "core/services/base_grpc_service.h"
#include "features/settings/domain/speech_routing_gateway.h"

namespace vantrel::facade::speech {
class SpeechRoutingPolicy;
class SpeechCapabilityRoutingPolicy;
}  // namespace vantrel::facade::speech
namespace vantrel::client::plugins::management {
class ListInstalledPluginsResponse;
}
namespace features::plugin_manager {
class PluginGrpcService;
}

namespace features::settings {

// The wrapper of the node agent's speech routing service. Every call takes the connector's
// current channel, so a replaced channel is followed like in every other service.
class SpeechRoutingGrpcService final : public core::services::BaseGrpcService, public SpeechRoutingGateway {
 public:
  explicit SpeechRoutingGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static SpeechRoutingGrpcService& instance();

  // The default 30 s deadline.
  QCoro::Task<SpeechRoutingPolicy> getPolicy() override;
  // A fresh request id on every call.
  QCoro::Task<SpeechRoutingPolicy> putPolicy(SpeechRoutingPolicy policy,
                                             QList<SpeechCapabilityRoutingPolicy> capabilities) override;
};

// Wire mapping, both ways.
[[nodiscard]] SpeechRoutingPolicy speechRoutingPolicyFromProto(const vantrel::facade::speech::SpeechRoutingPolicy& wire);
void speechCapabilityToProto(const SpeechCapabilityRoutingPolicy& policy,
                             vantrel::facade::speech::SpeechCapabilityRoutingPolicy* wire);

// The plugin list of one speech capability from the installed-plugin answer.
[[nodiscard]] QList<SpeechPluginOption> speechPluginOptionsFrom(
    SpeechCapability capability, const vantrel::client::plugins::management::ListInstalledPluginsResponse& response);

// Lists through the plugin management service.
class SpeechPluginGrpcCatalog final : public SpeechPluginCatalog {
 public:
  explicit SpeechPluginGrpcCatalog(plugin_manager::PluginGrpcService& plugins) : plugins_(plugins) {}
  QCoro::Task<QList<SpeechPluginOption>> listPlugins(SpeechCapability capability) override;

 private:
  plugin_manager::PluginGrpcService& plugins_;
};

}  // namespace features::settings
