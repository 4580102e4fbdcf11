/*
 * Creates the concrete endpoint behind the AudioEndpoint interface; the dispose callback holds its
 * own reference, so the endpoint still exists when it runs.
 */
#include "features/voice/domain/voice_audio_endpoint_provider.h"

namespace features::voice {

const core::state::Provider<std::shared_ptr<AudioEndpoint>> voiceAudioEndpointProvider(
    [](core::state::Ref& ref) {
      std::shared_ptr<AudioEndpoint> endpoint = std::make_shared<TesselWebRtcAudioEndpoint>();
      ref.onDispose([endpoint] { endpoint->dispose(); });
      return endpoint;
    },
    {.name = "voiceAudioEndpointProvider"});

}  // namespace features::voice
