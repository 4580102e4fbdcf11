/*
 * Translates the node's session state into the phase shown to the rest of the client, and holds
 * the small checks on session data: whether a run input is usable, whether a session is open, and
 * whether a local ICE candidate fits the order.
 */
#include "features/voice/domain/voice_session_state.h"

#include "core/utils/text_rules.h"

namespace features::voice {

VoiceSessionPhase voiceSessionPhaseFor(VoiceRealtimeSessionState state) {
  switch (state) {
    case VoiceRealtimeSessionState::created:
    case VoiceRealtimeSessionState::negotiating:
      return VoiceSessionPhase::negotiating;
    case VoiceRealtimeSessionState::connected:
      return VoiceSessionPhase::connected;
    case VoiceRealtimeSessionState::listening:
      return VoiceSessionPhase::listening;
    case VoiceRealtimeSessionState::processing:
      return VoiceSessionPhase::processing;
    case VoiceRealtimeSessionState::speaking:
      return VoiceSessionPhase::speaking;
    case VoiceRealtimeSessionState::interrupting:
      return VoiceSessionPhase::interrupting;
    case VoiceRealtimeSessionState::closing:
      return VoiceSessionPhase::closing;
    case VoiceRealtimeSessionState::closed:
      return VoiceSessionPhase::closed;
    case VoiceRealtimeSessionState::failed:
    // A state the node left unspecified counts as failed, as does a value outside the enum, which
    // reaches the return below the switch.
    case VoiceRealtimeSessionState::unspecified:
      return VoiceSessionPhase::failed;
  }
  return VoiceSessionPhase::failed;
}

namespace {
bool cleanWithin(const QString& text, qsizetype limit) {
  // Surrounding white space is refused, not trimmed. With a limit of 128, a text of 128 UTF-16
  // units passes and one of 129 does not.
  return !text.isEmpty() && text == core::utils::trimmed(text) && core::utils::utf16Length(text) <= limit;
}
}  // namespace

bool VoiceRunInput::isValid() const {
  return cleanWithin(mediaSessionId, 128) && cleanWithin(mediaSessionGeneration, 64) && cleanWithin(inputTurnId, 128);
}

bool VoiceSessionState::ready() const {
  if (error || endpointState != AudioEndpointConnectionState::connected) {
    return false;
  }
  switch (phase) {
    case VoiceSessionPhase::connected:
    case VoiceSessionPhase::listening:
    case VoiceSessionPhase::processing:
    case VoiceSessionPhase::speaking:
    case VoiceSessionPhase::interrupting:
      return true;
    default:
      return false;
  }
}

bool VoiceLocalIceSequence::accept(const AudioEndpointIceCandidate& candidate) {
  if (ended) {
    return false;
  }
  if (candidate.endOfCandidates) {
    if (!candidate.candidate.isEmpty()) {
      // A marker with a text is refused without ending the sequence, so ended stays false.
      return false;
    }
    ended = true;
    return true;
  }
  return !core::utils::isBlank(candidate.candidate) && candidate.sdpMLineIndex >= 0;
}

}  // namespace features::voice
