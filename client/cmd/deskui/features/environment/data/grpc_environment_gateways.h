#pragma once

// The gateways over the node agent's environment services, on one connector.

#include "features/environment/domain/environment_gateways.h"

#include <memory>

namespace core::connection {
class NodeAgentConnector;
}

namespace features::environment {

[[nodiscard]] std::shared_ptr<HardwareEnvironmentGateway> makeGrpcHardwareEnvironmentGateway(
    core::connection::NodeAgentConnector& connector);
[[nodiscard]] std::shared_ptr<SoftwareEnvironmentGateway> makeGrpcSoftwareEnvironmentGateway(
    core::connection::NodeAgentConnector& connector);

}  // namespace features::environment
