/*
 * Runs the recorder through whole sessions against a fake gateway and a fake audio endpoint, on a
 * clock the tests advance by hand. The fixture scripts the node agent's answers, pushes live
 * events into the gateway's stream, and reads the outcome from the providers, the gateway's record
 * of calls and the endpoint's count of closes. Operations are tasks, so a test often starts one,
 * lets queued work run with drainEvents, changes something and only then waits for the result. The
 * fixture numbers revisions and events itself; a test that breaks either order does so on purpose.
 */
#include "features/meeting/presentation/providers/recording_controller.h"

#include "core/connection/connection_providers.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/testing/fake_meeting_gateway.h"
#include "features/voice/domain/voice_test_fakes.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

namespace features::meeting {
namespace {

using core::async::blockingWait;
using core::async::drainEvents;
using voice::testing::FakeAudioEndpoint;
using testing::FakeMeetingGateway;

// The node agent's side of one session: every answer moves the revision on.
// The session of the recorder's scope, which a test ends.
const core::state::StateProvider<std::optional<core::state::SessionScope>> recorderSession(
    [](core::state::Ref&) { return std::optional(core::state::SessionScope{1}); });
// Watches the test's provider instead of reading it once, so setting recorderSession to none or to
// another scope in the middle of a test reaches whatever depends on the session scope.
std::optional<core::state::SessionScope> followRecorderSession(core::state::Ref& ref) { return ref.watch(recorderSession); }

// One gateway and one endpoint serve all the sessions of a test, so their records add up from one
// session to the next. Compare with a count taken just before the step under test, as the teardown
// loop does.
class RecorderTest : public ::testing::Test {
 public:
  // Scripts the answers first, then loads the meeting list once so that m1 is known before a start
  // names it. Because of this load, the test of a later refresh expects at least two listMeetings
  // calls.
  RecorderTest() {
    gateway->answerCreate = [this](const CreateLiveSessionRequest&) {
      CreatedLiveSession r;
      // The session begins in negotiating, so a start cannot take the create answer for the node's
      // ready report.
      r.session = snapshot(MeetingLiveSessionState::negotiating);
      r.localOffer = voice::VoiceRealtimeSessionDescription{voice::VoiceRealtimeSdpType::offer, QStringLiteral("v=0 offer"),
                                                            {}, QStringLiteral("negotiation-7")};
      return r;
    };
    // Answers by method name alone and ignores the number. A name not matched below leaves the
    // session negotiating; the four controls move it as a willing node agent would.
    gateway->answerLive = [this](const QString& method, quint64) {
      auto state = MeetingLiveSessionState::negotiating;
      if (method == QLatin1String("control:start") || method == QLatin1String("control:resume")) {
        state = MeetingLiveSessionState::recording;
      } else if (method == QLatin1String("control:pause")) {
        state = MeetingLiveSessionState::paused;
      } else if (method == QLatin1String("control:finish")) {
        // This completed answer to FINISH is what an ordinary stop gets; tests that need a stop to
        // hang put a gate in front of it.
        state = MeetingLiveSessionState::completed;
      }
      return LiveSessionAnswer{std::nullopt, snapshot(state)};
    };
    MeetingListPage list;
    list.meetings.append(MeetingInfo{.id = QStringLiteral("m1"), .createdAt = core::async::now()});
    // The page has to be queued before the list's future is read, since that read is what asks the
    // gateway for it.
    gateway->meetingPages.push_back(list);
    (void)blockingWait(container.read(meetingListProvider.future()));
  }

