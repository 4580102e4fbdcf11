#pragma once

// The published state of the one realtime voice session, its phases, and the records of its
// final transcripts.

#include "features/voice/domain/audio_endpoint.h"
#include "features/voice/domain/voice_realtime_records.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace features::voice {

enum class VoiceSessionPhase {
  idle,
  creating,
  negotiating,
  connected,
  listening,
  processing,
  speaking,
  interrupting,
  closing,
  closed,
  failed,
};

[[nodiscard]] VoiceSessionPhase voiceSessionPhaseFor(VoiceRealtimeSessionState state);

// The input binding of an agent run to one spoken turn (origin voice): the media session, its
// generation and the input turn.
struct VoiceRunInput {
  QString mediaSessionId;
  QString mediaSessionGeneration;
  QString inputTurnId;

  // Each non-empty, without surrounding white space, at most 128, 64 and 128 characters.
  [[nodiscard]] bool isValid() const;
  friend bool operator==(const VoiceRunInput&, const VoiceRunInput&) = default;
};

struct VoiceFinalTranscript {
  QString sessionId;
  QString sessionGeneration;
  QString inputTurnId;
  QString transcript;

  [[nodiscard]] VoiceRunInput runInput() const { return {sessionId, sessionGeneration, inputTurnId}; }
  friend bool operator==(const VoiceFinalTranscript&, const VoiceFinalTranscript&) = default;
};

struct VoiceSessionState {
  VoiceSessionPhase phase = VoiceSessionPhase::idle;
  std::optional<VoiceRealtimeSessionSnapshot> snapshot;
  AudioEndpointConnectionState endpointState = AudioEndpointConnectionState::closed;
  QString interimTranscript;
  QString interimInputTurnId;
  QString finalTranscript;
  QString finalInputTurnId;
  QList<VoiceFinalTranscript> finalTranscripts;
  std::optional<VoiceRealtimeTurnEvent> turn;
  std::optional<VoiceRealtimeOutputEvent> output;
  std::optional<VoiceRealtimeFailureEvent> failure;
  std::optional<VoiceRealtimeCapabilities> capabilities;
  qint64 lastEventSequence = 0;
  // Why the session was closed.
  std::exception_ptr error;

  // No error, the endpoint connected, and a phase of an open session.
  [[nodiscard]] bool ready() const;
  friend bool operator==(const VoiceSessionState&, const VoiceSessionState&) = default;
};

// The order check of the local ICE candidates of one attempt.
struct VoiceLocalIceSequence {
  quint64 generation = 0;
  bool ended = false;

  // Nothing after the end marker; the marker only with an empty text; any other candidate with a
  // text and a line index of 0 or more.
  bool accept(const AudioEndpointIceCandidate& candidate);
};

}  // namespace features::voice
