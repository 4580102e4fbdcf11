/*
 * Free functions carry data in two directions. Those ending in Of read a received message into a
 * model returned by value, and the toProto overloads, picked by argument type, build what a
 * request sends. An error inside an answer is not thrown but lands in the result's optional error,
 * which callers test before they use the other fields.
 */
#pragma once

// The meeting protocol's messages to and from the client's models. Unknown enumeration numbers
// read as the zero value; a missing message reads as its empty form.

#include "features/meeting/domain/models/meeting_answers.h"
#include "features/meeting/domain/models/meeting_live_models.h"
#include "features/meeting/domain/models/meeting_postprocess_models.h"
#include "features/voice/data/speech_wire.h"

#include "vantrel/facade/meeting/meeting_live.pb.h"
#include "vantrel/facade/meeting/meeting_postprocess.pb.h"
#include "vantrel/facade/meeting/meeting_record.pb.h"
#include "vantrel/facade/meeting/meeting_summary.pb.h"

namespace features::meeting::wire {

namespace pb = vantrel::facade::meeting;

// Never partial.
[[nodiscard]] UtteranceItem utteranceOf(const pb::Utterance& utterance);
// Without a creation time the moment of reading stands in.
[[nodiscard]] MeetingInfo meetingOf(const pb::Meeting& meeting);
[[nodiscard]] SpeakerInfo speakerOf(const pb::Speaker& speaker);

[[nodiscard]] MeetingListPage meetingPageOf(const pb::ListMeetingsResponse& response);
[[nodiscard]] CreatedMeeting createdMeetingOf(const pb::CreateMeetingResponse& response);
// The order of the message is kept, and an unset page token comes out as an empty string, which
// ends the listing.
[[nodiscard]] UtterancePage utterancePageOf(const pb::GetUtterancesResponse& response);
[[nodiscard]] SpeakerList speakerListOf(const pb::ListSpeakersResponse& response);
// An answer without a speaker gives an empty optional, whereas createdMeetingOf gives an empty
// MeetingInfo in the same case.
[[nodiscard]] RegisteredSpeaker registeredSpeakerOf(const pb::RegisterSpeakerResponse& response);
[[nodiscard]] MergedSpeakers mergedSpeakersOf(const pb::MergeSpeakersResponse& response);
// An engine with an unknown number is not dropped: it stays in the list as unspecified and keeps
// its available flag.
[[nodiscard]] MeetingCapabilities capabilitiesOf(const pb::GetMeetingCapabilitiesResponse& response);
[[nodiscard]] MeetingExportResult exportResultOf(const pb::ExportMeetingResponse& response);
[[nodiscard]] SummaryEvent summaryEventOf(const pb::GenerateSummaryEvent& event);

// Any answer reduced to its outcome.
template <class M>
[[nodiscard]] MeetingReply replyOf(const M& message) {
  // Presence decides, not the code: an error that is present with code 0 still makes the reply a
  // failure. M needs has_error() and an error() that nodeErrorOf accepts, or the call does not
  // compile.
  return {message.has_error() ? std::optional(voice::wire::nodeErrorOf(message.error())) : std::nullopt};
}

[[nodiscard]] MeetingPostprocessSnapshot postprocessSnapshotOf(const pb::MeetingPostprocessSnapshot& snapshot);
// The operation stays an empty optional when the answer has none.
[[nodiscard]] PostprocessAnswer postprocessAnswerOf(const pb::MeetingPostprocessResponse& response);
[[nodiscard]] PostprocessEvent postprocessEventOf(const pb::MeetingPostprocessEvent& event);
[[nodiscard]] pb::StartMeetingPostprocessRequest toProto(const StartPostprocessRequest& request);
[[nodiscard]] pb::ControlMeetingPostprocessRequest toProto(const ControlPostprocessRequest& request);
[[nodiscard]] pb::WatchMeetingPostprocessRequest toProto(const WatchPostprocessRequest& request);

[[nodiscard]] MeetingLiveSessionSnapshot liveSnapshotOf(const pb::MeetingLiveSessionSnapshot& snapshot);
[[nodiscard]] CreatedLiveSession createdLiveSessionOf(const pb::CreateMeetingLiveSessionResponse& response);
[[nodiscard]] LiveSessionAnswer liveAnswerOf(const pb::MeetingLiveSessionResponse& response);
// With no payload set the variant holds std::monostate; the sequence is read either way.
[[nodiscard]] MeetingLiveEvent liveEventOf(const pb::MeetingLiveEvent& event);
[[nodiscard]] pb::CreateMeetingLiveSessionRequest toProto(const CreateLiveSessionRequest& request);
[[nodiscard]] pb::SetMeetingLiveRemoteDescriptionRequest toProto(const SetLiveRemoteDescriptionRequest& request);
[[nodiscard]] pb::AddMeetingLiveRemoteIceCandidateRequest toProto(const AddLiveRemoteCandidateRequest& request);
[[nodiscard]] pb::ControlMeetingLiveSessionRequest toProto(const ControlLiveSessionRequest& request);
[[nodiscard]] pb::WatchMeetingLiveSessionRequest toProto(const WatchLiveSessionRequest& request);

[[nodiscard]] pb::SummaryStyle toProto(SummaryStyle style);
[[nodiscard]] pb::MeetingExportFormat toProto(MeetingExportFormat format);
[[nodiscard]] pb::MeetingTranslationEngine toProto(MeetingTranslationEngine engine);

}  // namespace features::meeting::wire