  // Each call uses up a revision, whether or not the snapshot is sent: after an answer with
  // revision 4 the next one built has 5. The ids stay the same, so two sessions of one test differ
  // here only by revision.
  MeetingLiveSessionSnapshot snapshot(MeetingLiveSessionState state) {
    MeetingLiveSessionSnapshot s;
    s.sessionId = QStringLiteral("live-1");
    s.sessionGeneration = QStringLiteral("g1");
    s.meetingId = QStringLiteral("m1");
    s.revision = ++revision;
    s.state = state;
    s.interpretationAvailable = true;
    return s;
  }
  // Gives the payload the next sequence number and drains, so the recorder has handled the event
  // when this returns. Sending live events through here keeps their numbers free of gaps.
  void event(MeetingLiveEvent::Payload payload) {
    MeetingLiveEvent e;
    e.payload = std::move(payload);
    e.sequence = ++sequence;
    gateway->liveEvents->add(e);
    drainEvents();
  }
  // The override changes the revision only; the event still gets the next sequence number. That
  // makes a snapshot which is stale by revision yet arrives in valid order, so it is not refused
  // as a gap.
  void snapshotEvent(MeetingLiveSessionState state, std::optional<quint64> revisionOverride = std::nullopt) {
    auto s = snapshot(state);
    if (revisionOverride) s.revision = *revisionOverride;
    event(s);
  }
  RecordingController& recorder() { return *container.read(recordingControllerProvider); }
  RecordingState state() { return container.read(recordingStateProvider); }
  std::optional<QString> error() { return container.read(recordingLastErrorProvider); }
  // Gives the controls of the whole test in the order recorded, not those of the last session
  // alone.
  QStringList controlTypes() {
    QStringList out;
    for (const auto& c : gateway->controls) out << FakeMeetingGateway::controlName(c.type);
    return out;
  }

  // Drives a start to the recording state: the endpoint becomes ready and the node reports READY.
  void startToRecording() {
    sequence = 0;  // every session numbers its events from 1
    // The task is kept and not waited for: it can end well only after the endpoint is ready and
    // the ready snapshot has come, and both are supplied further down.
    auto start = recorder().startRecording(QStringLiteral("m1"));
    drainEvents();
    // A failed ASSERT leaves only this helper, not the test that called it, so read later failures
    // of that test in the light of this one.
    ASSERT_TRUE(endpoint->ready) << "the endpoint was not opened";
    endpoint->becomeReady();
    drainEvents();
    // The second condition of a start. The recorder then sends START, and the scripted answer
    // already says recording, so no further event is needed to reach that state.
    snapshotEvent(MeetingLiveSessionState::ready);
    EXPECT_EQ(blockingWait(std::move(start)), std::nullopt) << error().value_or(QString()).toStdString();
    ASSERT_EQ(state(), RecordingState::recording);
  }

