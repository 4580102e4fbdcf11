/*
 * Holds the plain values exchanged with the node agent for a realtime voice session, with no logic
 * beyond equality. Creating a session answers with a snapshot, an offer and ICE servers. Later
 * requests name the session by id together with its generation, and those that change it also
 * carry the revision they expect. Watching resumes from a sequence number and yields events whose
 * variant payload tells what happened. Strings start empty, numbers at 0 and enums at unspecified,
 * so a field nobody filled in stays recognizable.
 */
#pragma once

// Records of realtime voice sessions: capabilities, the session snapshot, the negotiation, the
// requests that change a session and the ordered session events.

#include "features/voice/domain/audio_router_records.h"
#include "features/voice/domain/speech_records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace features::voice {

// Every enum here reserves 0 for unspecified. The explicit numbers keep a value in place when
// another is added, so do not renumber them.
enum class VoiceRealtimePurpose { unspecified = 0, asr = 1, kws = 2, tts = 3, voiceAssistant = 4 };

enum class VoiceRealtimeSessionState {
  unspecified = 0,
  created = 1,
  negotiating = 2,
  connected = 3,
  listening = 4,
  processing = 5,
  speaking = 6,
  interrupting = 7,
  closing = 8,
  closed = 9,
  failed = 10,
};

// Follows one assistant turn, apart from the state of the session around it. The numbers do not
// line up: listening is 2 here and 4 for the session, while speaking is 6 in both, so never cast
// one enum to the other.
enum class VoiceAssistantTurnState {
  unspecified = 0,
  idle = 1,
  listening = 2,
  transcribing = 3,
  thinking = 4,
  executing = 5,
  speaking = 6,
  interrupted = 7,
  completed = 8,
  failed = 9,
};

enum class VoiceRealtimeSdpType { unspecified = 0, offer = 1, pranswer = 2, answer = 3, rollback = 4 };
enum class VoiceRealtimeIceTransportPolicy { unspecified = 0, all = 1, relayOnly = 2 };
enum class VoiceRealtimeEndpointKind { unspecified = 0, managedAudioRouter = 1, remoteWebRtcClient = 2 };
// What is asked for a feature, as opposed to VoiceRealtimeFeatureState, which tells what became of
// it. Again the numbers differ in meaning: 2 is preferred here but enabled there, and 3 is
// required here but unavailable there.
enum class VoiceRealtimeFeatureRequirement { unspecified = 0, disabled = 1, preferred = 2, required = 3 };
enum class VoiceRealtimeFeatureState { unspecified = 0, disabled = 1, enabled = 2, unavailable = 3 };
enum class VoiceRealtimeDuplexMode { unspecified = 0, halfDuplex = 1, fullDuplex = 2 };
enum class VoiceRealtimeOutputState { unspecified = 0, started = 1, progress = 2, completed = 3, cancelled = 4, failed = 5 };

enum class VoiceRealtimeEndpointFailureReason {
  unspecified = 0,
  permissionDenied = 1,
  deviceUnavailable = 2,
  deviceRemoved = 3,
  trackMismatch = 4,
  negotiationMismatch = 5,
  processingUnavailable = 6,
  internalFailed = 7,
};

// The defaulted comparison covers every member, so a field added here takes part in it without
// further work.
struct VoiceRealtimeOpusProfile {
  QString mimeType;
  quint32 clockRateHz = 0;
  quint32 channels = 0;
  quint32 packetTimeMilliseconds = 0;
  bool inBandFec = false;
  bool discontinuousTransmission = false;
  friend bool operator==(const VoiceRealtimeOpusProfile&, const VoiceRealtimeOpusProfile&) = default;
};

// All flags start as false, so an empty record promises no feature.
struct VoiceRealtimeCapabilities {
  bool available = false;
  bool managedRouterReady = false;
  bool fullDuplex = false;
  bool acousticEchoCancellation = false;
  bool bargeIn = false;
  // Absent is not the same as present with zeros; test the optional before reading the profile.
  std::optional<VoiceRealtimeOpusProfile> opus;
  friend bool operator==(const VoiceRealtimeCapabilities&, const VoiceRealtimeCapabilities&) = default;
};

