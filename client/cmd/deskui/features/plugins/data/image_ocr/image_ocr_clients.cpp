#include "features/plugins/data/image_ocr/image_ocr_clients.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "features/plugins/data/image_ocr/image_ocr_call.h"

namespace features::plugin_manager {

namespace {

using image_ocr_call::kImageOcrUploadTimeout;

template <class Req, class Resp>
QCoro::Task<Resp> imageOcrUnaryCall(std::shared_ptr<const core::connection::LocalPluginClient> client,
                                    core::connection::UnaryMethod<Req, Resp> method, Req request,
                                    std::chrono::milliseconds timeout = image_ocr_call::kImageOcrCallTimeout) {
  return image_ocr_call::unary(std::move(client), method, std::move(request), timeout);
}

namespace image_ocr_methods {
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;
constexpr UnaryMethod<image_ocr_pb::RecognizeImageRequest, image_ocr_pb::RecognizeImageResponse> kRecognizeImage{
    "/vantrel.client.plugins.image_ocr.ImageOcrService/RecognizeImage"};
constexpr UnaryMethod<image_ocr_pb::SubmitBatchTaskRequest, image_ocr_pb::SubmitBatchTaskResponse>
    kSubmitBatchTask{"/vantrel.client.plugins.image_ocr.ImageBatchService/SubmitBatchTask"};
constexpr ServerStreamMethod<image_ocr_pb::SubscribeBatchTaskProgressRequest,
                                    image_ocr_pb::BatchTaskProgressEvent>
    kSubscribeBatchTaskProgress{"/vantrel.client.plugins.image_ocr.ImageBatchService/SubscribeBatchTaskProgress"};
constexpr UnaryMethod<image_ocr_pb::GetBatchTaskResultRequest, image_ocr_pb::GetBatchTaskResultResponse>
    kGetBatchTaskResult{"/vantrel.client.plugins.image_ocr.ImageBatchService/GetBatchTaskResult"};
}  // namespace image_ocr_methods

}  // namespace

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

}  // namespace features::plugin_manager
