/*
 * Hands the settings wrapper, the telemetry reporter and the plugin status source their link to
 * the one connector. The wrapper gets a forwarding channel whose callback asks the connector what
 * it has.
 */
#include "app/app_services.h"

#include "core/connection/grpc_access_events.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/settings_grpc_service.h"
#include "core/telemetry/telemetry_transport.h"
#include "features/plugins/data/plugin_channel_status_source.h"

namespace app {

core::connection::ChannelProvider& ConnectorChannel::instance() {
  static core::connection::ForwardedChannel channel([]() -> core::connection::ChannelProvider* {
    auto& connector = core::connection::NodeAgentConnector::instance();
    return connector.hasChannel() ? &connector.channel() : nullptr;
  });
  return channel;
}

void installNodeAgentServices() {
  // Initialising a function-local static runs the block once, even when threads race to call this.
  static const bool installed = [] {
    core::services::SettingsGrpcService::useChannel(&ConnectorChannel::instance(),
                                                    core::connection::appGrpcClientInterceptors());
    core::telemetry::attachTelemetryConnector(core::connection::NodeAgentConnector::instance());
    features::plugin_manager::installPluginChannelStatusSource();
    return true;
  }();
  (void)installed;
}

}  // namespace app
