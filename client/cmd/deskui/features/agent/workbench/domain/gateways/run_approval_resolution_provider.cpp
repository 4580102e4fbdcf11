/*
 * Defines the provider through which views reach the process-wide run approval resolver; it reads
 * no other provider.
 */
#include "features/agent/workbench/domain/gateways/run_approval_resolution_provider.h"

namespace features::agent {

const core::state::Provider<std::shared_ptr<RunApprovalResolutionGateway>> runApprovalResolutionGatewayProvider(
    [](core::state::Ref&) { return processRunApprovalResolutionGateway(); },
    {.name = "runApprovalResolutionGatewayProvider"});

}  // namespace features::agent
