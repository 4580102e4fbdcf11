/*
 * Lets voice session tests run without audio hardware or a network. Requests land in public
 * members that a test reads afterwards, and events are pushed by the test through public broadcast
 * streams. Both gateways replace their events stream on each watch, so a test must take events
 * after the watch it wants to feed. Failures are set as exception_ptr members and come out of the
 * awaited task; the endpoint's stay set until cleared, while the session gateway's is used up by
 * one call.
 */
#pragma once

// Test doubles of the voice session's collaborators: an endpoint, the device gateway and the
// session gateway, each recording what it was asked and, where a test wants it, holding its answer
// until the test releases it.

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/stream.h"
#include "features/voice/domain/audio_endpoint.h"
#include "features/voice/domain/voice_device_gateway.h"
#include "features/voice/domain/voice_session_gateway.h"

#include <deque>
#include <ostream>
#include <functional>
#include <memory>
#include <vector>

#include "testing/qt_print.h"

namespace features::voice::testing {

// Both devices have the id "default" and are told apart by their kind alone, so a lookup by id
// only would be ambiguous here.
inline AudioEndpointTopology twoDeviceTopology(qint64 generation) {
  return {generation,
          {{QStringLiteral("default"), QStringLiteral("Default"), AudioEndpointDeviceKind::input, true, {}, 0},
           {QStringLiteral("default"), QStringLiteral("Default"), AudioEndpointDeviceKind::output, true, {}, 0}}};
}

// Endpoint whose progress the test controls: open() hands out a ready signal that stays incomplete
// until becomeReady() is called.
class FakeAudioEndpoint final : public AudioEndpoint {
 public:
  AudioEndpointTopology topology = twoDeviceTopology(1);
  std::optional<AudioEndpointOpenRequest> opened;
  AudioEndpointCallbacks callbacks;
  // Null until the first open() and replaced by each later one. The connection returned by open()
  // holds the same object, so completing it here reaches whoever waits on the connection.
  std::shared_ptr<AudioEndpointReadySignal> ready;
  std::vector<AudioEndpointIceCandidate> remoteCandidates;
  std::vector<QString> outputs;
  // Not cleared when thrown, so each open() fails until the test resets it. candidateFailure works
  // the same way.
  std::exception_ptr openFailure;
  std::exception_ptr candidateFailure;
  // Also counts closes without an open and those made through dispose().
  int closes = 0;

  QCoro::Task<AudioEndpointConnection> open(AudioEndpointOpenRequest request, AudioEndpointCallbacks cb) override {
    opened = request;
    callbacks = std::move(cb);
    ready = std::make_shared<AudioEndpointReadySignal>();
    // Thrown after the request, callbacks and signal are stored, so a test can still see what a
    // failed open was asked. As this is a coroutine, the exception reaches the caller when the
    // task is awaited.
    if (openFailure) {
      std::rethrow_exception(openFailure);
    }
    ready->expose();
    co_return AudioEndpointConnection{QStringLiteral("v=0\r\na=rtpmap:111 opus/48000/2\r\n"), ready, {}};
  }
  QCoro::Task<void> addRemoteCandidate(AudioEndpointIceCandidate candidate) override {
    // A refused candidate is not recorded, so remoteCandidates lists only those that were taken.
    if (candidateFailure) {
      std::rethrow_exception(candidateFailure);
    }
    remoteCandidates.push_back(candidate);
    co_return;
  }
  QCoro::Task<void> selectAudioOutput(QString deviceId) override {
    outputs.push_back(deviceId);
    co_return;
  }
  QCoro::Task<std::vector<AudioEndpointDevice>> enumerateDevices() override {
    auto devices = topology.devices;  // a member named in co_return would be moved from
    co_return devices;
  }
  QCoro::Task<AudioEndpointTopology> observeTopology() override {
    auto current = topology;
    co_return current;
  }
  [[nodiscard]] core::async::Stream<AudioEndpointTopology> topologyChanges() const override { return changes.stream(); }
  QCoro::Task<void> close() override {
    ++closes;
    // close() may come before any open(), when there is no signal yet.
    if (ready) {
      ready->close();
    }
    // Dropping the callbacks lets go of what they captured and keeps a later becomeReady() from
    // calling into a closed session.
    callbacks = {};
    co_return;
  }
  // Goes through close(), so an explicit close followed by dispose counts two.
  QCoro::Task<void> dispose() override { co_return co_await close(); }

