/*
 * Keeps the chosen failure policy for the before-execute tool event, replaces it with "continue"
 * for other event kinds, and exposes the process-wide hook gateway through a provider.
 */
#include "features/llm/domain/capabilities/lifecycle_hook_gateway.h"

namespace features::llm {

int normalizedHookFailurePolicy(int eventKind, int chosenPolicy) {
  return eventKind == kHookEventToolBeforeExecute ? chosenPolicy : kHookFailurePolicyContinue;
}

}  // namespace features::llm

namespace features::llm {

const core::state::Provider<LifecycleHookGateway*> lifecycleHookGatewayProvider(
    [](core::state::Ref&) { return processLifecycleHookGateway(); }, {.name = "lifecycleHookGatewayProvider"});

}  // namespace features::llm
