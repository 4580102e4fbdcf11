// The recorder's transport: resets that never overlap, controls and answers ordered by revision,
// the watch with its contiguous events, the two candidate chains, and every teardown path.

#include "features/meeting/presentation/providers/recording_controller.h"

#include "core/async/combinators.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/meeting/domain/models/meeting_models.h"
#include "features/meeting/presentation/providers/meeting_providers.h"

#include <QUuid>

namespace features::meeting {

namespace {

using core::services::StateError;

// The logger is built on the first call and then shared, so it needs no order among static objects
// of other translation units.
const core::log::TaggedLogger& transportLog() {
  static const core::log::TaggedLogger log(QStringLiteral("MeetingRecording"));
  return log;
}

// Each call makes a new UUID, so two requests of the same session never carry the same id;
// control() and flushLocalCandidates() both take theirs here.
QString transportRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A terminal session gets no finish request from performReset(), and its arrival as an event
// starts settleAuthoritativeTerminal().
bool isTerminal(MeetingLiveSessionState state) {
  return state == MeetingLiveSessionState::completed || state == MeetingLiveSessionState::failed;
}

}  // namespace

// The first caller runs performReset() and the callers that come meanwhile wait on its completer,
// so two teardowns never interleave. Errors of the reset are swallowed, which lets a failure path
// go on to setIdle() afterwards.
QCoro::Task<void> RecordingController::resetTransport(bool disposeEndpoint) {
  auto self = shared_from_this();
  if (disposeEndpoint) {
    // The wish is recorded before the check for a running reset, so that a reset still waiting for
    // its finish answer sees it and disposes the endpoint instead of closing it.
    disposeEndpointRequested_ = true;
  }
  if (resetInFlight_) {
    // The copy keeps the completer alive, as the running reset drops the member before it
    // completes.
    const auto shared = resetInFlight_;
    co_await shared->wait();
    // The running reset may have passed its own disposal step before the flag was set. If it did
    // dispose, this call finds nothing left to do.
    if (disposeEndpoint) {
      co_await disposeEndpointIfRequested();
    }
    co_return;
  }
  const auto mine = std::make_shared<core::async::Completer<void>>();
  resetInFlight_ = mine;
  try {
    co_await performReset();
  } catch (...) {
    // A reset is best effort on every step; nothing of it reaches the caller.
  }
  // The member is cleared before the waiters wake, so a waiter that asks for another reset starts
  // a new one rather than waiting on a finished one.
  if (resetInFlight_ == mine) {
    resetInFlight_.reset();
  }
  mine->complete();
}

QCoro::Task<void> RecordingController::performReset() {
  // Set before the stop, so that an end of the stream seen from here on is not taken for a lost
  // connection by onUnexpectedWatchEnd().
  watchClosed_ = true;
  liveWatch_.stop();
  // The finish request takes its ids and revision from snapshot_, which is why the snapshot is
  // dropped only further down.
  if (snapshot_ && !isTerminal(snapshot_->state)) {
    try {
      // Bounded, so that the microphone is released even when the node agent does not answer.
      auto finish = control(MeetingLiveControlType::finish);
      (void)co_await core::async::withTimeout(std::move(finish),
                                              std::chrono::duration_cast<core::async::Duration>(kRecordingFinishLimit));
    } catch (...) {
      // Best effort and bounded: the endpoint is closed below either way.
    }
  }
  // Both flags are read after the finish wait, since a disposal may have been asked for during it.
  // An endpoint about to be disposed is not closed first.
  if (!disposeEndpointRequested_ && !endpointDisposed_) {
    auto endpoint = endpoint_;
    co_await endpoint->close();
  }
  co_await disposeEndpointIfRequested();
  snapshot_.reset();
  if (!disposed_) {
    ref_.read(meetingLiveSnapshotProvider.notifier()).setState(nullptr);
  }
  if (firstReady_ && !firstReady_->isCompleted()) {
    // A start waiting for the first ready snapshot fails at once instead of timing out.
    firstReady_->completeError(std::make_exception_ptr(StateError(QStringLiteral("会议 WebRTC 启动已被安全终止"))));  // visible-text-ok: an internal state error, shown as its public message
  }
  firstReady_.reset();
  remoteDescriptionApplied_ = false;
  pendingLocalCandidates_.clear();
  remoteCandidates_.clear();
  // Candidate loops suspended in a call compare their own epoch with this one: a loop begun at 4
  // that wakes to find 5 leaves the queues and revisions of the next session alone.
  ++candidateEpoch_;
  // All three counters restart at 0 because the next session counts its candidates and events from
  // 1 again.
  localCandidateRevision_ = 0;
  remoteCandidateRevision_ = 0;
  lastEventSequence_ = 0;
  negotiationGeneration_.clear();
}

// Both flags change before the wait, so a second caller arriving during the disposal returns at
// once and dispose() is called a single time.
QCoro::Task<void> RecordingController::disposeEndpointIfRequested() {
  if (!disposeEndpointRequested_ || endpointDisposed_) {
    co_return;
  }
  disposeEndpointRequested_ = false;
  endpointDisposed_ = true;
  auto endpoint = endpoint_;
  co_await endpoint->dispose();
}

// The reference points into snapshot_ and is good only until that is replaced or reset, so callers
// copy what they need before they suspend.
const MeetingLiveSessionSnapshot& RecordingController::requireSnapshot() const {
  if (!snapshot_) {
    throw StateError(QStringLiteral("会议 WebRTC 会话尚未创建"));  // visible-text-ok: an internal state error, shown as its public message
  }
  return *snapshot_;
}

// Sends one control request stamped with the held revision. The answer is returned unapplied; a
// caller that wants it in snapshot_ passes it to acceptResponse().
QCoro::Task<LiveSessionAnswer> RecordingController::control(MeetingLiveControlType type) {
  const auto& held = requireSnapshot();
  ControlLiveSessionRequest request{{transportRequestId(), held.sessionId, held.sessionGeneration, held.revision}, type};
  auto service = gateway();
  co_return co_await service->controlLiveSession(std::move(request));
}

// An error in the answer wins over its session, and an answer with neither is an error too. With
// revision 7 held, an answer at 6 is dropped silently and one at 7 or 8 replaces the snapshot.
void RecordingController::acceptResponse(const LiveSessionAnswer& response) {
  if (response.error) {
    throw response.error->publicFailure();
  }
  if (!response.session) {
    throw StateError(QStringLiteral("会议会话响应无效"));  // visible-text-ok: an internal state error, shown as its public message
  }
  if (snapshot_ && response.session->revision < snapshot_->revision) {
    return;
  }
  snapshot_ = response.session;
  publishLiveSnapshot();
}

// Readers get a copy of their own, so later changes to snapshot_ cannot alter what they hold.
void RecordingController::publishLiveSnapshot() {
  if (!disposed_ && snapshot_) {
    ref_.read(meetingLiveSnapshotProvider.notifier())
        .setState(std::make_shared<const MeetingLiveSessionSnapshot>(*snapshot_));
  }
}

void RecordingController::startWatch(const MeetingLiveSessionSnapshot& snapshot) {
  watchClosed_ = false;
  const WatchLiveSessionRequest request{snapshot.sessionId, snapshot.sessionGeneration, 0};
  // The watch's events reach this controller only while the watch (its member) is there.
  liveWatch_.setHooks({.open = [this, request](const core::connection::StreamKey& key) {
    // An error and a plain end of the stream take the same path: stop the watch, then let
    // onUnexpectedWatchEnd() decide whether the end was wanted. Only the error is logged.
    liveWatch_.listen(gateway()->watchLiveSession(key, request),
                      core::async::StreamHandlers<MeetingLiveEvent>{
                          .onData = [this](const MeetingLiveEvent& event) { acceptEvent(event); },
                          .onError =
                              [this](std::exception_ptr error) {
                                transportLog().w(QStringLiteral("会议状态流中断"), core::log::LogError::of(error));
                                liveWatch_.stop();
                                onUnexpectedWatchEnd();
                              },
                          .onDone =
                              [this] {
                                liveWatch_.stop();
                                onUnexpectedWatchEnd();
                              }});
  }});
  liveWatch_.restart();
}

// Applies one event of the watch. The coroutines started here are not awaited: they run up to
// their first suspension inside this call and finish later on their own.
void RecordingController::acceptEvent(const MeetingLiveEvent& event) {
  // After event 4 only 5 is accepted; a repeated 4 or a jump to 6 ends the recording, because a
  // gap could hide a candidate or a subtitle. The first event of a session must be 1.
  if (event.sequence != lastEventSequence_ + 1) {
    handleTransportFailure(text("meeting.recording.sequence_invalid", "会议事件顺序无效，录制已安全停止"));
    return;
  }
  lastEventSequence_ = event.sequence;
  if (const auto* incoming = std::get_if<MeetingLiveSessionSnapshot>(&event.payload)) {
    // Answers to requests also move snapshot_ forward, so an event may be older than what is held.
    // Such a snapshot is not stored, but its state is still examined below.
    if (!snapshot_ || incoming->revision >= snapshot_->revision) {
      snapshot_ = *incoming;
      publishLiveSnapshot();
    }
    if (isTerminal(incoming->state)) {
      settleAuthoritativeTerminal(incoming->state);
    } else if (incoming->state == MeetingLiveSessionState::ready && firstReady_ && !firstReady_->isCompleted()) {
      firstReady_->complete();
    }
  } else if (const auto* candidate = std::get_if<voice::VoiceRealtimeIceCandidate>(&event.payload)) {
    acceptRemoteCandidate(*candidate);
  } else if (const auto* subtitle = std::get_if<MeetingSubtitleUpdate>(&event.payload)) {
    auto item = subtitle->utterance;
    // The row stays partial until its source text is final.
    item.isPartial = !subtitle->sourceFinal;
    ref_.read(utteranceListProvider.notifier()).appendFromEvent(std::move(item));
  } else if (const auto* failure = std::get_if<voice::NodeError>(&event.payload)) {
    failTransport(std::make_exception_ptr(failure->publicFailure()));
  }
}

// The expected revision is counted here rather than taken from the candidate: after two accepted
// candidates the third must carry 3, otherwise the transport is torn down.
void RecordingController::acceptRemoteCandidate(const voice::VoiceRealtimeIceCandidate& candidate) {
  ++remoteCandidateRevision_;
  if (candidate.candidateRevision != remoteCandidateRevision_) {
    handleTransportFailure(text("meeting.recording.remote_order_invalid", "远端音频协商顺序无效，录制已安全停止"));
    return;
  }
  remoteCandidates_.push_back({candidate.candidate, candidate.sdpMid, static_cast<int>(candidate.sdpMlineIndex),
                               candidate.endOfCandidates});
  // A running pump looks at the queue again after each candidate, so it also takes this one. A
  // second pump could hand candidates over out of order.
  if (!remotePumping_) {
    pumpRemoteCandidates(candidateEpoch_);
  }
}

// Hands the queued candidates to the endpoint one at a time, waiting for each. It stops when the
// queue is empty, a candidate fails or a reset changes the epoch.
QCoro::Task<void> RecordingController::pumpRemoteCandidates(int epoch) {
  auto self = shared_from_this();
  remotePumping_ = true;
  std::exception_ptr failure;
  while (epoch == candidateEpoch_ && !remoteCandidates_.empty()) {
    // Copied and removed before the wait, because a reset may clear the queue while the endpoint
    // works.
    const auto next = remoteCandidates_.front();
    remoteCandidates_.pop_front();
    try {
      auto endpoint = endpoint_;
      co_await endpoint->addRemoteCandidate(next);
    } catch (...) {
      failure = std::current_exception();
      break;
    }
  }
  remotePumping_ = false;
  // A failure from an earlier epoch belongs to a session already torn down and must not end the
  // current one.
  if (failure && epoch == candidateEpoch_) {
    co_await failTransport(failure);
  } else if (epoch != candidateEpoch_ && !remoteCandidates_.empty()) {
    // Candidates of the new session that arrived while this pump was suspended started no pump of
    // their own, as remotePumping_ was still set. They are picked up here under the current epoch.
    pumpRemoteCandidates(candidateEpoch_);
  }
}

// Candidates found before the remote description is applied are held in the queue and go out with
// the first drain; without a session they are dropped.
void RecordingController::queueLocalCandidate(const voice::AudioEndpointIceCandidate& candidate) {
  if (disposed_ || terminating_ || !snapshot_) {
    return;
  }
  pendingLocalCandidates_.push_back(candidate);
  if (remoteDescriptionApplied_) {
    scheduleLocalCandidateDrain(negotiationGeneration_);
  }
}

// Lets one drain run at a time, so revisions leave in order. The generation is taken by value
// because a reset clears the member while this coroutine may be suspended.
QCoro::Task<void> RecordingController::scheduleLocalCandidateDrain(QString negotiationGeneration) {
  auto self = shared_from_this();
  negotiationGeneration_ = negotiationGeneration;
  if (localDrain_) {
    // The running drain re-reads the queue until it is empty.
    const auto running = localDrain_;
    co_await running->wait();
    co_return;
  }
  const auto mine = std::make_shared<core::async::Completer<void>>();
  localDrain_ = mine;
  // Taken before the flush, so that an error surfacing after a reset is dropped instead of failing
  // the next session.
  const int epoch = candidateEpoch_;
  std::exception_ptr failure;
  try {
    co_await flushLocalCandidates(negotiationGeneration);
  } catch (...) {
    failure = std::current_exception();
  }
  if (localDrain_ == mine) {
    localDrain_.reset();
  }
  mine->complete();
  if (failure && epoch == candidateEpoch_) {
    co_await failTransport(failure);
  }
}

// Sends the queue one request at a time and applies each answer before building the next request.
// An error answer is thrown by acceptResponse() and reaches scheduleLocalCandidateDrain().
QCoro::Task<void> RecordingController::flushLocalCandidates(QString negotiationGeneration) {
  const int epoch = candidateEpoch_;
  while (epoch == candidateEpoch_ && !pendingLocalCandidates_.empty()) {
    const auto candidate = pendingLocalCandidates_.front();
    pendingLocalCandidates_.pop_front();
    // Read again on every pass, since the answer just accepted may have raised the revision the
    // next request has to name.
    const auto& held = requireSnapshot();
    AddLiveRemoteCandidateRequest request;
    request.target = {transportRequestId(), held.sessionId, held.sessionGeneration, held.revision};
    request.candidate.candidate = candidate.candidate;
    request.candidate.sdpMid = candidate.sdpMid;
    request.candidate.sdpMlineIndex = static_cast<quint32>(candidate.sdpMLineIndex);
    request.candidate.endOfCandidates = candidate.endOfCandidates;
    request.candidate.iceGeneration = negotiationGeneration;
    // Counted up before use, so the first candidate carries 1; the number is spent even if the
    // call fails.
    request.candidate.candidateRevision = ++localCandidateRevision_;
    auto service = gateway();
    const auto answer = co_await service->addLiveRemoteCandidate(std::move(request));
    if (epoch != candidateEpoch_) {
      co_return;  // the session went meanwhile
    }
    acceptResponse(answer);
  }
}

// A start calls this with the generation it began under. If it began at 3 and a failure raised the
// counter to 4, the check throws and the start goes no further.
void RecordingController::requireTransportGeneration(int generation) const {
  if (disposed_ || generation != transportGeneration_) {
    throw StateError(QStringLiteral("会议 WebRTC 启动已被安全终止"));  // visible-text-ok: an internal state error, shown as its public message
  }
}

// Reports a failure with a text of its own. A caller that passes a generation is ignored once that
// generation has passed.
void RecordingController::handleTransportFailure(const QString& message, std::optional<int> generation) {
  if (disposed_ || terminating_ || (generation && *generation != transportGeneration_)) {
    return;
  }
  setError(message);
  // The text is already shown, so failTransport() is told not to replace it with the public
  // message of the exception.
  failTransport(std::make_exception_ptr(StateError(message)), true);
}

// Tears down after a failure: show the error, stop the clock, reset, go idle.
QCoro::Task<void> RecordingController::failTransport(std::exception_ptr error, bool keepShownText) {
  if (disposed_ || terminating_) {
    co_return;
  }
  auto self = shared_from_this();
  // Set before the first suspension, so the further failures and stream ends that a teardown
  // brings about do not start a second one. It is cleared only after the idle state is written.
  terminating_ = true;
  ++transportGeneration_;
  if (!keepShownText) {
    setVisibleError(error);
  }
  elapsedTimer_.cancel();
  co_await resetTransport();
  setIdle();
  terminating_ = false;
}

void RecordingController::onUnexpectedWatchEnd() {
  if (watchClosed_ || terminating_) {
    return;
  }
  handleTransportFailure(text("meeting.recording.stream_lost", "录制状态连接已中断，本机麦克风已关闭"));
}

// Follows the session's own end, so completion shows no error and only failed does. Once the
// terminal snapshot is held, the reset sends no finish request.
QCoro::Task<void> RecordingController::settleAuthoritativeTerminal(MeetingLiveSessionState state) {
  if (terminating_) {
    co_return;
  }
  auto self = shared_from_this();
  watchClosed_ = true;
  terminating_ = true;
  ++transportGeneration_;
  if (state == MeetingLiveSessionState::failed) {
    setVisibleError(std::make_exception_ptr(StateError(QStringLiteral("会议录制会话已失败，本机麦克风已关闭"))));  // visible-text-ok: an internal state error, shown as its public message
  }
  elapsedTimer_.cancel();
  co_await resetTransport();
  setIdle();
  terminating_ = false;
}

void RecordingController::setVisibleError(const std::exception_ptr& error) {
  setError(core::services::publicErrorMessage(error));
}

// Runs after a wait, during which the controller may have been disposed; then no provider is
// written.
void RecordingController::setIdle() {
  if (disposed_) {
    return;
  }
  segmentStartedAt_.reset();
  ref_.read(recordingStateProvider.notifier()).setState(RecordingState::idle);
  ref_.read(recordingMeetingIdProvider.notifier()).setState(std::nullopt);
}

}  // namespace features::meeting
