/*
 * Defines the provider that hands out the result of processThreadCollaborationServices(); its
 * factory reads no other provider.
 */
#include "features/llm/presentation/run_workspace/thread_collaboration_services.h"

namespace features::llm {

const core::state::Provider<ThreadCollaborationServices> threadCollaborationServicesProvider(
    [](core::state::Ref&) { return processThreadCollaborationServices(); },
    {.name = "threadCollaborationServicesProvider"});

}  // namespace features::llm
