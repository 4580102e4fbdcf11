/*
 * Exposes the process-wide gateway as a provider, so readers reach it through their Ref.
 */
#include "features/agent/domain/capabilities/provider_gateway.h"

namespace features::agent {

const core::state::Provider<ProviderGateway*> providerGatewayProvider(
    [](core::state::Ref&) { return processProviderGateway(); }, {.name = "providerGatewayProvider"});

}  // namespace features::agent
