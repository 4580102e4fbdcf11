/*
 * Carries speech recognition and wake word requests to the node agent and maps the answers to
 * domain records. Single-answer calls build a message, await unary() and convert the result;
 * errors inside an answer are returned in the record, while transport failures are thrown. Model
 * downloads go through operationStream, where each listener opens its own call. The wake word
 * watch goes through serverStream instead and needs the key given to its caller. A wake word
 * session is started first, and the id from that answer is then used to watch and stop it.
 */
#include "features/voice/data/speech_input_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "features/voice/data/speech_wire.h"
#include "features/voice/domain/speech_support.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/speech/speech_asr.pb.h"
#include "vantrel/facade/speech/speech_kws.pb.h"

#include <QUuid>

namespace features::voice {

namespace pb = vantrel::facade::speech;
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;
using wire::enumOf;
using wire::errorOf;
using protocol::common::fromStd;
using protocol::common::toStd;

namespace {

// The method type decides how a constant can be used: UnaryMethod goes to unary(),
// ServerStreamMethod to serverStream() or operationStream(). The message types must belong to the
// RPC named in the path, which the compiler cannot check.
constexpr UnaryMethod<pb::GetASRCapabilitiesRequest, pb::GetASRCapabilitiesResponse> kGetASRCapabilities{
    "/vantrel.facade.speech.ASRFacadeService/GetASRCapabilities"};
constexpr ServerStreamMethod<pb::DownloadASRModelRequest, pb::ASRModelDownloadProgress> kDownloadASRModel{
    "/vantrel.facade.speech.ASRFacadeService/DownloadASRModel"};
constexpr UnaryMethod<pb::GetKWSCapabilitiesRequest, pb::GetKWSCapabilitiesResponse> kGetKWSCapabilities{
    "/vantrel.facade.speech.KWSFacadeService/GetKWSCapabilities"};
constexpr UnaryMethod<pb::ValidateWakeWordRequest, pb::ValidateWakeWordResponse> kValidateWakeWord{
    "/vantrel.facade.speech.KWSFacadeService/ValidateWakeWord"};
constexpr UnaryMethod<pb::StartWakeWordSessionRequest, pb::WakeWordSessionResponse> kStartWakeWord{
    "/vantrel.facade.speech.KWSFacadeService/StartWakeWordSession"};
constexpr UnaryMethod<pb::StopWakeWordSessionRequest, pb::WakeWordSessionResponse> kStopWakeWord{
    "/vantrel.facade.speech.KWSFacadeService/StopWakeWordSession"};
constexpr ServerStreamMethod<pb::WatchWakeWordSessionRequest, pb::WakeWordSessionEvent> kWatchWakeWord{
    "/vantrel.facade.speech.KWSFacadeService/WatchWakeWordSession"};
constexpr ServerStreamMethod<pb::DownloadKWSModelRequest, pb::KWSModelDownloadProgress> kDownloadKWSModel{
    "/vantrel.facade.speech.KWSFacadeService/DownloadKWSModel"};
constexpr UnaryMethod<pb::CancelKWSModelDownloadRequest, pb::KWSModelDownloadProgress> kCancelKWSModelDownload{
    "/vantrel.facade.speech.KWSFacadeService/CancelKWSModelDownload"};

// Keeps order and duplicates; an empty field gives an empty list.
QStringList texts(const google::protobuf::RepeatedPtrField<std::string>& list) {
  QStringList out;
  for (const auto& s : list) {
    out << fromStd(s);
  }
  return out;
}

// Passed to operationStream as its mapping function, so it runs once for each progress message.
// The values are positional and must follow the field order of the record.
ASRModelDownloadProgress asrProgressOf(const pb::ASRModelDownloadProgress& p) {
  return {errorOf(p),
          fromStd(p.model_id()),
          enumOf<SpeechModelDownloadStage>(p.stage(), pb::SpeechModelDownloadStage_IsValid),
          enumOf<SpeechModelDownloadSource>(p.source(), pb::SpeechModelDownloadSource_IsValid),
          fromStd(p.current_file()),
          p.downloaded_bytes(),
          p.total_bytes(),
          p.fallback()};
}

// Serves both the download stream and the answer to a cancel, so the two report progress in the
// same form. The casts make the conversion to qint64 explicit, because brace initialisation
// rejects implicit narrowing.
KWSModelDownloadProgress kwsProgressOf(const pb::KWSModelDownloadProgress& p) {
  return {errorOf(p),
          fromStd(p.operation_id()),
          fromStd(p.model_id()),
          enumOf<KWSModelDownloadStage>(p.stage(), pb::KWSModelDownloadStage_IsValid),
          enumOf<KWSModelDownloadSource>(p.source(), pb::KWSModelDownloadSource_IsValid),
          static_cast<qint64>(p.downloaded_bytes()),
          static_cast<qint64>(p.total_bytes())};
}

// Built field by field, so a new field in the record is not sent until it is added here.
// Validation and session start share this, which means both describe a keyword to the node agent
// in the same way.
pb::WakeWordDefinition toProto(const WakeWordDefinition& d) {
  pb::WakeWordDefinition out;
  out.set_keyword_id(toStd(d.keywordId));
  out.set_phrase(toStd(d.phrase));
  out.set_boosting_score(d.boostingScore);
  out.set_trigger_threshold(d.triggerThreshold);
  out.set_enabled(d.enabled);
  return out;
}

WakeWordSessionResponse wakeResponseOf(const pb::WakeWordSessionResponse& r) {
  return {errorOf(r), fromStd(r.wake_session_id()),
          enumOf<WakeWordSessionState>(r.state(), pb::WakeWordSessionState_IsValid)};
}

}  // namespace

SpeechInputGrpcService::SpeechInputGrpcService(core::connection::NodeAgentConnector& connector)
    : SpeechGrpcService(QStringLiteral("SpeechInputGrpcService"), connector) {}

// Created on first use, with initialisation that is thread-safe in C++, and never deleted. Streams
// keep a plain pointer to the service, so an object destroyed at exit could leave them dangling.
SpeechInputGrpcService& SpeechInputGrpcService::instance() {
  static auto* service = new SpeechInputGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

SpeechInputService& speechInputService() { return SpeechInputGrpcService::instance(); }

// The fields are filled even when the answer carries an error, so callers should check the error
// before relying on available or the model list.
QCoro::Task<GetASRCapabilitiesResponse> SpeechInputGrpcService::getASRCapabilities() {
  auto call = unary(kGetASRCapabilities, pb::GetASRCapabilitiesRequest(), seconds(kSpeechCapabilitiesDeadlineSeconds));
  const auto answer = co_await call;
  GetASRCapabilitiesResponse out;
  out.error = errorOf(answer);
  out.available = answer.available();
  out.modelName = fromStd(answer.model_name());
  // Values are positional. The sample rates form a list here, whereas a wake word model has a
  // single rate; the repeated field is copied into a vector so that the record does not depend on
  // the message.
  for (const auto& m : answer.models()) {
    out.models.push_back({fromStd(m.model_id()), fromStd(m.display_name()), fromStd(m.revision()),
                          texts(m.language_codes()),
                          std::vector<int>(m.sample_rates_hz().begin(), m.sample_rates_hz().end()),
                          m.supports_streaming(), m.installed(), fromStd(m.unavailable_reason()),
                          m.approximate_size_bytes(), fromStd(m.license()), fromStd(m.source_url())});
  }
  co_return out;
}

// Creating the stream sends nothing, but it does take the current channel and throws if there is
// none. The download call starts on listen, and a second listener starts a second call with the
// same model id.
core::async::Stream<ASRModelDownloadProgress> SpeechInputGrpcService::downloadASRModel(QString modelId) {
  pb::DownloadASRModelRequest request;
  request.set_model_id(toStd(modelId));
  return operationStream<ASRModelDownloadProgress>(kDownloadASRModel,
                                                std::move(request), seconds(kModelDownloadDeadlineSeconds),
                                                asrProgressOf);
}

// The two keyword limits are only reported here; startWakeWord does not enforce them, so a caller
// that wants to respect them must check before starting.
QCoro::Task<GetKWSCapabilitiesResponse> SpeechInputGrpcService::getKWSCapabilities() {
  auto call = unary(kGetKWSCapabilities, pb::GetKWSCapabilitiesRequest(), seconds(kSpeechCapabilitiesDeadlineSeconds));
  const auto answer = co_await call;
  GetKWSCapabilitiesResponse out;
  out.error = errorOf(answer);
  out.available = answer.available();
  out.maximumKeywords = answer.maximum_keywords();
  out.maximumKeywordCharacters = answer.maximum_keyword_characters();
  for (const auto& m : answer.models()) {
    out.models.push_back({fromStd(m.model_id()), fromStd(m.display_name()), fromStd(m.revision()),
                          texts(m.language_codes()), m.sample_rate_hz(), m.installed(), fromStd(m.unavailable_reason()),
                          m.approximate_size_bytes(), fromStd(m.license()), fromStd(m.source_url())});
  }
  co_return out;
}

// No check of the phrase is made locally. The status and the normalised phrase both come from the
// node agent, and a rejected phrase is an ordinary answer rather than an exception.
QCoro::Task<ValidateWakeWordResponse> SpeechInputGrpcService::validateWakeWord(WakeWordDefinition keyword,
                                                                             QString modelId) {
  pb::ValidateWakeWordRequest request;
  request.set_model_id(toStd(modelId));
  *request.mutable_keyword() = toProto(keyword);
  auto call = unary(kValidateWakeWord, std::move(request), seconds(kSpeechCapabilitiesDeadlineSeconds));
  const auto answer = co_await call;
  co_return ValidateWakeWordResponse{errorOf(answer),
                                     enumOf<WakeWordValidationStatus>(answer.status(), pb::WakeWordValidationStatus_IsValid),
                                     fromStd(answer.normalized_phrase())};
}

// The request id comes from the caller, unlike in the KWS download and its cancel, which create
// their own.
QCoro::Task<WakeWordSessionResponse> SpeechInputGrpcService::startWakeWord(StartWakeWordSessionRequest r) {
  pb::StartWakeWordSessionRequest request;
  request.set_request_id(toStd(r.requestId));
  request.set_model_id(toStd(r.modelId));
  request.set_media_session_id(toStd(r.mediaSessionId));
  request.set_media_session_generation(toStd(r.mediaSessionGeneration));
  // Disabled keywords are sent as well, with their flag: three keywords of which one is disabled
  // still give three entries. Filtering, if wanted, has to happen before the call.
  for (const auto& k : r.keywords) {
    *request.add_keywords() = toProto(k);
  }
  request.set_test_only(r.testOnly);
  auto call = unary(kStartWakeWord, std::move(request), seconds(kWakeSessionDeadlineSeconds));
  const auto answer = co_await call;
  co_return wakeResponseOf(answer);
}

// Needs the wake session id returned by startWakeWord; the answer has the same form as the one
// from starting.
QCoro::Task<WakeWordSessionResponse> SpeechInputGrpcService::stopWakeWord(StopWakeWordSessionRequest r) {
  pb::StopWakeWordSessionRequest request;
  request.set_request_id(toStd(r.requestId));
  request.set_wake_session_id(toStd(r.wakeSessionId));
  auto call = unary(kStopWakeWord, std::move(request), seconds(kWakeSessionDeadlineSeconds));
  const auto answer = co_await call;
  co_return wakeResponseOf(answer);
}

// The key must be the one handed to the watch's hook, as the call is opened under it. This service
// remembers no position, so a caller that opens the watch again has to supply afterSequence
// itself.
core::async::Stream<WakeWordSessionEvent> SpeechInputGrpcService::watchWakeWord(const core::connection::StreamKey& key,
                                                                                WatchWakeWordSessionRequest r) {
  pb::WatchWakeWordSessionRequest request;
  request.set_wake_session_id(toStd(r.wakeSessionId));
  request.set_after_sequence(r.afterSequence);
  // The deadline is finite, so a watch that outlasts it ends with an error even if the session is
  // still running. The caller should be ready to open a new one.
  return serverStream<WakeWordSessionEvent>(
      key, kWatchWakeWord, std::move(request), seconds(kWakeWatchDeadlineSeconds),
      [](const pb::WakeWordSessionEvent& e) {
        // Here the error is the last value, while in the other records of this service it is the
        // first; keep that in mind when adding a field.
        return WakeWordSessionEvent{e.sequence(),    fromStd(e.wake_session_id()),
                                    enumOf<WakeWordSessionState>(e.state(), pb::WakeWordSessionState_IsValid),
                                    fromStd(e.keyword_id()), fromStd(e.phrase()), e.detected_at_ms(), errorOf(e)};
      });
}

core::async::Stream<KWSModelDownloadProgress> SpeechInputGrpcService::downloadKWSModel(QString modelId) {
  pb::DownloadKWSModelRequest request;
  // The id is generated once, when the stream is created, and captured with the request. Two
  // listeners of one stream therefore send the same request id, while another call to this method
  // gets a new one.
  request.set_request_id(toStd(newRequestId()));
  request.set_model_id(toStd(modelId));
  return operationStream<KWSModelDownloadProgress>(kDownloadKWSModel,
                                                std::move(request), seconds(kModelDownloadDeadlineSeconds),
                                                kwsProgressOf);
}

// The operation id is the one found in the progress records of downloadKWSModel, not the request
// id created there, so at least one progress message must have arrived first. Cancelling a
// subscription only cancels its gRPC call; this sends a separate request that names the operation.
QCoro::Task<KWSModelDownloadProgress> SpeechInputGrpcService::cancelKWSModelDownload(QString operationId) {
  pb::CancelKWSModelDownloadRequest request;
  request.set_request_id(toStd(newRequestId()));
  request.set_operation_id(toStd(operationId));
  auto call = unary(kCancelKWSModelDownload, std::move(request), seconds(kKwsCancelDeadlineSeconds));
  const auto answer = co_await call;
  // The answer is a progress record, so its stage tells the caller what state the download was
  // reported in.
  co_return kwsProgressOf(answer);
}

}  // namespace features::voice
