/*
 * Exposes the process-wide approval gateway through a provider; a reader can keep it alive by
 * holding the shared pointer.
 */
#include "features/llm/domain/gateways/run_approval_resolution_provider.h"

namespace features::llm {

const core::state::Provider<std::shared_ptr<RunApprovalResolutionGateway>> runApprovalResolutionGatewayProvider(
    [](core::state::Ref&) { return processRunApprovalResolutionGateway(); },
    {.name = "runApprovalResolutionGatewayProvider"});

}  // namespace features::llm
