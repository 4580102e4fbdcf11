/*
 * Exposes the process-wide collaboration services as a provider, so a state scope can override
 * them with its own set.
 */
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_services.h"

namespace features::agent {

const core::state::Provider<ThreadCollaborationServices> threadCollaborationServicesProvider(
    [](core::state::Ref&) { return processThreadCollaborationServices(); },
    {.name = "threadCollaborationServicesProvider"});

}  // namespace features::agent
