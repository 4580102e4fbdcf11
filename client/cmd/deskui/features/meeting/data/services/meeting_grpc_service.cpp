/*
 * Implements the meeting gateway as gRPC calls to the node agent. Each method fills a protobuf
 * request and passes it, with a method constant, a deadline and a mapper from the wire helpers, to
 * one of two templates: meetingUnaryAs() for single replies or meetingStream() for event streams.
 * Both turn a failed status into GrpcStatusError, thrown from the awaited task in the first case
 * and delivered through onError in the second. Callers therefore see domain types only. One
 * process-wide instance serves them all, and makeMeetingGateway() hands it out as a pointer that
 * does not own it.
 */
#include "features/meeting/data/services/meeting_grpc_service.h"

#include "core/connection/watch_reopener.h"
#include "features/meeting/data/services/meeting_gateway_factory.h"
#include "features/meeting/data/services/meeting_wire.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/services/public_failure.h"
#include "protocol/common/wire.h"

namespace features::meeting {

namespace pb = vantrel::facade::meeting;

namespace {

namespace mgcn = core::connection;

// Service prefixes joined to method names by literal concatenation: MEETING_RECORD "ListMeetings"
// becomes "/vantrel.facade.meeting.MeetingRecordService/ListMeetings". They need the leading and
// trailing slash, and are undefined again after the table.
#define MEETING_RECORD "/vantrel.facade.meeting.MeetingRecordService/"
#define MEETING_SUMMARY "/vantrel.facade.meeting.MeetingSummaryService/"
#define MEETING_LIVE "/vantrel.facade.meeting.MeetingLiveService/"
#define MEETING_POSTPROCESS "/vantrel.facade.meeting.MeetingPostprocessService/"

// Each constant ties a path to its request and response types, so a wrong request or mapper fails
// to compile. The path itself is only text: a misspelt one shows up when the call is made.
constexpr mgcn::UnaryMethod<pb::ListMeetingsRequest, pb::ListMeetingsResponse> kListMeetings{MEETING_RECORD "ListMeetings"};
constexpr mgcn::UnaryMethod<pb::CreateMeetingRequest, pb::CreateMeetingResponse> kCreateMeeting{
    MEETING_RECORD "CreateMeeting"};
constexpr mgcn::UnaryMethod<pb::DeleteMeetingRequest, pb::DeleteMeetingResponse> kDeleteMeeting{
    MEETING_RECORD "DeleteMeeting"};
constexpr mgcn::UnaryMethod<pb::GetUtterancesRequest, pb::GetUtterancesResponse> kGetUtterances{
    MEETING_RECORD "GetUtterances"};
constexpr mgcn::UnaryMethod<pb::UpdateUtteranceRequest, pb::UpdateUtteranceResponse> kUpdateUtterance{
    MEETING_RECORD "UpdateUtterance"};
constexpr mgcn::UnaryMethod<pb::ListSpeakersRequest, pb::ListSpeakersResponse> kListSpeakers{
    MEETING_RECORD "ListSpeakers"};
constexpr mgcn::UnaryMethod<pb::UpdateSpeakerRequest, pb::UpdateSpeakerResponse> kUpdateSpeaker{
    MEETING_RECORD "UpdateSpeaker"};
constexpr mgcn::UnaryMethod<pb::MergeSpeakersRequest, pb::MergeSpeakersResponse> kMergeSpeakers{
    MEETING_RECORD "MergeSpeakers"};
constexpr mgcn::UnaryMethod<pb::RegisterSpeakerRequest, pb::RegisterSpeakerResponse> kRegisterSpeaker{
    MEETING_RECORD "RegisterSpeaker"};
// A stream method has its own constant type, which meetingStream() accepts and the unary helpers
// do not.
constexpr mgcn::ServerStreamMethod<pb::GenerateSummaryRequest, pb::GenerateSummaryEvent> kGenerateSummary{
    MEETING_SUMMARY "GenerateSummaryStream"};
constexpr mgcn::UnaryMethod<pb::GetMeetingCapabilitiesRequest, pb::GetMeetingCapabilitiesResponse> kCapabilities{
    MEETING_SUMMARY "GetMeetingCapabilities"};
constexpr mgcn::UnaryMethod<pb::ExportMeetingRequest, pb::ExportMeetingResponse> kExportMeeting{
    MEETING_SUMMARY "ExportMeeting"};
constexpr mgcn::UnaryMethod<pb::CreateMeetingLiveSessionRequest, pb::CreateMeetingLiveSessionResponse> kCreateLive{
    MEETING_LIVE "CreateMeetingLiveSession"};
// The calls on an existing live session share one response type, which lets them share the mapper
// liveAnswerOf.
constexpr mgcn::UnaryMethod<pb::SetMeetingLiveRemoteDescriptionRequest, pb::MeetingLiveSessionResponse> kSetRemote{
    MEETING_LIVE "SetMeetingLiveRemoteDescription"};
constexpr mgcn::UnaryMethod<pb::AddMeetingLiveRemoteIceCandidateRequest, pb::MeetingLiveSessionResponse> kAddCandidate{
    MEETING_LIVE "AddMeetingLiveRemoteIceCandidate"};
constexpr mgcn::UnaryMethod<pb::ControlMeetingLiveSessionRequest, pb::MeetingLiveSessionResponse> kControlLive{
    MEETING_LIVE "ControlMeetingLiveSession"};
constexpr mgcn::ServerStreamMethod<pb::WatchMeetingLiveSessionRequest, pb::MeetingLiveEvent> kWatchLive{
    MEETING_LIVE "WatchMeetingLiveSession"};
// Starting, reading and controlling a postprocess also answer with one common type, mapped by
// postprocessAnswerOf.
constexpr mgcn::UnaryMethod<pb::StartMeetingPostprocessRequest, pb::MeetingPostprocessResponse> kStartPostprocess{
    MEETING_POSTPROCESS "StartMeetingPostprocess"};
constexpr mgcn::UnaryMethod<pb::GetMeetingPostprocessRequest, pb::MeetingPostprocessResponse> kGetPostprocess{
    MEETING_POSTPROCESS "GetMeetingPostprocess"};
constexpr mgcn::UnaryMethod<pb::ControlMeetingPostprocessRequest, pb::MeetingPostprocessResponse> kControlPostprocess{
    MEETING_POSTPROCESS "ControlMeetingPostprocess"};
constexpr mgcn::ServerStreamMethod<pb::WatchMeetingPostprocessRequest, pb::MeetingPostprocessEvent> kWatchPostprocess{
    MEETING_POSTPROCESS "WatchMeetingPostprocess"};

#undef MEETING_RECORD
#undef MEETING_SUMMARY
#undef MEETING_LIVE
#undef MEETING_POSTPROCESS

using protocol::common::toStd;

// Sends one request and waits for its reply. Stub and request are taken by value, because a
// coroutine's reference parameters could dangle once it suspends.
template <class Req, class Resp>
QCoro::Task<Resp> meetingUnary(mgcn::RpcStub stub, mgcn::UnaryMethod<Req, Resp> method, Req request,
                               std::chrono::milliseconds deadline) {
  auto result = co_await stub.unary(method, std::move(request), core::services::BaseGrpcService::createCallOptions(deadline));
  // The response is used only with an ok status; any other status leaves as an exception, so
  // callers need no status check.
  if (!result.ok()) {
    throw core::services::GrpcStatusError(result.status);
  }
  co_return std::move(result.response);
}

// Adds the step from wire type to domain type. Out is deduced from the mapper, which therefore
// settles what the calling method returns. If the call fails, the exception passes through and the
// mapper does not run.
template <class Req, class Resp, class Out>
QCoro::Task<Out> meetingUnaryAs(mgcn::RpcStub stub, mgcn::UnaryMethod<Req, Resp> method, Req request,
                                std::chrono::milliseconds deadline, Out (*map)(const Resp&)) {
  const auto response = co_await meetingUnary(std::move(stub), method, std::move(request), deadline);
  co_return map(response);
}

// The call opens now, with its watch's key (or an operation's); cancelling the subscription cancels it.
template <class Req, class Resp, class Out>
core::async::Stream<Out> meetingStream(const mgcn::StreamKey& key, mgcn::RpcStub stub,
                                       mgcn::ServerStreamMethod<Req, Resp> method, Req request,
                                       std::optional<std::chrono::milliseconds> deadline, Out (*map)(const Resp&)) {
  return mgcn::openedStream<Out>(key, [&](const mgcn::StreamKey& key, core::async::StreamHandlers<Out> h) {
    // Both callbacks below need the same handlers and outlive this lambda, so the handlers move
    // into shared storage.
    auto shared = std::make_shared<core::async::StreamHandlers<Out>>(std::move(h));
    mgcn::StreamHandlers<Resp> rpc;
    // Messages are converted one at a time as they arrive; with no onData handler the conversion
    // is skipped as well.
    rpc.onMessage = [shared, map](Resp message) {
      if (shared->onData) shared->onData(map(message));
    };
    // The end of the call reaches the listener as either an error or done, not both: the early
    // return keeps a failed stream from also looking complete.
    rpc.onFinished = [shared](const mgcn::RpcStatus& status) {
      if (!status.ok()) {
        if (shared->onError) shared->onError(std::make_exception_ptr(core::services::GrpcStatusError(status.status)));
        return;
      }
      if (shared->onDone) shared->onDone();
    };
    // Without a deadline the options stay at their defaults.
    mgcn::CallOptions options;
    if (deadline) {
      options = core::services::BaseGrpcService::createCallOptions(*deadline);
    }
    std::shared_ptr<mgcn::ServerStream> call = stub.serverStream(key, method, request, std::move(rpc), options);
    // The subscription holds a share of the call, so the call object stays alive for as long as it
    // may still have to be cancelled.
    return core::async::Subscription([call] { call->cancel(); });
  });
}

}  // namespace

MeetingGrpcService::MeetingGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("MeetingGrpcService"), connector) {}

