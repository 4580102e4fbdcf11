#pragma once

// The service clients of the image OCR plugin's worker: configuration, recognition and
// monitoring, each on a LocalPluginClient of the OCR worker type, so every call carries the
// worker-type header "80" and the app's interceptors. Unary calls have deadlines well beyond what
// the worker is given (a recognition's own time limit travels inside its options). A unary call that ends with a status other than OK throws a
// GrpcStatusError; a response that reports a failure is handed back as it came.

#include <QCoro/QCoroTask>
#include <memory>

#include "core/connection/rpc_method.h"
#include "core/connection/rpc_stream.h"
#include "vantrel/client/plugins/image_ocr/config/engine_config.pb.h"
#include "vantrel/client/plugins/image_ocr/config/queue_config.pb.h"
#include "vantrel/client/plugins/image_ocr/image_metrics_service.pb.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_batch.pb.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_engine.pb.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_queue.pb.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_service.pb.h"

namespace core::connection {
class LocalPluginClient;
}

namespace features::plugin_manager {

namespace image_ocr_pb = ::vantrel::client::plugins::image_ocr;
namespace image_ocr_config_pb = ::vantrel::client::plugins::image_ocr::config;

// What every OCR client holds: the plugin's client, shared by the calls in flight.
class ImageOcrClientBase {
 public:
  explicit ImageOcrClientBase(std::shared_ptr<const core::connection::LocalPluginClient> client)
      : client_(std::move(client)) {}
  [[nodiscard]] const core::connection::LocalPluginClient& plugin() const { return *client_; }

