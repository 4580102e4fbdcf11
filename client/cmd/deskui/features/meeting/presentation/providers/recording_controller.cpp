/*
 * Runs a live meeting recording by pairing a session on the node agent, reached through the
 * gateway, with a local WebRTC audio endpoint. A start creates the session, answers its offer,
 * waits for readiness and then sends the start control; pause, resume and finish are later
 * controls on that session. Results reach the interface through providers for state, elapsed time,
 * meeting id and last error. Since every operation suspends, three shared values keep them apart:
 * busy_ refuses overlapping starts and controls, terminating_ refuses a second stop, and
 * transportGeneration_ marks earlier work and callbacks as outdated. Providers are written only
 * while disposed_ is false in the paths that check it.
 */
#include "features/meeting/presentation/providers/recording_controller.h"

#include "core/feedback/caught_failure.h"
#include "core/async/combinators.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/meeting/presentation/providers/meeting_postprocess_follow.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/providers/webrtc_processing.h"
#include "features/voice/domain/tessel_webrtc_audio_endpoint.h"

#include <QCryptographicHash>
#include <QUuid>

namespace features::meeting {

namespace {

using core::services::StateError;

const core::log::TaggedLogger& recordingLog() {
  static const core::log::TaggedLogger log(QStringLiteral("MeetingRecording"));
  return log;
}

QString freshRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Builds the preference list with the local plugin as last resort. nodeBuiltinFree is never sent
// on: it yields just {localPlugin}, as does localPlugin itself, which also avoids listing the
// plugin twice. Any other engine X gives {X, localPlugin}.
std::vector<MeetingTranslationEngine> translationEngineOrder(MeetingTranslationEngine engine) {
  if (engine == MeetingTranslationEngine::nodeBuiltinFree || engine == MeetingTranslationEngine::localPlugin) {
    return {MeetingTranslationEngine::localPlugin};
  }
  return {engine, MeetingTranslationEngine::localPlugin};
}

}  // namespace

MeetingAudioEndpointFactory defaultMeetingAudioEndpointFactory() {
  return [] { return std::make_shared<voice::TesselWebRtcAudioEndpoint>(); };
}

// The endpoint initialiser reads through ref_, so ref_ has to be declared before endpoint_ in the
// class: members are initialised in declaration order. The factory is called once here.
RecordingController::RecordingController(core::state::Ref ref)
    : ref_(std::move(ref)), endpoint_(ref_.read(meetingAudioEndpointFactoryProvider)()) {}

RecordingController::~RecordingController() = default;

std::shared_ptr<MeetingGateway> RecordingController::gateway() const { return ref_.read(meetingGatewayProvider); }

RecordingState RecordingController::recordingState() const { return ref_.read(recordingStateProvider); }

// Keys are plain ASCII, but the fallbacks hold Chinese text and must be decoded as UTF-8; args
// fill placeholders such as {error}.
QString RecordingController::text(const char* key, const char* fallback, const core::i18n::I18nArgs& args) const {
  return meetingText(ref_.read(core::i18n::effectiveI18nProvider), QString::fromLatin1(key), QString::fromUtf8(fallback),
                     args);
}

void RecordingController::setError(std::optional<QString> message) {
  if (!disposed_) {
    ref_.read(recordingLastErrorProvider.notifier()).setState(std::move(message));
  }
}

// Picks the source language for a meeting. The meeting's own code is used unless it is blank, the
// meeting is not in the loaded list, or the user set the language explicitly; in those cases the
// setting applies. Example: meeting "ja" with a non-explicit setting "en" gives "ja", and with an
// explicit one gives "en".
QString RecordingController::recordingLanguage(const QString& meetingId) const {
  const bool bilingual = ref_.read(bilingualSubtitlesProvider);
  const QString setting = ref_.read(meetingSourceLanguageProvider);
  QString language;
  if (const auto list = ref_.read(meetingListProvider).valueOrNone()) {
    for (const auto& meeting : *list) {
      if (meeting.id == meetingId) {
        language = meeting.languageCode.trimmed();
        break;
      }
    }
  }
  if (ref_.read(meetingSourceLanguageExplicitProvider) || language.isEmpty()) {
    language = setting;
  }
  if (!bilingual) {
    return language;
  }
  // Bilingual subtitles need a concrete source language, so "auto" from the meeting gives way to
  // the setting: "auto" with setting "en" becomes "en". If both are "auto" this throws, and
  // startRecording reports it as a failed start before any session is created.
  if (language == QLatin1String("auto")) {
    if (setting == QLatin1String("auto")) {
      throw StateError(QStringLiteral("双语字幕需要明确选择原始语言"));  // visible-text-ok: an internal state error, shown as its public message
    }
    language = setting;
  }
  return language;
}

// Returns nullopt once recording runs, otherwise a failure ready to be shown. The recording state
// changes only at the very end, so a start that fails midway leaves no state to undo beyond the
// transport.
QCoro::Task<std::optional<core::feedback::CaughtFailure>> RecordingController::startRecording(QString meetingId) {
  auto self = shared_from_this();
  if (busy_ || recordingState() != RecordingState::idle) {
    // Refused here before anything is asked of the node agent: nothing failed there.
    co_return core::feedback::localRefusal(text("meeting.recording.busy", "录制操作正在进行中，请稍候"),
                                           core::feedback::LocalNextStep::waitForCurrent);
  }
  // Set before the first suspension, so a second call arriving while this one waits is refused
  // above.
  busy_ = true;
  terminating_ = false;
  // C++ does not allow co_await inside a catch handler, so the exception is kept here and the
  // transport is torn down after the handler ends. The other operations use the same pattern.
  std::exception_ptr failure;
  QString language;
  try {
    co_await resetTransport();
    // This start keeps its own number. stopRecording raises the counter, so a comparison with the
    // local copy tells whether the start has been overtaken.
    const int generation = ++transportGeneration_;
    setError(std::nullopt);
    if (!disposed_) ref_.read(meetingPostprocessFollowProvider.notifier()).clear();

    const bool bilingual = ref_.read(bilingualSubtitlesProvider);
    const bool headphone = ref_.read(headphoneLiveTranslationProvider);
    language = recordingLanguage(meetingId);

    CreateLiveSessionRequest create;
    create.requestId = freshRequestId();
    auto& config = create.config;
    config.meetingId = meetingId;
    config.languageCode = language;
    config.enableInterimResults = true;
    config.endOfSpeechSilenceMs = 800;
    config.audioProcessing = voiceProcessingRequest();
    config.translation.mode = bilingual ? MeetingTranslationMode::bilingual : MeetingTranslationMode::disabled;
    config.translation.targetLanguage = bilingual ? ref_.read(meetingTargetLanguageProvider) : QString();
    config.translation.preferredEngines = translationEngineOrder(ref_.read(meetingTranslationEngineProvider));
    config.interpretationEnabled = headphone;
    auto service = gateway();
    const auto created = co_await service->createLiveSession(create);
    if (created.error) {
      throw created.error->publicFailure();
    }
    if (!created.session || !created.localOffer) {
      throw StateError(QStringLiteral("Node 未能创建会议 WebRTC 会话"));  // visible-text-ok: an internal state error, shown as its public message
    }
    const auto& session = *created.session;
    const auto& offer = *created.localOffer;
    // Stored before the endpoint opens: from here on stopRecording finds a session to finish even
    // though the recording state is still idle.
    snapshot_ = session;
    publishLiveSnapshot();
    firstReady_ = std::make_shared<core::async::Completer<void>>();

    voice::AudioEndpointOpenRequest open;
    open.offerSdp = offer.sdp;
    open.inputDeviceId = ref_.read(selectedInputDeviceIdProvider);
    open.outputDeviceId = ref_.read(selectedOutputDeviceIdProvider);
    // The controller holds the endpoint and the endpoint receives these callbacks, so a strong
    // pointer here could form a cycle that keeps both alive.
    std::weak_ptr<RecordingController> weak = self;
    voice::AudioEndpointCallbacks callbacks;
    callbacks.onConnectionState = [weak, generation](voice::AudioEndpointConnectionState state) {
      auto controller = weak.lock();
      if (controller && (state == voice::AudioEndpointConnectionState::failed ||
                         state == voice::AudioEndpointConnectionState::disconnected)) {
        controller->handleTransportFailure(
            controller->text("meeting.recording.connection_lost", "音频连接已中断，录制已安全停止"), generation);
      }
    };
    callbacks.onTopologyChanged = [weak, generation] {
      if (auto controller = weak.lock()) {
        controller->handleTransportFailure(controller->text("meeting.recording.device_changed",
                                                            "音频设备已变化，录制已安全停止，请重新选择设备"),
                                           generation);
      }
    };
    // Candidates can appear while open() is still running, before the node agent has the answer,
    // so they are queued and drained once the remote description has been applied.
    callbacks.onLocalCandidate = [weak](voice::AudioEndpointIceCandidate candidate) {
      if (auto controller = weak.lock()) controller->queueLocalCandidate(candidate);
    };
    auto endpoint = endpoint_;
    const auto connection = co_await endpoint->open(std::move(open), std::move(callbacks));
    // Repeated after the awaits below because stopRecording does not look at busy_ and can run
    // while this start is suspended.
    requireTransportGeneration(generation);

    SetLiveRemoteDescriptionRequest answer;
    answer.target = {freshRequestId(), session.sessionId, session.sessionGeneration, session.revision};
    answer.description.type = voice::VoiceRealtimeSdpType::answer;
    answer.description.sdp = connection.answerSdp;
    // The digest covers the UTF-8 bytes of the same SDP string sent above; hashing another
    // encoding or an edited copy would not match.
    answer.description.sha256 =
        QCryptographicHash::hash(connection.answerSdp.toUtf8(), QCryptographicHash::Sha256);
    answer.description.negotiationGeneration = offer.negotiationGeneration;
    answer.audioProcessing = meetingProcessingResult(connection.processing);
    const auto accepted = co_await service->setLiveRemoteDescription(answer);
    acceptResponse(accepted);
    requireTransportGeneration(generation);
    // Must precede the drain, which sends candidates belonging to the description just accepted.
    remoteDescriptionApplied_ = true;
    co_await scheduleLocalCandidateDrain(offer.negotiationGeneration);
    requireTransportGeneration(generation);
    startWatch(session);

    // Two separate waits follow, first for the audio connection and then for firstReady_, each
    // with its own full kRecordingReadyLimit; together they can take up to twice that limit.
    auto ready = connection.ready();
    co_await core::async::withTimeout(std::move(ready), std::chrono::duration_cast<core::async::Duration>(kRecordingReadyLimit));
    // Read again after the wait, since firstReady_ may have been cleared meanwhile. The local copy
    // keeps the completer alive while its future is awaited.
    const auto firstReady = firstReady_;
    if (!firstReady) {
      throw StateError(QStringLiteral("会议 WebRTC 启动已被安全终止"));  // visible-text-ok: an internal state error, shown as its public message
    }
    co_await core::async::withTimeout(firstReady->future(),
                                      std::chrono::duration_cast<core::async::Duration>(kRecordingReadyLimit));
    requireTransportGeneration(generation);
    const auto started = co_await control(MeetingLiveControlType::start);
    acceptResponse(started);
    requireTransportGeneration(generation);

    ref_.read(recordingStateProvider.notifier()).setState(RecordingState::recording);
    ref_.read(recordingMeetingIdProvider.notifier()).setState(meetingId);
    ref_.read(recordingElapsedProvider.notifier()).setState(std::chrono::milliseconds(0));
    // Elapsed time is the sum of finished segments plus the running one; a new recording starts
    // with a zero base and one open segment.
    segmentStartedAt_ = core::async::elapsed();
    elapsedBeforeSegment_ = std::chrono::milliseconds(0);
    startElapsedTimer();
    recordingLog().i(QStringLiteral("WebRTC 会议录制已开始: meeting=") + meetingId + QStringLiteral(" language=") + language);
    busy_ = false;
    co_return std::nullopt;
  } catch (...) {
    failure = std::current_exception();
  }
  recordingLog().e(QStringLiteral("启动 WebRTC 会议录制失败"), core::log::LogError::of(failure));
  // Cleanup comes before the error is published. If cleanup itself throws, busy_ is still released
  // so later starts are not blocked, and the caller gets that exception instead of a returned
  // failure.
  try {
    co_await resetTransport();
  } catch (...) {
    busy_ = false;
    throw;
  }
  const QString message = text("meeting.recording.start_failed_with_error", "启动录制失败：{error}",
                               {{QStringLiteral("error"), core::services::publicErrorMessage(failure)}});
  setError(message);
  busy_ = false;
  co_return core::feedback::publicFailureTold(failure, message);
}

// Shared by pause and resume. Pausing needs the recording state and resuming the paused state;
// otherwise, or while another operation is busy, the call returns without an error.
QCoro::Task<void> RecordingController::changeRecordingState(bool pause) {
  auto self = shared_from_this();
  const auto state = recordingState();
  if (busy_ || (pause ? state != RecordingState::recording : state != RecordingState::paused)) {
    co_return;
  }
  busy_ = true;
  std::exception_ptr failure;
  try {
    const auto answer =
        co_await control(pause ? MeetingLiveControlType::pause : MeetingLiveControlType::resume);
    acceptResponse(answer);
    if (pause) {
      elapsedTimer_.cancel();
      // The time on display becomes the base for the next segment, so the pause itself is not
      // counted. Paused at 12 s and resumed for 3 s, the display reads 15 s.
      elapsedBeforeSegment_ = ref_.read(recordingElapsedProvider);
      segmentStartedAt_.reset();
      ref_.read(recordingStateProvider.notifier()).setState(RecordingState::paused);
    } else {
      segmentStartedAt_ = core::async::elapsed();
      startElapsedTimer();
      ref_.read(recordingStateProvider.notifier()).setState(RecordingState::recording);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The session is given up: the microphone must not stay open behind a failed control.
    setVisibleError(failure);
    elapsedTimer_.cancel();
    try {
      co_await resetTransport();
    } catch (...) {
      // Best effort: the failure is shown above and the session is given up either way.
    }
    setIdle();
  }
  busy_ = false;
}

QCoro::Task<void> RecordingController::pauseRecording() { co_await changeRecordingState(true); }

QCoro::Task<void> RecordingController::resumeRecording() { co_await changeRecordingState(false); }

// The direction comes from the session snapshot, not from a local flag. Unlike a failed pause or
// resume, a failure here is only shown: the session and the recording go on.
QCoro::Task<void> RecordingController::toggleInterpretation() {
  auto self = shared_from_this();
  if (busy_ || !snapshot_ || !snapshot_->interpretationAvailable) {
    co_return;
  }
  busy_ = true;
  std::exception_ptr failure;
  try {
    const auto answer = co_await control(snapshot_->interpretationEnabled ? MeetingLiveControlType::disableInterpretation
                                                                          : MeetingLiveControlType::enableInterpretation);
    acceptResponse(answer);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    setVisibleError(failure);
  }
  busy_ = false;
}

// Ends a recording, a paused one or a start still in progress, as busy_ is deliberately not
// consulted. Returns false if another stop is running or if finishing or starting the
// postprocessing failed; the local session is given up in the failure case too.
QCoro::Task<bool> RecordingController::stopRecording(bool startPostprocessAfter) {
  auto self = shared_from_this();
  if (terminating_) {
    co_return false;
  }
  // With no session and an idle state there is nothing to finish, but the endpoint is still closed
  // unless it has been disposed of.
  if (!snapshot_ && recordingState() == RecordingState::idle) {
    auto endpoint = endpoint_;
    if (!endpointDisposed_) co_await endpoint->close();
    co_return true;
  }
  terminating_ = true;
  // Raised before any await, so a suspended start and the transport callbacks created with the
  // older number no longer match.
  ++transportGeneration_;
  // The recording ends when its stop is confirmed: the time shown stands while the node agent finishes.
  freezeElapsed();
  const auto meetingId = ref_.read(recordingMeetingIdProvider);
  bool complete = true;
  std::exception_ptr failure;
  try {
    if (snapshot_) {
      // Bounded: a node agent that does not answer never keeps the microphone open.
      auto finish = control(MeetingLiveControlType::finish);
      const auto answer = co_await core::async::withTimeout(
          std::move(finish), std::chrono::duration_cast<core::async::Duration>(kRecordingFinishLimit));
      acceptResponse(answer);
    }
    // Sharing the try with finish means a rejected or timed-out finish skips postprocessing, and a
    // failure here also makes the result false.
    if (startPostprocessAfter && meetingId) {
      co_await ref_.read(meetingPostprocessFollowProvider.notifier()).start(*meetingId);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    setVisibleError(failure);
    complete = false;
  }
  try {
    co_await resetTransport();
  } catch (...) {
    // Best effort: the session ends and the microphone is released either way.
  }
  elapsedTimer_.cancel();
  setIdle();
  // The stop changed the meeting's data, so the list and the utterances are loaded anew. After
  // disposal the providers are left alone.
  if (!disposed_) {
    auto list = &ref_.read(meetingListProvider.notifier());
    list->refresh();
    ref_.invalidate(utteranceListProvider);
  }
  terminating_ = false;
  co_return complete;
}

QCoro::Task<void> RecordingController::emergencyStop() { co_await stopRecording(false); }

// Publishes the devices split into inputs and outputs. Both kinds must be present: if either is
// missing, it counts as a failure and both lists are emptied, even if the other kind was found.
QCoro::Task<void> RecordingController::refreshInputDevices() {
  auto self = shared_from_this();
  std::exception_ptr failure;
  try {
    auto endpoint = endpoint_;
    const auto devices = co_await endpoint->enumerateDevices();
    QList<InputDevice> inputs;
    QList<InputDevice> outputs;
    for (const auto& device : devices) {
      (device.kind == voice::AudioEndpointDeviceKind::input ? inputs : outputs).append({device.deviceId, device.label});
    }
    if (inputs.isEmpty() || outputs.isEmpty()) {
      throw voice::AudioEndpointException(voice::AudioEndpointFailureKind::deviceUnavailable,
                                          QStringLiteral("没有可用的会议输入或输出设备"));  // visible-text-ok: an internal state error, shown as its public message
    }
    // The controller may have been disposed of during enumeration.
    if (disposed_) co_return;
    ref_.read(audioInputDevicesProvider.notifier()).setState(inputs);
    ref_.read(audioOutputDevicesProvider.notifier()).setState(outputs);
    // An unset selection means the system default. If the chosen id is no longer listed, it is
    // unset and a notice shown: "B" chosen with only "A" and "C" present is cleared. When
    // microphone and speaker are both gone, the speaker notice replaces the microphone one.
    const auto clearMissing = [&](const auto& selected, const QList<InputDevice>& list, const QString& notice) {
      const auto id = ref_.read(selected);
      if (id && std::none_of(list.begin(), list.end(), [&](const InputDevice& d) { return d.id == *id; })) {
        ref_.read(selected.notifier()).setState(std::nullopt);
        setError(notice);
      }
    };
    clearMissing(selectedInputDeviceIdProvider, inputs,
                 text("meeting.recording.mic_removed", "所选麦克风已移除，已恢复为系统默认设备"));
    clearMissing(selectedOutputDeviceIdProvider, outputs,
                 text("meeting.recording.speaker_removed", "所选扬声器已移除，已恢复为系统默认设备"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    recordingLog().e(QStringLiteral("枚举 WebRTC 输入设备失败"), core::log::LogError::of(failure));
    if (!disposed_) {
      ref_.read(audioInputDevicesProvider.notifier()).setState({});
      ref_.read(audioOutputDevicesProvider.notifier()).setState({});
      setError(core::services::publicErrorMessage(failure));
    }
  }
}

// Repeated calls return at once. The flag is set before the await, so operations that resume
// during the teardown see it and skip their guarded provider writes.
QCoro::Task<void> RecordingController::dispose() {
  if (disposed_) {
    co_return;
  }
  auto self = shared_from_this();
  disposed_ = true;
  elapsedTimer_.cancel();
  co_await resetTransport(true);
}

// Publishes an exact final figure rather than the last tick: a base of 60 s and a segment open for
// 4.7 s give 64.7 s. While paused no segment is open, so the displayed time stays as it is.
void RecordingController::freezeElapsed() {
  elapsedTimer_.cancel();
  if (segmentStartedAt_ && !disposed_) {
    ref_.read(recordingElapsedProvider.notifier())
        .setState(elapsedBeforeSegment_ + std::chrono::duration_cast<std::chrono::milliseconds>(
                                              core::async::elapsed() - *segmentStartedAt_));
  }
  segmentStartedAt_.reset();
}

// Each tick recomputes the total from the segment's start instead of adding a second, so late or
// missed ticks do not accumulate as drift. The weak pointer keeps the timer, held by the
// controller, from keeping its owner alive.
void RecordingController::startElapsedTimer() {
  std::weak_ptr<RecordingController> weak = shared_from_this();
  elapsedTimer_ = core::async::periodic(std::chrono::seconds(1), [weak] {
    auto self = weak.lock();
    if (!self || self->disposed_ || !self->segmentStartedAt_) {
      return;
    }
    const auto now = core::async::elapsed();
    self->ref_.read(recordingElapsedProvider.notifier())
        .setState(self->elapsedBeforeSegment_ +
                  std::chrono::duration_cast<std::chrono::milliseconds>(now - *self->segmentStartedAt_));
  });
}

}  // namespace features::meeting

namespace features::meeting {

// Provides a factory rather than an endpoint, so each controller obtains its own.
const core::state::Provider<MeetingAudioEndpointFactory> meetingAudioEndpointFactoryProvider(
    [](core::state::Ref&) { return defaultMeetingAudioEndpointFactory(); },
    {.name = "meetingAudioEndpointFactoryProvider"});

const core::state::Provider<std::shared_ptr<RecordingController>> recordingControllerProvider(
    [](core::state::Ref& ref) {
      // Has to be owned by a shared_ptr, because the controller's coroutines call shared_from_this
      // to stay alive while suspended. The dispose callback holds a reference too, so the
      // controller still exists when it runs.
      auto controller = std::make_shared<RecordingController>(ref);
      ref.onDispose([controller] { controller->dispose(); });
      return controller;
    },
    {.name = "recordingControllerProvider"});

}  // namespace features::meeting
