#pragma once

// The speech plugin list over the node agent's plugin management, for callers that must not see
// the wire.

#include "features/settings/domain/speech_routing_gateway.h"

#include <memory>

namespace features::settings {

// A catalog on the process-wide plugin management wrapper.
[[nodiscard]] std::unique_ptr<SpeechPluginCatalog> makeSpeechPluginCatalog();

}  // namespace features::settings
