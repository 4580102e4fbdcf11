/*
 * Lets tests drive a real SpeechInputController without a node agent, audio or stored preferences.
 * The fake service records requests and answers from public fields that a test sets beforehand,
 * while downloads and wake events come from streams the test feeds itself. ControllerRig wires
 * that service, an in-memory settings store and counted session callbacks into one controller. The
 * controller points back into the rig, so the rig must stay in place for as long as the controller
 * is used.
 */
#pragma once

// A scripted speech input service and the pieces of a voice input controller under test.

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/async/stream.h"
#include "features/voice/domain/speech_input_controller.h"
#include "features/voice/domain/speech_input_service.h"

#include <deque>
#include <memory>
#include <vector>

namespace features::voice::testing {

// Answers are read from the fields when a call runs, so a test can change them between calls.
class FakeSpeechInputService final : public SpeechInputService {
 public:
  GetASRCapabilitiesResponse asr;
  GetKWSCapabilitiesResponse kws;
  // When set, both capability calls fail with it. They are coroutines, so the error reaches the
  // caller when the task is awaited.
  std::exception_ptr capabilitiesFailure;
  ValidateWakeWordResponse validation;
  struct Validation {
    WakeWordDefinition keyword;
    QString modelId;
  };
  std::vector<Validation> validations;
  WakeWordSessionResponse startReply{std::nullopt, QStringLiteral("wake-1"), WakeWordSessionState::listening};
  std::vector<StartWakeWordSessionRequest> starts;
  std::vector<StopWakeWordSessionRequest> stops;
  // Replaced by each watchWakeWord call, so a test must read this field after the watch has begun;
  // a pointer taken earlier feeds a stream nobody new listens to.
  std::shared_ptr<core::async::BroadcastStream<WakeWordSessionEvent>> wakeEvents =
      std::make_shared<core::async::BroadcastStream<WakeWordSessionEvent>>(core::async::Delivery::Sync);
  // Created once and returned for each download call, whatever the model id, so a test can take
  // hold of it before the download starts.
  std::shared_ptr<core::async::BroadcastStream<KWSModelDownloadProgress>> kwsDownload =
      std::make_shared<core::async::BroadcastStream<KWSModelDownloadProgress>>(core::async::Delivery::Sync);
  std::shared_ptr<core::async::BroadcastStream<ASRModelDownloadProgress>> asrDownload =
      std::make_shared<core::async::BroadcastStream<ASRModelDownloadProgress>>(core::async::Delivery::Sync);
  std::vector<QString> cancels;
  // The default does not pass the controller's checks. A test of a successful cancellation must
  // fill in the operation and model ids of the running download, the official source and a stage.
  KWSModelDownloadProgress cancelReply;
  // Counts the recognition capability calls only, failed ones included, because it is raised
  // before the failure is thrown.
  int capabilityCalls = 0;
  // Holds the start answer until released.
  std::shared_ptr<core::async::Completer<void>> holdStart;

