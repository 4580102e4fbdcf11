#pragma once

#include "core/state/state.h"
#include "features/media/domain/tessel_webrtc_audio_endpoint.h"

#include <memory>

namespace features::media {

// The one endpoint of the voice features; disposed with its provider.
inline const core::state::Provider<std::shared_ptr<AudioEndpoint>> voiceAudioEndpointProvider(
    [](core::state::Ref& ref) {
      std::shared_ptr<AudioEndpoint> endpoint = std::make_shared<TesselWebRtcAudioEndpoint>();
      ref.onDispose([endpoint] { endpoint->dispose(); });
      return endpoint;
    },
    {.name = "voiceAudioEndpointProvider"});

}  // namespace features::media
