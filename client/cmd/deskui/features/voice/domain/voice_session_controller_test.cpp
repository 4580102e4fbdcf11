/*
 * Drives a real VoiceSessionController inside a provider container whose gateway, audio endpoint,
 * device gateway and policy loader are replaced, then checks the published state and the calls the
 * fakes recorded. A typical test starts a session through SessionFixture, feeds it node events or
 * endpoint callbacks, and pumps the event loop so that waiting coroutines can move on. With hold
 * set, the gateway fake parks calls until release(), which lets a test look at the controller
 * while a call is in flight. Error texts are compared literally, so rewording a message in the
 * controller breaks a test here.
 */
#include "features/voice/domain/voice_session_controller.h"

#include "core/async/wait.h"
#include "core/services/state_error.h"
#include "features/voice/domain/voice_session_validation.h"
#include "features/voice/domain/voice_test_fakes.h"

#include <gtest/gtest.h>

namespace features::voice {
namespace {

using core::services::StateError;
using testing::FakeAudioEndpoint;
using testing::FakeVoiceDeviceGateway;
using testing::FakeVoiceSessionGateway;

// 64 hex digits, 32 bytes once decoded. The refusal test cuts it to 62 digits to get a digest one
// byte short.
const QString kDigest = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

// An exception_ptr can only be read by rethrowing it. A null pointer gives an empty string, so
// comparing with an empty text means "no error".
QString errorText(const std::exception_ptr& error) {
  try {
    if (error) {
      std::rethrow_exception(error);
    }
  } catch (const StateError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

// Members are built in declaration order, and the constructor hands gateway, endpoint and devices
// to the container, so all three must stay declared above it. The policy loader captures this,
// which ties the container to this one object: a copied or moved fixture would still load the
// policy of the old one.
struct SessionFixture {
  SessionFixture()
      : container({voiceSessionGatewayProvider.overrideWithValue(gateway),
                   voiceAudioEndpointProvider.overrideWithValue(endpoint),
                   voiceDeviceGatewayProvider.overrideWithValue(devices),
                   voiceSpeechPolicyLoaderProvider.overrideWithValue(VoiceSpeechPolicyLoader([this] {
                     return loadPolicy();
                   }))}) {}

  // Reads the member when the controller asks for it, so a test may change policy after building
  // the fixture, as long as it does so before the start.
  QCoro::Task<SpeechRoutingPolicy> loadPolicy() {
    auto current = policy;  // a member named in co_return would be moved from
    co_return current;
  }

  VoiceSessionController& controller() { return container.read(voiceSessionProvider.notifier()); }
  // Returns a copy of the state at this moment. Later events do not show up in it, so tests call
  // this again after each step.
  VoiceSessionState state() { return container.read(voiceSessionProvider); }
  void turn() {
    // One pass may resume a coroutine that queues further work, so a chain of awaits needs
    // several. Four is a fixed number of passes, not a wait until the loop is idle.
    for (int i = 0; i < 4; ++i) {
      core::async::drainEvents();
    }
  }
  // A session that reached its ready report.
  void startReady() {
    // The spaces around the project id are deliberate: the first test expects "project-1" in the
    // created config. The task is stored rather than awaited, since the start cannot finish before
    // becomeReady() below.
    started = controller().start(VoiceRealtimePurpose::asr, true, QStringLiteral(" project-1 "), QStringLiteral("thread-1"));
    turn();
    endpoint->becomeReady();
    turn();
  }
  // Sends a node event with the next sequence.
  void event(VoiceRealtimeSessionEvent::Payload payload) {
    // The increment comes first, so the first event has sequence 1, the value acceptEvent()
    // expects after a lastEventSequence of 0. startReady() does not reset the counter. Tests that
    // need a wrong sequence add to the stream directly.
    gateway->events->add(VoiceRealtimeSessionEvent{++sequence, std::move(payload)});
    turn();
  }

  std::shared_ptr<FakeVoiceSessionGateway> gateway = std::make_shared<FakeVoiceSessionGateway>();
  std::shared_ptr<FakeAudioEndpoint> endpoint = std::make_shared<FakeAudioEndpoint>();
  std::shared_ptr<FakeVoiceDeviceGateway> devices = std::make_shared<FakeVoiceDeviceGateway>();
  SpeechRoutingPolicy policy{QStringLiteral("policy-1"), 3, kDigest};
  core::state::ProviderContainer container;
  QCoro::Task<void> started;
  quint64 sequence = 0;
};

TEST(VoiceSessionController, StartIsNegotiatedAndReportedReadyWithEvidence) {
  SessionFixture f;
  f.startReady();
  const auto state = f.state();
  EXPECT_EQ(state.phase, VoiceSessionPhase::listening);
  EXPECT_TRUE(state.ready());
  EXPECT_FALSE(state.error) << errorText(state.error).toStdString();

  ASSERT_TRUE(f.gateway->created);
  const auto& config = f.gateway->created->config;
  EXPECT_EQ(config.projectId, QStringLiteral("project-1"));
  EXPECT_EQ(config.threadId, QStringLiteral("thread-1"));
  EXPECT_EQ(config.languageCode, QStringLiteral("zh-CN"));
  EXPECT_EQ(config.speechPolicyRef.policyRevision, 3U);
  // The policy holds the digest as hex text, while the session config carries the decoded bytes.
  EXPECT_EQ(config.speechPolicyRef.policyDigest, QByteArray::fromHex(kDigest.toLatin1()));
  EXPECT_TRUE(config.enableBargeIn);
  EXPECT_TRUE(config.continuousListening);
  EXPECT_EQ(config.endpointKind, VoiceRealtimeEndpointKind::remoteWebRtcClient);
  EXPECT_EQ(config.audioProcessing, voiceProcessingRequest());

  ASSERT_TRUE(f.endpoint->opened);
  EXPECT_EQ(f.endpoint->opened->offerSdp, QStringLiteral("v=0 offer"));
  ASSERT_EQ(f.endpoint->opened->iceServers.size(), 1U);
  EXPECT_EQ(f.endpoint->opened->iceServers[0].credential, QStringLiteral("secret"));
  // The device settings are untouched here, and the endpoint is then opened without a named input
  // device.
  EXPECT_FALSE(f.endpoint->opened->inputDeviceId);

  EXPECT_EQ(f.gateway->methods().join(QLatin1Char(' ')).toStdString(), "capabilities create answer report");
  // Each mutation carries the revision the previous answer returned.
  EXPECT_EQ(f.gateway->calls[2].expectedRevision, 1U);
  // Create returns revision 1, which the answer carries; the answer's reply raises it to 2, which
  // the ready report carries.
  EXPECT_EQ(f.gateway->calls[3].expectedRevision, 2U);
  ASSERT_EQ(f.gateway->reports.size(), 1U);
  const auto& ready = std::get<VoiceRealtimeEndpointReady>(f.gateway->reports[0].outcome);
  EXPECT_EQ(ready.topologyGeneration, 1U);
  EXPECT_EQ(ready.tracks.negotiationGeneration, QStringLiteral("negotiation-1"));
  EXPECT_EQ(ready.tracks.captureTrackId, QStringLiteral("capture"));
  ASSERT_TRUE(f.gateway->watched);
  EXPECT_EQ(f.gateway->watched->sessionId, QStringLiteral("session-1"));
}

TEST(VoiceSessionController, LocalCandidatesWaitForTheAnswerThenGoOneAtATime) {
  SessionFixture f;
  // Set before the start, yet the start still gets as far as the answer: the fake parks neither
  // the capabilities call nor the create call.
  f.gateway->hold = true;
  f.started = f.controller().start(VoiceRealtimePurpose::asr, false, {}, {});
  f.turn();
  ASSERT_EQ(f.gateway->heldCount(), 1);  // the answer
  const auto candidate = [](const char* text) { return AudioEndpointIceCandidate{QString::fromLatin1(text), "0", 0, false}; };
  f.endpoint->callbacks.onLocalCandidate(candidate("candidate:1 1 UDP 1 127.0.0.1 1000 typ host"));
  f.endpoint->callbacks.onLocalCandidate(candidate("candidate:2 1 UDP 1 127.0.0.1 1001 typ host"));
  f.turn();
  // Both candidates stay in the controller. The session revision they have to carry is only known
  // once the answer has been accepted.
  EXPECT_TRUE(f.gateway->candidates.empty());

  f.gateway->release();  // the answer is accepted: the held candidates follow, in order
  f.turn();
  ASSERT_EQ(f.gateway->candidates.size(), 1U);
  // Two counters run side by side. The candidate revision counts the local candidates from 1,
  // while the expected session revision follows the node's replies: the first candidate carries 1
  // and 2, the second 2 and 3.
  EXPECT_EQ(f.gateway->candidates[0].candidate.candidateRevision, 1U);
  EXPECT_EQ(f.gateway->candidates[0].expectedSessionRevision, 2U);
  // A later candidate waits behind the one in flight.
  f.endpoint->callbacks.onLocalCandidate(AudioEndpointIceCandidate::endMarker());
  f.turn();
  EXPECT_EQ(f.gateway->candidates.size(), 1U);
  f.gateway->release();
  f.turn();
  ASSERT_EQ(f.gateway->candidates.size(), 2U);
  EXPECT_EQ(f.gateway->candidates[1].candidate.candidateRevision, 2U);
  EXPECT_EQ(f.gateway->candidates[1].expectedSessionRevision, 3U);
  f.gateway->release();
  f.turn();
  ASSERT_EQ(f.gateway->candidates.size(), 3U);
  EXPECT_TRUE(f.gateway->candidates[2].candidate.endOfCandidates);
  // The end marker takes a candidate revision of its own, so two candidates and the marker use 1,
  // 2 and 3.
  EXPECT_EQ(f.gateway->candidates[2].candidate.candidateRevision, 3U);
  EXPECT_EQ(f.gateway->candidates[2].candidate.iceGeneration, QStringLiteral("negotiation-1"));
  f.gateway->release();
  f.turn();

  // Anything after the end marker breaks the order and closes the session.
  f.endpoint->callbacks.onLocalCandidate(candidate("candidate:3 1 UDP 1 127.0.0.1 1002 typ host"));
  f.turn();
  // Holding is switched off before the release, so that no call made afterwards is parked again.
  f.gateway->hold = false;
  f.gateway->release();  // the node agent's close
  f.turn();
  EXPECT_EQ(f.state().phase, VoiceSessionPhase::failed);
  EXPECT_EQ(errorText(f.state().error), QStringLiteral("Tessel ICE candidate 形态或顺序无效"));
}

TEST(VoiceSessionController, AControlBetweenAnswerAndReadyCarriesTheLatestRevision) {
  SessionFixture f;
  // The session needs a run id for cancelRun() to have something to cancel; the next test shows
  // the refusal without one.
  f.gateway->runId = QStringLiteral("run-1");
  f.started = f.controller().start(VoiceRealtimePurpose::voiceAssistant, true, {}, {});
  f.turn();
  // Holding begins only after the answer has gone through, so the ready report is the first call
  // to be parked.
  f.gateway->hold = true;
  f.endpoint->becomeReady();
  f.turn();
  ASSERT_EQ(f.gateway->heldCount(), 1);  // the ready report, with revision 2
  auto cancel = f.controller().cancelRun();
  f.turn();
  EXPECT_EQ(f.gateway->controls.size(), 0U);  // queued behind the report
  f.gateway->release();
  f.turn();
  ASSERT_EQ(f.gateway->controls.size(), 1U);
  // The revision is taken when the cancel leaves the queue, not when cancelRun() is called. The
  // report carried 2 and its reply brings 3, so the cancel sends 3 and its own reply leaves the
  // snapshot at 4. Taking the revision at the time of the call would have sent a stale 2.
  EXPECT_EQ(f.gateway->controls[0].expectedRevision, 3U);
  EXPECT_EQ(std::get<CancelVoiceRealtimeRunCommand>(f.gateway->controls[0].command).runId, QStringLiteral("run-1"));
  f.gateway->release();
  core::async::blockingWait(cancel);
  EXPECT_EQ(f.state().snapshot->revision, 4U);
}

TEST(VoiceSessionController, ControlsFailToTheCallerAndLeaveTheSessionOpen) {
  SessionFixture f;
  f.startReady();
  auto noRun = f.controller().cancelRun();
  try {
    core::async::blockingWait(noRun);
    ADD_FAILURE() << "cancelRun without a run";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("当前没有可取消的 Agent 任务"));
  }
  // No output turn is set on the gateway fake, so there is no playback to stop.
  auto noPlayback = f.controller().stopPlayback();
  EXPECT_THROW(core::async::blockingWait(noPlayback), StateError);
  // The leading space alone makes the operation id invalid. Unlike the project id at the start, it
  // is refused instead of trimmed, and with an argument error.
  auto badOperation = f.controller().startIdentityEnrollmentInput(QStringLiteral(" op"));
  EXPECT_THROW(core::async::blockingWait(badOperation), SpeechArgumentError);
  // Fails the next gateway call only. The error must come out of the awaited task, while the
  // session itself stays ready.
  f.gateway->failNext = std::make_exception_ptr(StateError(QStringLiteral("transport")));
  auto failing = f.controller().startIdentityEnrollmentInput(QStringLiteral("op-1"));
  EXPECT_THROW(core::async::blockingWait(failing), StateError);
  EXPECT_TRUE(f.state().ready());
  EXPECT_EQ(f.state().phase, VoiceSessionPhase::listening);
}

TEST(VoiceSessionController, RefusedCapabilitiesAndPoliciesEndTheAttemptBeforeCreation) {
  // A row with an empty error must still become ready. The first row is of that kind and shows
  // that the MIME type is matched without regard to case. The remaining rows each spoil one value
  // of an otherwise accepted setup, so the message can only come from that value.
  struct Case {
    const char* name;
    std::function<void(SessionFixture&)> change;
    QString error;
  };
  const QString opus = QStringLiteral("Node 未提供 V1 opus/48000/2 能力");
  for (const auto& c : {
           Case{"capital mime type passes",
                [](auto& f) { f.gateway->capabilities.capabilities->opus->mimeType = QStringLiteral("AUDIO/OPUS"); },
                QString()},
           Case{"unavailable", [](auto& f) { f.gateway->capabilities.capabilities->available = false; },
                QStringLiteral("Node 实时语音媒体服务不可用")},
           Case{"44100 Hz", [](auto& f) { f.gateway->capabilities.capabilities->opus->clockRateHz = 44100; }, opus},
           Case{"one channel", [](auto& f) { f.gateway->capabilities.capabilities->opus->channels = 1; }, opus},
           Case{"digest of 31 bytes", [](auto& f) { f.policy.policyDigestSha256 = kDigest.left(62); },
                QStringLiteral("Node 语音路由策略引用无效")},
           Case{"version 0", [](auto& f) { f.policy.version = 0; }, QStringLiteral("Node 语音路由策略引用无效")},
       }) {
    SessionFixture f;
    // Has to run before startReady(), because capabilities and policy are read while the session
    // starts.
    c.change(f);
    f.startReady();
    if (c.error.isEmpty()) {
      EXPECT_TRUE(f.state().ready()) << c.name;
      continue;
    }
    EXPECT_EQ(f.state().phase, VoiceSessionPhase::failed) << c.name;
    EXPECT_EQ(errorText(f.state().error), c.error) << c.name;
    // The refusal comes before the create call, so the node has no session that would need
    // closing.
    EXPECT_FALSE(f.gateway->created) << c.name;
  }
}

TEST(VoiceSessionController, EventIntakeOrderAndTranscripts) {
  SessionFixture f;
  f.startReady();
  // An interim transcript may have an empty text; its turn id is stored all the same.
  f.event(VoiceRealtimeInterimTranscript{QStringLiteral("in-1"), QString()});
  EXPECT_EQ(f.state().interimInputTurnId, QStringLiteral("in-1"));
  f.event(VoiceRealtimeFinalTranscript{QStringLiteral("in-1"), QStringLiteral("打开日历")});
  // The same turn with the same text again. acceptFinal() returns early, so the list keeps one
  // entry, but the event still uses up a sequence number.
  f.event(VoiceRealtimeFinalTranscript{QStringLiteral("in-1"), QStringLiteral("打开日历")});
  // Kept in a local because state() returns by value and the reference to the first transcript
  // taken below points into it.
  auto state = f.state();
  ASSERT_EQ(state.finalTranscripts.size(), 1);
  EXPECT_TRUE(state.interimTranscript.isEmpty());
  EXPECT_TRUE(state.interimInputTurnId.isEmpty());
  const auto& final = state.finalTranscripts.front();
  EXPECT_EQ(final.runInput(), (VoiceRunInput{QStringLiteral("session-1"), QStringLiteral("generation-1"), QStringLiteral("in-1")}));
  EXPECT_TRUE(final.runInput().isValid());
  // The interim was 1, the final 2 and its repeat 3.
  EXPECT_EQ(state.lastEventSequence, 3);

  f.event(VoiceRealtimeFinalTranscript{QStringLiteral("in-1"), QStringLiteral("关闭日历")});
  EXPECT_EQ(f.state().phase, VoiceSessionPhase::failed);
  EXPECT_EQ(errorText(f.state().error), QStringLiteral("同一语音 input turn 返回了不同 final transcript"));
  // After the close the transcripts and the sequence stay, the snapshot and the endpoint go.
  EXPECT_EQ(f.state().finalTranscripts.size(), 1);
  // The refused event counts as well: acceptEvent() stores the sequence before it checks the
  // payload.
  EXPECT_EQ(f.state().lastEventSequence, 4);
  EXPECT_FALSE(f.state().snapshot);
  EXPECT_EQ(f.state().endpointState, AudioEndpointConnectionState::closed);
  EXPECT_FALSE(f.state().ready());
}

TEST(VoiceSessionController, EventViolationsCloseTheSession) {
  const QString disorder = QStringLiteral("实时语音事件失序或缺少 payload");
  const QString candidates = QStringLiteral("Node ICE candidate 代次或顺序无效");
  // Builds a well-formed candidate, or an end marker with an empty text, so that a row fails on
  // revision, generation or order and not on shape.
  const auto candidate = [](quint64 revision, const char* generation, bool end = false) {
    return VoiceRealtimeIceCandidate{end ? QString() : QStringLiteral("candidate:1 1 UDP 1 127.0.0.1 9 typ host"),
                                     QStringLiteral("0"), 0, {}, end, QString::fromLatin1(generation), revision};
  };
  struct Case {
    const char* name;
    std::vector<VoiceRealtimeSessionEvent> events;
    QString error;
  };
  const auto at = [](quint64 seq, VoiceRealtimeSessionEvent::Payload p) { return VoiceRealtimeSessionEvent{seq, p}; };
  // The last event of each row is the violation. With nothing received yet, sequence 1 is due, so
  // a first event with 2 is refused; after a 1, a second 1 is refused because 2 is due. Candidate
  // revisions follow the same rule with a counter of their own.
  for (const auto& c : {
           Case{"first event with sequence 2", {at(2, VoiceRealtimeInterimTranscript{"in-1", ""})}, disorder},
           Case{"no payload", {at(1, {})}, disorder},
           Case{"a repeated sequence",
                {at(1, VoiceRealtimeInterimTranscript{"in-1", ""}), at(1, VoiceRealtimeInterimTranscript{"in-1", ""})},
                disorder},
           Case{"first node candidate with revision 2", {at(1, candidate(2, "negotiation-1"))}, candidates},
           Case{"candidate of another negotiation", {at(1, candidate(1, "negotiation-9"))}, candidates},
           Case{"candidate after the end marker",
                {at(1, candidate(1, "negotiation-1", true)), at(2, candidate(2, "negotiation-1"))},
                candidates},
           Case{"failure naming an input turn",
                {at(1, VoiceRealtimeFailureEvent{nodeError(5000), "in-1", {}, {}})},
                QStringLiteral("Node 实时语音会话失败")},
           Case{"output of another turn",
                {at(1, VoiceRealtimeOutputEvent{"out-9", "p", "u", 0, VoiceRealtimeOutputState::started})},
                QStringLiteral("Node TTS 输出未绑定已验证的 VOICE Run")},
       }) {
    SessionFixture f;
    f.startReady();
    for (const auto& e : c.events) {
      // Added to the stream directly, since event() would replace the sequence chosen in the row.
      f.gateway->events->add(e);
      f.turn();
    }
    EXPECT_EQ(f.state().phase, VoiceSessionPhase::failed) << c.name;
    EXPECT_EQ(errorText(f.state().error), c.error) << c.name;
  }
}

TEST(VoiceSessionController, NodeCandidatesReachTheEndpointInOrder) {
  SessionFixture f;
  f.startReady();
  for (quint64 revision = 1; revision <= 3; ++revision) {
    // The third candidate is the end marker, which acceptRemoteCandidateIdentity() takes only with
    // an empty text.
    const bool end = revision == 3;
    f.event(VoiceRealtimeIceCandidate{end ? QString() : QStringLiteral("candidate:%1 1 UDP 1 127.0.0.1 9 typ host").arg(revision),
                                      QStringLiteral("0"), 0, {}, end, QStringLiteral("negotiation-1"), revision});
  }
  ASSERT_EQ(f.endpoint->remoteCandidates.size(), 3U);
  EXPECT_TRUE(f.endpoint->remoteCandidates[0].candidate.startsWith(QStringLiteral("candidate:1")));
  EXPECT_TRUE(f.endpoint->remoteCandidates[2].endOfCandidates);
  EXPECT_TRUE(f.state().ready());
}

TEST(VoiceSessionController, ARecoverableOutputFailureKeepsTheSessionConnected) {
  SessionFixture f;
  // Both ids are set before the start so that the session names this run and output turn. An
  // output for a turn the session does not know closes it, as the "output of another turn" row
  // above shows.
  f.gateway->runId = QStringLiteral("run-1");
  f.gateway->activeOutputTurnId = QStringLiteral("out-1");
  f.startReady();
  const auto turn = [](VoiceAssistantTurnState s) {
    return VoiceRealtimeTurnEvent{QStringLiteral("in-1"), QStringLiteral("out-1"), QStringLiteral("run-1"), s};
  };
  // The order matters: isRecoverableVoiceOutputFailure() judges the final failure event against
  // the turn and output stored by the events before it. By then both are in state failed for
  // out-1.
  f.event(turn(VoiceAssistantTurnState::speaking));
  f.event(VoiceRealtimeOutputEvent{"out-1", "p-1", "u-1", 0, VoiceRealtimeOutputState::started});
  f.event(turn(VoiceAssistantTurnState::failed));
  f.event(VoiceRealtimeOutputEvent{"out-1", "p-1", "u-1", 10, VoiceRealtimeOutputState::failed});
  // Names the output turn and the run but no input turn. A failure that names an input turn ends
  // the session instead.
  f.event(VoiceRealtimeFailureEvent{nodeError(5000), {}, QStringLiteral("out-1"), QStringLiteral("run-1")});
  // The session falls back to connected and keeps the failure for display. Since error stays null,
  // ready() still holds.
  EXPECT_EQ(f.state().phase, VoiceSessionPhase::connected);
  EXPECT_TRUE(f.state().failure);
  EXPECT_TRUE(f.state().ready());
}

TEST(VoiceSessionController, ClosingIsSharedAndEndsByItsFirstReason) {
  SessionFixture f;
  f.startReady();
  f.gateway->hold = true;
  auto first = f.controller().close(std::make_exception_ptr(StateError(QStringLiteral("first"))));
  f.turn();
  ASSERT_EQ(f.gateway->heldCount(), 1);  // the node agent's close
  EXPECT_EQ(f.state().phase, VoiceSessionPhase::closing);
  // Joins the close already under way. It gives no reason, and the reason of the first call
  // stands.
  auto second = f.controller().close();
  f.gateway->release();
  f.gateway->hold = false;
  core::async::blockingWait(first);
  core::async::blockingWait(second);
  // A close with a reason ends in failed; the plain close at the end of this test ends in closed
  // with no error.
  EXPECT_EQ(f.state().phase, VoiceSessionPhase::failed);
  EXPECT_EQ(errorText(f.state().error), QStringLiteral("first"));
  EXPECT_EQ(f.gateway->methods().count(QStringLiteral("close")), 1);

  // A new start closes nothing more and begins again.
  f.startReady();
  EXPECT_TRUE(f.state().ready()) << int(f.state().phase) << " " << errorText(f.state().error).toStdString() << " " << int(f.state().endpointState);
  auto plain = f.controller().close();
  core::async::blockingWait(plain);
  EXPECT_EQ(f.state().phase, VoiceSessionPhase::closed);
  EXPECT_FALSE(f.state().error);
}

TEST(VoiceSessionController, ACloseBehindACallInFlightCarriesThatCallsRevision) {
  SessionFixture f;
  f.startReady();
  f.gateway->hold = true;
  f.endpoint->callbacks.onLocalCandidate(AudioEndpointIceCandidate::endMarker());
  f.turn();
  ASSERT_EQ(f.gateway->heldCount(), 1);  // the end marker
  auto closing = f.controller().close();
  f.turn();
  EXPECT_EQ(f.gateway->methods().count(QStringLiteral("close")), 0);  // waits for the marker's answer
  // Worked out before the release: the marker's reply raises the revision by one, and the close
  // behind it must carry exactly that value. Read afterwards, the fake's revision could already
  // include the close.
  const quint64 answered = f.gateway->revision + 1;
  f.gateway->hold = false;
  f.gateway->release();
  core::async::blockingWait(closing);
  ASSERT_EQ(f.gateway->methods().count(QStringLiteral("close")), 1);
  EXPECT_EQ(f.gateway->calls.back().expectedRevision, answered);
  EXPECT_EQ(f.state().phase, VoiceSessionPhase::closed);
}

TEST(VoiceSessionController, TheEndOfTheEventStreamFailsTheSession) {
  SessionFixture f;
  f.startReady();
  // The stream ends without an error of its own, and that alone is enough to fail an open session.
  f.gateway->events->close();
  f.turn();
  EXPECT_EQ(f.state().phase, VoiceSessionPhase::failed);
  EXPECT_EQ(errorText(f.state().error), QStringLiteral("实时语音事件流已结束"));
}

TEST(VoiceSessionController, EndpointLossAndTopologyChangeClose) {
  SessionFixture f;
  f.startReady();
  f.endpoint->callbacks.onTopologyChanged();
  f.turn();
  EXPECT_EQ(errorText(f.state().error), QStringLiteral("音频设备拓扑已变化"));

  // A fresh fixture, because the topology change has already closed the first session.
  SessionFixture g;
  g.startReady();
  g.endpoint->callbacks.onConnectionState(AudioEndpointConnectionState::disconnected);
  g.turn();
  EXPECT_EQ(errorText(g.state().error), QStringLiteral("WebRTC 音频连接已中断"));
}

TEST(VoiceSessionController, AFailedStartReportsTheEndpointFailure) {
  SessionFixture f;
  // Opening the endpoint fails after the node has created the session. The node therefore gets a
  // failure report with the matching reason first, and the close after it.
  f.endpoint->openFailure =
      std::make_exception_ptr(AudioEndpointException(AudioEndpointFailureKind::deviceUnavailable, QStringLiteral("x")));
  f.startReady();
  EXPECT_EQ(f.state().phase, VoiceSessionPhase::failed);
  ASSERT_EQ(f.gateway->reports.size(), 1U);
  const auto& failure = std::get<VoiceRealtimeEndpointFailure>(f.gateway->reports[0].outcome);
  EXPECT_EQ(failure.reason, VoiceRealtimeEndpointFailureReason::deviceUnavailable);
  EXPECT_EQ(f.gateway->methods().last(), QStringLiteral("close"));
}

TEST(VoiceSessionController, AFixedOutputDeviceFollowsTheSelection) {
  SessionFixture f;
  f.startReady();
  // The event below reuses the devices and generation of this report, so the device list stays the
  // same while the output selection becomes a fixed one.
  const auto report = f.devices->reports.back();
  auto settings = FakeVoiceDeviceGateway::defaultSettings(1);
  settings.output = AudioRouterDeviceSelection{AudioRouterDeviceKind::output, AudioRouterSelectionMode::fixed,
                                               QStringLiteral("default"), report.deviceGeneration};
  f.devices->events->add(AudioRouterDeviceEvent{2, report.deviceGeneration,
                                                AudioRouterDevicesChangedEvent{report.devices, settings}});
  f.turn();
  ASSERT_FALSE(f.endpoint->outputs.empty());
  // The new output is applied to the endpoint that is already open.
  EXPECT_EQ(f.endpoint->outputs.back(), QStringLiteral("default"));
  EXPECT_TRUE(f.state().ready());  // no new negotiation
}

}  // namespace
}  // namespace features::voice