  // Members are destroyed in reverse order: the container goes first, while the endpoint, the
  // gateway and the clock it may still use are alive. Keep the clock above its override and the
  // container below all of them.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  std::shared_ptr<FakeMeetingGateway> gateway = std::make_shared<FakeMeetingGateway>();
  std::shared_ptr<FakeAudioEndpoint> endpoint = std::make_shared<FakeAudioEndpoint>();
  // The factory hands out the same fake endpoint at each call, which lets a test drive and inspect
  // the very endpoint the recorder uses.
  core::state::ProviderContainer container{
      {meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<MeetingGateway>(gateway)),
       features::auth::isLoggedInProvider.overrideWithValue(true),
       core::state::sessionScopeProvider.overrideWith(followRecorderSession),
       meetingAudioEndpointFactoryProvider.overrideWithValue(
           MeetingAudioEndpointFactory([this] { return std::static_pointer_cast<voice::AudioEndpoint>(endpoint); }))}};
  // Runs on through all sessions of a test, unlike the sequence, which startToRecording sets back
  // to 0.
  quint64 revision = 0;
  quint64 sequence = 0;
};

// Follows one start message by message, stopping it at each point where it has to wait.
TEST_F(RecorderTest, AStartAnswersTheOfferTricklesInOrderAndStartsOnReady) {
  container.read(selectedInputDeviceIdProvider.notifier()).setState(QStringLiteral("mic-2"));
  // Holds back the node agent's acceptance of the answer, which opens the window in which local
  // candidates must be kept and not sent.
  auto gate = gateway->gate(QStringLiteral("setLiveRemoteDescription"));
  auto start = recorder().startRecording(QStringLiteral("m1"));
  drainEvents();
  ASSERT_TRUE(endpoint->opened);
  EXPECT_EQ(endpoint->opened->offerSdp, QStringLiteral("v=0 offer"));
  EXPECT_EQ(endpoint->opened->inputDeviceId, QStringLiteral("mic-2"));
  EXPECT_TRUE(endpoint->opened->iceServers.empty());
  // Candidates gathered before the answer was accepted wait for it.
  endpoint->callbacks.onLocalCandidate({QStringLiteral("candidate:1"), QStringLiteral("0"), 0, false});
  endpoint->callbacks.onLocalCandidate({QStringLiteral("candidate:2"), QStringLiteral("0"), 0, false});
  drainEvents();
  EXPECT_TRUE(gateway->candidates.empty());
  gate->complete();
  drainEvents();
  // The end marker travels the same queue as the candidates and takes a revision of its own, so
  // two candidates and the marker make three messages, numbered 1, 2 and 3.
  endpoint->callbacks.onLocalCandidate(voice::AudioEndpointIceCandidate::endMarker());
  drainEvents();
  ASSERT_EQ(gateway->candidates.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(gateway->candidates[i].candidate.candidateRevision, i + 1);
    EXPECT_EQ(gateway->candidates[i].candidate.iceGeneration, QStringLiteral("negotiation-7"));
    // Each carries the revision the previous answer returned.
    if (i > 0) {
      // Strictly greater shows that the sends do not overlap: a candidate sent before the previous
      // answer arrived would repeat the same expected revision.
      EXPECT_GT(gateway->candidates[i].target.expectedRevision, gateway->candidates[i - 1].target.expectedRevision);
    }
  }
  EXPECT_TRUE(gateway->candidates[2].candidate.endOfCandidates);

  const auto& answer = gateway->remoteDescriptions.at(0);
  EXPECT_EQ(answer.description.type, voice::VoiceRealtimeSdpType::answer);
  // The digest covers the UTF-8 bytes of the description exactly as sent, so it is computed here
  // from the recorded text and not held as a constant.
  EXPECT_EQ(answer.description.sha256,
            QCryptographicHash::hash(answer.description.sdp.toUtf8(), QCryptographicHash::Sha256));
  EXPECT_EQ(answer.description.negotiationGeneration, QStringLiteral("negotiation-7"));
  EXPECT_EQ(answer.audioProcessing.duplexMode, voice::VoiceRealtimeDuplexMode::halfDuplex);
  // Only the microphone was chosen, so these are the defaults of a start. Translation is disabled,
  // yet one preferred engine is still sent.
  const auto& config = gateway->createRequests.at(0).config;
  EXPECT_EQ(config.languageCode, QStringLiteral("auto"));
  EXPECT_EQ(config.endOfSpeechSilenceMs, 800U);
  EXPECT_TRUE(config.enableInterimResults);
  EXPECT_EQ(config.translation.mode, MeetingTranslationMode::disabled);
  ASSERT_EQ(config.translation.preferredEngines.size(), 1U);

  endpoint->becomeReady();
  drainEvents();
  EXPECT_TRUE(controlTypes().isEmpty());  // START waits for the node's READY
  snapshotEvent(MeetingLiveSessionState::ready);
  EXPECT_EQ(blockingWait(std::move(start)), std::nullopt);
  EXPECT_EQ(controlTypes(), QStringList{"start"});
  EXPECT_EQ(state(), RecordingState::recording);
  EXPECT_EQ(container.read(recordingMeetingIdProvider), QStringLiteral("m1"));
}

// Counts 3 s before the pause and 2 s after the resume, 5 s in all; the 10 s in between must not
// count, or the result would be 15 s.
TEST_F(RecorderTest, ElapsedTimeRunsPausesAndStopStartsTheRefinement) {
  startToRecording();
  clock.advance(std::chrono::seconds(3));
  EXPECT_EQ(container.read(recordingElapsedProvider), std::chrono::seconds(3));
  blockingWait(recorder().pauseRecording());
  EXPECT_EQ(state(), RecordingState::paused);
  clock.advance(std::chrono::seconds(10));
  blockingWait(recorder().resumeRecording());
  clock.advance(std::chrono::seconds(2));
  EXPECT_EQ(container.read(recordingElapsedProvider), std::chrono::seconds(5));

  // Queued before the stop, because the stop itself starts the post-processing and needs this
  // answer at that moment.
  PostprocessAnswer started;
  started.operation = MeetingPostprocessSnapshot{.operationId = QStringLiteral("op-1"),
                                                 .operationGeneration = QStringLiteral("1"),
                                                 .revision = 1};
  gateway->postprocessAnswers.push_back(started);
  const int closesBefore = endpoint->closes;
  EXPECT_TRUE(blockingWait(recorder().stopRecording()));
  EXPECT_EQ(controlTypes().last(), QStringLiteral("finish"));
  ASSERT_EQ(gateway->postprocessStarts.size(), 1U);
  EXPECT_EQ(gateway->postprocessStarts[0].targetLanguage, QString());
  EXPECT_EQ(gateway->postprocessWatches.size(), 1U);
  EXPECT_GT(endpoint->closes, closesBefore);
  EXPECT_EQ(state(), RecordingState::idle);
  // The two snapshots live for different times: the live one goes with the session, while the
  // post-processing one has only just begun.
  EXPECT_FALSE(container.read(meetingLiveSnapshotProvider));
  EXPECT_TRUE(container.read(meetingPostprocessProvider));
  drainEvents();
  EXPECT_GE(gateway->count(QStringLiteral("listMeetings")), 2);  // the list was refreshed
}

// Every way a running recording can end closes the microphone and returns to idle.
TEST_F(RecorderTest, TeardownInEveryStateReleasesTheMicrophone) {
  // One way for a recording to end. finishSent is true where the node agent has not reported an
  // end and must be told, and false where it reported a terminal state itself. An empty shown only
  // skips the comparison of the text.
  struct Case {
    const char* name;
    std::function<void(RecorderTest&)> fail;
    std::optional<QString> shown;  // none: no error shown
    bool finishSent;
  };
  // Computed from a plain exception, so the test holds whatever general text the service layer
  // gives and does not repeat its wording.
  const QString internal = core::services::publicErrorMessage(std::make_exception_ptr(std::runtime_error("x")));
  const std::vector<Case> cases{
      {"connection lost",
       [](RecorderTest& t) { t.endpoint->callbacks.onConnectionState(voice::AudioEndpointConnectionState::failed); },
       QStringLiteral("音频连接已中断，录制已安全停止"), true},
      {"device changed", [](RecorderTest& t) { t.endpoint->callbacks.onTopologyChanged(); },
       QStringLiteral("音频设备已变化，录制已安全停止，请重新选择设备"), true},
      {"watch ended", [](RecorderTest& t) { t.gateway->liveEvents->close(); drainEvents(); },
       QStringLiteral("录制状态连接已中断，本机麦克风已关闭"), true},
      {"event skipped",
       [](RecorderTest& t) {
         // The ready snapshot was event 1. This raises the count to 2 and the helper sends 3, so
         // the recorder sees 3 where 2 was due.
         ++t.sequence;
         t.snapshotEvent(MeetingLiveSessionState::recording);
       },
       QStringLiteral("会议事件顺序无效，录制已安全停止"), true},
      {"candidate out of order",
       [](RecorderTest& t) {
         // The event's own sequence is right; only the candidate's revision is wrong, as the first
         // remote candidate comes with 2 and not 1.
         voice::VoiceRealtimeIceCandidate candidate;
         candidate.candidate = QStringLiteral("candidate:9");
         candidate.candidateRevision = 2;
         t.event(candidate);
       },
       QStringLiteral("远端音频协商顺序无效，录制已安全停止"), true},
      {"failure event",
       [](RecorderTest& t) {
         t.event(voice::nodeError(vantrel::client::common::ERROR_CODE_NOT_FOUND));
       },
       std::nullopt /* its public message */, true},
      {"node failed", [](RecorderTest& t) { t.snapshotEvent(MeetingLiveSessionState::failed); }, internal, false},
      {"node completed", [](RecorderTest& t) { t.snapshotEvent(MeetingLiveSessionState::completed); },
       std::nullopt, false},
      {"pause refused",
       [](RecorderTest& t) {
         // Set after the start, so the failure meets the pause and not START. A pause that fails
         // must end the recording, not leave it running.
         t.gateway->failNext[QStringLiteral("controlLiveSession")] =
             std::make_exception_ptr(core::services::GrpcStatusError(grpc::Status(grpc::UNAVAILABLE, "down")));
         blockingWait(t.recorder().pauseRecording());
       },
       std::nullopt, true},
  };
  // All cases use the same recorder one after another, so each start also proves that the teardown
  // before it left nothing in the way.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startToRecording();
    const int closes = endpoint->closes;
    const auto finishesBefore = controlTypes().count(QStringLiteral("finish"));
    c.fail(*this);
    // The callbacks and events above only set the teardown going; its asynchronous steps have to
    // run before the state is checked.
    drainEvents();
    EXPECT_EQ(state(), RecordingState::idle);
    EXPECT_GT(endpoint->closes, closes);
    EXPECT_FALSE(container.read(meetingLiveSnapshotProvider));
    if (c.shown) {
      EXPECT_EQ(error(), c.shown);
    }
    // Chosen by the name in the table, so the two strings must stay equal for this check to run.
    if (std::string(c.name) == "node completed") {
      EXPECT_FALSE(error());
    }
    // The pause that failed was itself the control that reached nobody; FINISH is tried after it.
    EXPECT_EQ(controlTypes().count(QStringLiteral("finish")) > finishesBefore, c.finishSent);
    // A late callback of the torn-down session changes nothing.
    auto callbacks = endpoint->callbacks;
    // The callback may be unset after the teardown, hence the test before the call. If it is still
    // set, it carries an older transport generation and must be ignored.
    if (callbacks.onTopologyChanged) callbacks.onTopologyChanged();
    drainEvents();
    EXPECT_EQ(state(), RecordingState::idle);
    // Without this the error would carry over into the next case, and the one that expects none,
    // node completed, comes right after one that shows an error.
    container.read(recordingLastErrorProvider.notifier()).setState(std::nullopt);
  }
}

