#pragma once

// The model lifecycle card's client over the plugin model service, and its provider: read at
// the moment of each operation; fails with the connector's state error while there is no channel.

#include "core/state/state.h"
#include "features/plugins/domain/plugin_model_client.h"

#include <memory>

namespace features::plugin_manager {

class PluginModelManagementApi;

[[nodiscard]] std::shared_ptr<PluginModelClient> makePluginModelClient(std::shared_ptr<PluginModelManagementApi> api);

extern const core::state::Provider<std::shared_ptr<PluginModelClient>> pluginModelClientProvider;

}  // namespace features::plugin_manager
