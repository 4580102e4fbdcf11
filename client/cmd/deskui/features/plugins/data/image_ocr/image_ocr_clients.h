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
#include "features/plugins/data/image_ocr/image_ocr_client_base.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_batch.pb.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_service.pb.h"

namespace features::plugin_manager {

namespace image_ocr_pb = ::vantrel::client::plugins::image_ocr;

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

}  // namespace features::plugin_manager
