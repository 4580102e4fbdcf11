/*
 * Holds the rule for which failure policy a hook may carry, and the provider of the process-wide
 * gateway.
 */
#include "features/agent/domain/capabilities/lifecycle_hook_gateway.h"

namespace features::agent {

int normalizedHookFailurePolicy(int eventKind, int chosenPolicy) {
  // A chosen fail-run (2) stays 2 for kind 30 and becomes continue (1) for kind 31.
  return eventKind == kHookEventToolBeforeExecute ? chosenPolicy : kHookFailurePolicyContinue;
}

}  // namespace features::agent

namespace features::agent {

const core::state::Provider<LifecycleHookGateway*> lifecycleHookGatewayProvider(
    [](core::state::Ref&) { return processLifecycleHookGateway(); }, {.name = "lifecycleHookGatewayProvider"});

}  // namespace features::agent