TEST_F(RecorderTest, AStopThatTheNodeAgentNeverAnswersStillClosesTheMicrophone) {
  startToRecording();
  // The gate is set after the start is complete, so START has passed and only FINISH is held.
  auto hang = gateway->gate(QStringLiteral("controlLiveSession"));  // FINISH waits for ever
  const int closes = endpoint->closes;
  // Lies between whole seconds, so an elapsed time frozen at a whole-second tick, such as 2000 ms,
  // would not match.
  clock.advance(std::chrono::milliseconds(2400));
  auto stop = recorder().stopRecording(false);
  drainEvents();
  // FINISH goes out before the microphone closes, so within the limit the endpoint is still open.
  EXPECT_EQ(endpoint->closes, closes);
  // The time stands at the confirmed stop, not at the last tick nor while the node agent finishes.
  EXPECT_EQ(container.read(recordingElapsedProvider), std::chrono::milliseconds(2400));
  // Once the limit passes, the teardown goes on without an answer. The elapsed time must still
  // read 2400 ms, not 7400 ms.
  clock.advance(kRecordingFinishLimit);
  drainEvents();
  EXPECT_EQ(container.read(recordingElapsedProvider), std::chrono::milliseconds(2400));
  EXPECT_GT(endpoint->closes, closes);
  EXPECT_FALSE(blockingWait(std::move(stop)));  // the FINISH did not go through
  EXPECT_EQ(state(), RecordingState::idle);
  EXPECT_TRUE(error());
  // Lets the held call end while the fixture still exists.
  hang->complete();
  drainEvents();
}

