/*
 * Defines the provider that hands out the result of processThreadCheckpointServices(); its factory
 * reads no other provider.
 */
#include "features/llm/presentation/run_workspace/thread_checkpoint_services.h"

namespace features::llm {

const core::state::Provider<ThreadCheckpointServices> threadCheckpointServicesProvider(
    [](core::state::Ref&) { return processThreadCheckpointServices(); }, {.name = "threadCheckpointServicesProvider"});

}  // namespace features::llm
