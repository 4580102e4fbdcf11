/*
 * Defines the three providers behind the panel's outside operations; each factory ignores its Ref
 * and returns the result of a process-wide function, so none depends on another provider and a
 * test can override one alone.
 */
#include "features/agent/workbench/presentation/run_workspace/run_workspace_services.h"

namespace features::agent {

const core::state::Provider<std::shared_ptr<RunSubAgentControlGateway>> runSubAgentControlGatewayProvider(
    [](core::state::Ref&) { return processRunSubAgentControlGateway(); },
    {.name = "runSubAgentControlGatewayProvider"});

const core::state::Provider<std::shared_ptr<ProjectMemoryReviewGateway>> projectMemoryReviewGatewayProvider(
    [](core::state::Ref&) { return processProjectMemoryReviewGateway(); },
    {.name = "projectMemoryReviewGatewayProvider"});

const core::state::Provider<RunWorkspaceUrlOpener> runWorkspaceUrlOpenerProvider(
    [](core::state::Ref&) { return systemUrlOpener(); }, {.name = "runWorkspaceUrlOpenerProvider"});

}  // namespace features::agent
