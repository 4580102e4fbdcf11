/*
 * Exercises the voice session checks with small hand-built records, mostly as tables in which each
 * row changes one thing about a valid case. The refusal helper turns a thrown StateError into its
 * message, so a test compares text and sees which check refused, not just that one did. The
 * snapshot helper supplies the ids "run-1" and "out-1" that the turns, outputs and failures below
 * repeat; changing them there breaks the binding tests. No state is shared between tests.
 */
#include "features/voice/domain/voice_session_validation.h"

#include "core/services/state_error.h"

#include <gtest/gtest.h>

#include <functional>

namespace features::voice {
namespace {

using core::services::StateError;

// The message of the StateError that `f` throws, or "" when it throws none.
QString refusal(const std::function<void()>& f) {
  // Only StateError is caught. An exception of another type leaves the helper and fails the test,
  // instead of passing for a refusal.
  try {
    f();
  } catch (const StateError& e) {
    return e.message();
  }
  // A null QString compares equal to an empty one, so callers write QString() for "not refused".
  return {};
}

VoiceRealtimeSessionSnapshot snapshot(quint64 revision, QByteArray bytes = "a") {
  VoiceRealtimeSessionSnapshot s;
  s.sessionId = QStringLiteral("s1");
  s.sessionGeneration = QStringLiteral("g1");
  s.revision = revision;
  s.runId = QStringLiteral("run-1");
  s.activeOutputTurnId = QStringLiteral("out-1");
  // The bytes join a prefix and the revision: snapshot(5) gives "a5" and snapshot(5, "changed")
  // gives "changed5". Two snapshots of one revision can so be made equal or conflicting at will.
  s.encoded = bytes + QByteArray::number(revision);
  return s;
}

TEST(VoiceSessionValidation, CreateAnswerNeedsSessionAndOffer) {
  // Builds a fresh valid answer for each row, so a change made by one row can't reach the next.
  const auto valid = [] {
    CreateVoiceRealtimeSessionResponse r;
    r.session = snapshot(1);
    r.localOffer = VoiceRealtimeSessionDescription{VoiceRealtimeSdpType::offer, QStringLiteral("v=0"), {},
                                                   QStringLiteral("n1")};
    return r;
  };
  struct Case {
    // Printed when the row fails, since the lambda itself says nothing in the output.
    const char* name;
    std::function<void(CreateVoiceRealtimeSessionResponse&)> change;
    bool ok;
  };
  for (const auto& c : {
           Case{"valid", [](auto&) {}, true},
           Case{"no session", [](auto& r) { r.session.reset(); }, false},
           Case{"no offer", [](auto& r) { r.localOffer.reset(); }, false},
           Case{"session with error", [](auto& r) { r.session->error = nodeError(5000); }, false},
           Case{"revision 0", [](auto& r) { r.session->revision = 0; }, false},
           // Read as signed 64-bit numbers, 2^63 and the largest wire value are below 0.
           Case{"revision 2^63", [](auto& r) { r.session->revision = quint64(1) << 63; }, false},
           Case{"largest wire revision", [](auto& r) { r.session->revision = ~quint64(0); }, false},
           Case{"largest signed revision", [](auto& r) { r.session->revision = (quint64(1) << 63) - 1; }, true},
           Case{"answer type", [](auto& r) { r.localOffer->type = VoiceRealtimeSdpType::answer; }, false},
           Case{"blank sdp", [](auto& r) { r.localOffer->sdp = QStringLiteral(" \n"); }, false},
           Case{"blank negotiation", [](auto& r) { r.localOffer->negotiationGeneration = QStringLiteral(" "); }, false},
       }) {
    // The row's change is applied to a valid answer, so a refusal can come only from that one
    // change.
    auto r = valid();
    c.change(r);
    // Every refused row expects the same message, because the create check has a single error for
    // all its terms.
    EXPECT_EQ(refusal([&] { validateVoiceSessionCreate(r); }),
              c.ok ? QString() : QStringLiteral("Node 未返回有效 WebRTC offer"))
        << c.name;
  }
}

TEST(VoiceSessionValidation, SnapshotsReconcileByIdentityAndRevision) {
  // Held at revision 5, with room below and above it for the older and newer cases.
  const auto held = snapshot(5);
  EXPECT_EQ(reconcileVoiceSnapshot(std::nullopt, snapshot(1)), VoiceSnapshotDecision::accept);
  EXPECT_EQ(reconcileVoiceSnapshot(held, snapshot(6)), VoiceSnapshotDecision::accept);
  // A lower revision is ignored even with other content; the same bytes at the same revision too.
  EXPECT_EQ(reconcileVoiceSnapshot(held, snapshot(4, "other")), VoiceSnapshotDecision::ignore);
  EXPECT_EQ(reconcileVoiceSnapshot(held, snapshot(5)), VoiceSnapshotDecision::ignore);
  // "changed5" against the held "a5": equal revision, other bytes, hence an error and not a
  // decision.
  EXPECT_EQ(refusal([&] { (void)reconcileVoiceSnapshot(held, snapshot(5, "changed")); }),
            QStringLiteral("Node 同 revision 返回了不同实时语音快照"));
  // The revision is 9, above the held 5, so the snapshot would be accepted if identity were not
  // compared first.
  auto otherGeneration = snapshot(9);
  otherGeneration.sessionGeneration = QStringLiteral("g2");
  EXPECT_EQ(refusal([&] { (void)reconcileVoiceSnapshot(held, otherGeneration); }),
            QStringLiteral("Node 实时语音快照身份冲突"));
  // Both bad snapshots carry revision 9, which is valid and newer. What refuses them is the error
  // or the blank id.
  auto failed = snapshot(9);
  failed.error = nodeError(5000);
  auto blank = snapshot(9);
  blank.sessionId = QStringLiteral("  ");
  constexpr quint64 kSignBit = quint64(1) << 63;
  // The three revisions are 0, 2^63 and 2^64 - 1; read as signed numbers they are 0, the lowest
  // value and -1.
  for (const auto& bad : {failed, blank, snapshot(0), snapshot(kSignBit), snapshot(~quint64(0))}) {
    // With nothing held the function would accept a valid snapshot at once, so this shows that
    // validity is tested before that shortcut.
    EXPECT_EQ(refusal([&] { (void)reconcileVoiceSnapshot(std::nullopt, bad); }),
              QStringLiteral("Node 返回无效实时语音快照"))
        << bad.revision;
    // Compared unsigned, such a revision would pass as newer than any held one.
    EXPECT_EQ(refusal([&] { (void)reconcileVoiceSnapshot(held, bad); }), QStringLiteral("Node 返回无效实时语音快照"))
        << bad.revision;
  }
  // 2^63 - 1 is the largest revision that is still positive when signed. Both directions are
  // tried, to show that the comparison holds up at that end.
  const auto highest = snapshot(kSignBit - 1);
  EXPECT_EQ(reconcileVoiceSnapshot(held, highest), VoiceSnapshotDecision::accept);
  EXPECT_EQ(reconcileVoiceSnapshot(highest, held), VoiceSnapshotDecision::ignore);
}

TEST(VoiceSessionValidation, TranscriptBounds) {
  const QString invalid = QStringLiteral("Node 返回无效语音转写事件");
  struct Case {
    bool isFinal;
    QString turn;
    QString text;
    bool ok;
  };
  const QString turn = QStringLiteral("turn-1");
  // The limits are tried in pairs, the last length that passes and the first that fails: 65536 and
  // 65537 for a final text, 16384 and 16385 for a partial one, 128 and 129 for the id. The CJK row
  // has just 5462 characters but 16386 bytes, two over the partial limit.
  for (const auto& c : {
           Case{false, turn, QString(), true},
           Case{true, turn, QStringLiteral("  \t"), false},
           Case{true, turn, QString(65536, QLatin1Char('a')), true},
           Case{true, turn, QString(65537, QLatin1Char('a')), false},
           Case{false, turn, QString(16384, QLatin1Char('a')), true},
           Case{false, turn, QString(16385, QLatin1Char('a')), false},
           // UTF-8 bytes count: a CJK character is three.
           Case{false, turn, QString(5462, QChar(0x4F60)), false},
           Case{true, QStringLiteral("turn-1 "), QStringLiteral("hi"), false},
           Case{true, QString(128, QLatin1Char('t')), QStringLiteral("hi"), true},
           Case{true, QString(129, QLatin1Char('t')), QStringLiteral("hi"), false},
           Case{true, QString(), QStringLiteral("hi"), false},
       }) {
    // The sizes are printed in place of the texts, which run to tens of thousands of characters.
    EXPECT_EQ(refusal([&] { validateVoiceTranscript(c.isFinal, c.turn, c.text); }), c.ok ? QString() : invalid)
        << c.isFinal << " " << c.turn.size() << " " << c.text.size();
  }
}

TEST(VoiceSessionValidation, TurnsMustBeBoundToTheSnapshot) {
  // A default turn has the state unspecified. That is tested before the ids, so the message is the
  // one about the state although the ids are missing too.
  EXPECT_EQ(refusal([] { validateVoiceTurn({}); }), QStringLiteral("Node 返回未知语音 turn 状态"));
  // Idle is the one state that passes with no id at all; the listening turn below has the same
  // empty ids and is refused.
  EXPECT_EQ(refusal([] { validateVoiceTurn({{}, {}, {}, VoiceAssistantTurnState::idle}); }), QString());
  EXPECT_EQ(refusal([] { validateVoiceTurn({{}, {}, {}, VoiceAssistantTurnState::listening}); }),
            QStringLiteral("Node 返回无法关联的语音 turn"));
  const auto held = snapshot(3);
  // Carries the run and output turn of the held snapshot, so it is the valid case from which the
  // refused ones are derived.
  const VoiceRealtimeTurnEvent bound{QStringLiteral("in-1"), QStringLiteral("out-1"), QStringLiteral("run-1"),
                                     VoiceAssistantTurnState::speaking};
  EXPECT_EQ(refusal([&] { validateVoiceOutputTurn(held, bound); }), QString());
  // There is no output turn id, so the check returns before it looks at the snapshot.
  EXPECT_EQ(refusal([&] { validateVoiceOutputTurn(held, {QStringLiteral("in-1"), {}, {}, VoiceAssistantTurnState::listening}); }),
            QString());
  auto otherRun = bound;
  otherRun.runId = QStringLiteral("run-2");
  // One pair has a snapshot of another run, the other has none at all; both end in the same
  // message.
  for (const auto& [turn, held2] : std::vector<std::pair<VoiceRealtimeTurnEvent, std::optional<VoiceRealtimeSessionSnapshot>>>{
           {otherRun, held}, {bound, std::nullopt}}) {
    EXPECT_EQ(refusal([&] { validateVoiceOutputTurn(held2, turn); }), QStringLiteral("Node 语音 turn 未绑定当前 snapshot"));
  }
}

TEST(VoiceSessionValidation, OutputLifeCycle) {
  const auto held = snapshot(3);
  // Only the state varies. The ids are those of the snapshot, so a refusal below comes from the
  // state or the transition.
  const auto turn = [](VoiceAssistantTurnState s) {
    return VoiceRealtimeTurnEvent{QStringLiteral("in-1"), QStringLiteral("out-1"), QStringLiteral("run-1"), s};
  };
  const auto output = [](VoiceRealtimeOutputState s, quint64 ms) {
    return VoiceRealtimeOutputEvent{QStringLiteral("out-1"), QStringLiteral("p-1"), QStringLiteral("u-1"), ms, s};
  };
  const QString unbound = QStringLiteral("Node TTS 输出未绑定已验证的 VOICE Run");
  const auto speaking = turn(VoiceAssistantTurnState::speaking);
  // A first output must start.
  EXPECT_EQ(refusal([&] { validateVoiceOutput(std::nullopt, held, speaking, output(VoiceRealtimeOutputState::progress, 0)); }),
            unbound);
  const auto started = output(VoiceRealtimeOutputState::started, 0);
  EXPECT_EQ(refusal([&] { validateVoiceOutput(std::nullopt, held, speaking, started); }), QString());
  const auto progress = output(VoiceRealtimeOutputState::progress, 0);
  // The rendered time stays at 0 from start to progress; equal times are allowed.
  EXPECT_EQ(refusal([&] { validateVoiceOutput(started, held, speaking, progress); }), QString());
  const auto later = output(VoiceRealtimeOutputState::progress, 500);
  // The previous output had rendered 500 ms and this one reports 0.
  EXPECT_EQ(refusal([&] { validateVoiceOutput(later, held, speaking, progress); }), unbound);  // went down
  const auto completed = output(VoiceRealtimeOutputState::completed, 900);
  // The turn has already moved to completed, as it must have before the output's completion is
  // checked.
  EXPECT_EQ(refusal([&] { validateVoiceOutput(later, held, turn(VoiceAssistantTurnState::completed), completed); }),
            QString());
  // The turn state must match the output's: a completion needs a completed turn.
  EXPECT_EQ(refusal([&] { validateVoiceOutput(later, held, speaking, completed); }), unbound);
  // After a terminal output only a new start passes, with new ids.
  auto next = output(VoiceRealtimeOutputState::started, 0);
  // A new playback id would be refused in the middle of an output; after the completed one it
  // passes.
  next.playbackId = QStringLiteral("p-2");
  EXPECT_EQ(refusal([&] { validateVoiceOutput(completed, held, speaking, next); }), QString());
  // The ids match the completed output, yet progress can't follow it: the output is over.
  EXPECT_EQ(refusal([&] { validateVoiceOutput(completed, held, speaking, progress); }), unbound);
  // An output of another turn than the snapshot's active one.
  auto foreign = started;
  // The turn still says "out-1", so this id disagrees with the snapshot and with the turn.
  foreign.outputTurnId = QStringLiteral("out-9");
  EXPECT_EQ(refusal([&] { validateVoiceOutput(std::nullopt, held, speaking, foreign); }), unbound);
  // The pairing is called directly here, because validateVoiceOutput refuses an unspecified output
  // before it gets that far.
  EXPECT_FALSE(voiceOutputMatchesTurn(VoiceRealtimeOutputState::unspecified, VoiceAssistantTurnState::speaking));
  EXPECT_TRUE(voiceOutputMatchesTurn(VoiceRealtimeOutputState::cancelled, VoiceAssistantTurnState::interrupted));
}

TEST(VoiceSessionValidation, FailuresRecoverOnlyForTheFailedOutput) {
  const auto held = snapshot(3);
  // The failed turn and the failed output below are the two records that must be in place before
  // the failure event counts as recoverable.
  const VoiceRealtimeTurnEvent failedTurn{QStringLiteral("in-1"), QStringLiteral("out-1"), QStringLiteral("run-1"),
                                          VoiceAssistantTurnState::failed};
  const VoiceRealtimeOutputEvent failedOutput{QStringLiteral("out-1"), QStringLiteral("p-1"), QStringLiteral("u-1"), 0,
                                              VoiceRealtimeOutputState::failed};
  // The input turn id is left empty on purpose: a failure that names one is not an output failure.
  VoiceRealtimeFailureEvent failure{nodeError(5000), {}, QStringLiteral("out-1"), QStringLiteral("run-1")};
  EXPECT_TRUE(isRecoverableVoiceOutputFailure(failedOutput, held, failedTurn, failure));
  auto namesInput = failure;
  namesInput.inputTurnId = QStringLiteral("in-1");
  // False and not an exception, although everything else still matches. The next case, without a
  // run id, ends the same way.
  EXPECT_FALSE(isRecoverableVoiceOutputFailure(failedOutput, held, failedTurn, namesInput));
  auto noRun = failure;
  noRun.runId.clear();
  EXPECT_FALSE(isRecoverableVoiceOutputFailure(failedOutput, held, failedTurn, noRun));
  // The event names an output and a run but no output was seen to fail, so the claim is refused
  // with an exception instead of false.
  EXPECT_EQ(refusal([&] { (void)isRecoverableVoiceOutputFailure(std::nullopt, held, failedTurn, failure); }),
            QStringLiteral("Node TTS 失败未绑定已验证的输出终态"));
  // Both codes count as an empty failure, just like the missing error tested after them.
  for (const int code : {0, 1}) {
    auto empty = failure;
    empty.error = nodeError(code);
    EXPECT_EQ(refusal([&] { validateVoiceFailure(empty); }), QStringLiteral("Node 返回空语音失败事件"));
  }
  auto missing = failure;
  missing.error.reset();
  EXPECT_EQ(refusal([&] { validateVoiceFailure(missing); }), QStringLiteral("Node 返回空语音失败事件"));
}

TEST(VoiceSessionValidation, PolicyDigestDecoding) {
  // 64 digits, which decode to 32 bytes.
  const QString hex = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  EXPECT_EQ(decodeVoicePolicyDigest(hex).size(), 32);
  // Upper case and outer blanks are normalized away, so the bytes equal those of the plain text.
  EXPECT_EQ(decodeVoicePolicyDigest(QStringLiteral("  ") + hex.toUpper() + QStringLiteral("\n")),
            QByteArray::fromHex(hex.toLatin1()));
  // One digit short, then the right length with a letter that is not hexadecimal: the length and
  // the digits are each tested by themselves.
  EXPECT_TRUE(decodeVoicePolicyDigest(hex.left(63)).isEmpty());
  EXPECT_TRUE(decodeVoicePolicyDigest(hex.left(63) + QLatin1Char('g')).isEmpty());
  EXPECT_TRUE(decodeVoicePolicyDigest(QString()).isEmpty());
}

TEST(VoiceSessionValidation, EndpointFailureReasons) {
  // The generic parameter keeps the concrete type, which matters because make_exception_ptr stores
  // its argument by its static type and the function sorts by type.
  const auto reason = [](auto error) { return voiceEndpointFailureReason(std::make_exception_ptr(error)); };
  using R = VoiceRealtimeEndpointFailureReason;
  using K = AudioEndpointFailureKind;
  EXPECT_EQ(reason(AudioEndpointException(K::deviceUnavailable, "x")), R::deviceUnavailable);
  EXPECT_EQ(reason(AudioEndpointException(K::negotiationMismatch, "x")), R::negotiationMismatch);
  EXPECT_EQ(reason(AudioEndpointException(K::processingUnavailable, "x")), R::processingUnavailable);
  EXPECT_EQ(reason(AudioEndpointException(K::internal, "x")), R::internalFailed);
  // For a platform error the code string decides; the message "x" plays no part.
  EXPECT_EQ(reason(WebRtcPlatformError(QStringLiteral("PERMISSION_DENIED"), "x")), R::permissionDenied);
  // A type with no handler of its own falls to the last catch and gives the internal reason.
  EXPECT_EQ(reason(StateError(QStringLiteral("x"))), R::internalFailed);
}

TEST(VoiceSessionValidation, ReadyReportAndTopology) {
  AudioEndpointEvidence evidence;
  // The same 7 must turn up in the report, in each device of it and in the accepted device state
  // below.
  evidence.topologyGeneration = 7;
  evidence.devices = {{QStringLiteral("mic"), QStringLiteral("Mic"), AudioEndpointDeviceKind::input, true, {48000}, 1},
                      {QStringLiteral("spk"), QStringLiteral("Spk"), AudioEndpointDeviceKind::output, true, {}, 0}};
  evidence.captureDeviceId = QStringLiteral("mic");
  evidence.outputDeviceId = QStringLiteral("spk");
  evidence.captureTrackId = QStringLiteral("t1");
  evidence.captureMid = QStringLiteral("0");
  evidence.outputTrackId = QStringLiteral("t2");
  evidence.outputMid = QStringLiteral("0");
  // Only these two features are set. Noise suppression keeps its default, which the report is
  // expected to show as unavailable.
  evidence.processing.echoCancellation = AudioEndpointFeatureState::enabled;
  evidence.processing.inBandFec = AudioEndpointFeatureState::disabled;
  evidence.duplexMode = AudioEndpointDuplexMode::full;
  const auto report = buildVoiceEndpointReadyReport(evidence, QStringLiteral("n1"), QStringLiteral("r1"), snapshot(4));
  EXPECT_EQ(report.expectedRevision, 4U);
  const auto& ready = std::get<VoiceRealtimeEndpointReady>(report.outcome);
  EXPECT_EQ(ready.topologyGeneration, 7U);
  ASSERT_EQ(ready.devices.size(), 2U);
  // The topology's generation is stamped on the single device as well.
  EXPECT_EQ(ready.devices[0].deviceGeneration, 7U);
  // An input device is reported as able to capture and not to play back.
  EXPECT_TRUE(ready.devices[0].capabilities->supportsCapture);
  EXPECT_FALSE(ready.devices[0].capabilities->supportsPlayback);
  EXPECT_EQ(ready.devices[1].availability, AudioRouterDeviceAvailability::available);
  EXPECT_EQ(ready.processing.acousticEchoCancellation, VoiceRealtimeFeatureState::enabled);
  EXPECT_EQ(ready.processing.inBandFec, VoiceRealtimeFeatureState::disabled);
  EXPECT_EQ(ready.processing.noiseSuppression, VoiceRealtimeFeatureState::unavailable);
  EXPECT_EQ(ready.processing.duplexMode, VoiceRealtimeDuplexMode::fullDuplex);
  EXPECT_EQ(ready.tracks.negotiationGeneration, QStringLiteral("n1"));

  // The smallest state that is accepted: not loading, no error, settings present and the
  // generation equal to the evidence's 7.
  VoiceDeviceState accepted;
  accepted.loading = false;
  accepted.settings = AudioRouterDeviceSettings{1, {}, {}};
  accepted.generation = 7;
  EXPECT_EQ(refusal([&] { requireEndpointTopologyAccepted(accepted, evidence); }), QString());
  // Each copy breaks one condition: generation 6 instead of 7, or loading although the generation
  // matches.
  auto older = accepted;
  older.generation = 6;
  auto loading = accepted;
  loading.loading = true;
  for (const auto& state : {older, loading}) {
    EXPECT_EQ(refusal([&] { requireEndpointTopologyAccepted(state, evidence); }),
              QStringLiteral("Node 尚未接受 endpoint 实际设备拓扑"));
  }
}

}  // namespace
}  // namespace features::voice
