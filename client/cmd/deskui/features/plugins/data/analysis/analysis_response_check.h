#pragma once

// The judgement of an analysis answer, for the data layer's clients.

#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"

namespace features::plugin_manager::analysis {

// A response of the analysis protocols fails when its error carries a code above
// ERROR_CODE_SUCCESS; the failure is the common public failure of that error.
template <core::services::HasCommonError Response>
const Response& analysisResponseChecked(const Response& response) {
  if (core::services::hasFailure(response)) {
    throw core::services::commonPublicFailureFromError(response.error());
  }
  return response;
}

}  // namespace features::plugin_manager::analysis