TEST_F(RecorderTest, StartsThatCannotGoOnFailAndReset) {
  // Busy while a start runs.
  auto first = recorder().startRecording(QStringLiteral("m1"));
  // Brings the first start to its wait for the media path; it stays there while the second one is
  // refused.
  drainEvents();
  const auto busy = blockingWait(recorder().startRecording(QStringLiteral("m1")));
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->text, QStringLiteral("录制操作正在进行中，请稍候"));
  // Refused here: no service's id, and a step that says to wait.
  EXPECT_EQ(busy->origin, core::feedback::AppFeedbackFailureOrigin::local);
  EXPECT_EQ(busy->localNextStep, core::feedback::LocalNextStep::waitForCurrent);
  // The media path never gets ready: 20 s later the start fails and the session is finished.
  clock.advance(kRecordingReadyLimit);
  // Lets the expired wait run through the failure and the reset before the first task's result is
  // taken.
  drainEvents();
  const auto failed = blockingWait(std::move(first));
  ASSERT_TRUE(failed);
  // Only the opening words are compared, since the rest is the public text of the failure.
  EXPECT_TRUE(failed->text.startsWith(QStringLiteral("启动录制失败：")));
  // It holds the failure's public text, which names its id and guidance.
  EXPECT_EQ(failed->form, core::feedback::AppFeedbackMessageForm::explainsItself);
  EXPECT_EQ(error(), failed->text);
  // START was never sent, yet the session already exists at the node agent, so it still has to be
  // finished.
  EXPECT_EQ(controlTypes(), QStringList{"finish"});
  EXPECT_EQ(state(), RecordingState::idle);

  // Bilingual subtitles need a known source language.
  container.read(bilingualSubtitlesProvider.notifier()).setState(true);
  const auto creates = gateway->createRequests.size();
  // True here means that a failure came back, as the optional holds one. The unchanged count below
  // shows that the refusal comes before any session is created.
  EXPECT_TRUE(blockingWait(recorder().startRecording(QStringLiteral("m1"))));
  EXPECT_EQ(gateway->createRequests.size(), creates);

  // A stop while the start waits: the start fails at its next step.
  container.read(bilingualSubtitlesProvider.notifier()).setState(false);
  auto third = recorder().startRecording(QStringLiteral("m1"));
  drainEvents();
  EXPECT_TRUE(blockingWait(recorder().stopRecording(false)));
  // The endpoint gets ready only after the stop. The start belongs to an older transport
  // generation by now, so this must not carry it on to recording.
  endpoint->becomeReady();
  drainEvents();
  EXPECT_TRUE(blockingWait(std::move(third)));
  EXPECT_EQ(state(), RecordingState::idle);
}

