#pragma once

// A live recording session in the client's terms: its snapshot, the requests that create, answer,
// trickle, control and watch it, and the events of the watch. The WebRTC parts (descriptions,
// candidates, audio processing) are the voice feature's realtime records.

#include "features/meeting/domain/models/meeting_answers.h"
#include "features/voice/domain/voice_realtime_records.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace features::meeting {

// Each member's value is the protocol number.
enum class MeetingTranslationMode { unspecified = 0, disabled = 1, bilingual = 2 };
enum class MeetingLiveSessionState {
  unspecified = 0,
  negotiating = 1,
  ready = 2,
  recording = 3,
  paused = 4,
  closing = 5,
  completed = 6,
  failed = 7,
};
enum class MeetingInterpretationState {
  unspecified = 0,
  unavailable = 1,
  disabled = 2,
  idle = 3,
  speaking = 4,
  degraded = 5,
};
// 5 is not used.
enum class MeetingLiveControlType {
  unspecified = 0,
  start = 1,
  pause = 2,
  resume = 3,
  finish = 4,
  enableInterpretation = 6,
  disableInterpretation = 7,
};

// Any other number gives unspecified.
[[nodiscard]] MeetingLiveSessionState meetingLiveSessionStateFromValue(int value);
[[nodiscard]] MeetingInterpretationState meetingInterpretationStateFromValue(int value);

struct MeetingLiveSessionSnapshot final {
  QString sessionId;
  QString sessionGeneration;
  quint64 revision = 0;
  QString meetingId;
  MeetingLiveSessionState state = MeetingLiveSessionState::unspecified;
  qint64 recordedDurationMs = 0;
  quint64 lastEventSequence = 0;
  bool interpretationAvailable = false;
  bool interpretationEnabled = false;
  MeetingInterpretationState interpretationState = MeetingInterpretationState::unspecified;
  bool operator==(const MeetingLiveSessionSnapshot&) const = default;
};

struct MeetingTranslationConfig final {
  MeetingTranslationMode mode = MeetingTranslationMode::unspecified;
  QString targetLanguage;
  // Most preferred first.
  std::vector<MeetingTranslationEngine> preferredEngines;
};

struct MeetingLiveConfig final {
  QString meetingId;
  // A language code or "auto".
  QString languageCode;
  bool enableInterimResults = false;
  quint32 endOfSpeechSilenceMs = 0;
  voice::VoiceRealtimeAudioProcessingRequest audioProcessing;
  MeetingTranslationConfig translation;
  // Stable translations spoken to the output device; never recorded.
  bool interpretationEnabled = false;
};

struct CreateLiveSessionRequest final {
  QString requestId;
  MeetingLiveConfig config;
};

struct CreatedLiveSession final {
  std::optional<voice::NodeError> error;
  std::optional<MeetingLiveSessionSnapshot> session;
  std::optional<voice::VoiceRealtimeSessionDescription> localOffer;
};

// Which session a change is for, and the revision of the snapshot the client holds.
struct LiveSessionTarget final {
  QString requestId;
  QString sessionId;
  QString sessionGeneration;
  quint64 expectedRevision = 0;
};

struct SetLiveRemoteDescriptionRequest final {
  LiveSessionTarget target;
  voice::VoiceRealtimeSessionDescription description;
  voice::VoiceRealtimeEndpointProcessing audioProcessing;
};

struct AddLiveRemoteCandidateRequest final {
  LiveSessionTarget target;
  voice::VoiceRealtimeIceCandidate candidate;
};

struct ControlLiveSessionRequest final {
  LiveSessionTarget target;
  MeetingLiveControlType type = MeetingLiveControlType::unspecified;
};

struct LiveSessionAnswer final {
  std::optional<voice::NodeError> error;
  std::optional<MeetingLiveSessionSnapshot> session;
};

struct WatchLiveSessionRequest final {
  QString sessionId;
  QString sessionGeneration;
  // 0 sends every event.
  quint64 afterSequence = 0;
};

struct MeetingSubtitleUpdate final {
  UtteranceItem utterance;
  // False marks an interim subtitle.
  bool sourceFinal = false;
};

// Numbered from 1 without gaps within a session.
struct MeetingLiveEvent final {
  // monostate: no payload set. The node agent's candidates come as voice ICE candidates; a
  // NodeError is the session's failure.
  using Payload = std::variant<std::monostate, MeetingLiveSessionSnapshot, voice::VoiceRealtimeIceCandidate,
                               MeetingSubtitleUpdate, voice::NodeError>;
  quint64 sequence = 0;
  Payload payload;
};

}  // namespace features::meeting