// Nothing in the type stops both members from being set, or neither, so check the error first and
// then that the capabilities are there.
struct GetVoiceRealtimeCapabilitiesResponse {
  std::optional<NodeError> error;
  std::optional<VoiceRealtimeCapabilities> capabilities;
};

struct VoiceRealtimeAuthorityBinding {
  QString userId;
  QString nodeId;
  QString spaceId;
  quint64 audioDeviceSettingsRevision = 0;
  quint64 audioDeviceGeneration = 0;
  std::optional<ProfileAuthority> profileAuthority;
  friend bool operator==(const VoiceRealtimeAuthorityBinding&, const VoiceRealtimeAuthorityBinding&) = default;
};

// The space id also appears in the authority binding, and nothing in these types makes the two
// agree.
struct VoiceRealtimeWorkspaceBinding {
  QString projectId;
  QString threadId;
  QString spaceId;
  quint64 bindingRevision = 0;
  friend bool operator==(const VoiceRealtimeWorkspaceBinding&, const VoiceRealtimeWorkspaceBinding&) = default;
};

// The fields the client reads; `encoded` holds the whole message as it came.
struct VoiceRealtimeSessionSnapshot {
  // The error travels inside the snapshot, so a snapshot that arrives as an event can carry one
  // too.
  std::optional<NodeError> error;
  QString sessionId;
  QString sessionGeneration;
  VoiceRealtimeSessionState state = VoiceRealtimeSessionState::unspecified;
  VoiceRealtimePurpose purpose = VoiceRealtimePurpose::unspecified;
  // The requests that change a session carry an expected revision to be held against this counter.
  quint64 revision = 0;
  QString activeInputTurnId;
  QString activeOutputTurnId;
  QString runId;
  VoiceAssistantTurnState assistantTurnState = VoiceAssistantTurnState::unspecified;
  std::optional<VoiceRealtimeAuthorityBinding> authority;
  std::optional<VoiceRealtimeWorkspaceBinding> workspace;
  QByteArray encoded;
  // Compares the encoded bytes alone, so a difference in a part the client does not read still
  // counts. Conversely, changing a decoded field without changing the bytes leaves two snapshots
  // equal, and so are two hand-built ones that both leave the bytes empty.
  friend bool operator==(const VoiceRealtimeSessionSnapshot& a, const VoiceRealtimeSessionSnapshot& b) {
    return a.encoded == b.encoded;
  }
};

struct VoiceRealtimeSessionDescription {
  VoiceRealtimeSdpType type = VoiceRealtimeSdpType::unspecified;
  QString sdp;
  QByteArray sha256;
  QString negotiationGeneration;
};

// The credential is a secret: it is handed to the endpoint and never logged.
struct VoiceRealtimeIceServer {
  QStringList urls;
  QString username;
  QString credential;
};

// Used in both directions: in the request that adds a remote candidate and as the payload of a
// session event.
struct VoiceRealtimeIceCandidate {
  QString candidate;
  QString sdpMid;
  quint32 sdpMlineIndex = 0;
  QString usernameFragment;
  // The end of the candidates has a flag of its own, so it need not be read out of an empty
  // candidate string.
  bool endOfCandidates = false;
  QString iceGeneration;
  quint64 candidateRevision = 0;
  friend bool operator==(const VoiceRealtimeIceCandidate&, const VoiceRealtimeIceCandidate&) = default;
};

struct VoiceRealtimeSpeechPolicyReference {
  QString policyId;
  quint64 policyRevision = 0;
  QByteArray policyDigest;
};