  // Ready evidence for the current topology.
  void becomeReady() {
    if (!ready) {
      return;  // never opened
    }
    AudioEndpointEvidence evidence;
    // Taken from the topology as it is now: a test that changes it after open() gets evidence of
    // the newer generation.
    evidence.topologyGeneration = topology.generation;
    evidence.devices = topology.devices;
    evidence.captureDeviceId = QStringLiteral("default");
    evidence.outputDeviceId = QStringLiteral("default");
    evidence.captureTrackId = QStringLiteral("capture");
    evidence.captureMid = QStringLiteral("0");
    evidence.outputTrackId = QStringLiteral("remote");
    evidence.outputMid = QStringLiteral("0");
    // The connected state is reported before the evidence is completed. The test is needed because
    // calling an empty std::function throws, and close() leaves it empty.
    if (callbacks.onConnectionState) {
      callbacks.onConnectionState(AudioEndpointConnectionState::connected);
    }
    ready->complete(evidence);
  }

  // A test adds a topology here to announce a device change. It does not alter the topology
  // member, which has to be set too if observeTopology() should agree.
  core::async::BroadcastStream<AudioEndpointTopology> changes{core::async::Delivery::Sync};
};

// Accepts every reported topology and answers its watch with a snapshot of it.
class FakeVoiceDeviceGateway final : public VoiceDeviceGateway {
 public:
  std::vector<ReportRemoteAudioRouterTopologyRequest> reports;
  std::vector<UpdateAudioRouterDeviceSettingsRequest> updates;
  // When set, it makes the whole answer to update(), for instance a refusal; when empty, the
  // requested selection is accepted.
  std::function<GetAudioRouterDeviceSettingsResponse(const UpdateAudioRouterDeviceSettingsRequest&)> answerUpdate;
  // Set to false, a watch stays silent until the test adds events itself.
  bool autoSnapshot = true;
  std::shared_ptr<core::async::BroadcastStream<AudioRouterDeviceEvent>> events =
      std::make_shared<core::async::BroadcastStream<AudioRouterDeviceEvent>>(core::async::Delivery::Sync);
  int watches = 0;

  core::async::Stream<AudioRouterDeviceEvent> watch(const core::connection::StreamKey&) override {
    ++watches;
    events = std::make_shared<core::async::BroadcastStream<AudioRouterDeviceEvent>>(core::async::Delivery::Sync);
    // A copy of the pointer for the posted task: it keeps this stream alive and aimed at this
    // watch even if another watch has replaced events by then.
    auto stream = events;
    // Without a report there is no topology to answer with, and back() on an empty vector is
    // undefined.
    if (autoSnapshot && !reports.empty()) {
      const auto report = reports.back();
      // Posted and not added here, because the caller receives the stream only when watch()
      // returns and could not have subscribed yet.
      core::async::post([stream, report] { stream->add(snapshotOf(report, 1)); });
    }
    return stream->stream();
  }
  QCoro::Task<ReportRemoteAudioRouterTopologyResponse> reportTopology(ReportRemoteAudioRouterTopologyRequest r) override {
    reports.push_back(r);
    ReportRemoteAudioRouterTopologyResponse answer;
    // Echoes the reported generation, which is what marks the topology as accepted.
    answer.deviceGeneration = r.deviceGeneration;
    answer.snapshot = AudioRouterDeviceSnapshotEvent{r.devices, defaultSettings(1)};
    co_return answer;
  }
  QCoro::Task<GetAudioRouterDeviceSettingsResponse> update(UpdateAudioRouterDeviceSettingsRequest r) override {
    updates.push_back(r);
    if (answerUpdate) {
      co_return answerUpdate(r);
    }
    // The accepted update is one revision further: expected revision 1 is answered with 2.
    co_return GetAudioRouterDeviceSettingsResponse{std::nullopt,
                                                   AudioRouterDeviceSettings{r.expectedRevision + 1, r.input, r.output}};
  }

