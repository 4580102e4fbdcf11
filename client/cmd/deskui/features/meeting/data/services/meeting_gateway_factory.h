#pragma once

// The meeting gateway over the node agent, for callers that must not see the wire.

#include "features/meeting/domain/meeting_gateway.h"

#include <memory>

namespace features::meeting {

// The process-wide wrapper, never destroyed: the pointer owns nothing.
[[nodiscard]] std::shared_ptr<MeetingGateway> makeMeetingGateway();

}  // namespace features::meeting