TEST_F(RecorderTest, StaleAnswersAndSnapshotsDoNotReplaceTheHeldOne) {
  startToRecording();
  const auto held = container.read(meetingLiveSnapshotProvider)->revision;
  // One below the held revision but next in sequence, so the recorder has to drop the snapshot by
  // its revision without treating the stream as broken.
  snapshotEvent(MeetingLiveSessionState::recording, held - 1);
  EXPECT_EQ(container.read(meetingLiveSnapshotProvider)->revision, held);
  // A stale COMPLETED still ends the recording.
  snapshotEvent(MeetingLiveSessionState::completed, 1);
  // A terminal state counts whatever its revision; otherwise the microphone would stay open for a
  // session that the node agent has ended.
  EXPECT_EQ(state(), RecordingState::idle);
  EXPECT_FALSE(error());
}

TEST_F(RecorderTest, DevicesAndTheirVanishedSelections) {
  // One input and one output, with the output last; the pop_back below relies on that order.
  endpoint->topology = voice::testing::twoDeviceTopology(1);
  container.read(selectedInputDeviceIdProvider.notifier()).setState(QStringLiteral("gone"));
  blockingWait(recorder().refreshInputDevices());
  EXPECT_EQ(container.read(audioInputDevicesProvider).size(), 1);
  // None stands for the system default device, so clearing the choice is the fallback that the
  // message speaks of.
  EXPECT_FALSE(container.read(selectedInputDeviceIdProvider));
  EXPECT_EQ(error(), QStringLiteral("所选麦克风已移除，已恢复为系统默认设备"));
  // An input alone is not enough: without an output the input list is emptied too and an error is
  // shown.
  endpoint->topology.devices.pop_back();  // no output any more
  blockingWait(recorder().refreshInputDevices());
  EXPECT_TRUE(container.read(audioInputDevicesProvider).isEmpty());
  EXPECT_TRUE(error());
}

