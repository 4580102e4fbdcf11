#pragma once

#include "vantrel/facade/llm/tools.pb.h"

namespace protocol::llm {

namespace llm_pb = ::vantrel::facade::llm;

// The one request the client sends: no category filter and visibleOnly false, so that
// every tool comes back, visible or not.
[[nodiscard]] llm_pb::ListAvailableToolsRequest listAvailableToolsRequest();

}  // namespace protocol::llm
