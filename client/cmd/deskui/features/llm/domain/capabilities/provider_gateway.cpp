/*
 * Makes the process-wide provider gateway readable through a state scope as a raw pointer.
 */
#include "features/llm/domain/capabilities/provider_gateway.h"

namespace features::llm {

const core::state::Provider<ProviderGateway*> providerGatewayProvider(
    [](core::state::Ref&) { return processProviderGateway(); }, {.name = "providerGatewayProvider"});

}  // namespace features::llm
