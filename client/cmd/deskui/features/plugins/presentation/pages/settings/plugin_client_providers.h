#pragma once

// What every plugin's service-client provider does: none while the plugin's channel is none, else
// a new client on the node agent's channel with the plugin's worker-type header and the app's
// interceptors. A new channel rebuilds the client; a caller holding an older one keeps using it.

#include <memory>

#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/plugin_channel_manager.h"
#include "core/services/state_error.h"
#include "core/state/state.h"

namespace features::plugin_manager {

template <class Client, class ChannelProvider>
std::shared_ptr<const Client> pluginServiceClient(core::state::Ref& ref, const ChannelProvider& channelProvider,
                                                  vantrel::client::common::WorkerType workerType) {
  const auto channel = ref.watch(channelProvider);
  if (!channel) {
    return nullptr;
  }
  // Calls follow the connector's channel provider, so a channel it replaces is never called; a
  // connector without one yet leaves the client on the channel it was handed.
  auto* connector = ref.watch(core::connection::nodeAgentConnectorProvider);
  std::shared_ptr<const core::connection::LocalPluginClient> plugin;
  try {
    plugin = core::connection::localPluginClientFor(channel, workerType, connector->channel());
  } catch (const core::services::StateError&) {
    plugin = std::make_shared<const core::connection::LocalPluginClient>(channel, workerType);
  }
  return std::make_shared<const Client>(std::move(plugin));
}

}  // namespace features::plugin_manager
