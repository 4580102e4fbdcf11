/*
 * Converts between the protobuf messages of the meeting services and the domain types, keeping no
 * state of its own. Replies and events pass through the functions ending in Of, which put the
 * error found by replyOf beside the payload; requests pass through the toProto overloads. Larger
 * messages are built from the smaller conversions, so a stored utterance and a live subtitle are
 * read by the same code, and audio and connection details are left to the voice wire helpers.
 * Enums leave as plain numeric casts, so the domain and protobuf values must stay equal.
 */
#include "features/meeting/data/services/meeting_wire.h"

#include "core/async/clock.h"
#include "features/voice/data/voice_realtime_wire.h"
#include "protocol/common/wire.h"

namespace features::meeting::wire {

namespace {

using protocol::common::fromStd;
using protocol::common::toStd;
namespace sp = vantrel::facade::speech;

// A proto3 enum field can hold a number this build does not know, so the type is checked before
// the cast: 2 is kept, 7 becomes unspecified. The upper bound of 4 has to move if the domain enum
// gains a value. The hash is binary, so it goes through raw and not through the text conversion.
voice::VoiceRealtimeSessionDescription descriptionOf(const sp::VoiceRealtimeSessionDescription& d) {
  const int type = d.type();
  return {type >= 0 && type <= 4 ? static_cast<voice::VoiceRealtimeSdpType>(type) : voice::VoiceRealtimeSdpType::unspecified,
          fromStd(d.sdp()), voice::wire::raw(d.sha256()), fromStd(d.negotiation_generation())};
}

// Writes into a message owned by the caller. Passing the result of a mutable_ accessor also marks
// that submessage as present.
void fill(sp::VoiceRealtimeSessionDescription& out, const voice::VoiceRealtimeSessionDescription& d) {
  out.set_type(static_cast<sp::VoiceRealtimeSdpType>(d.type));
  out.set_sdp(toStd(d.sdp));
  out.set_sha256(voice::wire::raw(d.sha256));
  out.set_negotiation_generation(toStd(d.negotiationGeneration));
}

// Each feature is a state enum and not a bool, so the cast carries over more than on and off.
void fill(sp::VoiceRealtimeAudioProcessingResult& out, const voice::VoiceRealtimeEndpointProcessing& p) {
  out.set_acoustic_echo_cancellation(static_cast<sp::VoiceRealtimeFeatureState>(p.acousticEchoCancellation));
  out.set_noise_suppression(static_cast<sp::VoiceRealtimeFeatureState>(p.noiseSuppression));
  out.set_automatic_gain_control(static_cast<sp::VoiceRealtimeFeatureState>(p.automaticGainControl));
  out.set_discontinuous_transmission(static_cast<sp::VoiceRealtimeFeatureState>(p.discontinuousTransmission));
  out.set_in_band_fec(static_cast<sp::VoiceRealtimeFeatureState>(p.inBandFec));
  out.set_duplex_mode(static_cast<sp::VoiceRealtimeDuplexMode>(p.duplexMode));
}

// Generated message classes share no base class with these setters, hence the template. It serves
// the three live requests that act on an existing session, so the session, its generation and the
// expected revision are filled alike in each.
template <class Request>
void target(Request& out, const LiveSessionTarget& t) {
  out.set_request_id(toStd(t.requestId));
  out.set_session_id(toStd(t.sessionId));
  out.set_session_generation(toStd(t.sessionGeneration));
  out.set_expected_revision(t.expectedRevision);
}

// Keeps only the error part of replyOf, so how an error is read from a message is decided there
// alone. A new reply type must be one that replyOf accepts.
template <class M>
std::optional<voice::NodeError> errorOf(const M& message) {
  return replyOf(message).error;
}

}  // namespace

// Used for stored pages and for live subtitles alike, so a field added here reaches both.
UtteranceItem utteranceOf(const pb::Utterance& u) {
  UtteranceItem item;
  item.utteranceId = fromStd(u.utterance_id());
  item.meetingId = fromStd(u.meeting_id());
  item.sequence = u.sequence();
  item.speakerId = fromStd(u.speaker_id());
  item.speakerName = fromStd(u.speaker_name());
  item.speakerColor = fromStd(u.speaker_color());
  item.text = fromStd(u.text());
  item.startTimeMs = u.start_time_ms();
  item.endTimeMs = u.end_time_ms();
  item.confidence = u.confidence();
  item.detectedLanguage = fromStd(u.detected_language());
  item.isEdited = u.is_edited();
  item.speakerProcessingStatus = speakerProcessingStatusFromValue(u.speaker_processing_status());
  item.speakerConfidence = u.speaker_confidence();
  // The realtime and refined texts are copied next to the main text; no choice between them is
  // made here.
  item.realtimeText = fromStd(u.realtime_text());
  item.refinedText = fromStd(u.refined_text());
  item.transcriptOrigin = transcriptOriginFromValue(u.transcript_origin());
  item.sourceRevision = static_cast<qint64>(u.source_revision());
  // The translation carries revisions of its own beside the source revision. All are copied
  // without comparing them, so whether a translation fits the current text is not judged here.
  item.translatedText = fromStd(u.translated_text());
  item.targetLanguage = fromStd(u.target_language());
  item.translatedSourceRevision = static_cast<qint64>(u.translated_source_revision());
  item.translationRevision = static_cast<qint64>(u.translation_revision());
  item.translationStatus = translationStatusFromValue(u.translation_status());
  item.translationEngineId = fromStd(u.translation_engine_id());
  return item;
}

MeetingInfo meetingOf(const pb::Meeting& m) {
  MeetingInfo info;
  info.id = fromStd(m.meeting_id());
  info.title = fromStd(m.title());
  info.status = meetingStatusFromValue(m.status());
  info.languageCode = fromStd(m.language_code());
  info.durationMs = m.duration_ms();
  info.summary = fromStd(m.summary());
  // An unset submessage would read as zero seconds, which is the year 1970, so presence is tested
  // first.
  if (m.has_created_at()) {
    // Seconds and nanoseconds are joined into milliseconds: 10 s and 250,000,000 ns give 10,250.
    // The integer division drops what is below a millisecond.
    info.createdAt = QDateTime::fromMSecsSinceEpoch(m.created_at().seconds() * 1000 + m.created_at().nanos() / 1'000'000,
                                                    Qt::UTC);
  } else {
    // Without a time from the node agent the moment of conversion is used, so converting the same
    // message twice can give two different times.
    info.createdAt = core::async::now();
  }
  return info;
}

// Filled by position, so the order must follow the fields of SpeakerInfo. Swapping two of the
// texts would still compile.
SpeakerInfo speakerOf(const pb::Speaker& s) {
  return {fromStd(s.speaker_id()), fromStd(s.display_name()), fromStd(s.color()),
          s.is_registered(),    s.utterance_count(),    s.total_speaking_duration_ms()};
}

// There is no early return on an error: the entries and the token are read in any case, and an
// unset token comes out as empty text.
MeetingListPage meetingPageOf(const pb::ListMeetingsResponse& r) {
  MeetingListPage page{errorOf(r), {}, fromStd(r.next_page_token())};
  page.meetings.reserve(r.meetings_size());
  for (const auto& m : r.meetings()) page.meetings.append(meetingOf(m));
  return page;
}

// If the reply has no meeting, protobuf hands out a default one, which gives an empty id and the
// current time. The error therefore has to be looked at before the meeting is used.
CreatedMeeting createdMeetingOf(const pb::CreateMeetingResponse& r) { return {errorOf(r), meetingOf(r.meeting())}; }

UtterancePage utterancePageOf(const pb::GetUtterancesResponse& r) {
  UtterancePage page{errorOf(r), {}, fromStd(r.next_page_token())};
  // The protobuf size is a signed int, while this container takes an unsigned one, hence the cast.
  page.utterances.reserve(static_cast<std::size_t>(r.utterances_size()));
  for (const auto& u : r.utterances()) page.utterances.push_back(utteranceOf(u));
  return page;
}

SpeakerList speakerListOf(const pb::ListSpeakersResponse& r) {
  SpeakerList list{errorOf(r), {}};
  for (const auto& s : r.speakers()) list.speakers.append(speakerOf(s));
  return list;
}

// Absence is kept as an empty optional; otherwise the default message would look like a speaker
// with an empty id.
RegisteredSpeaker registeredSpeakerOf(const pb::RegisterSpeakerResponse& r) {
  return {errorOf(r), r.has_speaker() ? std::optional(speakerOf(r.speaker())) : std::nullopt};
}

MergedSpeakers mergedSpeakersOf(const pb::MergeSpeakersResponse& r) { return {errorOf(r), r.affected_utterances()}; }

// Engines that are not available are listed too, with their flag, so a caller has to check it
// before offering one.
MeetingCapabilities capabilitiesOf(const pb::GetMeetingCapabilitiesResponse& r) {
  MeetingCapabilities caps{errorOf(r), r.supports_summary_generation(), {}};
  for (const auto& info : r.translation_engines()) {
    caps.translationEngines.push_back({meetingTranslationEngineFromValue(info.engine()), info.available()});
  }
  return caps;
}

MeetingExportResult exportResultOf(const pb::ExportMeetingResponse& r) {
  MeetingExportResult result{errorOf(r), {}};
  for (const auto& file : r.exported_files()) result.exportedFiles << fromStd(file);
  return result;
}

// The text is only the piece carried by this event; the listener joins the pieces in order of
// arrival.
SummaryEvent summaryEventOf(const pb::GenerateSummaryEvent& e) { return {errorOf(e), fromStd(e.text_delta()), e.is_last()}; }

MeetingPostprocessSnapshot postprocessSnapshotOf(const pb::MeetingPostprocessSnapshot& s) {
  MeetingPostprocessSnapshot out;
  out.operationId = fromStd(s.operation_id());
  out.meetingId = fromStd(s.meeting_id());
  out.operationGeneration = fromStd(s.operation_generation());
  out.revision = s.revision();
  out.state = meetingPostprocessStateFromValue(s.state());
  // Needs no presence check: an unset progress reads as a default message, so the counts and the
  // ratio come out as zero.
  const auto& p = s.progress();
  // Filled by position, with processed before total for both the audio time and the chunks.
  out.progress = {meetingPostprocessStageFromValue(p.stage()), p.processed_audio_ms(), p.total_audio_ms(),
                  p.completed_chunks(), p.total_chunks(), p.overall_ratio()};
  out.errorCode = fromStd(s.error_code());
  return out;
}

// An answer without an operation gives an empty optional, not a snapshot with empty ids.
PostprocessAnswer postprocessAnswerOf(const pb::MeetingPostprocessResponse& r) {
  return {errorOf(r), r.has_operation() ? std::optional(postprocessSnapshotOf(r.operation())) : std::nullopt};
}

PostprocessEvent postprocessEventOf(const pb::MeetingPostprocessEvent& e) {
  // The operation comes first and the error second here, the reverse of the answer type above.
  return {e.has_operation() ? std::optional(postprocessSnapshotOf(e.operation())) : std::nullopt, errorOf(e)};
}

pb::StartMeetingPostprocessRequest toProto(const StartPostprocessRequest& r) {
  pb::StartMeetingPostprocessRequest out;
  out.set_request_id(toStd(r.requestId));
  out.set_meeting_id(toStd(r.meetingId));
  out.set_enable_llm_correction(r.enableLlmCorrection);
  out.set_target_language(toStd(r.targetLanguage));
  out.set_preferred_translation_engine(toProto(r.preferredTranslationEngine));
  return out;
}

// Sends the generation and expected revision along with the id, so the request names the exact
// state of the operation the caller acted on.
pb::ControlMeetingPostprocessRequest toProto(const ControlPostprocessRequest& r) {
  pb::ControlMeetingPostprocessRequest out;
  out.set_request_id(toStd(r.requestId));
  out.set_operation_id(toStd(r.operationId));
  out.set_operation_generation(toStd(r.operationGeneration));
  out.set_expected_revision(r.expectedRevision);
  out.set_type(static_cast<pb::MeetingPostprocessControlType>(r.type));
  return out;
}

pb::WatchMeetingPostprocessRequest toProto(const WatchPostprocessRequest& r) {
  pb::WatchMeetingPostprocessRequest out;
  out.set_operation_id(toStd(r.operationId));
  out.set_operation_generation(toStd(r.operationGeneration));
  out.set_after_revision(r.afterRevision);
  return out;
}

// The revision and the last event sequence are separate counters and must not be mixed up.
// Available, enabled and state of the interpretation are likewise three separate values, none
// derived from another.
MeetingLiveSessionSnapshot liveSnapshotOf(const pb::MeetingLiveSessionSnapshot& s) {
  MeetingLiveSessionSnapshot out;
  out.sessionId = fromStd(s.session_id());
  out.sessionGeneration = fromStd(s.session_generation());
  out.revision = s.revision();
  out.meetingId = fromStd(s.meeting_id());
  out.state = meetingLiveSessionStateFromValue(s.state());
  out.recordedDurationMs = s.recorded_duration_ms();
  out.lastEventSequence = s.last_event_sequence();
  out.interpretationAvailable = s.interpretation_available();
  out.interpretationEnabled = s.interpretation_enabled();
  out.interpretationState = meetingInterpretationStateFromValue(s.interpretation_state());
  return out;
}

// Session and offer are tested separately, so one may be present without the other and a caller
// has to check both.
CreatedLiveSession createdLiveSessionOf(const pb::CreateMeetingLiveSessionResponse& r) {
  return {errorOf(r), r.has_session() ? std::optional(liveSnapshotOf(r.session())) : std::nullopt,
          r.has_local_offer() ? std::optional(descriptionOf(r.local_offer())) : std::nullopt};
}

LiveSessionAnswer liveAnswerOf(const pb::MeetingLiveSessionResponse& r) {
  return {errorOf(r), r.has_session() ? std::optional(liveSnapshotOf(r.session())) : std::nullopt};
}

MeetingLiveEvent liveEventOf(const pb::MeetingLiveEvent& e) {
  MeetingLiveEvent out;
  // Set before the switch, so even an event without a payload keeps its place in the sequence.
  out.sequence = e.sequence();
  // There is no default branch, so a compiler that warns about unhandled enum values can point out
  // a payload added to the message.
  switch (e.payload_case()) {
    case pb::MeetingLiveEvent::kSnapshot:
      out.payload = liveSnapshotOf(e.snapshot());
      break;
    case pb::MeetingLiveEvent::kLocalIceCandidate:
      out.payload = voice::wire::candidateOf(e.local_ice_candidate());
      break;
    case pb::MeetingLiveEvent::kSubtitle:
      // Whether the source text is final is stated on the subtitle, not on the utterance, so it
      // has to be carried beside it.
      out.payload = MeetingSubtitleUpdate{utteranceOf(e.subtitle().utterance()), e.subtitle().source_final()};
      break;
    case pb::MeetingLiveEvent::kFailure:
      // A failure arrives as an ordinary event with a sequence number, not as the end of the
      // stream.
      out.payload = voice::wire::nodeErrorOf(e.failure());
      break;
    // A payload kind unknown to this build is parsed as not set and ends here too, leaving the
    // payload at its default.
    case pb::MeetingLiveEvent::PAYLOAD_NOT_SET:
      break;
  }
  return out;
}

pb::CreateMeetingLiveSessionRequest toProto(const CreateLiveSessionRequest& r) {
  pb::CreateMeetingLiveSessionRequest out;
  out.set_request_id(toStd(r.requestId));
  const auto& c = r.config;
  // The mutable accessors create the submessage and return a pointer that out still owns, so it
  // must not be deleted or used after out is gone.
  auto* config = out.mutable_config();
  config->set_meeting_id(toStd(c.meetingId));
  config->set_language_code(toStd(c.languageCode));
  config->set_enable_interim_results(c.enableInterimResults);
  config->set_end_of_speech_silence_ms(c.endOfSpeechSilenceMs);
  *config->mutable_audio_processing() = voice::wire::toProto(c.audioProcessing);
  auto* translation = config->mutable_translation();
  translation->set_mode(static_cast<pb::MeetingTranslationMode>(c.translation.mode));
  translation->set_target_language(toStd(c.translation.targetLanguage));
  // The engines are added in the order given, so the order of preference survives.
  for (const auto engine : c.translation.preferredEngines) {
    translation->add_preferred_engines(toProto(engine));
  }
  // Calling the accessor marks the interpretation part as present even when the flag is false, so
  // switched off is sent explicitly.
  config->mutable_interpretation()->set_enabled(c.interpretationEnabled);
  return out;
}

// The two fill calls pick their overload by the message type.
pb::SetMeetingLiveRemoteDescriptionRequest toProto(const SetLiveRemoteDescriptionRequest& r) {
  pb::SetMeetingLiveRemoteDescriptionRequest out;
  target(out, r.target);
  fill(*out.mutable_description(), r.description);
  fill(*out.mutable_audio_processing(), r.audioProcessing);
  return out;
}

pb::AddMeetingLiveRemoteIceCandidateRequest toProto(const AddLiveRemoteCandidateRequest& r) {
  pb::AddMeetingLiveRemoteIceCandidateRequest out;
  target(out, r.target);
  *out.mutable_candidate() = voice::wire::toProto(r.candidate);
  return out;
}

pb::ControlMeetingLiveSessionRequest toProto(const ControlLiveSessionRequest& r) {
  pb::ControlMeetingLiveSessionRequest out;
  target(out, r.target);
  out.set_type(static_cast<pb::MeetingLiveControlType>(r.type));
  return out;
}

pb::WatchMeetingLiveSessionRequest toProto(const WatchLiveSessionRequest& r) {
  pb::WatchMeetingLiveSessionRequest out;
  out.set_session_id(toStd(r.sessionId));
  out.set_session_generation(toStd(r.sessionGeneration));
  // This is an event sequence, as in MeetingLiveEvent, whereas the post-processing watch continues
  // from a revision.
  out.set_after_sequence(r.afterSequence);
  return out;
}

// These casts compile whatever the numbers are, so a value added to or moved in one enum must be
// matched in the other.
pb::SummaryStyle toProto(SummaryStyle style) { return static_cast<pb::SummaryStyle>(style); }
pb::MeetingExportFormat toProto(MeetingExportFormat format) { return static_cast<pb::MeetingExportFormat>(format); }
pb::MeetingTranslationEngine toProto(MeetingTranslationEngine engine) {
  return static_cast<pb::MeetingTranslationEngine>(engine);
}

}  // namespace features::meeting::wire
