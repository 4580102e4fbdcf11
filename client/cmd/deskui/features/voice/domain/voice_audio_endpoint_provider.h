#pragma once

#include "core/state/state.h"
#include "features/voice/domain/tessel_webrtc_audio_endpoint.h"

#include <memory>

namespace features::voice {

// The one endpoint of the voice features; disposed with its provider.
extern const core::state::Provider<std::shared_ptr<AudioEndpoint>> voiceAudioEndpointProvider;

}  // namespace features::voice
