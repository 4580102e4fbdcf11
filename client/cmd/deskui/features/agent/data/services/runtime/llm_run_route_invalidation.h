#pragma once

// Whether a run event says that the execution routes of the watched run changed.

#include "features/agent/domain/models/run_stream.h"
#include "vantrel/facade/llm/runs.pb.h"

#include <QString>

#include <optional>

namespace features::agent {

// None for events that carry no route change. Throws a state error for a route event of another
// run ("Execution route invalidation authority mismatch"), for a malformed one ("Invalid execution
// route invalidation") and for a route payload on any other event type ("Unexpected execution
// route invalidation payload").
[[nodiscard]] std::optional<RunRouteInvalidation> mapRunRouteInvalidation(
    const ::vantrel::facade::llm::RunEvent& event, const QString& watchedRunId);

}  // namespace features::agent
