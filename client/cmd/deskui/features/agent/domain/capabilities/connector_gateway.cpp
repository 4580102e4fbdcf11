/*
 * Defines two providers whose factories ignore the Ref and hand out the process-wide gateway
 * pointers, so each can be overridden without touching the other.
 */
#include "features/agent/domain/capabilities/connector_gateway.h"

namespace features::agent {

const core::state::Provider<ConnectorGateway*> connectorGatewayProvider(
    [](core::state::Ref&) { return processConnectorGateway(); }, {.name = "connectorGatewayProvider"});

const core::state::Provider<ConfiguredPermissionProfileGateway*> configuredPermissionProfileGatewayProvider(
    [](core::state::Ref&) { return processConfiguredPermissionProfileGateway(); },
    {.name = "configuredPermissionProfileGatewayProvider"});

}  // namespace features::agent
