#pragma once

#include "features/voice/domain/audio_endpoint.h"

#include "vantrel/facade/speech/voice_realtime.pb.h"

namespace features::meeting {

// What the capture really applies, as the node agent is told it; a meeting is half duplex.
[[nodiscard]] vantrel::facade::speech::VoiceRealtimeAudioProcessingResult meetingProcessingResult(
    const voice::AudioEndpointProcessingEvidence& evidence);
// Every processing feature preferred.
[[nodiscard]] vantrel::facade::speech::VoiceRealtimeAudioProcessingRequest voiceProcessingRequest();

}  // namespace features::meeting
