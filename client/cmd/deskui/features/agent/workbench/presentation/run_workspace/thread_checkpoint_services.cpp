/*
 * Defines the provider that supplies the checkpoint services, calling
 * processThreadCheckpointServices() and ignoring the Ref it is given.
 */
#include "features/agent/workbench/presentation/run_workspace/thread_checkpoint_services.h"

namespace features::agent {

const core::state::Provider<ThreadCheckpointServices> threadCheckpointServicesProvider(
    [](core::state::Ref&) { return processThreadCheckpointServices(); }, {.name = "threadCheckpointServicesProvider"});

}  // namespace features::agent
