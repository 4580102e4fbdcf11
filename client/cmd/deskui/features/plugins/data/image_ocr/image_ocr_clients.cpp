#include "features/plugins/data/image_ocr/image_ocr_clients.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "core/connection/plugin_channel_manager.h"
#include "core/services/public_failure.h"

namespace features::plugin_manager {

namespace {

// A worker that hangs must not leave a page waiting for ever: every call has a deadline, generous
// beside what the worker itself is given.
constexpr std::chrono::seconds kImageOcrCallTimeout{30};
constexpr std::chrono::seconds kImageOcrUploadTimeout{120};

template <class Req, class Resp>
QCoro::Task<Resp> imageOcrUnaryCall(std::shared_ptr<const core::connection::LocalPluginClient> client,
                                    core::connection::UnaryMethod<Req, Resp> method, Req request,
                                    std::chrono::milliseconds timeout = kImageOcrCallTimeout) {
  core::connection::CallOptions options;
  options.timeout = timeout;
  auto result = co_await client->unary(method, std::move(request), std::move(options));
  if (!result.ok()) {
    throw core::services::GrpcStatusError(result.status);
  }
  co_return std::move(result.response);
}

}  // namespace

QCoro::Task<image_ocr_config_pb::GetEngineConfigResponse> EngineConfigServiceClient::getConfig(
    image_ocr_config_pb::GetEngineConfigRequest request) const {
  return imageOcrUnaryCall(client_, image_ocr_methods::kGetEngineConfig, std::move(request));
}
QCoro::Task<image_ocr_config_pb::UpdateEngineConfigResponse> EngineConfigServiceClient::updateConfig(
    image_ocr_config_pb::UpdateEngineConfigRequest request) const {
  return imageOcrUnaryCall(client_, image_ocr_methods::kUpdateEngineConfig, std::move(request));
}
QCoro::Task<image_ocr_config_pb::ResetEngineConfigResponse> EngineConfigServiceClient::resetConfig(
    image_ocr_config_pb::ResetEngineConfigRequest request) const {
  return imageOcrUnaryCall(client_, image_ocr_methods::kResetEngineConfig, std::move(request));
}

QCoro::Task<image_ocr_config_pb::GetQueueConfigResponse> QueueConfigServiceClient::getConfig(
    image_ocr_config_pb::GetQueueConfigRequest request) const {
  return imageOcrUnaryCall(client_, image_ocr_methods::kGetQueueConfig, std::move(request));
}
QCoro::Task<image_ocr_config_pb::UpdateQueueConfigResponse> QueueConfigServiceClient::updateConfig(
    image_ocr_config_pb::UpdateQueueConfigRequest request) const {
  return imageOcrUnaryCall(client_, image_ocr_methods::kUpdateQueueConfig, std::move(request));
}
QCoro::Task<image_ocr_config_pb::ResetQueueConfigResponse> QueueConfigServiceClient::resetConfig(
    image_ocr_config_pb::ResetQueueConfigRequest request) const {
  return imageOcrUnaryCall(client_, image_ocr_methods::kResetQueueConfig, std::move(request));
}

QCoro::Task<image_ocr_pb::RecognizeImageResponse> ImageOcrServiceClient::recognizeImage(
    image_ocr_pb::RecognizeImageRequest request) const {
  // The recognition's own time limit travels in its options; the call waits that long and more.
  const auto limit = std::chrono::seconds(std::max<std::int64_t>(request.options().timeout_seconds(), 0));
  return imageOcrUnaryCall(client_, image_ocr_methods::kRecognizeImage, std::move(request),
                           kImageOcrUploadTimeout + limit);
}

QCoro::Task<image_ocr_pb::SubmitBatchTaskResponse> ImageBatchServiceClient::submitBatchTask(
    image_ocr_pb::SubmitBatchTaskRequest request) const {
  return imageOcrUnaryCall(client_, image_ocr_methods::kSubmitBatchTask, std::move(request), kImageOcrUploadTimeout);
}
std::unique_ptr<core::connection::ServerStream> ImageBatchServiceClient::subscribeBatchTaskProgress(
    image_ocr_pb::SubscribeBatchTaskProgressRequest request,
    core::connection::StreamHandlers<image_ocr_pb::BatchTaskProgressEvent> handlers) const {
  return client_->serverStream(image_ocr_methods::kSubscribeBatchTaskProgress, std::move(request), std::move(handlers));
}
QCoro::Task<image_ocr_pb::GetBatchTaskResultResponse> ImageBatchServiceClient::getBatchTaskResult(
    image_ocr_pb::GetBatchTaskResultRequest request) const {
  return imageOcrUnaryCall(client_, image_ocr_methods::kGetBatchTaskResult, std::move(request),
                           kImageOcrUploadTimeout);
}

QCoro::Task<image_ocr_pb::GetMetricsResponse> ImageMetricsServiceClient::getMetrics(
    image_ocr_pb::GetMetricsRequest request) const {
  return imageOcrUnaryCall(client_, image_ocr_methods::kGetMetrics, std::move(request));
}
std::unique_ptr<core::connection::ServerStream> ImageMetricsServiceClient::subscribeMetrics(
    image_ocr_pb::SubscribeMetricsRequest request,
    core::connection::StreamHandlers<image_ocr_pb::GetMetricsResponse> handlers) const {
  return client_->serverStream(image_ocr_methods::kSubscribeMetrics, std::move(request), std::move(handlers));
}

QCoro::Task<image_ocr_pb::GetQueueStatusResponse> ImageQueueServiceClient::getQueueStatus(
    image_ocr_pb::GetQueueStatusRequest request) const {
  return imageOcrUnaryCall(client_, image_ocr_methods::kGetQueueStatus, std::move(request));
}

QCoro::Task<image_ocr_pb::GetSupportedEnginesResponse> ImageEngineServiceClient::getSupportedEngines(
    image_ocr_pb::GetSupportedEnginesRequest request) const {
  return imageOcrUnaryCall(client_, image_ocr_methods::kGetSupportedEngines, std::move(request));
}

}  // namespace features::plugin_manager