  static AudioRouterDeviceSettings defaultSettings(quint64 revision) {
    return {revision,
            AudioRouterDeviceSelection{AudioRouterDeviceKind::input, AudioRouterSelectionMode::systemDefault, {}, 0},
            AudioRouterDeviceSelection{AudioRouterDeviceKind::output, AudioRouterSelectionMode::systemDefault, {}, 0}};
  }
  // The sequence is the caller's choice, while the generation and devices come from the report.
  // The settings are the defaults at revision 1, whatever updates were made before.
  static AudioRouterDeviceEvent snapshotOf(const ReportRemoteAudioRouterTopologyRequest& report, quint64 sequence) {
    return {sequence, report.deviceGeneration, AudioRouterDeviceSnapshotEvent{report.devices, defaultSettings(1)}};
  }
};

// The node agent's side of one session. Every answer advances the revision; with `hold` set, an
// answer waits until release() lets the oldest held one go.
class FakeVoiceSessionGateway final : public VoiceSessionGateway {
 public:
  // One request in the order received. calls is the common log of the methods; the full requests
  // are kept in the separate vectors.
  struct Call {
    QString method;
    quint64 expectedRevision = 0;
    QString detail;  // candidate revision, command, report kind
  };
  std::vector<Call> calls;
  GetVoiceRealtimeCapabilitiesResponse capabilities = [] {
    GetVoiceRealtimeCapabilitiesResponse r;
    r.capabilities = VoiceRealtimeCapabilities{true, false, true, true, true,
                                               VoiceRealtimeOpusProfile{QStringLiteral("audio/opus"), 48000, 2, 20}};
    return r;
  }();
  // The last revision handed out. It is raised before use, so the first answer carries 1.
  quint64 revision = 0;
  // Copied, like activeOutputTurnId, into each snapshot made from now on. A test sets both to make
  // later answers name a run and its output turn.
  QString runId;
  QString activeOutputTurnId;
  // Looked at by mutate() and close(); create() and getCapabilities() answer at once either way.
  bool hold = false;
  std::exception_ptr failNext;  // thrown by the next mutating call
  std::shared_ptr<core::async::BroadcastStream<VoiceRealtimeSessionEvent>> events =
      std::make_shared<core::async::BroadcastStream<VoiceRealtimeSessionEvent>>(core::async::Delivery::Sync);
  std::optional<WatchVoiceRealtimeSessionRequest> watched;

  QCoro::Task<GetVoiceRealtimeCapabilitiesResponse> getCapabilities() override {
    calls.push_back({QStringLiteral("capabilities")});
    auto answer = capabilities;
    co_return answer;
  }
  QCoro::Task<CreateVoiceRealtimeSessionResponse> create(CreateVoiceRealtimeSessionRequest request) override {
    calls.push_back({QStringLiteral("create")});
    created = request;
    CreateVoiceRealtimeSessionResponse r;
    // The first create answers with revision 1, the one that snapshot() marks as created.
    r.session = snapshot(++revision);
    r.localOffer = VoiceRealtimeSessionDescription{VoiceRealtimeSdpType::offer, QStringLiteral("v=0 offer"), {},
                                                   QStringLiteral("negotiation-1")};
    r.iceServers = {VoiceRealtimeIceServer{{QStringLiteral("turn:127.0.0.1:3478")}, QStringLiteral("u"),
                                           QStringLiteral("secret")}};
    co_return r;
  }
  QCoro::Task<VoiceRealtimeSessionSnapshot> submitAnswer(QString, QString, QString, VoiceRealtimeSessionSnapshot held) override {
    // Here held is the parameter, the caller's snapshot, and not the queue of waiting answers with
    // the same name.
    co_return co_await mutate(QStringLiteral("answer"), held.revision, {});
  }
  QCoro::Task<VoiceRealtimeSessionSnapshot> addCandidate(AddVoiceRealtimeRemoteIceCandidateRequest r) override {
    // Recorded before mutate(), so the request can be seen while its answer is held or when it
    // fails.
    candidates.push_back(r);
    co_return co_await mutate(QStringLiteral("candidate"), r.expectedSessionRevision,
                               QString::number(r.candidate.candidateRevision));
  }
  QCoro::Task<VoiceRealtimeSessionSnapshot> reportEndpoint(ReportVoiceRealtimeEndpointRequest r) override {
    reports.push_back(r);
    // The report's outcome is one of several alternatives; which one it holds becomes the detail
    // in the call log.
    const bool ready = std::holds_alternative<VoiceRealtimeEndpointReady>(r.outcome);
    co_return co_await mutate(QStringLiteral("report"), r.expectedRevision,
                               ready ? QStringLiteral("ready") : QStringLiteral("failure"));
  }
  QCoro::Task<VoiceRealtimeSessionSnapshot> control(ControlVoiceRealtimeSessionRequest r) override {
    controls.push_back(r);
    co_return co_await mutate(QStringLiteral("control"), r.expectedRevision, {});
  }
  QCoro::Task<VoiceRealtimeSessionSnapshot> close(CloseVoiceRealtimeSessionRequest r) override {
    calls.push_back({QStringLiteral("close"), r.expectedRevision});
    if (hold) {
      // The local pointer keeps the completer alive after release() has taken it out of the queue,
      // until this coroutine has resumed from it.
      auto gate = std::make_shared<core::async::Completer<void>>();
      held.push_back(gate);
      co_await gate->wait();
    }
    // Raised after the wait, so revisions follow the order in which answers are released. failNext
    // is not consulted here: a close succeeds even with a failure pending for the next mutating
    // call.
    co_return snapshot(++revision);
  }
  core::async::Stream<VoiceRealtimeSessionEvent> watch(WatchVoiceRealtimeSessionRequest request) override {
    watched = request;
    events = std::make_shared<core::async::BroadcastStream<VoiceRealtimeSessionEvent>>(core::async::Delivery::Sync);
    return events->stream();
  }

