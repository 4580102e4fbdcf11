#pragma once

// The diagnostics gateways on services of the caller's choice; both must outlive the gateway.

#include "features/settings/domain/node_agent_diagnostics.h"

#include <memory>

namespace core::connection {
class NodeAgentConnector;
}

namespace core::services {
class SystemInfoGrpcService;
}

namespace features::settings {

[[nodiscard]] std::shared_ptr<NodeAgentDiagnosticsGateway> makeConnectorNodeAgentDiagnosticsGateway(
    core::connection::NodeAgentConnector& connector, core::services::SystemInfoGrpcService& systemInfo);
[[nodiscard]] std::shared_ptr<NodeAgentDiagnosticBundleGateway> makeGrpcNodeAgentDiagnosticBundleGateway(
    core::services::SystemInfoGrpcService& systemInfo);

}  // namespace features::settings
