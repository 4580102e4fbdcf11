#pragma once

// The plugin manager's gateway over the process-wide plugin wrapper, and the provider that
// hands it out (overridden by tests and scopes).

#include "core/state/state.h"
#include "features/plugins/domain/plugin_manager_gateway.h"

#include <memory>

namespace features::plugin_manager {

class PluginGrpcService;

[[nodiscard]] std::shared_ptr<PluginManagerGateway> makeGrpcPluginManagerGateway(PluginGrpcService& service);

extern const core::state::Provider<std::shared_ptr<PluginManagerGateway>> pluginManagerGatewayProvider;

}  // namespace features::plugin_manager
