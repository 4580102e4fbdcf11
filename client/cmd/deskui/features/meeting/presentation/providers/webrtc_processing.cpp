/*
 * Translates the processing evidence of an audio endpoint, feature by feature, into the realtime
 * voice records, and builds a request that carries one requirement in five places.
 */
#include "features/meeting/presentation/providers/webrtc_processing.h"

namespace features::meeting {

namespace {

voice::VoiceRealtimeFeatureState featureState(voice::AudioEndpointFeatureState state) {
  switch (state) {
    case voice::AudioEndpointFeatureState::enabled:
      return voice::VoiceRealtimeFeatureState::enabled;
    case voice::AudioEndpointFeatureState::disabled:
      return voice::VoiceRealtimeFeatureState::disabled;
    case voice::AudioEndpointFeatureState::unavailable:
      break;
  }
  // Reached for unavailable and for a value outside the enumerators, so an unknown state is not
  // reported as enabled.
  return voice::VoiceRealtimeFeatureState::unavailable;
}

}  // namespace

voice::VoiceRealtimeEndpointProcessing meetingProcessingResult(const voice::AudioEndpointProcessingEvidence& e) {
  voice::VoiceRealtimeEndpointProcessing result;
  result.acousticEchoCancellation = featureState(e.echoCancellation);
  result.noiseSuppression = featureState(e.noiseSuppression);
  result.automaticGainControl = featureState(e.autoGainControl);
  result.discontinuousTransmission = featureState(e.discontinuousTransmission);
  result.inBandFec = featureState(e.inBandFec);
  // Fixed here and not taken from the evidence, unlike the five features above.
  result.duplexMode = voice::VoiceRealtimeDuplexMode::halfDuplex;
  return result;
}

voice::VoiceRealtimeAudioProcessingRequest voiceProcessingRequest() {
  constexpr auto preferred = voice::VoiceRealtimeFeatureRequirement::preferred;
  // Filled by position, so the number and order of the record's fields matter here.
  return {preferred, preferred, preferred, preferred, preferred};
}

}  // namespace features::meeting
