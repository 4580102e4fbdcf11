/*
 * Provides the lifecycle gateway by calling processThreadLifecycleGateway; the factory takes
 * nothing from its Ref, so no other provider feeds into it.
 */
#include "features/agent/workbench/presentation/thread_lifecycle/thread_lifecycle_gateway.h"

namespace features::agent {

const core::state::Provider<std::shared_ptr<ThreadLifecycleGateway>> threadLifecycleGatewayProvider(
    [](core::state::Ref&) { return processThreadLifecycleGateway(); }, {.name = "threadLifecycleGatewayProvider"});

}  // namespace features::agent
