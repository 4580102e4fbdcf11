#pragma once

// The state of the voice session controller, shared by its source files. Coroutines hold it
// strongly, so that a continuation after the provider went away finds it (and does nothing).

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "features/voice/domain/voice_session_controller.h"

#include <QHash>
#include <QObject>

#include <deque>
#include <memory>
#include <optional>

namespace features::voice {

struct VoiceSessionController::Impl final : std::enable_shared_from_this<VoiceSessionController::Impl> {
  VoiceSessionController* owner = nullptr;  // none after disposal
  std::optional<core::state::Ref> ref;
  VoiceSessionState state;

  std::shared_ptr<VoiceSessionGateway> gateway;
  std::shared_ptr<AudioEndpoint> endpoint;
  VoiceSpeechPolicyLoader policyLoader;

  quint64 generation = 0;
  std::optional<VoiceRealtimeSessionSnapshot> snapshot;
  QString negotiationGeneration;
  std::optional<VoiceLocalIceSequence> localIce;
  std::deque<AudioEndpointIceCandidate> pendingLocalCandidates;
  quint64 localCandidateRevision = 0;
  bool answerSubmitted = false;
  quint64 remoteCandidateRevision = 0;
  bool remoteCandidatesEnded = false;
  QHash<QString, QString> finalTranscriptsByTurn;
  // Queue tails: none is a completed tail. The candidate tail carries a failure on to every
  // later step.
  std::shared_ptr<core::async::Completer<void>> mutationTail;
  std::shared_ptr<core::async::Completer<void>> remoteCandidateTail;
  core::async::Subscription watchSubscription;
  std::shared_ptr<core::async::Completer<void>> closeInFlight;
  bool closing = false;
  quint64 drainingGeneration = 0;  // the attempt whose queued calls a running close waits for
  bool disposed = false;
  std::unique_ptr<QObject> lifecycleListener;

  void publish();
  [[nodiscard]] bool isCurrent(quint64 g) const { return !disposed && g == generation; }
  [[nodiscard]] const VoiceRealtimeSessionSnapshot& requireSnapshot() const;

  QCoro::Task<void> start(VoiceRealtimePurpose purpose, bool continuousListening, QString projectId, QString threadId);
  QCoro::Task<void> runAttempt(quint64 g, VoiceRealtimePurpose purpose, bool continuousListening, QString projectId,
                               QString threadId);
  QCoro::Task<void> close(std::exception_ptr reason);
  QCoro::Task<void> performClose(std::exception_ptr reason);
  // Runs work after everything queued before it; the caller gets the work's own outcome.
  QCoro::Task<void> enqueueMutation(std::function<QCoro::Task<void>()> work);
  void acceptSnapshot(const VoiceRealtimeSessionSnapshot& incoming, quint64 g);
  void queueLocalCandidate(quint64 g, const AudioEndpointIceCandidate& candidate);
  void flushCandidates(quint64 g);
  void onEndpointState(quint64 g, AudioEndpointConnectionState endpointState);
  void startWatch(const VoiceRealtimeSessionSnapshot& held, quint64 g);
  QCoro::Task<void> reportFailure(std::exception_ptr error);
  QCoro::Task<void> control(ControlVoiceRealtimeSessionRequest::Command command);
  void onDeviceState(const VoiceDeviceState& deviceState);
  // Fire and forget: the session closes with the reason.
  void closeWith(std::exception_ptr reason);
  void closeWith(const QString& message);

  // The event intake.
  void acceptEvent(quint64 g, const VoiceRealtimeSessionEvent& event);
  void acceptFinal(const VoiceRealtimeFinalTranscript& final);
  void acceptRemoteCandidate(const VoiceRealtimeIceCandidate& candidate);
  bool acceptRemoteCandidateIdentity(const VoiceRealtimeIceCandidate& candidate);
};

}  // namespace features::voice
