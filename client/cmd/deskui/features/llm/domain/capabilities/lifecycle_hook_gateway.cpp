#include "features/llm/domain/capabilities/lifecycle_hook_gateway.h"

namespace features::llm {

int normalizedHookFailurePolicy(int eventKind, int chosenPolicy) {
  return eventKind == kHookEventToolBeforeExecute ? chosenPolicy : kHookFailurePolicyContinue;
}

}  // namespace features::llm