// Takes one operation through stale, newer and completed snapshots, then switches to another
// meeting.
TEST_F(RecorderTest, PostprocessingShowsTheNewestSnapshotAndReloadsOnCompletion) {
  const auto operation = [](const char* generation, quint64 rev, MeetingPostprocessState s) {
    return MeetingPostprocessSnapshot{.operationId = QStringLiteral("op-1"),
                                      .operationGeneration = QString::fromLatin1(generation),
                                      .revision = rev,
                                      .state = s};
  };
  gateway->postprocessAnswers.push_back({std::nullopt, operation("1", 5, MeetingPostprocessState::running)});
  blockingWait(recorder().loadPostprocess(QStringLiteral("m1")));
  ASSERT_EQ(gateway->postprocessWatches.size(), 1U);
  // The watch starts after the revision already shown, so it asks only for what is newer than 5.
  EXPECT_EQ(gateway->postprocessWatches[0].afterRevision, 5U);
  // Nothing drains after the add, so the checks that follow count on the event being handled
  // before it returns.
  const auto send = [&](const char* generation, quint64 rev, MeetingPostprocessState s) {
    gateway->postprocessEvents->add({operation(generation, rev, s), std::nullopt});
  };
  // Same generation and 4 below 5, so the snapshot is dropped and revision 5 stays.
  send("1", 4, MeetingPostprocessState::paused);
  EXPECT_EQ(container.read(meetingPostprocessProvider)->revision, 5U);
  // Revisions compare only within a generation: here 1 replaces 5 because generation 2 follows
  // generation 1.
  send("2", 1, MeetingPostprocessState::running);  // a new generation always wins
  EXPECT_EQ(container.read(meetingPostprocessProvider)->operationGeneration, QStringLiteral("2"));
  // A selected meeting and a first load are needed so that the reload on completion shows up as
  // exactly one more getUtterances call.
  container.read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("m1"));
  (void)blockingWait(container.read(utteranceListProvider.future()));
  const int loads = gateway->count(QStringLiteral("getUtterances"));
  const int lists = gateway->count(QStringLiteral("listMeetings"));
  MeetingListPage finalised;
  finalised.meetings.append(MeetingInfo{.id = QStringLiteral("m1"), .status = MeetingStatus::finalized});
  gateway->meetingPages.push_back(finalised);
  // Keeps the list's refresh unfinished, so the test can see that the old rows still have a value
  // in the meantime.
  auto listGate = gateway->gate(QStringLiteral("listMeetings"));
  send("2", 0, MeetingPostprocessState::completed);  // stale, yet it reloads the transcript
  (void)blockingWait(container.read(utteranceListProvider.future()));
  EXPECT_EQ(gateway->count(QStringLiteral("getUtterances")), loads + 1);
  // The meeting's row reads its new status; the rows stay on show meanwhile.
  drainEvents();
  EXPECT_EQ(gateway->count(QStringLiteral("listMeetings")), lists + 1);
  EXPECT_TRUE(container.read(meetingListProvider).hasValue());
  listGate->complete();
  drainEvents();
  EXPECT_EQ(container.read(meetingListProvider).valueOrNone()->at(0).status, MeetingStatus::finalized);

  // The control must name the generation now held, 2, and not the 1 with which the operation was
  // loaded.
  blockingWait(recorder().controlPostprocess(MeetingPostprocessControlType::pause));
  ASSERT_EQ(gateway->postprocessControls.size(), 1U);
  EXPECT_EQ(gateway->postprocessControls[0].operationGeneration, QStringLiteral("2"));
  // Another meeting: the panel empties at once and nothing is sent for the old operation.
  auto gate = gateway->gate(QStringLiteral("getPostprocess"));
  // A QCoro task runs at once up to its first real wait, so the panel is already empty on the next
  // line, with the answer still behind the gate.
  auto load = recorder().loadPostprocess(QStringLiteral("m2"));
  EXPECT_FALSE(container.read(meetingPostprocessProvider));
  // With no operation held there is nothing to control, so the count stays at the one pause sent
  // before.
  blockingWait(recorder().controlPostprocess(MeetingPostprocessControlType::pause));
  EXPECT_EQ(gateway->postprocessControls.size(), 1U);
  // The gate has to open before the wait below, which could not end otherwise.
  gate->complete();
  blockingWait(std::move(load));
}