// Each feature has its own requirement, and unspecified is distinct from an explicit disabled.
struct VoiceRealtimeAudioProcessingRequest {
  VoiceRealtimeFeatureRequirement acousticEchoCancellation = VoiceRealtimeFeatureRequirement::unspecified;
  VoiceRealtimeFeatureRequirement noiseSuppression = VoiceRealtimeFeatureRequirement::unspecified;
  VoiceRealtimeFeatureRequirement automaticGainControl = VoiceRealtimeFeatureRequirement::unspecified;
  VoiceRealtimeFeatureRequirement discontinuousTransmission = VoiceRealtimeFeatureRequirement::unspecified;
  VoiceRealtimeFeatureRequirement inBandFec = VoiceRealtimeFeatureRequirement::unspecified;
  friend bool operator==(const VoiceRealtimeAudioProcessingRequest&,
                         const VoiceRealtimeAudioProcessingRequest&) = default;
};

struct VoiceRealtimeSessionConfig {
  VoiceRealtimePurpose purpose = VoiceRealtimePurpose::unspecified;
  QString projectId;
  QString threadId;
  QString languageCode;
  VoiceRealtimeSpeechPolicyReference speechPolicyRef;
  bool continuousListening = false;
  bool enableBargeIn = false;
  VoiceRealtimeIceTransportPolicy iceTransportPolicy = VoiceRealtimeIceTransportPolicy::unspecified;
  VoiceRealtimeEndpointKind endpointKind = VoiceRealtimeEndpointKind::unspecified;
  VoiceRealtimeAudioProcessingRequest audioProcessing;
};

struct CreateVoiceRealtimeSessionRequest {
  QString requestId;
  VoiceRealtimeSessionConfig config;
};

// Has no error member of its own; the only place for one is inside the session snapshot. The
// session and the offer may each be missing and the server list may be empty, so check them before
// use.
struct CreateVoiceRealtimeSessionResponse {
  std::optional<VoiceRealtimeSessionSnapshot> session;
  std::optional<VoiceRealtimeSessionDescription> localOffer;
  std::vector<VoiceRealtimeIceServer> iceServers;
};

struct AddVoiceRealtimeRemoteIceCandidateRequest {
  QString requestId;
  QString sessionId;
  QString sessionGeneration;
  VoiceRealtimeIceCandidate candidate;
  // Plays the same part as the expectedRevision of the other requests, under a longer name.
  quint64 expectedSessionRevision = 0;
};

// The three commands the client sends.
struct StartVoiceRealtimeListeningCommand {
  QString voiceIdentityEnrollmentOperationId;
};
struct StopVoiceRealtimePlaybackCommand {
  QString outputTurnId;
};
struct CancelVoiceRealtimeRunCommand {
  QString runId;
};

struct ControlVoiceRealtimeSessionRequest {
  using Command =
      std::variant<StartVoiceRealtimeListeningCommand, StopVoiceRealtimePlaybackCommand, CancelVoiceRealtimeRunCommand>;
  QString requestId;
  QString sessionId;
  QString sessionGeneration;
  quint64 expectedRevision = 0;
  // A variant always holds one of its alternatives, and untouched it is the first, a
  // start-listening command with an empty id. Set it explicitly in every request.
  Command command;
};

struct CloseVoiceRealtimeSessionRequest {
  QString requestId;
  QString sessionId;
  QString sessionGeneration;
  quint64 expectedRevision = 0;
};

struct WatchVoiceRealtimeSessionRequest {
  QString sessionId;
  QString sessionGeneration;
  // Counts in the sequence numbers of VoiceRealtimeSessionEvent, not in session revisions.
  quint64 afterSequence = 0;
};

// Answers the five features of VoiceRealtimeAudioProcessingRequest under the same names, and adds
// the duplex mode.
struct VoiceRealtimeEndpointProcessing {
  VoiceRealtimeFeatureState acousticEchoCancellation = VoiceRealtimeFeatureState::unspecified;
  VoiceRealtimeFeatureState noiseSuppression = VoiceRealtimeFeatureState::unspecified;
  VoiceRealtimeFeatureState automaticGainControl = VoiceRealtimeFeatureState::unspecified;
  VoiceRealtimeFeatureState discontinuousTransmission = VoiceRealtimeFeatureState::unspecified;
  VoiceRealtimeFeatureState inBandFec = VoiceRealtimeFeatureState::unspecified;
  VoiceRealtimeDuplexMode duplexMode = VoiceRealtimeDuplexMode::unspecified;
  friend bool operator==(const VoiceRealtimeEndpointProcessing&, const VoiceRealtimeEndpointProcessing&) = default;
};

