#pragma once

// The checks every answer and event of a realtime voice session passes before it changes the
// session, the snapshot reconciliation, the two endpoint reports, the failure reasons and the
// policy digest. Stateless; a failed check throws StateError with its fixed message.

#include "features/voice/domain/audio_endpoint.h"
#include "features/voice/domain/voice_device_state.h"
#include "features/voice/domain/voice_realtime_records.h"
#include "features/voice/domain/webrtc_platform.h"

#include <exception>
#include <optional>

namespace features::voice {

enum class VoiceSnapshotDecision { accept, ignore };

// Not empty, without surrounding white space, at most 128 UTF-16 units.
[[nodiscard]] bool isCleanVoiceIdentifier(const QString& text);

// A snapshot's revision as it is compared: the wire's unsigned 64 bits read as a signed number,
// so one at 2^63 or past it is below 0 and never a valid revision.
[[nodiscard]] qint64 voiceRevision(const VoiceRealtimeSessionSnapshot& snapshot);

void validateVoiceSessionCreate(const CreateVoiceRealtimeSessionResponse& response);
[[nodiscard]] VoiceSnapshotDecision reconcileVoiceSnapshot(const std::optional<VoiceRealtimeSessionSnapshot>& held,
                                                           const VoiceRealtimeSessionSnapshot& incoming);
void validateVoiceTranscript(bool isFinal, const QString& inputTurnId, const QString& transcript);
void validateVoiceTurn(const VoiceRealtimeTurnEvent& turn);
void validateVoiceOutputTurn(const std::optional<VoiceRealtimeSessionSnapshot>& held, const VoiceRealtimeTurnEvent& turn);
void validateVoiceOutput(const std::optional<VoiceRealtimeOutputEvent>& previous,
                         const std::optional<VoiceRealtimeSessionSnapshot>& held,
                         const std::optional<VoiceRealtimeTurnEvent>& turn, const VoiceRealtimeOutputEvent& output);
[[nodiscard]] bool voiceOutputMatchesTurn(VoiceRealtimeOutputState output, VoiceAssistantTurnState turn);
[[nodiscard]] bool validVoiceOutputTransition(const std::optional<VoiceRealtimeOutputEvent>& previous,
                                              const VoiceRealtimeOutputEvent& next);
void validateVoiceFailure(const VoiceRealtimeFailureEvent& failure);
[[nodiscard]] bool isRecoverableVoiceOutputFailure(const std::optional<VoiceRealtimeOutputEvent>& previous,
                                                   const std::optional<VoiceRealtimeSessionSnapshot>& held,
                                                   const std::optional<VoiceRealtimeTurnEvent>& turn,
                                                   const VoiceRealtimeFailureEvent& failure);
// 32 bytes for exactly 64 hexadecimal digits (case and surrounding blanks aside); else empty.
[[nodiscard]] QByteArray decodeVoicePolicyDigest(const QString& text);
[[nodiscard]] ReportVoiceRealtimeEndpointRequest buildVoiceEndpointReadyReport(const AudioEndpointEvidence& evidence,
                                                                               const QString& negotiationGeneration,
                                                                               const QString& requestId,
                                                                               const VoiceRealtimeSessionSnapshot& held);
[[nodiscard]] VoiceRealtimeEndpointFailureReason voiceEndpointFailureReason(const std::exception_ptr& error);
void requireEndpointTopologyAccepted(const VoiceDeviceState& deviceState, const AudioEndpointEvidence& evidence);
[[nodiscard]] VoiceRealtimeAudioProcessingRequest voiceProcessingRequest();


}  // namespace features::voice