  VoiceRealtimeSessionSnapshot snapshot(quint64 rev, VoiceRealtimeSessionState state = VoiceRealtimeSessionState::listening) const {
    VoiceRealtimeSessionSnapshot s;
    s.sessionId = QStringLiteral("session-1");
    s.sessionGeneration = QStringLiteral("generation-1");
    // Revision 1 is created whatever state is asked for; the argument counts from 2 on.
    s.state = rev == 1 ? VoiceRealtimeSessionState::created : state;
    s.purpose = VoiceRealtimePurpose::asr;
    s.revision = rev;
    s.runId = runId;
    s.activeOutputTurnId = activeOutputTurnId;
    // The bytes follow the fields that tests change: revision 2 with run "run-1" and no output
    // turn gives "snapshot-2run-1". Changing the run without raising the revision therefore yields
    // a conflicting snapshot, not a repeat.
    s.encoded = QByteArray("snapshot-") + QByteArray::number(rev) + runId.toUtf8() + activeOutputTurnId.toUtf8();
    return s;
  }
  // Lets the oldest held answer go.
  void release() {
    if (!held.empty()) {
      // Taken out of the queue before it is completed, so that code resumed by complete() can
      // queue a new gate or release again without meeting this one.
      auto next = held.front();
      held.pop_front();
      next->complete();
    }
  }
  // Lets a test confirm that a call has reached its gate before it releases it.
  [[nodiscard]] int heldCount() const { return static_cast<int>(held.size()); }
  [[nodiscard]] QStringList methods() const {
    QStringList out;
    for (const auto& c : calls) {
      out << c.method;
    }
    return out;
  }

  std::optional<CreateVoiceRealtimeSessionRequest> created;
  std::vector<AddVoiceRealtimeRemoteIceCandidateRequest> candidates;
  std::vector<ReportVoiceRealtimeEndpointRequest> reports;
  std::vector<ControlVoiceRealtimeSessionRequest> controls;

 private:
  // The common path of answer, candidate, report and control. The parameters are taken by value
  // because the coroutine may be suspended at the gate long after the caller's arguments are gone.
  QCoro::Task<VoiceRealtimeSessionSnapshot> mutate(QString method, quint64 expected, QString detail) {
    // Logged before the gate, so a held call already shows up in calls.
    calls.push_back({method, expected, detail});
    if (hold) {
      auto gate = std::make_shared<core::async::Completer<void>>();
      held.push_back(gate);
      co_await gate->wait();
    }
    // Read after the wait, so a test can decide on a failure while the call is held. The exchange
    // clears it, so one call fails and the next succeeds; the failed call leaves the revision as
    // it was.
    if (auto failure = std::exchange(failNext, nullptr)) {
      std::rethrow_exception(failure);
    }
    co_return snapshot(++revision);
  }

  // Oldest first. Gates are added at the back and release() takes from the front, so answers leave
  // in the order the calls arrived.
  std::deque<std::shared_ptr<core::async::Completer<void>>> held;
};

}  // namespace features::voice::testing
