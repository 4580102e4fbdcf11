/*
 * Protocol messages are built in memory, passed through the wire functions and compared with the
 * expected models, and client requests are checked the other way round, so no connection is
 * needed. The tests share no state and can run in any order. Enumerations are checked by casting
 * plain numbers, known and unknown, because a newer peer may send numbers this client has no
 * member for. Presence is checked apart from value: an absent error, speaker, operation or offer
 * must differ from one that is there but empty.
 */
#include "features/meeting/data/services/meeting_wire.h"

#include <gtest/gtest.h>

namespace features::meeting {
namespace {

namespace common = vantrel::client::common;
namespace pb = vantrel::facade::meeting;

// Covers the two record readers, utteranceOf and meetingOf, with one known and one unknown
// enumeration number for the utterance and a creation time that is first set and then removed.
TEST(MeetingWire, RecordsFromTheProtocol) {
  pb::Utterance u;
  u.set_utterance_id("u1");
  u.set_sequence(7);
  // The cast puts a number without a matching member into the message, as a received message
  // could; it has to read as unspecified further down and not as a raw 42.
  u.set_speaker_processing_status(static_cast<pb::SpeakerProcessingStatus>(42));
  u.set_translation_status(pb::TRANSLATION_STATUS_COMPLETED);
  u.set_source_revision(3);
  const auto item = wire::utteranceOf(u);
  EXPECT_EQ(item.sequence, 7);
  EXPECT_EQ(item.sourceRevision, 3);
  // Nothing in the message was set for this; the reader itself decides that a recorded utterance
  // is complete.
  EXPECT_FALSE(item.isPartial);
  EXPECT_EQ(item.speakerProcessingStatus, SpeakerProcessingStatus::unspecified);
  EXPECT_EQ(item.translationStatus, TranslationStatus::completed);
  // The text form joins the type's name and the member's name with a dot, so renaming either one
  // changes this string.
  EXPECT_EQ(meetingEnumText(item.translationStatus), QStringLiteral("TranslationStatus.completed"));
  EXPECT_EQ(item.color(), kNeutralSpeakerColor);  // no colour at all

  pb::Meeting m;
  m.set_meeting_id("m1");
  m.set_status(static_cast<pb::MeetingStatus>(9));
  // Only whole seconds are set, so the comparison in seconds below is exact and does not depend on
  // a time zone.
  m.mutable_created_at()->set_seconds(1'700'000'000);
  const auto info = wire::meetingOf(m);
  EXPECT_EQ(info.status, MeetingStatus::unspecified);
  EXPECT_EQ(info.createdAt.toSecsSinceEpoch(), 1'700'000'000);
  // Clearing removes the field itself and does not just set it to zero. Only validity is checked
  // afterwards, because the substituted time is the moment of reading and differs from run to run.
  m.clear_created_at();
  EXPECT_TRUE(wire::meetingOf(m).createdAt.isValid());
}

// One number feeds two enumerations with different ranges, so a reader that used the wrong upper
// limit for either of them would fail on at least one row.
TEST(MeetingWire, EnumNumbersAndUnknownOnes) {
  struct Case {
    int number;
    MeetingStatus status;
    MeetingTranslationEngine engine;
  };
  // The rows sit at the edges: 7 is known to both, 9 is past the meeting statuses but still deepl
  // among the engines, 10 is past both, and -1 checks the lower side. A row with 9 therefore
  // expects unspecified for the status and deepl for the engine.
  for (const Case& c : {Case{0, MeetingStatus::unspecified, MeetingTranslationEngine::unspecified},
                        Case{4, MeetingStatus::completed, MeetingTranslationEngine::nodeBuiltinFree},
                        Case{7, MeetingStatus::error, MeetingTranslationEngine::baidu},
                        Case{9, MeetingStatus::unspecified, MeetingTranslationEngine::deepl},
                        Case{10, MeetingStatus::unspecified, MeetingTranslationEngine::unspecified},
                        Case{-1, MeetingStatus::unspecified, MeetingTranslationEngine::unspecified}}) {
    pb::Meeting m;
    m.set_status(static_cast<pb::MeetingStatus>(c.number));
    // The streamed number names the failing row, since the checks share one line for the whole
    // table.
    EXPECT_EQ(wire::meetingOf(m).status, c.status) << c.number;
    pb::GetMeetingCapabilitiesResponse caps;
    auto* engine = caps.add_translation_engines();
    engine->set_engine(static_cast<pb::MeetingTranslationEngine>(c.number));
    engine->set_available(true);
    const auto read = wire::capabilitiesOf(caps);
    // The entry must survive even when its engine number is unknown, as with 10 or -1. The
    // assertion stops the test before the index below, which would be undefined on an empty
    // vector.
    ASSERT_EQ(read.translationEngines.size(), 1U);
    EXPECT_EQ(read.translationEngines[0].engine, c.engine) << c.number;
    EXPECT_TRUE(read.translationEngines[0].available);
  }
  // Out again with the same numbers.
  EXPECT_EQ(wire::toProto(MeetingExportFormat::markdown), pb::MEETING_EXPORT_FORMAT_MARKDOWN);
  EXPECT_EQ(wire::toProto(MeetingExportFormat::srt), pb::MEETING_EXPORT_FORMAT_SRT);
  EXPECT_EQ(wire::toProto(SummaryStyle::actionOriented), pb::SUMMARY_STYLE_ACTION_ORIENTED);
  // Alibaba is 8 in the client's enumeration; comparing with the generated constant ties both
  // sides to the same number, which matters because stored settings hold these numbers.
  EXPECT_EQ(wire::toProto(MeetingTranslationEngine::alibaba), pb::MEETING_TRANSLATION_ENGINE_ALIBABA);
}

// Goes through the answers one kind at a time, first refused, then bare, then filled, to fix which
// missing parts become an empty value and which become an empty optional.
TEST(MeetingWire, AnswersKeepTheirErrorCodeAndReadMissingPartsAsEmpty) {
  pb::ListMeetingsResponse refused;
  // The mutable accessor creates the error inside the answer, so the field counts as present from
  // here on.
  refused.mutable_error()->set_code(common::ERROR_CODE_NOT_FOUND);
  const auto page = wire::meetingPageOf(refused);
  // Stops the test here if the optional is empty, because the next lines dereference it.
  ASSERT_TRUE(page.error);
  EXPECT_EQ(page.error->code, common::ERROR_CODE_NOT_FOUND);
  EXPECT_EQ(page.error->publicFailure().code(), common::ERROR_CODE_NOT_FOUND);
  EXPECT_TRUE(page.meetings.isEmpty());

  // An error without a code keeps its number for the logs; its public form is an internal failure.
  pb::DeleteMeetingResponse bare;
  // The call alone makes the field present although nothing is set in it. replyOf looks at
  // has_error(), so this must come back as a failure with code 0 and not as a success.
  bare.mutable_error();
  const auto reply = wire::replyOf(bare);
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->code, 0);
  EXPECT_EQ(reply.error->publicFailure().code(), common::ERROR_CODE_INTERNAL_ERROR);
  // The opposite case: a default message has no error field, so the reply is a success. It also
  // compiles the template for a second message type.
  EXPECT_FALSE(wire::replyOf(pb::UpdateUtteranceResponse()).error);

  pb::GetUtterancesResponse utterances;
  // Two entries are enough to show that order is kept: "b" is added second and is expected at
  // index 1.
  utterances.add_utterances()->set_utterance_id("a");
  utterances.add_utterances()->set_utterance_id("b");
  utterances.set_next_page_token("p2");
  const auto lines = wire::utterancePageOf(utterances);
  EXPECT_FALSE(lines.error);
  ASSERT_EQ(lines.utterances.size(), 2U);
  EXPECT_EQ(lines.utterances[1].utteranceId, QStringLiteral("b"));
  EXPECT_EQ(lines.nextPageToken, QStringLiteral("p2"));
  // A last page carries no token, and the empty string is what tells the caller to stop asking.
  EXPECT_TRUE(wire::utterancePageOf(pb::GetUtterancesResponse()).nextPageToken.isEmpty());

  // A missing speaker stays an empty optional, while the missing meeting below turns into an empty
  // record whose id is empty. Callers need a different test for each.
  EXPECT_FALSE(wire::registeredSpeakerOf(pb::RegisterSpeakerResponse()).speaker);
  pb::CreateMeetingResponse created;
  EXPECT_TRUE(wire::createdMeetingOf(created).meeting.id.isEmpty());
  created.mutable_meeting()->set_meeting_id("m9");
  EXPECT_EQ(wire::createdMeetingOf(created).meeting.id, QStringLiteral("m9"));

  pb::ListSpeakersResponse speakers;
  auto* s = speakers.add_speakers();
  s->set_speaker_id("s1");
  // Protocol strings are UTF-8 and QString is UTF-16, so a name outside ASCII shows that the text
  // is decoded and not copied byte by byte.
  s->set_display_name("张伟");
  s->set_color("#1E88E5");
  s->set_utterance_count(3);
  const auto listed = wire::speakerListOf(speakers);
  ASSERT_EQ(listed.speakers.size(), 1);
  // The whole record is compared at once. The false and the last 0 belong to fields the message
  // leaves unset, and 3 is the utterance count. The parentheses around the braces are needed
  // because the macro would otherwise split its arguments at the commas.
  EXPECT_EQ(listed.speakers[0], (SpeakerInfo{QStringLiteral("s1"), QStringLiteral("张伟"), QStringLiteral("#1E88E5"), false, 3, 0}));

  pb::ExportMeetingResponse exported;
  exported.add_exported_files("/a.md");
  exported.add_exported_files("/b.md");
  EXPECT_EQ(wire::exportResultOf(exported).exportedFiles, (QStringList{QStringLiteral("/a.md"), QStringLiteral("/b.md")}));

  // A piece can hold text and the end mark together, so a reader of the stream has to append the
  // text before it acts on isLast.
  pb::GenerateSummaryEvent piece;
  piece.set_text_delta("要点");
  piece.set_is_last(true);
  const auto read = wire::summaryEventOf(piece);
  EXPECT_FALSE(read.error);
  EXPECT_EQ(read.textDelta, QStringLiteral("要点"));
  EXPECT_TRUE(read.isLast);
  pb::GenerateSummaryEvent failed;
  // Only the code is set, which is enough for the event to count as failed.
  failed.mutable_error()->set_code(common::ERROR_CODE_RESOURCE_EXHAUSTED);
  ASSERT_TRUE(wire::summaryEventOf(failed).error);
  EXPECT_EQ(wire::summaryEventOf(failed).error->code, common::ERROR_CODE_RESOURCE_EXHAUSTED);
}

// Follows a postprocess operation both ways: snapshots, answers and events are read in, then the
// start, control and watch requests are written out with the generation and revision that such an
// answer supplies.
TEST(MeetingWire, PostprocessSnapshotsEventsAndRequests) {
  struct Case {
    int number;
    MeetingPostprocessStage stage;
    MeetingPostprocessState state;
  };
  // Stages end at 6 and states at 7, so 7 must give an unspecified stage next to a cancelled
  // state, and 8 must give unspecified for both.
  for (const Case& c : {Case{0, MeetingPostprocessStage::unspecified, MeetingPostprocessState::unspecified},
                        Case{2, MeetingPostprocessStage::qwenAsr, MeetingPostprocessState::running},
                        Case{6, MeetingPostprocessStage::persisting, MeetingPostprocessState::failed},
                        Case{7, MeetingPostprocessStage::unspecified, MeetingPostprocessState::cancelled},
                        Case{8, MeetingPostprocessStage::unspecified, MeetingPostprocessState::unspecified}}) {
    pb::MeetingPostprocessSnapshot s;
    s.set_state(static_cast<pb::MeetingPostprocessState>(c.number));
    // Stage sits in the nested progress message, so this also creates the progress that the
    // snapshot reader goes through.
    s.mutable_progress()->set_stage(static_cast<pb::MeetingPostprocessStage>(c.number));
    const auto read = wire::postprocessSnapshotOf(s);
    EXPECT_EQ(read.state, c.state) << c.number;
    EXPECT_EQ(read.progress.stage, c.stage) << c.number;
  }

  pb::MeetingPostprocessResponse answer;
  // The pointer refers to the operation owned by the answer; it must not be deleted and stays
  // usable only while the answer keeps that field.
  auto* op = answer.mutable_operation();
  op->set_operation_id("op-1");
  op->set_meeting_id("m1");
  op->set_operation_generation("g2");
  op->set_revision(5);
  op->set_error_code("qwen_asr_failed");
  op->mutable_progress()->set_completed_chunks(3);
  op->mutable_progress()->set_total_chunks(8);
  // Three of eight chunks would be 0.375, so 0.5 shows that the ratio is taken over as sent and
  // not worked out from the chunk counts.
  op->mutable_progress()->set_overall_ratio(0.5F);
  const auto read = wire::postprocessAnswerOf(answer);
  EXPECT_FALSE(read.error);
  ASSERT_TRUE(read.operation);
  EXPECT_EQ(read.operation->operationGeneration, QStringLiteral("g2"));
  EXPECT_EQ(read.operation->revision, 5U);
  EXPECT_EQ(read.operation->errorCode, QStringLiteral("qwen_asr_failed"));
  EXPECT_EQ(read.operation->progress.completedChunks, 3U);
  EXPECT_EQ(read.operation->progress.totalChunks, 8U);
  EXPECT_FLOAT_EQ(read.operation->progress.overallRatio, 0.5F);
  // A snapshot without progress reads as no progress at all.
  EXPECT_EQ(wire::postprocessSnapshotOf(pb::MeetingPostprocessSnapshot()).progress, MeetingPostprocessProgress());
  // An answer with neither error nor operation is possible, so a missing error alone does not
  // prove that there is an operation to use.
  EXPECT_FALSE(wire::postprocessAnswerOf(pb::MeetingPostprocessResponse()).operation);

  pb::MeetingPostprocessEvent failed;
  failed.mutable_error()->set_code(common::ERROR_CODE_NOT_FOUND);
  const auto event = wire::postprocessEventOf(failed);
  // A failed event has no operation, so the error has to be looked at first.
  EXPECT_FALSE(event.operation);
  ASSERT_TRUE(event.error);
  EXPECT_EQ(event.error->code, common::ERROR_CODE_NOT_FOUND);

  // The request is filled by position, so the order of its members matters: request id, meeting
  // id, correction flag, target language, engine. Swapping two of the strings would still compile.
  const auto start = wire::toProto(StartPostprocessRequest{QStringLiteral("r1"), QStringLiteral("m1"), true,
                                                           QStringLiteral("en-US"), MeetingTranslationEngine::deepl});
  EXPECT_EQ(start.request_id(), "r1");
  EXPECT_EQ(start.meeting_id(), "m1");
  EXPECT_TRUE(start.enable_llm_correction());
  EXPECT_EQ(start.target_language(), "en-US");
  EXPECT_EQ(start.preferred_translation_engine(), pb::MEETING_TRANSLATION_ENGINE_DEEPL);
  EXPECT_EQ(start.target_chunk_duration_ms(), 0U);  // left to the node agent
  // The generation and the expected revision go out unchanged, here "g2" and 5, the values read
  // from the operation above.
  const auto control = wire::toProto(ControlPostprocessRequest{QStringLiteral("r2"), QStringLiteral("op-1"),
                                                               QStringLiteral("g2"), 5, MeetingPostprocessControlType::restart});
  EXPECT_EQ(control.operation_generation(), "g2");
  EXPECT_EQ(control.expected_revision(), 5U);
  EXPECT_EQ(control.type(), pb::MEETING_POSTPROCESS_CONTROL_TYPE_RESTART);
  // The 5 becomes after_revision, the revision the watcher already has.
  const auto watch = wire::toProto(WatchPostprocessRequest{QStringLiteral("op-1"), QStringLiteral("g2"), 5});
  EXPECT_EQ(watch.operation_id(), "op-1");
  EXPECT_EQ(watch.after_revision(), 5U);
}

// Reads the live side: the two state enumerations of a snapshot, the answer that creates a session
// with its offer, and then every alternative of the event's payload.
TEST(MeetingWire, LiveSnapshotsAndEvents) {
  struct Case {
    int number;
    MeetingLiveSessionState state;
    MeetingInterpretationState interpretation;
  };
  // The two enumerations differ in length: 6 is a completed session but no known interpretation
  // state, 7 is a failed session, and 12 is unknown to both.
  for (const Case& c : {Case{0, MeetingLiveSessionState::unspecified, MeetingInterpretationState::unspecified},
                        Case{2, MeetingLiveSessionState::ready, MeetingInterpretationState::disabled},
                        Case{4, MeetingLiveSessionState::paused, MeetingInterpretationState::speaking},
                        Case{6, MeetingLiveSessionState::completed, MeetingInterpretationState::unspecified},
                        Case{7, MeetingLiveSessionState::failed, MeetingInterpretationState::unspecified},
                        Case{12, MeetingLiveSessionState::unspecified, MeetingInterpretationState::unspecified}}) {
    pb::MeetingLiveSessionSnapshot s;
    s.set_state(static_cast<pb::MeetingLiveSessionState>(c.number));
    s.set_interpretation_state(static_cast<pb::MeetingInterpretationState>(c.number));
    const auto read = wire::liveSnapshotOf(s);
    EXPECT_EQ(read.state, c.state) << c.number;
    EXPECT_EQ(read.interpretationState, c.interpretation) << c.number;
  }

  pb::CreateMeetingLiveSessionResponse created;
  // Repeated calls to the mutable accessor return the same nested message, so these lines fill one
  // session and not several.
  created.mutable_session()->set_session_id("live-1");
  created.mutable_session()->set_session_generation("g1");
  created.mutable_session()->set_revision(3);
  created.mutable_session()->set_interpretation_available(true);
  // The session description's enumeration comes from the speech protocol, and its model from the
  // voice feature.
  created.mutable_local_offer()->set_type(vantrel::facade::speech::VOICE_REALTIME_SDP_TYPE_OFFER);
  created.mutable_local_offer()->set_sdp("v=0 offer");
  created.mutable_local_offer()->set_negotiation_generation("n7");
  const auto session = wire::createdLiveSessionOf(created);
  ASSERT_TRUE(session.session);
  EXPECT_EQ(session.session->sessionGeneration, QStringLiteral("g1"));
  EXPECT_EQ(session.session->revision, 3U);
  EXPECT_TRUE(session.session->interpretationAvailable);
  ASSERT_TRUE(session.localOffer);
  EXPECT_EQ(session.localOffer->type, voice::VoiceRealtimeSdpType::offer);
  EXPECT_EQ(session.localOffer->sdp, QStringLiteral("v=0 offer"));
  EXPECT_EQ(session.localOffer->negotiationGeneration, QStringLiteral("n7"));
  // Session and offer are independent: taking the offer away leaves the session in the answer and
  // must give an empty optional, not an offer with empty text.
  created.clear_local_offer();
  EXPECT_FALSE(wire::createdLiveSessionOf(created).localOffer);
  EXPECT_FALSE(wire::liveAnswerOf(pb::MeetingLiveSessionResponse()).session);

  // Each payload, and none.
  pb::MeetingLiveEvent e;
  // The sequence is set before any payload and stays in the event while payloads change, so it
  // still reads as 4 below.
  e.set_sequence(4);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(wire::liveEventOf(e).payload));
  // The same event is used for all payloads without being cleared in between, and each read must
  // give the one set last.
  e.mutable_local_ice_candidate()->set_candidate("candidate:1");
  e.mutable_local_ice_candidate()->set_candidate_revision(2);
  auto read = wire::liveEventOf(e);
  EXPECT_EQ(read.sequence, 4U);
  // Checked before std::get, which throws when the variant holds another alternative.
  ASSERT_TRUE(std::holds_alternative<voice::VoiceRealtimeIceCandidate>(read.payload));
  EXPECT_EQ(std::get<voice::VoiceRealtimeIceCandidate>(read.payload).candidateRevision, 2U);
  // The utterance is nested in the subtitle and must come through whole, with its own id.
  e.mutable_subtitle()->mutable_utterance()->set_utterance_id("u1");
  e.mutable_subtitle()->set_source_final(false);
  read = wire::liveEventOf(e);
  ASSERT_TRUE(std::holds_alternative<MeetingSubtitleUpdate>(read.payload));
  EXPECT_EQ(std::get<MeetingSubtitleUpdate>(read.payload).utterance.utteranceId, QStringLiteral("u1"));
  EXPECT_FALSE(std::get<MeetingSubtitleUpdate>(read.payload).sourceFinal);
  // A failure is one of the payloads here, so it arrives as a NodeError inside the variant and not
  // in a separate error field as in the answers.
  e.mutable_failure()->set_code(common::ERROR_CODE_NOT_FOUND);
  read = wire::liveEventOf(e);
  ASSERT_TRUE(std::holds_alternative<voice::NodeError>(read.payload));
  EXPECT_EQ(std::get<voice::NodeError>(read.payload).code, common::ERROR_CODE_NOT_FOUND);
  e.mutable_snapshot()->set_state(pb::MEETING_LIVE_SESSION_STATE_READY);
  read = wire::liveEventOf(e);
  ASSERT_TRUE(std::holds_alternative<MeetingLiveSessionSnapshot>(read.payload));
  EXPECT_EQ(std::get<MeetingLiveSessionSnapshot>(read.payload).state, MeetingLiveSessionState::ready);
}

// Fills the live requests with distinct values and checks the messages built from them, including
// the nested parts that belong to the speech protocol.
TEST(MeetingWire, LiveRequestsOut) {
  CreateLiveSessionRequest create;
  create.requestId = QStringLiteral("r1");
  create.config.meetingId = QStringLiteral("m1");
  create.config.languageCode = QStringLiteral("auto");
  create.config.enableInterimResults = true;
  create.config.endOfSpeechSilenceMs = 800;
  create.config.audioProcessing.noiseSuppression = voice::VoiceRealtimeFeatureRequirement::preferred;
  // Filled by position with mode, target language and engines; the order of the engines is the
  // order of preference.
  create.config.translation = {MeetingTranslationMode::bilingual, QStringLiteral("en-US"),
                               {MeetingTranslationEngine::google, MeetingTranslationEngine::localPlugin}};
  const auto wireCreate = wire::toProto(create);
  // This reference points into wireCreate, which therefore has to outlive it; a reference taken
  // from a temporary result would dangle.
  const auto& config = wireCreate.config();
  EXPECT_EQ(wireCreate.request_id(), "r1");
  EXPECT_EQ(config.meeting_id(), "m1");
  EXPECT_EQ(config.language_code(), "auto");
  EXPECT_TRUE(config.enable_interim_results());
  EXPECT_EQ(config.end_of_speech_silence_ms(), 800U);
  EXPECT_EQ(config.audio_processing().noise_suppression(),
            vantrel::facade::speech::VOICE_REALTIME_FEATURE_REQUIREMENT_PREFERRED);
  EXPECT_EQ(config.translation().mode(), pb::MEETING_TRANSLATION_MODE_BILINGUAL);
  EXPECT_EQ(config.translation().target_language(), "en-US");
  // The count is asserted before the first entry is read, and google must stay first because it
  // was listed first.
  ASSERT_EQ(config.translation().preferred_engines_size(), 2);
  EXPECT_EQ(config.translation().preferred_engines(0), pb::MEETING_TRANSLATION_ENGINE_GOOGLE);
  // The interpretation is always said, also when it is off.
  EXPECT_TRUE(config.has_interpretation());
  EXPECT_FALSE(config.interpretation().enabled());

  // Three of the requests below start from this one target, so each must carry the same session,
  // generation and expected revision on its own.
  const LiveSessionTarget target{QStringLiteral("r2"), QStringLiteral("live-1"), QStringLiteral("g1"), 5};
  SetLiveRemoteDescriptionRequest answer{target, {}, {}};
  // The digest is raw bytes, not text. Its length is given explicitly here and in the comparison
  // below, so the two bytes 1 and 2 must arrive unchanged, without hexadecimal or text conversion.
  answer.description = {voice::VoiceRealtimeSdpType::answer, QStringLiteral("v=0 answer"), QByteArray("\x01\x02", 2),
                        QStringLiteral("n7")};
  // These are the states reported with the answer, a different enumeration from the requirement
  // used when the session is created.
  answer.audioProcessing.acousticEchoCancellation = voice::VoiceRealtimeFeatureState::enabled;
  answer.audioProcessing.duplexMode = voice::VoiceRealtimeDuplexMode::halfDuplex;
  const auto wireAnswer = wire::toProto(answer);
  EXPECT_EQ(wireAnswer.session_generation(), "g1");
  EXPECT_EQ(wireAnswer.expected_revision(), 5U);
  EXPECT_EQ(wireAnswer.description().type(), vantrel::facade::speech::VOICE_REALTIME_SDP_TYPE_ANSWER);
  EXPECT_EQ(wireAnswer.description().sha256(), std::string("\x01\x02", 2));
  EXPECT_EQ(wireAnswer.description().negotiation_generation(), "n7");
  EXPECT_EQ(wireAnswer.audio_processing().acoustic_echo_cancellation(),
            vantrel::facade::speech::VOICE_REALTIME_FEATURE_STATE_ENABLED);
  EXPECT_EQ(wireAnswer.audio_processing().duplex_mode(), vantrel::facade::speech::VOICE_REALTIME_DUPLEX_MODE_HALF_DUPLEX);

  AddLiveRemoteCandidateRequest candidate{target, {}};
  candidate.candidate.candidate = QStringLiteral("candidate:1");
  // The candidate carries the same "n7" as the description's negotiation generation above, which
  // links it to that negotiation.
  candidate.candidate.iceGeneration = QStringLiteral("n7");
  candidate.candidate.candidateRevision = 3;
  const auto wireCandidate = wire::toProto(candidate);
  EXPECT_EQ(wireCandidate.request_id(), "r2");
  EXPECT_EQ(wireCandidate.candidate().ice_generation(), "n7");
  EXPECT_EQ(wireCandidate.candidate().candidate_revision(), 3U);

  // The control type is the only part checked here; the target fields are checked on the two
  // requests before.
  EXPECT_EQ(wire::toProto(ControlLiveSessionRequest{target, MeetingLiveControlType::disableInterpretation}).type(),
            pb::MEETING_LIVE_CONTROL_TYPE_DISABLE_INTERPRETATION);
  // Zero is a valid starting point and must go out as 0, for a watcher that has no sequence yet.
  const auto watch = wire::toProto(WatchLiveSessionRequest{QStringLiteral("live-1"), QStringLiteral("g1"), 0});
  EXPECT_EQ(watch.session_id(), "live-1");
  EXPECT_EQ(watch.after_sequence(), 0U);
}

}  // namespace
}  // namespace features::meeting
