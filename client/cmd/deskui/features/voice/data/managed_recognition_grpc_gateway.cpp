// The media asset and managed recognition services of the node agent.

#include "features/voice/data/managed_recognition_grpc_gateway.h"

#include "core/connection/node_agent_connector.h"
#include "features/voice/data/managed_recognition_wire.h"
#include "features/voice/data/speech_grpc_service.h"
#include "features/voice/data/speech_wire.h"
#include "features/voice/domain/managed_recognition_controller.h"

namespace features::voice {

namespace pb = vantrel::facade::speech;
namespace media = vantrel::facade::media;
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;

namespace {

// The template arguments fix the request and response types that unary() deduces from each
// constant, so a path has to be paired with the messages of its own RPC. The compiler checks the
// types but not the path, and a wrong path shows up only when the call is made.
constexpr UnaryMethod<media::AdoptLocalMediaSourceRequest, media::ManagedMediaAssetResponse> kAdopt{
    "/vantrel.facade.media.ManagedMediaAssetService/AdoptLocalMediaSource"};
constexpr UnaryMethod<media::ReleaseManagedMediaAssetRequest, media::ReleaseManagedMediaAssetResponse> kRelease{
    "/vantrel.facade.media.ManagedMediaAssetService/ReleaseManagedMediaAsset"};
constexpr UnaryMethod<pb::StartManagedMediaRecognitionRequest, pb::ManagedMediaRecognitionOperationResponse> kStart{
    "/vantrel.facade.speech.ASRFacadeService/StartManagedMediaRecognition"};
constexpr ServerStreamMethod<pb::WatchManagedMediaRecognitionRequest, pb::ManagedMediaRecognitionEvent> kWatch{
    "/vantrel.facade.speech.ASRFacadeService/WatchManagedMediaRecognition"};
constexpr UnaryMethod<pb::GetManagedMediaRecognitionRequest, pb::ManagedMediaRecognitionOperationResponse> kGet{
    "/vantrel.facade.speech.ASRFacadeService/GetManagedMediaRecognition"};
constexpr UnaryMethod<pb::CancelManagedMediaRecognitionRequest, pb::ManagedMediaRecognitionOperationResponse> kCancel{
    "/vantrel.facade.speech.ASRFacadeService/CancelManagedMediaRecognition"};

// Streams returned by watch() hold a plain pointer to this object, used to open the call and to
// translate its failure. Whoever keeps such a stream or its subscription must therefore keep the
// gateway's shared pointer as well.
class ManagedRecognitionGrpcGateway final : public SpeechGrpcService, public ManagedRecognitionGateway {
 public:
  explicit ManagedRecognitionGrpcGateway(core::connection::NodeAgentConnector& connector)
      : SpeechGrpcService(QStringLiteral("ManagedRecognitionGrpcGateway"), connector) {}

  // Failures arrive in two ways: a missing channel or failed transport throws out of the co_await,
  // while an error reported inside a successful answer is returned in out.error.
  QCoro::Task<ManagedMediaAssetResponse> adopt(QString requestId, QString absolutePath) override {
    media::AdoptLocalMediaSourceRequest request;
    request.set_request_id(requestId.toStdString());
    request.mutable_local_file()->set_absolute_path(absolutePath.toStdString());
    request.set_expected_kind(media::MANAGED_MEDIA_KIND_AUDIO);
    // Adoption gets 120 seconds (120000 ms), the longest deadline of the unary calls here; start
    // has 30 and the others 15.
    auto call = unary(kAdopt, std::move(request), seconds(120));
    const auto answer = co_await call;
    ManagedMediaAssetResponse out;
    out.error = wire::errorOf(answer);
    // Reading an unset protobuf submessage yields its default instance, so without this check
    // out.asset would be filled from empty fields and look like an adopted asset.
    if (answer.has_asset()) {
      out.asset = wire::assetOf(answer.asset());
    }
    co_return out;
  }
  // Sends a single asset although the request field is a list. The asset must come from an earlier
  // answer, because wire::toProto rebuilds it from the bytes kept in the record.
  QCoro::Task<ManagedMediaRecognitionOperationResponse> start(QString requestId,
                                                              ManagedMediaAssetReference asset) override {
    pb::StartManagedMediaRecognitionRequest request;
    request.set_request_id(requestId.toStdString());
    *request.add_assets() = wire::toProto(asset);
    request.set_language_code("");
    auto call = unary(kStart, std::move(request), seconds(30));
    const auto answer = co_await call;
    co_return wire::operationResponseOf(answer);
  }
  // The request is captured when the stream is created, so each listener opens its own call with
  // the same afterSequence. To continue from a later point, call watch() again with the newer
  // number.
  core::async::Stream<ManagedMediaRecognitionEvent> watch(QString operationId, quint64 afterSequence) override {
    pb::WatchManagedMediaRecognitionRequest request;
    request.set_operation_id(operationId.toStdString());
    request.set_after_sequence(afterSequence);
    // The deadline is one day: 86400 becomes 86400000 ms. A call still open then ends through the
    // listener's onError, since a deadline is a non-ok status. With no channel, this line throws
    // and no stream is returned.
    return operationStream<ManagedMediaRecognitionEvent>(kWatch, std::move(request), seconds(86400),
        [](const pb::ManagedMediaRecognitionEvent& e) { return wire::eventOf(e); });
  }
  QCoro::Task<ManagedMediaRecognitionOperationResponse> get(QString operationId) override {
    pb::GetManagedMediaRecognitionRequest request;
    request.set_operation_id(operationId.toStdString());
    auto call = unary(kGet, std::move(request), seconds(15));
    const auto answer = co_await call;
    co_return wire::operationResponseOf(answer);
  }
  // The expected revision is forwarded without any local comparison, so the caller has to pass the
  // revision of the operation it last saw.
  QCoro::Task<ManagedMediaRecognitionOperationResponse> cancel(QString requestId, QString operationId,
                                                               quint64 expectedRevision) override {
    pb::CancelManagedMediaRecognitionRequest request;
    request.set_request_id(requestId.toStdString());
    request.set_operation_id(operationId.toStdString());
    request.set_expected_revision(expectedRevision);
    auto call = unary(kCancel, std::move(request), seconds(15));
    const auto answer = co_await call;
    co_return wire::operationResponseOf(answer);
  }
  // The error and the released flag are copied independently; a false flag can come without an
  // error, so callers should look at both.
  QCoro::Task<ReleaseManagedMediaAssetResponse> release(QString requestId, ManagedMediaAssetReference asset) override {
    media::ReleaseManagedMediaAssetRequest request;
    request.set_request_id(requestId.toStdString());
    *request.mutable_asset() = wire::toProto(asset);
    auto call = unary(kRelease, std::move(request), seconds(15));
    const auto answer = co_await call;
    co_return ReleaseManagedMediaAssetResponse{wire::errorOf(answer), answer.released()};
  }
};

}  // namespace

std::shared_ptr<ManagedRecognitionGateway> makeManagedRecognitionGrpcGateway(
    core::connection::NodeAgentConnector& connector) {
  return std::make_shared<ManagedRecognitionGrpcGateway>(connector);
}

// Each call builds a separate gateway, but all of them share the one connector instance.
std::shared_ptr<ManagedRecognitionGateway> makeManagedRecognitionGrpcGateway() {
  return makeManagedRecognitionGrpcGateway(core::connection::NodeAgentConnector::instance());
}

}  // namespace features::voice