// Nothing reopens the refinement's watch: once it fails or ends, a refinement still under way says
// that its progress stops there; a finished one says nothing.
TEST_F(RecorderTest, AWatchThatEndsUnderARunningRefinementSaysItIsNoLongerFollowed) {
  const QString lost = QStringLiteral("会后精修的进度不再更新，重新打开会议可再次查看");
  // shown is the state the load answers with, end closes or breaks the watch, and told says
  // whether the user must see the message. Paused counts as under way just like running.
  struct Case {
    const char* name;
    MeetingPostprocessState shown;
    std::function<void(RecorderTest&)> end;
    bool told;
  };
  const std::vector<Case> cases{
      {"ended at once", MeetingPostprocessState::running, [](RecorderTest& t) { t.gateway->postprocessEvents->close(); },
       true},
      {"failed", MeetingPostprocessState::paused,
       [](RecorderTest& t) {
         t.gateway->postprocessEvents->addError(std::make_exception_ptr(std::runtime_error("reset")));
       },
       true},
      {"ended after completing", MeetingPostprocessState::completed,
       [](RecorderTest& t) { t.gateway->postprocessEvents->close(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the message of the case before, so the last case can prove that it shows none.
    container.read(recordingLastErrorProvider.notifier()).setState(std::nullopt);
    gateway->postprocessAnswers.push_back(
        {std::nullopt, MeetingPostprocessSnapshot{.operationId = QStringLiteral("op-1"),
                                                  .operationGeneration = QStringLiteral("1"),
                                                  .revision = 3,
                                                  .state = c.shown}});
    blockingWait(recorder().loadPostprocess(QStringLiteral("m1")));
    c.end(*this);
    drainEvents();
    EXPECT_EQ(container.read(recordingLastErrorProvider), c.told ? std::optional(lost) : std::nullopt);
    // The snapshot stays on show; no second watch was opened.
    ASSERT_TRUE(container.read(meetingPostprocessProvider));
    EXPECT_EQ(container.read(meetingPostprocessProvider)->state, c.shown);
  }
  // One watch for each load and none beyond, which shows that no ended watch was opened again.
  EXPECT_EQ(gateway->postprocessWatches.size(), cases.size());
}

// The refinement is the session's, not the recorder's: at the sign-out its watch ends with what it
// showed, and neither the next sign-in nor a return of the node agent follows it again.
TEST_F(RecorderTest, TheRefinementsWatchEndsWithTheSession) {
  gateway->postprocessAnswers.push_back(
      {std::nullopt, MeetingPostprocessSnapshot{.operationId = QStringLiteral("op-1"),
                                                .operationGeneration = QStringLiteral("1"),
                                                .revision = 3,
                                                .state = MeetingPostprocessState::running}});
  blockingWait(recorder().loadPostprocess(QStringLiteral("m1")));
  ASSERT_EQ(gateway->postprocessWatches.size(), 1U);
  // Makes sure that there is a listener to lose; without it the check after the sign-out would
  // prove nothing.
  ASSERT_TRUE(gateway->postprocessEvents->hasListeners());

  // No scope means signed out. The recorder's container stays, so it is the session's end that
  // closes the watch.
  container.read(recorderSession.notifier()).setState(std::nullopt);
  drainEvents();
  EXPECT_FALSE(gateway->postprocessEvents->hasListeners()) << "the watch outlived the session";
  EXPECT_FALSE(container.read(meetingPostprocessProvider));
  // Signed out the panel asks nothing of the account.
  blockingWait(recorder().loadPostprocess(QStringLiteral("m1")));
  blockingWait(recorder().controlPostprocess(MeetingPostprocessControlType::pause));
  // The one call is the load made before the sign-out; the load after it did not reach the
  // gateway.
  EXPECT_EQ(gateway->count(QStringLiteral("getPostprocess")), 1);
  EXPECT_TRUE(gateway->postprocessControls.empty());

  container.read(recorderSession.notifier()).setState(core::state::SessionScope{2});
  auto& returns = container.read(core::connection::nodeAgentReturnsProvider.notifier());
  // The provider holds a counter, and raising it is how the test reports a return of the node
  // agent.
  returns.setState(returns.state() + 1);
  drainEvents();
  EXPECT_EQ(gateway->postprocessWatches.size(), 1U);
  EXPECT_FALSE(container.read(meetingPostprocessProvider));
}

// The watch that ended under a refinement still running waits: the node agent's return follows it
// again from the revision shown; one that ended after it finished stays closed.
TEST_F(RecorderTest, AnEndedRefinementWatchFollowsAgainWhenTheNodeAgentReturns) {
  gateway->postprocessAnswers.push_back(
      {std::nullopt, MeetingPostprocessSnapshot{.operationId = QStringLiteral("op-1"),
                                                .operationGeneration = QStringLiteral("1"),
                                                .revision = 3,
                                                .state = MeetingPostprocessState::running}});
  blockingWait(recorder().loadPostprocess(QStringLiteral("m1")));
  // Ends the watch while the held snapshot still says running, which is the condition for
  // following again later.
  gateway->postprocessEvents->close();
  drainEvents();
  ASSERT_EQ(gateway->postprocessWatches.size(), 1U);
  auto& returns = container.read(core::connection::nodeAgentReturnsProvider.notifier());
  returns.setState(1);
  drainEvents();
  ASSERT_EQ(gateway->postprocessWatches.size(), 2U);
  // The new watch goes on from revision 3, the last one shown, so nothing after it is missed.
  EXPECT_EQ(gateway->postprocessWatches.back().afterRevision, 3U);
  gateway->postprocessEvents->add(
      PostprocessEvent{.operation = MeetingPostprocessSnapshot{.operationId = QStringLiteral("op-1"),
                                                               .operationGeneration = QStringLiteral("1"),
                                                               .revision = 4,
                                                               .state = MeetingPostprocessState::completed}});
  // The watch now ends after a completed snapshot, so the second return below must leave the count
  // at 2.
  gateway->postprocessEvents->close();
  drainEvents();
  returns.setState(2);
  drainEvents();
  EXPECT_EQ(gateway->postprocessWatches.size(), 2U);
}

}  // namespace
}  // namespace features::meeting
