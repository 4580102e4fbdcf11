/*
 * Runs one realtime voice session between the node agent and the local audio endpoint. An attempt
 * checks capabilities and policy, creates the session, opens the endpoint with the agent's offer,
 * then sends the answer, the candidates and the endpoint report. Those calls and the controls pass
 * through enqueueMutation, so that each carries the revision left by the one before it, and a
 * close drains that queue before it ends the session. Callbacks and answers carry the generation
 * of their attempt, which isCurrent checks. Impl holds the shared state and outlives the
 * controller while a coroutine still needs it.
 */
#include "features/voice/domain/voice_session_controller.h"

#include "core/async/frame.h"
#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/voice/domain/speech_support.h"
#include "features/voice/domain/voice_session_controller_impl.h"
#include "features/voice/domain/voice_session_validation.h"

#include <QCoreApplication>
#include <QUuid>

namespace features::voice {

using core::services::StateError;

namespace {

// Builds the exception without throwing it, so that a plain message and a caught failure can both
// serve as a close reason.
std::exception_ptr stateError(const QString& message) { return std::make_exception_ptr(StateError(message)); }

}  // namespace

// Both parameters are taken by value because runAttempt also starts this without awaiting it: the
// coroutine has to own what it uses after the caller has returned. A snapshot without ids or with
// a revision of 0 names no session that could be closed and is skipped.
QCoro::Task<void> closeCreatedVoiceSession(std::shared_ptr<VoiceSessionGateway> gateway,
                                           VoiceRealtimeSessionSnapshot snapshot) {
  if (core::utils::isBlank(snapshot.sessionId) || core::utils::isBlank(snapshot.sessionGeneration) ||
      voiceRevision(snapshot) <= 0) {
    co_return;
  }
  try {
    co_await gateway->close(CloseVoiceRealtimeSessionRequest{newRequestId(), core::utils::trimmed(snapshot.sessionId),
                                                              core::utils::trimmed(snapshot.sessionGeneration),
                                                              snapshot.revision});
  } catch (...) {
    // Best effort: the node agent expires a session that nobody watches.
  }
}

void VoiceSessionController::Impl::publish() {
  if (owner != nullptr && !disposed) {
    owner->setState(state);
  }
}

// The reference points into the snapshot member, so it holds only until the next acceptSnapshot or
// the reset at the end of a close. Copy it when the value is needed across a co_await.
const VoiceRealtimeSessionSnapshot& VoiceSessionController::Impl::requireSnapshot() const {
  if (!snapshot) {
    throw StateError(QStringLiteral("实时语音会话尚未创建"));
  }
  return *snapshot;
}

// The task is dropped on purpose. A QCoro task starts at once, so the generation has already moved
// on when this returns, unless another close is in flight; the rest of the close runs on by
// itself.
void VoiceSessionController::Impl::closeWith(std::exception_ptr reason) { close(std::move(reason)); }

void VoiceSessionController::Impl::closeWith(const QString& message) { close(stateError(message)); }

// Each caller makes itself the tail before it first suspends, so work runs in the order of the
// calls. With A running, B waits for A's completer and C for B's. Must not be awaited from inside
// queued work: that work would wait for its own end.
QCoro::Task<void> VoiceSessionController::Impl::enqueueMutation(std::function<QCoro::Task<void>()> work) {
  auto self = shared_from_this();
  auto previous = mutationTail;
  auto mine = std::make_shared<core::async::Completer<void>>();
  mutationTail = mine;
  if (previous) {
    co_await previous->wait();  // never fails: a tail only completes
  }
  std::exception_ptr failure;
  try {
    auto task = work();
    co_await task;
  } catch (...) {
    failure = std::current_exception();
  }
  // Completed before the rethrow, also after a failure: the failure belongs to this caller alone
  // and must not block the work queued behind it.
  mine->complete();
  // A later caller may have become the tail in the meantime; clearing it then would let the next
  // work overtake that caller.
  if (mutationTail == mine) {
    mutationTail.reset();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

// Takes in a snapshot from a call's answer. One that reconciliation ignores changes nothing and
// publishes nothing, so an answer overtaken by a newer event cannot move the session back.
void VoiceSessionController::Impl::acceptSnapshot(const VoiceRealtimeSessionSnapshot& incoming, quint64 g) {
  if (!isCurrent(g)) {
    // The answers of the calls that a close drains still move the revision that the close carries,
    // or the node agent refuses the close as stale and keeps the session. The state stays as is.
    if (closing && g == drainingGeneration && snapshot &&
        reconcileVoiceSnapshot(snapshot, incoming) != VoiceSnapshotDecision::ignore) {
      snapshot = incoming;
    }
    return;
  }
  if (reconcileVoiceSnapshot(snapshot, incoming) == VoiceSnapshotDecision::ignore) {
    return;
  }
  snapshot = incoming;
  state.phase = voiceSessionPhaseFor(incoming.state);
  state.snapshot = incoming;
  state.error = nullptr;
  publish();
}

// The endpoint state is published before the close starts. The close advances the generation, so
// when the endpoint reports failed and then closed, the second report is no longer current and the
// first reason stands.
void VoiceSessionController::Impl::onEndpointState(quint64 g, AudioEndpointConnectionState endpointState) {
  if (!isCurrent(g)) {
    return;
  }
  state.endpointState = endpointState;
  publish();
  if (endpointState == AudioEndpointConnectionState::failed || endpointState == AudioEndpointConnectionState::closed ||
      endpointState == AudioEndpointConnectionState::disconnected) {
    closeWith(QStringLiteral("WebRTC 音频连接已中断"));
  }
}

// Takes a candidate from the endpoint. Until the answer is submitted it waits in
// pendingLocalCandidates, and runAttempt flushes the list afterwards. A candidate that the
// sequence of this attempt refuses ends the session.
void VoiceSessionController::Impl::queueLocalCandidate(quint64 g, const AudioEndpointIceCandidate& candidate) {
  if (!isCurrent(g)) {
    return;
  }
  if (localIce && localIce->generation == g && localIce->accept(candidate)) {
    pendingLocalCandidates.push_back(candidate);
    if (answerSubmitted) {
      flushCandidates(g);
    }
    return;
  }
  closeWith(QStringLiteral("Tessel ICE candidate 形态或顺序无效"));
}

void VoiceSessionController::Impl::flushCandidates(quint64 g) {
  while (!pendingLocalCandidates.empty()) {
    const auto candidate = pendingLocalCandidates.front();
    pendingLocalCandidates.pop_front();
    // Numbers follow the order of the list and start again with each session: a close resets the
    // counter to 0, so the first candidate gets 1 and the second 2.
    const quint64 revision = ++localCandidateRevision;
    const QString iceGeneration = negotiationGeneration;
    auto self = shared_from_this();
    // The lambda captures nothing and takes its values as parameters, because a coroutine keeps
    // its parameters in its own frame but not the captures of its lambda. The same pattern is used
    // for the other queued calls.
    auto work = core::async::bindFrame(
        [](auto self, auto candidate, auto revision, auto iceGeneration, auto g) -> QCoro::Task<void> {
          // Read when the work runs, not when it is queued, so the request carries the revision
          // that the previous call returned. The reference is used only before the co_await, as
          // acceptSnapshot replaces the snapshot afterwards.
          const auto& held = self->requireSnapshot();
          AddVoiceRealtimeRemoteIceCandidateRequest request;
          request.requestId = newRequestId();
          request.sessionId = held.sessionId;
          request.sessionGeneration = held.sessionGeneration;
          request.expectedSessionRevision = held.revision;
          request.candidate.candidate = candidate.candidate;
          request.candidate.sdpMid = candidate.sdpMid;
          request.candidate.sdpMlineIndex = static_cast<quint32>(candidate.sdpMLineIndex);
          request.candidate.endOfCandidates = candidate.endOfCandidates;
          request.candidate.iceGeneration = iceGeneration;
          request.candidate.candidateRevision = revision;
          auto gateway = self->gateway;
          const auto answer = co_await gateway->addCandidate(std::move(request));
          self->acceptSnapshot(answer, g);
        },
        self, candidate, revision, iceGeneration, g);
    // Nobody awaits this task, so a failure has to be caught here and turned into a close. If the
    // attempt is no longer current, the failure is dropped.
    auto send = [](std::shared_ptr<Impl> self, std::function<QCoro::Task<void>()> work, quint64 g) -> QCoro::Task<void> {
      std::exception_ptr failure;
      try {
        co_await self->enqueueMutation(std::move(work));
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure && self->isCurrent(g)) {
        self->closeWith(failure);
      }
    };
    send(self, work, g);
  }
}

void VoiceSessionController::Impl::startWatch(const VoiceRealtimeSessionSnapshot& held, quint64 g) {
  auto stream = gateway->watch(WatchVoiceRealtimeSessionRequest{held.sessionId, held.sessionGeneration, 0});
  // The subscription is a member of Impl, so a strong pointer in its handlers would keep Impl
  // alive through itself.
  std::weak_ptr<Impl> weak = shared_from_this();
  watchSubscription = stream.listen(
      [weak, g](const VoiceRealtimeSessionEvent& event) {
        if (auto self = weak.lock()) {
          self->acceptEvent(g, event);
        }
      },
      [weak, g](std::exception_ptr error) {
        if (auto self = weak.lock(); self && self->isCurrent(g)) {
          self->closeWith(std::move(error));
        }
      },
      [weak, g] {
        // A stream that ends while its attempt is current counts as a lost session, since no
        // further events would arrive.
        if (auto self = weak.lock(); self && self->isCurrent(g) && !self->closing) {
          self->closeWith(QStringLiteral("实时语音事件流已结束"));
        }
      });
}

// Waits for a running close first, then gives way if another attempt has taken over. Failures of
// the attempt end up in the state and are not thrown to the caller.
QCoro::Task<void> VoiceSessionController::Impl::start(VoiceRealtimePurpose purpose, bool continuousListening,
                                                      QString projectId, QString threadId) {
  auto self = shared_from_this();
  if (disposed) {
    throw StateError(QStringLiteral("实时语音会话 controller 已释放"));
  }
  if (closeInFlight) {
    auto pending = closeInFlight;
    co_await pending->wait();
  }
  if (state.phase == VoiceSessionPhase::creating || state.phase == VoiceSessionPhase::negotiating ||
      state.phase == VoiceSessionPhase::closing) {
    co_return;
  }
  // Runs before a first session too, and then mainly resets the fields. It advances the generation
  // as well: on a new controller the close moves it from 0 to 1 and the attempt gets 2.
  co_await close(nullptr);
  if (disposed) {
    co_return;
  }
  const quint64 g = ++generation;
  finalTranscriptsByTurn.clear();
  state = VoiceSessionState{};
  state.phase = VoiceSessionPhase::creating;
  state.endpointState = AudioEndpointConnectionState::connecting;
  publish();

  // The failure is carried out of the handler because C++ does not allow co_await inside a catch
  // block.
  std::exception_ptr failure;
  try {
    co_await runAttempt(g, purpose, continuousListening, std::move(projectId), std::move(threadId));
  } catch (...) {
    failure = std::current_exception();
  }
  // An attempt that is no longer current was overtaken by a close or by disposal, so its failure
  // is not news.
  if (!failure || !isCurrent(g)) {
    co_return;
  }
  // The report has to come before the close, which advances the generation and drops the snapshot
  // that the report needs.
  co_await reportFailure(failure);
  co_await close(failure);
}

// Every wait may let a close or disposal in, so isCurrent is checked again before the attempt goes
// on. An overtaken attempt returns quietly; a throw makes start report the failure and close.
QCoro::Task<void> VoiceSessionController::Impl::runAttempt(quint64 g, VoiceRealtimePurpose purpose,
                                                           bool continuousListening, QString projectId,
                                                           QString threadId) {
  auto self = shared_from_this();
  auto gw = gateway;
  const auto capabilities = co_await gw->getCapabilities();
  if (!isCurrent(g)) {
    co_return;
  }
  if (capabilities.error || !capabilities.capabilities || !capabilities.capabilities->available) {
    throw StateError(QStringLiteral("Node 实时语音媒体服务不可用"));
  }
  state.capabilities = capabilities.capabilities;
  publish();
  const auto opus = capabilities.capabilities->opus.value_or(VoiceRealtimeOpusProfile{});
  if (opus.mimeType.toLower() != QLatin1String("audio/opus") || opus.clockRateHz != 48000 || opus.channels != 2) {
    throw StateError(QStringLiteral("Node 未提供 V1 opus/48000/2 能力"));
  }

  // The local copy keeps the function object alive while the coroutine it started is still
  // running.
  auto loader = policyLoader;
  const auto policy = co_await loader();
  if (!isCurrent(g)) {
    co_return;
  }
  // A SHA-256 digest has 32 bytes; any other length means that the policy reference cannot be
  // used.
  const QByteArray digest = decodeVoicePolicyDigest(policy.policyDigestSha256);
  if (core::utils::isBlank(policy.policyId) || policy.version == 0 || digest.size() != 32) {
    throw StateError(QStringLiteral("Node 语音路由策略引用无效"));
  }

  CreateVoiceRealtimeSessionRequest create;
  create.requestId = newRequestId();
  create.config.purpose = purpose;
  create.config.projectId = core::utils::trimmed(projectId);
  create.config.threadId = core::utils::trimmed(threadId);
  create.config.languageCode = QStringLiteral("zh-CN");
  create.config.speechPolicyRef = VoiceRealtimeSpeechPolicyReference{policy.policyId, policy.version, digest};
  create.config.continuousListening = continuousListening;
  create.config.enableBargeIn = true;
  create.config.iceTransportPolicy = VoiceRealtimeIceTransportPolicy::all;
  create.config.endpointKind = VoiceRealtimeEndpointKind::remoteWebRtcClient;
  create.config.audioProcessing = voiceProcessingRequest();
  const auto created = co_await gw->create(std::move(create));
  validateVoiceSessionCreate(created);
  // The close that overtook this attempt could not know the new session, because snapshot is set
  // only further down. It therefore has to be closed from here.
  if (!isCurrent(g)) {
    closeCreatedVoiceSession(gw, *created.session);
    co_return;
  }

  negotiationGeneration = created.localOffer->negotiationGeneration;
  // Must be set before the endpoint opens: its callbacks can deliver candidates from then on, and
  // queueLocalCandidate closes the session when no sequence exists for the attempt.
  localIce = VoiceLocalIceSequence{g, false};
  acceptSnapshot(*created.session, g);
  // Set after acceptSnapshot, which has just put the phase derived from the session's state in its
  // place.
  state.phase = VoiceSessionPhase::negotiating;
  publish();

  const auto devices = ref->read(voiceDeviceProvider);
  AudioEndpointOpenRequest open;
  open.offerSdp = created.localOffer->sdp;
  for (const auto& server : created.iceServers) {
    open.iceServers.push_back(AudioEndpointIceServer{server.urls, server.username, server.credential});
  }
  if (devices.settings) {
    open.inputDeviceId = fixedVoiceDevice(devices.settings->input);
    open.outputDeviceId = fixedVoiceDevice(devices.settings->output);
  }
  std::weak_ptr<Impl> weak = self;
  AudioEndpointCallbacks callbacks;
  callbacks.onConnectionState = [weak, g](AudioEndpointConnectionState s) {
    if (auto impl = weak.lock()) {
      impl->onEndpointState(g, s);
    }
  };
  callbacks.onTopologyChanged = [weak, g] {
    if (auto impl = weak.lock(); impl && impl->isCurrent(g)) {
      impl->closeWith(QStringLiteral("音频设备拓扑已变化"));
    }
  };
  callbacks.onLocalCandidate = [weak, g](AudioEndpointIceCandidate candidate) {
    if (auto impl = weak.lock()) {
      impl->queueLocalCandidate(g, candidate);
    }
  };
  auto audio = endpoint;
  const auto connection = co_await audio->open(std::move(open), std::move(callbacks));
  // The overtaking close may have shut the endpoint before this open finished, so it is shut
  // again. The session is closed here only if its snapshot is still held.
  if (!isCurrent(g)) {
    auto shut = [audio]() { return audio->close(); };
    co_await bestEffortAudioCleanup(shut);
    if (snapshot) {
      co_await closeCreatedVoiceSession(gw, *snapshot);
    }
    co_return;
  }

  // The watch starts before the answer is sent, so that events caused by the answer already find a
  // listener.
  startWatch(requireSnapshot(), g);

  const QString answerSdp = connection.answerSdp;
  const QString negotiation = negotiationGeneration;
  auto submit = core::async::bindFrame(
      [](auto self, auto gw, auto answerSdp, auto negotiation, auto g) -> QCoro::Task<void> {
        // A copy, because an event may replace the snapshot while submitAnswer is waiting.
        const auto held = self->requireSnapshot();
        const auto answer = co_await gw->submitAnswer(negotiation, newRequestId(), answerSdp, held);
        self->acceptSnapshot(answer, g);
        if (self->isCurrent(g)) {
          // Set within the queued step, so a candidate that arrives from now on is queued behind
          // the answer.
          self->answerSubmitted = true;
        }
      },
      self, gw, answerSdp, negotiation, g);
  co_await enqueueMutation(submit);
  if (!isCurrent(g)) {
    co_return;
  }
  // Sends what gathered before the answer was in. If a new candidate has already flushed the list,
  // this finds it empty.
  flushCandidates(g);

  const auto evidence = co_await connection.ready();
  if (!isCurrent(g)) {
    co_return;
  }
  // Refreshed once the connection is ready, so that the evidence is compared with the present
  // devices and not with those read before the open.
  auto& deviceController = ref->read(voiceDeviceProvider.notifier());
  const auto deviceState = co_await deviceController.refresh();
  if (!isCurrent(g)) {
    co_return;
  }
  requireEndpointTopologyAccepted(deviceState, evidence);

  auto report = core::async::bindFrame(
      [](auto self, auto gw, auto evidence, auto negotiation, auto g) -> QCoro::Task<void> {
        const auto held = self->requireSnapshot();
        auto reporting = gw->reportEndpoint(buildVoiceEndpointReadyReport(evidence, negotiation, newRequestId(), held));
        const auto answer = co_await reporting;
        self->acceptSnapshot(answer, g);
      },
      self, gw, evidence, negotiation, g);
  co_await enqueueMutation(report);
  if (!isCurrent(g)) {
    co_return;
  }
  // Replaces the negotiating phase set above even when the last answers were ignored as outdated
  // and acceptSnapshot left the phase alone.
  state.phase = snapshot ? voiceSessionPhaseFor(snapshot->state) : VoiceSessionPhase::failed;
  state.error = nullptr;
  publish();
}

// Needs a session with a positive revision to report to. The answer passes through acceptSnapshot,
// so the close that follows carries the revision this report produced.
QCoro::Task<void> VoiceSessionController::Impl::reportFailure(std::exception_ptr error) {
  if (!snapshot || voiceRevision(*snapshot) <= 0) {
    co_return;
  }
  auto self = shared_from_this();
  const quint64 g = generation;
  const auto reason = voiceEndpointFailureReason(error);
  auto work = core::async::bindFrame(
      [](auto self, auto reason, auto g) -> QCoro::Task<void> {
        const auto held = self->requireSnapshot();
        ReportVoiceRealtimeEndpointRequest request;
        request.requestId = newRequestId();
        request.sessionId = held.sessionId;
        request.sessionGeneration = held.sessionGeneration;
        request.expectedRevision = held.revision;
        request.outcome = VoiceRealtimeEndpointFailure{VoiceRealtimeEndpointKind::remoteWebRtcClient, reason, 0};
        auto gw = self->gateway;
        const auto answer = co_await gw->reportEndpoint(std::move(request));
        self->acceptSnapshot(answer, g);
      },
      self, reason, g);
  try {
    co_await enqueueMutation(work);
  } catch (...) {
    // Best effort: the close follows either way.
  }
}

QCoro::Task<void> VoiceSessionController::Impl::close(std::exception_ptr reason) {
  auto self = shared_from_this();
  if (closeInFlight) {
    auto pending = closeInFlight;
    co_await pending->wait();
    co_return;
  }
  auto done = std::make_shared<core::async::Completer<void>>();
  // Set before the first suspension, so that a second caller finds it and waits instead of
  // starting another close.
  closeInFlight = done;
  co_await performClose(std::move(reason));
  // Cleared before the waiters are released, so that a start resumed by the completion does not
  // see a finished close as running.
  if (closeInFlight == done) {
    closeInFlight.reset();
  }
  done->complete();
}

QCoro::Task<void> VoiceSessionController::Impl::performClose(std::exception_ptr reason) {
  auto self = shared_from_this();
  if (closing) {
    co_return;
  }
  closing = true;
  // The attempt goes stale before anything is awaited, while its number is kept for the drain. If
  // attempt 4 closes, generation becomes 5 and drainingGeneration 4: answers of attempt 4 may
  // still update the snapshot but no longer the published state.
  drainingGeneration = generation;
  ++generation;
  if (!disposed) {
    state.phase = VoiceSessionPhase::closing;
    publish();
  }
  watchSubscription.cancel();
  try {
    // A loop, because a control may be queued while the close is waiting. A tail that has
    // completed is cleared here, or the loop would wait on it again.
    while (mutationTail) {
      auto tail = mutationTail;
      co_await tail->wait();
      if (mutationTail == tail) {
        mutationTail.reset();
      }
    }
  } catch (...) {
    // Best effort: the close goes on after the pending changes either way.
  }
  if (auto tail = remoteCandidateTail) {
    try {
      co_await tail->wait();
    } catch (...) {
      // A failed candidate has closed (or is closing) the session already.
    }
  }
  if (snapshot && !snapshot->sessionId.isEmpty() && voiceRevision(*snapshot) > 0) {
    // Copied only after the queues have drained, so that the revision includes their answers.
    const auto held = *snapshot;
    auto gw = gateway;
    try {
      co_await gw->close(
          CloseVoiceRealtimeSessionRequest{newRequestId(), held.sessionId, held.sessionGeneration, held.revision});
    } catch (...) {
      // Best effort: the local close always completes.
    }
  }
  // Reached also when the node agent's close failed, so the microphone and speaker are released
  // either way.
  auto audio = endpoint;
  auto shut = [audio]() { return audio->close(); };
  co_await bestEffortAudioCleanup(shut);

  // Cleared only now because the drained calls still needed these fields. The final transcripts
  // stay readable until the next start clears them.
  snapshot.reset();
  pendingLocalCandidates.clear();
  localCandidateRevision = 0;
  remoteCandidateRevision = 0;
  answerSubmitted = false;
  remoteCandidatesEnded = false;
  localIce.reset();
  negotiationGeneration.clear();
  mutationTail.reset();
  remoteCandidateTail.reset();
  if (!disposed) {
    state.phase = reason ? VoiceSessionPhase::failed : VoiceSessionPhase::closed;
    state.snapshot.reset();
    state.endpointState = AudioEndpointConnectionState::closed;
    state.error = reason;
    publish();
  }
  closing = false;
}

// The ids for cancel and stop are filled in when the work runs, from the snapshot of that moment.
// If the call ahead in the queue brings the runId " run-7 ", the cancel goes out for "run-7".
// Other commands pass unchanged.
QCoro::Task<void> VoiceSessionController::Impl::control(ControlVoiceRealtimeSessionRequest::Command command) {
  auto self = shared_from_this();
  const quint64 g = generation;
  auto work = core::async::bindFrame(
      [](auto self, auto command, auto g) -> QCoro::Task<void> {
        const auto held = self->requireSnapshot();
        auto chosen = command;
        if (std::holds_alternative<CancelVoiceRealtimeRunCommand>(chosen)) {
          const QString runId = core::utils::trimmed(held.runId);
          if (runId.isEmpty()) {
            throw StateError(QStringLiteral("当前没有可取消的 Agent 任务"));
          }
          chosen = CancelVoiceRealtimeRunCommand{runId};
        } else if (std::holds_alternative<StopVoiceRealtimePlaybackCommand>(chosen)) {
          const QString turn = core::utils::trimmed(held.activeOutputTurnId);
          if (turn.isEmpty()) {
            throw StateError(QStringLiteral("当前没有可停止的语音播报"));
          }
          chosen = StopVoiceRealtimePlaybackCommand{turn};
        }
        auto gw = self->gateway;
        const auto answer = co_await gw->control(ControlVoiceRealtimeSessionRequest{
            newRequestId(), held.sessionId, held.sessionGeneration, held.revision, chosen});
        self->acceptSnapshot(answer, g);
      },
      self, command, g);
  co_await enqueueMutation(work);
}

// Applies a new output choice to the running session; a changed input is not applied here and is
// read at the next open. Without a fixed output device the endpoint keeps what it has.
void VoiceSessionController::Impl::onDeviceState(const VoiceDeviceState& deviceState) {
  if (disposed || !snapshot) {
    return;
  }
  if (deviceState.error) {
    closeWith(deviceState.error);
    return;
  }
  const auto output = deviceState.settings ? fixedVoiceDevice(deviceState.settings->output) : std::nullopt;
  if (!output) {
    return;
  }
  auto apply = [](std::shared_ptr<Impl> self, QString deviceId, quint64 g) -> QCoro::Task<void> {
    std::exception_ptr failure;
    try {
      auto audio = self->endpoint;
      co_await audio->selectAudioOutput(deviceId);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure && self->isCurrent(g)) {
      self->closeWith(failure);
    }
  };
  apply(shared_from_this(), *output, generation);
}

VoiceSessionController::VoiceSessionController() : impl_(std::make_shared<Impl>()) { impl_->owner = this; }

// Coroutines may still hold Impl at this point, so the raw back pointer is cleared to keep publish
// from reaching a destroyed controller.
VoiceSessionController::~VoiceSessionController() {
  impl_->owner = nullptr;
  impl_->disposed = true;
}

VoiceSessionState VoiceSessionController::build() {
  auto impl = impl_;
  impl->ref = ref();
  impl->gateway = ref().read(voiceSessionGatewayProvider);
  impl->endpoint = ref().read(voiceAudioEndpointProvider);
  impl->policyLoader = ref().read(voiceSpeechPolicyLoaderProvider);
  std::weak_ptr<Impl> weak = impl;
  ref().listen(voiceDeviceProvider, [weak](const VoiceDeviceState& next) {
    if (auto self = weak.lock()) {
      self->onDeviceState(next);
    }
  });
  if (auto* app = QCoreApplication::instance()) {
    // This object is the context of the connection below: Qt drops the connection when it is
    // destroyed, which the disposal handler does.
    impl->lifecycleListener = std::make_unique<QObject>();
    QObject::connect(app, &QCoreApplication::aboutToQuit, impl->lifecycleListener.get(), [weak] {
      if (auto self = weak.lock(); self && !self->disposed) {
        self->closeWith(QStringLiteral("应用已退出"));
      }
    });
  }
  ref().onDispose([weak] {
    if (auto self = weak.lock()) {
      // Set before the close, which then publishes nothing but still ends the session and shuts
      // the endpoint.
      self->disposed = true;
      self->owner = nullptr;
      self->lifecycleListener.reset();
      self->close(nullptr);
    }
  });
  impl->state = VoiceSessionState{};
  return impl->state;
}

QCoro::Task<void> VoiceSessionController::start(VoiceRealtimePurpose purpose, bool continuousListening,
                                                QString projectId, QString threadId) {
  auto impl = impl_;
  co_await impl->start(purpose, continuousListening, std::move(projectId), std::move(threadId));
}

QCoro::Task<void> VoiceSessionController::close(std::exception_ptr reason) {
  auto impl = impl_;
  co_await impl->close(std::move(reason));
}

QCoro::Task<void> VoiceSessionController::cancelRun() {
  auto impl = impl_;
  // An empty command only names the kind; control fills in the run id.
  co_await impl->control(CancelVoiceRealtimeRunCommand{});
}

QCoro::Task<void> VoiceSessionController::stopPlayback() {
  auto impl = impl_;
  co_await impl->control(StopVoiceRealtimePlaybackCommand{});
}

QCoro::Task<void> VoiceSessionController::startIdentityEnrollmentInput(QString operationId) {
  // Checked before anything is queued, so an invalid id never reaches the node agent.
  if (!isCleanVoiceIdentifier(operationId)) {
    throw SpeechArgumentError(QStringLiteral("operationId"), QStringLiteral("录入 operation ID 无效"));
  }
  auto impl = impl_;
  co_await impl->control(StartVoiceRealtimeListeningCommand{operationId});
}

}  // namespace features::voice

namespace features::voice {

const core::state::Provider<std::shared_ptr<VoiceSessionGateway>> voiceSessionGatewayProvider(
    [](core::state::Ref&) { return makeVoiceSessionGrpcGateway(); }, {.name = "voiceSessionGatewayProvider"});

// Provides a loader and not a policy, because runAttempt calls it anew for an attempt and so picks
// up a policy changed since the last session.
const core::state::Provider<VoiceSpeechPolicyLoader> voiceSpeechPolicyLoaderProvider(
    // The app reads the policy through the settings' speech routing service; unwired, no policy.
    [](core::state::Ref&) {
      return VoiceSpeechPolicyLoader([]() -> QCoro::Task<SpeechRoutingPolicy> { co_return SpeechRoutingPolicy{}; });
    },
    {.name = "voiceSpeechPolicyLoaderProvider"});

const core::state::NotifierProvider<VoiceSessionController> voiceSessionProvider({.name = "voiceSessionProvider"});

}  // namespace features::voice
