#pragma once

// The one recorder of the app. It owns a meeting's live session end to end: it creates it, answers
// the node agent's offer with the WebRTC audio endpoint, trickles candidates both ways in order,
// starts, pauses, resumes and finishes it, switches headphone interpretation, keeps the elapsed
// time, and tears everything down on any failure, which always releases the microphone. After a
// recording it starts the session's post-processing; it also keeps the device lists.
//
// The transport generation is raised at every start, stop and teardown; endpoint callbacks and
// every step of a start carry the generation they began with, so nothing of an older session acts
// on a newer one. Screens read only the providers of recording_providers.h.

#include "core/feedback/caught_failure.h"
#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/stream.h"
#include "core/connection/watch_reopener.h"
#include "core/i18n/i18n_service.h"
#include "core/state/state.h"
#include "features/meeting/domain/meeting_gateway.h"
#include "features/meeting/presentation/providers/recording_providers.h"
#include "features/voice/domain/audio_endpoint.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace features::meeting {

// How the recorder gets its endpoint; tests give a fake one.
using MeetingAudioEndpointFactory = std::function<std::shared_ptr<voice::AudioEndpoint>()>;
[[nodiscard]] MeetingAudioEndpointFactory defaultMeetingAudioEndpointFactory();
extern const core::state::Provider<MeetingAudioEndpointFactory> meetingAudioEndpointFactoryProvider;

// How long a start waits for the media path and for the node agent's first ready snapshot.
inline constexpr std::chrono::seconds kRecordingReadyLimit{20};
// How long a teardown waits for the node agent to take FINISH before it closes the microphone.
inline constexpr std::chrono::seconds kRecordingFinishLimit{5};

class RecordingController final : public std::enable_shared_from_this<RecordingController> {
 public:
  explicit RecordingController(core::state::Ref ref);
  ~RecordingController();
  RecordingController(const RecordingController&) = delete;
  RecordingController& operator=(const RecordingController&) = delete;

  // None on success, else the failure to show: a busy controller's own words, or a failed start
  // with its public failure text.
  QCoro::Task<std::optional<core::feedback::CaughtFailure>> startRecording(QString meetingId);
  QCoro::Task<void> pauseRecording();
  QCoro::Task<void> resumeRecording();
  QCoro::Task<void> toggleInterpretation();
  // True when the stop went through.
  QCoro::Task<bool> stopRecording(bool startPostprocess = true);
  QCoro::Task<void> emergencyStop();
  QCoro::Task<void> refreshInputDevices();
  // The post-processing is the session's (meeting_postprocess_follow.h): these hand on to it.
  QCoro::Task<void> loadPostprocess(QString meetingId);
  QCoro::Task<void> controlPostprocess(MeetingPostprocessControlType type);
  QCoro::Task<void> dispose();

  // Tests: the transport generation now.
  [[nodiscard]] int transportGenerationForTesting() const { return transportGeneration_; }

 private:
  // The transport (recording_controller_transport.cpp).
  QCoro::Task<void> resetTransport(bool disposeEndpoint = false);
  QCoro::Task<void> performReset();
  QCoro::Task<void> disposeEndpointIfRequested();
  QCoro::Task<LiveSessionAnswer> control(MeetingLiveControlType type);
  const MeetingLiveSessionSnapshot& requireSnapshot() const;
  void acceptResponse(const LiveSessionAnswer& response);
  void publishLiveSnapshot();
  void startWatch(const MeetingLiveSessionSnapshot& snapshot);
  void acceptEvent(const MeetingLiveEvent& event);
  void acceptRemoteCandidate(const voice::VoiceRealtimeIceCandidate& candidate);
  QCoro::Task<void> pumpRemoteCandidates(int epoch);
  void queueLocalCandidate(const voice::AudioEndpointIceCandidate& candidate);
  QCoro::Task<void> scheduleLocalCandidateDrain(QString negotiationGeneration);
  QCoro::Task<void> flushLocalCandidates(QString negotiationGeneration);
  void requireTransportGeneration(int generation) const;
  void handleTransportFailure(const QString& text, std::optional<int> generation = std::nullopt);
  QCoro::Task<void> failTransport(std::exception_ptr error, bool keepShownText = false);
  void onUnexpectedWatchEnd();
  QCoro::Task<void> settleAuthoritativeTerminal(MeetingLiveSessionState state);
  void setVisibleError(const std::exception_ptr& error);
  void setIdle();
  void startElapsedTimer();
  void freezeElapsed();
  QString recordingLanguage(const QString& meetingId) const;

  QCoro::Task<void> changeRecordingState(bool pause);
  [[nodiscard]] QString text(const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) const;
  void setError(std::optional<QString> text);
  [[nodiscard]] RecordingState recordingState() const;
  [[nodiscard]] std::shared_ptr<MeetingGateway> gateway() const;

  mutable core::state::Ref ref_;
  std::shared_ptr<voice::AudioEndpoint> endpoint_;
  // The live session's own watch: opened once per session, its end is the session's (the recording
  // stops safely), and nothing opens it again.
  core::connection::WatchReopener liveWatch_{QStringLiteral("WatchLiveSession"), {}};
  core::async::Timer elapsedTimer_;
  std::optional<MeetingLiveSessionSnapshot> snapshot_;
  std::shared_ptr<core::async::Completer<void>> firstReady_;
  std::deque<voice::AudioEndpointIceCandidate> remoteCandidates_;
  bool remotePumping_ = false;
  // Raised by every reset: a candidate chain of an older session stops.
  int candidateEpoch_ = 0;
  std::shared_ptr<core::async::Completer<void>> localDrain_;
  std::shared_ptr<core::async::Completer<void>> resetInFlight_;
  bool disposeEndpointRequested_ = false;
  bool endpointDisposed_ = false;
  std::deque<voice::AudioEndpointIceCandidate> pendingLocalCandidates_;
  quint64 localCandidateRevision_ = 0;
  quint64 remoteCandidateRevision_ = 0;
  quint64 lastEventSequence_ = 0;
  int transportGeneration_ = 0;
  QString negotiationGeneration_;
  bool remoteDescriptionApplied_ = false;
  bool busy_ = false;
  bool terminating_ = false;
  bool watchClosed_ = false;
  bool disposed_ = false;
  std::optional<std::chrono::milliseconds> segmentStartedAt_;
  std::chrono::milliseconds elapsedBeforeSegment_{0};
};

// The recorder of the whole app; disposed with its scope.
extern const core::state::Provider<std::shared_ptr<RecordingController>> recordingControllerProvider;

}  // namespace features::meeting