 protected:
  std::shared_ptr<const core::connection::LocalPluginClient> client_;
};

class EngineConfigServiceClient final : public ImageOcrClientBase {
 public:
  using ImageOcrClientBase::ImageOcrClientBase;
  [[nodiscard]] QCoro::Task<image_ocr_config_pb::GetEngineConfigResponse> getConfig(
      image_ocr_config_pb::GetEngineConfigRequest request) const;
  [[nodiscard]] QCoro::Task<image_ocr_config_pb::UpdateEngineConfigResponse> updateConfig(
      image_ocr_config_pb::UpdateEngineConfigRequest request) const;
  [[nodiscard]] QCoro::Task<image_ocr_config_pb::ResetEngineConfigResponse> resetConfig(
      image_ocr_config_pb::ResetEngineConfigRequest request) const;
};

class QueueConfigServiceClient final : public ImageOcrClientBase {
 public:
  using ImageOcrClientBase::ImageOcrClientBase;
  [[nodiscard]] QCoro::Task<image_ocr_config_pb::GetQueueConfigResponse> getConfig(
      image_ocr_config_pb::GetQueueConfigRequest request) const;
  [[nodiscard]] QCoro::Task<image_ocr_config_pb::UpdateQueueConfigResponse> updateConfig(
      image_ocr_config_pb::UpdateQueueConfigRequest request) const;
  [[nodiscard]] QCoro::Task<image_ocr_config_pb::ResetQueueConfigResponse> resetConfig(
      image_ocr_config_pb::ResetQueueConfigRequest request) const;
};

class ImageOcrServiceClient final : public ImageOcrClientBase {
 public:
  using ImageOcrClientBase::ImageOcrClientBase;
  [[nodiscard]] QCoro::Task<image_ocr_pb::RecognizeImageResponse> recognizeImage(
      image_ocr_pb::RecognizeImageRequest request) const;
};

class ImageBatchServiceClient final : public ImageOcrClientBase {
 public:
  using ImageOcrClientBase::ImageOcrClientBase;
  [[nodiscard]] QCoro::Task<image_ocr_pb::SubmitBatchTaskResponse> submitBatchTask(
      image_ocr_pb::SubmitBatchTaskRequest request) const;
  // Destroying the stream cancels the subscription.
  [[nodiscard]] std::unique_ptr<core::connection::ServerStream> subscribeBatchTaskProgress(
      image_ocr_pb::SubscribeBatchTaskProgressRequest request,
      core::connection::StreamHandlers<image_ocr_pb::BatchTaskProgressEvent> handlers) const;
  [[nodiscard]] QCoro::Task<image_ocr_pb::GetBatchTaskResultResponse> getBatchTaskResult(
      image_ocr_pb::GetBatchTaskResultRequest request) const;
};

class ImageMetricsServiceClient final : public ImageOcrClientBase {
 public:
  using ImageOcrClientBase::ImageOcrClientBase;
  [[nodiscard]] QCoro::Task<image_ocr_pb::GetMetricsResponse> getMetrics(image_ocr_pb::GetMetricsRequest request) const;
  [[nodiscard]] std::unique_ptr<core::connection::ServerStream> subscribeMetrics(
      image_ocr_pb::SubscribeMetricsRequest request,
      core::connection::StreamHandlers<image_ocr_pb::GetMetricsResponse> handlers) const;
};

class ImageQueueServiceClient final : public ImageOcrClientBase {
 public:
  using ImageOcrClientBase::ImageOcrClientBase;
  [[nodiscard]] QCoro::Task<image_ocr_pb::GetQueueStatusResponse> getQueueStatus(
      image_ocr_pb::GetQueueStatusRequest request) const;
};

class ImageEngineServiceClient final : public ImageOcrClientBase {
 public:
  using ImageOcrClientBase::ImageOcrClientBase;
  [[nodiscard]] QCoro::Task<image_ocr_pb::GetSupportedEnginesResponse> getSupportedEngines(
      image_ocr_pb::GetSupportedEnginesRequest request) const;
};

// The method paths of the seven services, for tests that pin them to the compiled protocol.
namespace image_ocr_methods {
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;
inline constexpr UnaryMethod<image_ocr_config_pb::GetEngineConfigRequest, image_ocr_config_pb::GetEngineConfigResponse>
    kGetEngineConfig{"/vantrel.client.plugins.image_ocr.config.EngineConfigService/GetConfig"};
inline constexpr UnaryMethod<image_ocr_config_pb::UpdateEngineConfigRequest,
                             image_ocr_config_pb::UpdateEngineConfigResponse>
    kUpdateEngineConfig{"/vantrel.client.plugins.image_ocr.config.EngineConfigService/UpdateConfig"};
inline constexpr UnaryMethod<image_ocr_config_pb::ResetEngineConfigRequest,
                             image_ocr_config_pb::ResetEngineConfigResponse>
    kResetEngineConfig{"/vantrel.client.plugins.image_ocr.config.EngineConfigService/ResetConfig"};
inline constexpr UnaryMethod<image_ocr_config_pb::GetQueueConfigRequest, image_ocr_config_pb::GetQueueConfigResponse>
    kGetQueueConfig{"/vantrel.client.plugins.image_ocr.config.QueueConfigService/GetConfig"};
inline constexpr UnaryMethod<image_ocr_config_pb::UpdateQueueConfigRequest,
                             image_ocr_config_pb::UpdateQueueConfigResponse>
    kUpdateQueueConfig{"/vantrel.client.plugins.image_ocr.config.QueueConfigService/UpdateConfig"};
inline constexpr UnaryMethod<image_ocr_config_pb::ResetQueueConfigRequest,
                             image_ocr_config_pb::ResetQueueConfigResponse>
    kResetQueueConfig{"/vantrel.client.plugins.image_ocr.config.QueueConfigService/ResetConfig"};
inline constexpr UnaryMethod<image_ocr_pb::RecognizeImageRequest, image_ocr_pb::RecognizeImageResponse> kRecognizeImage{
    "/vantrel.client.plugins.image_ocr.ImageOcrService/RecognizeImage"};
inline constexpr UnaryMethod<image_ocr_pb::SubmitBatchTaskRequest, image_ocr_pb::SubmitBatchTaskResponse>
    kSubmitBatchTask{"/vantrel.client.plugins.image_ocr.ImageBatchService/SubmitBatchTask"};
inline constexpr ServerStreamMethod<image_ocr_pb::SubscribeBatchTaskProgressRequest,
                                    image_ocr_pb::BatchTaskProgressEvent>
    kSubscribeBatchTaskProgress{"/vantrel.client.plugins.image_ocr.ImageBatchService/SubscribeBatchTaskProgress"};
inline constexpr UnaryMethod<image_ocr_pb::GetBatchTaskResultRequest, image_ocr_pb::GetBatchTaskResultResponse>
    kGetBatchTaskResult{"/vantrel.client.plugins.image_ocr.ImageBatchService/GetBatchTaskResult"};
inline constexpr UnaryMethod<image_ocr_pb::GetMetricsRequest, image_ocr_pb::GetMetricsResponse> kGetMetrics{
    "/vantrel.client.plugins.image_ocr.ImageMetricsService/GetMetrics"};
inline constexpr ServerStreamMethod<image_ocr_pb::SubscribeMetricsRequest, image_ocr_pb::GetMetricsResponse>
    kSubscribeMetrics{"/vantrel.client.plugins.image_ocr.ImageMetricsService/SubscribeMetrics"};
inline constexpr UnaryMethod<image_ocr_pb::GetQueueStatusRequest, image_ocr_pb::GetQueueStatusResponse> kGetQueueStatus{
    "/vantrel.client.plugins.image_ocr.ImageQueueService/GetQueueStatus"};
inline constexpr UnaryMethod<image_ocr_pb::GetSupportedEnginesRequest, image_ocr_pb::GetSupportedEnginesResponse>
    kGetSupportedEngines{"/vantrel.client.plugins.image_ocr.ImageEngineService/GetSupportedEngines"};
}  // namespace image_ocr_methods

}  // namespace features::plugin_manager
