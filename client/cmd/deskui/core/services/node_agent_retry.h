#pragma once

#include "core/services/state_error.h"
#include "core/state/retry.h"

#include <exception>

namespace core::services {

// The standard retry of a provider that asks the node agent, but for a call that could not even be
// made (no channel yet, a wrapper used before its connector): asking again at once only repeats it,
// so the page says so at once instead of behind a spinner.
[[nodiscard]] inline core::state::RetryPolicy nodeAgentRetry() {
  auto policy = core::state::RetryPolicy::standard();
  policy.shouldRetry = [](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const StateError&) {
      return false;
    } catch (...) {
    }
    return core::state::RetryPolicy::standard().retries(error);
  };
  return policy;
}

}  // namespace core::services
