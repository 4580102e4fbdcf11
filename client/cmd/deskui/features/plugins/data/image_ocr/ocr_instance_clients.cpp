#include "features/plugins/data/image_ocr/ocr_instance_clients.h"

#include "features/plugins/data/image_ocr/image_ocr_call.h"
#include "features/plugins/data/image_ocr/ocr_instance_mapping.h"

namespace features::plugin_manager {

namespace {

namespace instance_pb = ocr_instance_wire::pb;
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;

constexpr UnaryMethod<instance_pb::GetMetricsRequest, instance_pb::GetMetricsResponse> kGetMetrics{
    "/vantrel.client.plugins.image_ocr.ImageMetricsService/GetMetrics"};
constexpr ServerStreamMethod<instance_pb::SubscribeMetricsRequest, instance_pb::GetMetricsResponse> kSubscribeMetrics{
    "/vantrel.client.plugins.image_ocr.ImageMetricsService/SubscribeMetrics"};
constexpr UnaryMethod<instance_pb::GetQueueStatusRequest, instance_pb::GetQueueStatusResponse> kGetQueueStatus{
    "/vantrel.client.plugins.image_ocr.ImageQueueService/GetQueueStatus"};
constexpr UnaryMethod<instance_pb::GetSupportedEnginesRequest, instance_pb::GetSupportedEnginesResponse> kGetSupportedEngines{
    "/vantrel.client.plugins.image_ocr.ImageEngineService/GetSupportedEngines"};

}  // namespace

QCoro::Task<OcrMetrics> ImageMetricsServiceClient::getMetrics() const {
  const auto response = co_await image_ocr_call::unary(client_, kGetMetrics, ocr_instance_wire::metricsQuery());
  co_return ocr_instance_wire::metrics(response);
}

std::unique_ptr<core::connection::ServerStream> ImageMetricsServiceClient::subscribeMetrics(
    const core::connection::StreamKey& key, OcrMetricsSubscription subscription,
    core::connection::StreamHandlers<OcrMetrics> handlers) const {
  core::connection::StreamHandlers<instance_pb::GetMetricsResponse> wire;
  wire.onMessage = [onMessage = std::move(handlers.onMessage)](instance_pb::GetMetricsResponse message) {
    if (onMessage) {
      onMessage(ocr_instance_wire::metrics(message));
    }
  };
  wire.onFinished = std::move(handlers.onFinished);
  return client_->serverStream(key, kSubscribeMetrics, ocr_instance_wire::metricsSubscription(subscription),
                               std::move(wire));
}

QCoro::Task<OcrQueueStatus> ImageQueueServiceClient::getQueueStatus() const {
  const auto response = co_await image_ocr_call::unary(client_, kGetQueueStatus, instance_pb::GetQueueStatusRequest{});
  co_return ocr_instance_wire::queueStatus(response);
}

QCoro::Task<OcrSupportedEngines> ImageEngineServiceClient::getSupportedEngines() const {
  const auto response =
      co_await image_ocr_call::unary(client_, kGetSupportedEngines, instance_pb::GetSupportedEnginesRequest{});
  co_return ocr_instance_wire::supportedEngines(response);
}

}  // namespace features::plugin_manager
