#pragma once

#include "features/voice/domain/audio_endpoint.h"

namespace vantrel::facade::speech {
class VoiceRealtimeAudioProcessingResult;
class VoiceRealtimeAudioProcessingRequest;
}

namespace features::meeting {

// What the capture really applies, as the node agent is told it; a meeting is half duplex.
[[nodiscard]] vantrel::facade::speech::VoiceRealtimeAudioProcessingResult meetingProcessingResult(
    const voice::AudioEndpointProcessingEvidence& evidence);
// Every processing feature preferred.
[[nodiscard]] vantrel::facade::speech::VoiceRealtimeAudioProcessingRequest voiceProcessingRequest();

}  // namespace features::meeting
