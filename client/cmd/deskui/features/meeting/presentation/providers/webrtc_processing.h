#pragma once

#include "features/voice/domain/audio_endpoint.h"
#include "features/voice/domain/voice_realtime_records.h"

namespace features::meeting {

// What the capture really applies, as the node agent is told it; a meeting is half duplex.
[[nodiscard]] voice::VoiceRealtimeEndpointProcessing meetingProcessingResult(
    const voice::AudioEndpointProcessingEvidence& evidence);
// Every processing feature preferred.
[[nodiscard]] voice::VoiceRealtimeAudioProcessingRequest voiceProcessingRequest();

}  // namespace features::meeting