// Created on first use and deliberately not deleted, so it stays usable while other static objects
// are being destroyed at exit.
MeetingGrpcService& MeetingGrpcService::instance() {
  static auto* service = new MeetingGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

std::shared_ptr<MeetingGateway> makeMeetingGateway() {
  // The empty deleter is essential: the default one would delete the shared instance when the last
  // copy of this pointer goes. Each call makes a separate reference count, so use_count() says
  // nothing about other holders.
  return std::shared_ptr<MeetingGateway>(&MeetingGrpcService::instance(), [](MeetingGateway*) {});
}

// Like the other unary methods here, this is a plain function that returns the helper's task; the
// request is filled in before the helper is entered. An absent page token and an empty one give
// the same request.
QCoro::Task<MeetingListPage> MeetingGrpcService::listMeetings(std::optional<QString> pageToken) {
  pb::ListMeetingsRequest request;
  // The page size is fixed, so a caller wanting more has to ask again with a page token.
  request.set_page_size(30);
  request.set_page_token(toStd(pageToken.value_or(QString())));
  return meetingUnaryAs(client(), kListMeetings, std::move(request), kMeetingCallDeadline, &wire::meetingPageOf);
}

// The language is not a parameter: every meeting created through here is sent with the code
// "auto".
QCoro::Task<CreatedMeeting> MeetingGrpcService::createMeeting(QString title, QString description) {
  pb::CreateMeetingRequest request;
  request.set_title(toStd(title));
  request.set_description(toStd(description));
  request.set_language_code("auto");
  return meetingUnaryAs(client(), kCreateMeeting, std::move(request), kMeetingCallDeadline, &wire::createdMeetingOf);
}

QCoro::Task<MeetingReply> MeetingGrpcService::deleteMeeting(QString meetingId) {
  pb::DeleteMeetingRequest request;
  request.set_meeting_id(toStd(meetingId));
  // Set explicitly, so that deleting a meeting from here does not ask for its recording to be
  // deleted too.
  request.set_delete_recording(false);
  return meetingUnaryAs(client(), kDeleteMeeting, std::move(request), kMeetingCallDeadline,
                        &wire::replyOf<pb::DeleteMeetingResponse>);
}

QCoro::Task<UtterancePage> MeetingGrpcService::getUtterances(QString meetingId,
                                                                         std::optional<QString> pageToken) {
  pb::GetUtterancesRequest request;
  request.set_meeting_id(toStd(meetingId));
  // Utterances are asked for 50 at a time, against 30 for meetings; the caller goes on with the
  // page token.
  request.set_page_size(50);
  request.set_page_token(toStd(pageToken.value_or(QString())));
  request.set_speaker_id_filter("");
  return meetingUnaryAs(client(), kGetUtterances, std::move(request), kMeetingCallDeadline, &wire::utterancePageOf);
}

// Replies that carry only an outcome go through the replyOf template. It is instantiated for each
// response type, since the mapper must take exactly the type that the method constant names.
QCoro::Task<MeetingReply> MeetingGrpcService::updateUtterance(QString meetingId, QString utteranceId,
                                                                             QString text) {
  pb::UpdateUtteranceRequest request;
  request.set_meeting_id(toStd(meetingId));
  request.set_utterance_id(toStd(utteranceId));
  request.set_text(toStd(text));
  return meetingUnaryAs(client(), kUpdateUtterance, std::move(request), kMeetingCallDeadline,
                        &wire::replyOf<pb::UpdateUtteranceResponse>);
}

// Unlike the meeting and utterance lists, this request sets no page size or token.
QCoro::Task<SpeakerList> MeetingGrpcService::listSpeakers(QString meetingId) {
  pb::ListSpeakersRequest request;
  request.set_meeting_id(toStd(meetingId));
  return meetingUnaryAs(client(), kListSpeakers, std::move(request), kMeetingCallDeadline, &wire::speakerListOf);
}

QCoro::Task<MeetingReply> MeetingGrpcService::updateSpeaker(QString meetingId, QString speakerId,
                                                                         QString displayName) {
  pb::UpdateSpeakerRequest request;
  request.set_meeting_id(toStd(meetingId));
  request.set_speaker_id(toStd(speakerId));
  // The new name is passed on as given, with no trimming and no check for an empty one.
  request.set_display_name(toStd(displayName));
  return meetingUnaryAs(client(), kUpdateSpeaker, std::move(request), kMeetingCallDeadline,
                        &wire::replyOf<pb::UpdateSpeakerResponse>);
}

// All three ids are plain strings, so the compiler will not notice source and target being
// swapped. The source is the speaker merged into the target.
QCoro::Task<MergedSpeakers> MeetingGrpcService::mergeSpeakers(QString meetingId, QString sourceSpeakerId,
                                                                         QString targetSpeakerId) {
  pb::MergeSpeakersRequest request;
  request.set_meeting_id(toStd(meetingId));
  request.set_source_speaker_id(toStd(sourceSpeakerId));
  request.set_target_speaker_id(toStd(targetSpeakerId));
  return meetingUnaryAs(client(), kMergeSpeakers, std::move(request), kMeetingCallDeadline, &wire::mergedSpeakersOf);
}

// Uses a deadline of its own, kMeetingRegisterDeadline, instead of the one for ordinary calls.
QCoro::Task<RegisteredSpeaker> MeetingGrpcService::registerSpeaker(QString meetingId, QString name,
                                                                             std::optional<QByteArray> sample) {
  pb::RegisterSpeakerRequest request;
  request.set_meeting_id(toStd(meetingId));
  auto* registration = request.mutable_registration();
  registration->set_name(toStd(name));
  // Without a sample the field is left unset. With one, the bytes are passed along with their
  // length, so zero bytes within the audio do not cut it short.
  if (sample) {
    registration->set_audio_sample(sample->constData(), static_cast<std::size_t>(sample->size()));
  }
  // The rate is stated, not measured: nothing here resamples, so callers must supply audio at
  // 16000 Hz. It is sent even when there is no sample.
  registration->set_sample_rate_hz(16000);
  return meetingUnaryAs(client(), kRegisterSpeaker, std::move(request), kMeetingRegisterDeadline,
                        &wire::registeredSpeakerOf);
}

// Builds the request once but opens no call yet; that happens when somebody listens. Two listeners
// therefore cause two separate summary calls with the same request.
core::async::Stream<SummaryEvent> MeetingGrpcService::generateSummaryStream(QString meetingId, SummaryStyle style,
                                                                             std::optional<QString> prompt) {
  pb::GenerateSummaryRequest request;
  request.set_meeting_id(toStd(meetingId));
  request.set_style(wire::toProto(style));
  // Action items and decisions are always requested; only the style and the prompt are up to the
  // caller.
  request.set_extract_action_items(true);
  request.set_extract_decisions(true);
  request.set_custom_prompt(toStd(prompt.value_or(QString())));
  request.set_provider_id("");
  // One summary: each listener opens its own call, as an operation.
  return core::async::Stream<SummaryEvent>(
      [stub = client(), request = std::move(request)](core::async::StreamHandlers<SummaryEvent> handlers) {
        // The captured request is copied into each call, which leaves it whole for the next
        // listener. The handlers are moved out, so this callback can serve one opening only, and
        // as it captures by reference it has to run before the enclosing lambda returns.
        return mgcn::WatchReopener::openOnce(stub, [&](const mgcn::StreamKey& key) {
          return meetingStream(key, stub, kGenerateSummary, request, kMeetingSummaryDeadline, &wire::summaryEventOf)
              .listen(std::move(handlers));
        });
      });
}

// The request has no fields to fill in, so a default one is sent.
QCoro::Task<MeetingCapabilities> MeetingGrpcService::getCapabilities() {
  return meetingUnaryAs(client(), kCapabilities, pb::GetMeetingCapabilitiesRequest(), kMeetingCallDeadline,
                        &wire::capabilitiesOf);
}

// The contents are fixed: transcript and summary are included, the recording is left out. Only
// format and folder vary, and the folder is passed on unchecked. It runs under its own deadline,
// kMeetingExportDeadline.
QCoro::Task<MeetingExportResult> MeetingGrpcService::exportMeeting(QString meetingId,
                                                                         MeetingExportFormat format,
                                                                         QString exportDir) {
  pb::ExportMeetingRequest request;
  request.set_meeting_id(toStd(meetingId));
  request.set_export_dir(toStd(exportDir));
  request.set_include_transcript(true);
  request.set_include_summary(true);
  request.set_include_recording(false);
  request.set_format(wire::toProto(format));
  return meetingUnaryAs(client(), kExportMeeting, std::move(request), kMeetingExportDeadline, &wire::exportResultOf);
}

// For the live calls wire::toProto does the whole request; its overload is picked by the type of
// r. They use kMeetingLiveCallDeadline, not the ordinary call deadline.
QCoro::Task<CreatedLiveSession> MeetingGrpcService::createLiveSession(CreateLiveSessionRequest r) {
  return meetingUnaryAs(client(), kCreateLive, wire::toProto(r), kMeetingLiveCallDeadline, &wire::createdLiveSessionOf);
}

QCoro::Task<LiveSessionAnswer> MeetingGrpcService::setLiveRemoteDescription(SetLiveRemoteDescriptionRequest r) {
  return meetingUnaryAs(client(), kSetRemote, wire::toProto(r), kMeetingLiveCallDeadline, &wire::liveAnswerOf);
}

QCoro::Task<LiveSessionAnswer> MeetingGrpcService::addLiveRemoteCandidate(AddLiveRemoteCandidateRequest r) {
  return meetingUnaryAs(client(), kAddCandidate, wire::toProto(r), kMeetingLiveCallDeadline, &wire::liveAnswerOf);
}

QCoro::Task<LiveSessionAnswer> MeetingGrpcService::controlLiveSession(ControlLiveSessionRequest r) {
  return meetingUnaryAs(client(), kControlLive, wire::toProto(r), kMeetingLiveCallDeadline, &wire::liveAnswerOf);
}

// The caller supplies the key under which the watch is opened, where a summary gets its key from
// openOnce. This stream does carry a deadline, so a listener has to expect it to end with an error
// when the time runs out.
core::async::Stream<MeetingLiveEvent> MeetingGrpcService::watchLiveSession(const mgcn::StreamKey& key,
                                                                           WatchLiveSessionRequest r) {
  return meetingStream(key, client(), kWatchLive, wire::toProto(r), kMeetingLiveWatchDeadline, &wire::liveEventOf);
}

// Postprocess calls use the ordinary call deadline. The reply describes the job in the same form
// as getPostprocess() and controlPostprocess(), so callers can handle all three alike.
QCoro::Task<PostprocessAnswer> MeetingGrpcService::startPostprocess(StartPostprocessRequest r) {
  return meetingUnaryAs(client(), kStartPostprocess, wire::toProto(r), kMeetingCallDeadline,
                        &wire::postprocessAnswerOf);
}

QCoro::Task<PostprocessAnswer> MeetingGrpcService::getPostprocess(QString meetingId) {
  pb::GetMeetingPostprocessRequest request;
  request.set_meeting_id(toStd(meetingId));
  return meetingUnaryAs(client(), kGetPostprocess, std::move(request), kMeetingCallDeadline,
                        &wire::postprocessAnswerOf);
}

QCoro::Task<PostprocessAnswer> MeetingGrpcService::controlPostprocess(ControlPostprocessRequest r) {
  return meetingUnaryAs(client(), kControlPostprocess, wire::toProto(r), kMeetingCallDeadline,
                        &wire::postprocessAnswerOf);
}

// Passes no deadline, unlike the live watch, so no time limit is set here; cancelling the
// subscription is how the listener ends it.
core::async::Stream<PostprocessEvent> MeetingGrpcService::watchPostprocess(const mgcn::StreamKey& key,
                                                                           WatchPostprocessRequest r) {
  return meetingStream(key, client(), kWatchPostprocess, wire::toProto(r), std::nullopt, &wire::postprocessEventOf);
}

}  // namespace features::meeting