  QCoro::Task<GetASRCapabilitiesResponse> getASRCapabilities() override {
    ++capabilityCalls;
    if (capabilitiesFailure) {
      std::rethrow_exception(capabilitiesFailure);
    }
    auto answer = asr;
    co_return answer;
  }
  core::async::Stream<ASRModelDownloadProgress> downloadASRModel(QString) override { return asrDownload->stream(); }
  QCoro::Task<GetKWSCapabilitiesResponse> getKWSCapabilities() override {
    if (capabilitiesFailure) {
      std::rethrow_exception(capabilitiesFailure);
    }
    auto answer = kws;
    co_return answer;
  }
  QCoro::Task<ValidateWakeWordResponse> validateWakeWord(WakeWordDefinition keyword, QString modelId) override {
    validations.push_back({keyword, modelId});
    auto answer = validation;
    co_return answer;
  }
  QCoro::Task<WakeWordSessionResponse> startWakeWord(StartWakeWordSessionRequest request) override {
    starts.push_back(request);
    // The request is already recorded at this point, so a test can see the start while its answer
    // is held. The local pointer keeps the gate in existence even if the test clears holdStart
    // during the wait.
    if (auto gate = holdStart) {
      co_await gate->wait();
    }
    // Read after the gate opens, so a test may still change the reply while the start is held.
    auto answer = startReply;
    co_return answer;
  }
  QCoro::Task<WakeWordSessionResponse> stopWakeWord(StopWakeWordSessionRequest request) override {
    stops.push_back(request);
    // An empty reply: no error, no session id and an unspecified state.
    co_return WakeWordSessionResponse{};
  }
  core::async::Stream<WakeWordSessionEvent> watchWakeWord(const core::connection::StreamKey&,
                                                          WatchWakeWordSessionRequest) override {
    wakeEvents = std::make_shared<core::async::BroadcastStream<WakeWordSessionEvent>>(core::async::Delivery::Sync);
    return wakeEvents->stream();
  }
  core::async::Stream<KWSModelDownloadProgress> downloadKWSModel(QString) override { return kwsDownload->stream(); }
  QCoro::Task<KWSModelDownloadProgress> cancelKWSModelDownload(QString operationId) override {
    cancels.push_back(operationId);
    auto answer = cancelReply;
    co_return answer;
  }
};

// Keeps the last saved settings in memory. A test can preset stored before the controller loads
// it, and compare saves to tell a refused change from a written one.
class MemorySettingsStore final : public SpeechInputSettingsStore {
 public:
  SpeechInputSettings stored;
  int saves = 0;
  QCoro::Task<SpeechInputSettings> load() override {
    auto current = stored;
    co_return current;
  }
  QCoro::Task<void> save(SpeechInputSettings settings) override {
    stored = settings;
    ++saves;
    co_return;
  }
};

// A realtime session that is ready at once, with a snapshot of the given purpose and bindings.
inline VoiceSessionState readySession(VoiceRealtimePurpose purpose, const QString& session = QStringLiteral("s1")) {
  // The ids are fixed, and the authority and the workspace name the same space, so the two
  // bindings agree with each other.
  VoiceSessionState state;
  state.phase = VoiceSessionPhase::listening;
  state.endpointState = AudioEndpointConnectionState::connected;
  VoiceRealtimeSessionSnapshot snapshot;
  snapshot.sessionId = session;
  snapshot.sessionGeneration = QStringLiteral("g1");
  snapshot.revision = 3;
  snapshot.purpose = purpose;
  snapshot.authority = VoiceRealtimeAuthorityBinding{QStringLiteral("user-1"), {}, QStringLiteral("space-1"), 0, 0, {}};
  snapshot.workspace = VoiceRealtimeWorkspaceBinding{QStringLiteral("project-1"), QStringLiteral("thread-1"),
                                                     QStringLiteral("space-1"), 1};
  state.snapshot = snapshot;
  return state;
}

// The constructor body runs after the members below are initialized, so it can already hand out
// their addresses.
struct ControllerRig {
  ControllerRig() {
    // The two trailing true values are supportsStreaming and installed, so "asr-1" can be selected
    // at once.
    service.asr.models = {ASRModelInfo{QStringLiteral("asr-1"), {}, {}, {}, {}, true, true}};
    // Listed as installed, so downloadKWSModel refuses "kws-1". A download test has to list the
    // model as not installed before the controller loads its lists.
    service.kws.models = {KWSModelInfo{QStringLiteral("kws-1"), {}, {}, {}, 16000, true}};
    SpeechInputController::Collaborators c;
    // The rig comes in as the self parameter instead of a capture: a coroutine keeps its
    // parameters in its own frame, while captures belong to the lambda object and can be gone
    // after a suspension.
    c.startVoiceSession = core::async::bindFrame(
        [](auto* self, VoiceRealtimePurpose purpose, std::optional<SpeechSessionTarget>,
           bool) -> QCoro::Task<VoiceSessionState> {
          ++self->sessionStarts;
          self->lastPurpose = purpose;
          // A test that sets session decides the state itself; otherwise a ready one is built for
          // the requested purpose.
          auto state = self->session ? *self->session : readySession(purpose);
          co_return state;
        },
        this);
    c.closeVoiceSession = core::async::bindFrame(
        [](auto* self) -> QCoro::Task<void> {
          ++self->sessionCloses;
          co_return;
        },
        this);
    // Read at each call, so a test can switch or clear the profile while the controller is
    // running.
    c.readProfileScope = [this] { return profile; };
    c.service = &service;
    c.settingsStore = store;
    controller = std::make_unique<SpeechInputController>(std::move(c));
  }

  FakeSpeechInputService service;
  std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
  std::optional<core::services::ProfileIdentityScope> profile =
      core::services::ProfileIdentityScope{QStringLiteral("profile-1"), 4};
  std::optional<VoiceSessionState> session;
  int sessionStarts = 0;
  int sessionCloses = 0;
  VoiceRealtimePurpose lastPurpose = VoiceRealtimePurpose::unspecified;
  // Declared last so that it is destroyed first, while the service, the store and the fields its
  // callbacks use still exist.
  std::unique_ptr<SpeechInputController> controller;
};

}  // namespace features::voice::testing
