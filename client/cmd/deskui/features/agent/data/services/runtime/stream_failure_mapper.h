#pragma once

// The client's failure information of a run, a step or a tool call. The present flags come from
// the enclosing message's has-test: an absent message field reads as an empty default message.

#include "features/agent/domain/models/stream_event.h"
#include "vantrel/client/common/error.pb.h"
#include "vantrel/facade/llm/chat.pb.h"

#include <optional>

namespace features::agent {

// Codes 0 and 1 read as 2000; only a retry-run action can be retryable.
[[nodiscard]] std::optional<AgentFailureInfo> mapStreamFailure(const ::vantrel::facade::llm::AgentFailure& failure,
                                                                bool present);
// The error's code with 0 and 1 read as 2000; none without an error.
[[nodiscard]] std::optional<PublicErrorCode> mapStreamFailureCode(const ::vantrel::client::common::Error& error,
                                                                   bool present);

}  // namespace features::agent
