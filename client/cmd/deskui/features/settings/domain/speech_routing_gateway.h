#pragma once

// The speech routing policy is voice's; the settings page reads and replaces it under these names.

#include "features/voice/domain/speech_routing.h"

namespace features::settings {

using voice::SpeechBackendKind;
using voice::SpeechBackendPolicy;
using voice::SpeechBuiltInProfile;
using voice::SpeechCapability;
using voice::SpeechCapabilityRoutingPolicy;
using voice::SpeechPermissionProfile;
using voice::SpeechPluginCatalog;
using voice::SpeechPluginOption;
using voice::SpeechRoutingGateway;
using voice::SpeechRoutingMode;
using voice::SpeechRoutingPolicy;
using voice::SpeechSelectionMode;

// The process-wide wrapper of the speech routing service (SpeechRoutingGrpcService::instance()).
[[nodiscard]] SpeechRoutingGateway& speechRoutingService();

}  // namespace features::settings
