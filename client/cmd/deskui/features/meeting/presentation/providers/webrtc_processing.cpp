#include "features/meeting/presentation/providers/webrtc_processing.h"
#include "vantrel/facade/speech/voice_realtime.pb.h"

namespace features::meeting {

namespace {

namespace wpsp = vantrel::facade::speech;

wpsp::VoiceRealtimeFeatureState wireFeatureState(voice::AudioEndpointFeatureState state) {
  switch (state) {
    case voice::AudioEndpointFeatureState::enabled:
      return wpsp::VOICE_REALTIME_FEATURE_STATE_ENABLED;
    case voice::AudioEndpointFeatureState::disabled:
      return wpsp::VOICE_REALTIME_FEATURE_STATE_DISABLED;
    case voice::AudioEndpointFeatureState::unavailable:
      break;
  }
  return wpsp::VOICE_REALTIME_FEATURE_STATE_UNAVAILABLE;
}

}  // namespace

wpsp::VoiceRealtimeAudioProcessingResult meetingProcessingResult(const voice::AudioEndpointProcessingEvidence& e) {
  wpsp::VoiceRealtimeAudioProcessingResult result;
  result.set_acoustic_echo_cancellation(wireFeatureState(e.echoCancellation));
  result.set_noise_suppression(wireFeatureState(e.noiseSuppression));
  result.set_automatic_gain_control(wireFeatureState(e.autoGainControl));
  result.set_discontinuous_transmission(wireFeatureState(e.discontinuousTransmission));
  result.set_in_band_fec(wireFeatureState(e.inBandFec));
  result.set_duplex_mode(wpsp::VOICE_REALTIME_DUPLEX_MODE_HALF_DUPLEX);
  return result;
}

wpsp::VoiceRealtimeAudioProcessingRequest voiceProcessingRequest() {
  wpsp::VoiceRealtimeAudioProcessingRequest request;
  request.set_acoustic_echo_cancellation(wpsp::VOICE_REALTIME_FEATURE_REQUIREMENT_PREFERRED);
  request.set_noise_suppression(wpsp::VOICE_REALTIME_FEATURE_REQUIREMENT_PREFERRED);
  request.set_automatic_gain_control(wpsp::VOICE_REALTIME_FEATURE_REQUIREMENT_PREFERRED);
  request.set_discontinuous_transmission(wpsp::VOICE_REALTIME_FEATURE_REQUIREMENT_PREFERRED);
  request.set_in_band_fec(wpsp::VOICE_REALTIME_FEATURE_REQUIREMENT_PREFERRED);
  return request;
}

}  // namespace features::meeting