struct VoiceRealtimeEndpointTrackBinding {
  QString negotiationGeneration;
  QString captureTrackId;
  QString captureMid;
  QString outputTrackId;
  QString outputMid;
  friend bool operator==(const VoiceRealtimeEndpointTrackBinding&, const VoiceRealtimeEndpointTrackBinding&) = default;
};

// The devices are the same records as in the device snapshot, so audioRouterDevicesForTopology can
// supply them; the topology generation should then come from that same topology.
struct VoiceRealtimeEndpointReady {
  VoiceRealtimeEndpointKind endpointKind = VoiceRealtimeEndpointKind::unspecified;
  quint64 topologyGeneration = 0;
  std::vector<AudioRouterDevice> devices;
  QString captureDeviceId;
  QString outputDeviceId;
  VoiceRealtimeEndpointProcessing processing;
  VoiceRealtimeEndpointTrackBinding tracks;
};

// Carries no devices or tracks, but keeps the generation, so a failure can still be tied to a
// topology.
struct VoiceRealtimeEndpointFailure {
  VoiceRealtimeEndpointKind endpointKind = VoiceRealtimeEndpointKind::unspecified;
  VoiceRealtimeEndpointFailureReason reason = VoiceRealtimeEndpointFailureReason::unspecified;
  quint64 topologyGeneration = 0;
};

struct ReportVoiceRealtimeEndpointRequest {
  QString requestId;
  QString sessionId;
  QString sessionGeneration;
  quint64 expectedRevision = 0;
  // Holds exactly one of the two outcomes. Left untouched it is an empty ready report, so a
  // failure has to be assigned explicitly.
  std::variant<VoiceRealtimeEndpointReady, VoiceRealtimeEndpointFailure> outcome;
};

struct VoiceRealtimeInterimTranscript {
  QString inputTurnId;
  QString transcript;
};

// Has the same fields as the interim transcript but is a type of its own, because the event
// payload is told apart by type.
struct VoiceRealtimeFinalTranscript {
  QString inputTurnId;
  QString transcript;
};

struct VoiceRealtimeOutputEvent {
  QString outputTurnId;
  QString playbackId;
  QString utteranceId;
  quint64 renderedMilliseconds = 0;
  VoiceRealtimeOutputState state = VoiceRealtimeOutputState::unspecified;
  friend bool operator==(const VoiceRealtimeOutputEvent&, const VoiceRealtimeOutputEvent&) = default;
};

struct VoiceRealtimeTurnEvent {
  QString inputTurnId;
  QString outputTurnId;
  QString runId;
  VoiceAssistantTurnState state = VoiceAssistantTurnState::unspecified;
  friend bool operator==(const VoiceRealtimeTurnEvent&, const VoiceRealtimeTurnEvent&) = default;
};

// The ids say what the failure touched, and an empty one names nothing. The error is optional, so
// test it before reading.
struct VoiceRealtimeFailureEvent {
  std::optional<NodeError> error;
  QString inputTurnId;
  QString outputTurnId;
  QString runId;
  friend bool operator==(const VoiceRealtimeFailureEvent&, const VoiceRealtimeFailureEvent&) = default;
};

struct VoiceRealtimeSessionEvent {
  // monostate: no payload member set.
  using Payload = std::variant<std::monostate, VoiceRealtimeSessionSnapshot, VoiceRealtimeIceCandidate,
                               VoiceRealtimeInterimTranscript, VoiceRealtimeFinalTranscript, VoiceRealtimeOutputEvent,
                               VoiceRealtimeTurnEvent, VoiceRealtimeFailureEvent>;
  // Orders the events of a watch; the value of the last one handled is what afterSequence takes.
  quint64 sequence = 0;
  // Visit or test the held type before reading. The payload cannot be compared with ==, since some
  // of its alternatives, such as the transcripts, define no equality.
  Payload payload;
};

}  // namespace features::voice
