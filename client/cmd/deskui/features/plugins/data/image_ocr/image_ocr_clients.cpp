/*
 * Calls the OCR worker for single images and batches, and works out how large a request will be
 * once encoded. Unary calls go through image_ocr_call::unary, which throws on a failed status, and
 * the ocr_recognition_wire functions convert both ways. The size functions encode everything
 * except the images and add the image fields by arithmetic, so image bytes needn't be serialised
 * to be counted. That arithmetic depends on the protobuf field numbers and has to change with
 * them.
 */
#include "features/plugins/data/image_ocr/image_ocr_clients.h"
#include "core/connection/watch_reopener.h"

#include <google/protobuf/io/coded_stream.h>

#include <algorithm>
#include <chrono>

#include "features/plugins/data/image_ocr/image_ocr_call.h"
#include "features/plugins/data/image_ocr/ocr_recognition_mapping.h"

namespace features::plugin_manager {

namespace {

namespace recognition_pb = ocr_recognition_wire::pb;
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;

constexpr UnaryMethod<recognition_pb::RecognizeImageRequest, recognition_pb::RecognizeImageResponse> kRecognizeImage{
    "/vantrel.client.plugins.image_ocr.ImageOcrService/RecognizeImage"};
constexpr UnaryMethod<recognition_pb::SubmitBatchTaskRequest, recognition_pb::SubmitBatchTaskResponse>
    kSubmitBatchTask{"/vantrel.client.plugins.image_ocr.ImageBatchService/SubmitBatchTask"};
constexpr ServerStreamMethod<recognition_pb::SubscribeBatchTaskProgressRequest,
                             recognition_pb::BatchTaskProgressEvent>
    kSubscribeBatchTaskProgress{"/vantrel.client.plugins.image_ocr.ImageBatchService/SubscribeBatchTaskProgress"};
constexpr UnaryMethod<recognition_pb::GetBatchTaskResultRequest, recognition_pb::GetBatchTaskResultResponse>
    kGetBatchTaskResult{"/vantrel.client.plugins.image_ocr.ImageBatchService/GetBatchTaskResult"};

// The encoded size of a length-delimited field with a one-byte tag.
std::int64_t ocrFieldSize(std::int64_t length) {
  // Proto3 leaves an empty string or bytes field out entirely, so it costs nothing. Otherwise the
  // cost is tag, length varint and content: 127 bytes take 1 + 1 + 127 = 129, while 128 need a
  // two-byte length and take 131.
  if (length == 0) {
    return 0;
  }
  return 1 +
         static_cast<std::int64_t>(
             google::protobuf::io::CodedOutputStream::VarintSize64(static_cast<std::uint64_t>(length))) +
         length;
}

}  // namespace

QCoro::Task<OcrRecognition> ImageOcrServiceClient::recognizeImage(OcrRecognizeRequest request) const {
  // The recognition's own time limit travels in its options; the call waits that long and more.
  const auto limit = std::chrono::seconds(std::max(request.options.timeoutSeconds, 0));
  // The upload allowance is added to the recognition limit: a limit of 30 s gives the call 120 +
  // 30 = 150 s. Zero or negative limits count as 0 and leave 120 s.
  const auto response =
      co_await image_ocr_call::unary(client_, kRecognizeImage, ocr_recognition_wire::recognizeRequest(request),
                                     image_ocr_call::kImageOcrUploadTimeout + limit);
  co_return ocr_recognition_wire::recognition(response);
}

QCoro::Task<QString> ImageBatchServiceClient::submitBatchTask(OcrBatchSubmission submission) const {
  const auto response = co_await image_ocr_call::unary(
      client_, kSubmitBatchTask, ocr_recognition_wire::submission(submission), image_ocr_call::kImageOcrUploadTimeout);
  co_return ocr_recognition_wire::submittedBatchId(response);
}

// Opens the progress stream and passes its ownership to the caller. The caller's handlers are
// wrapped so that they receive domain progress instead of protobuf events.
std::unique_ptr<core::connection::ServerStream> ImageBatchServiceClient::subscribeBatchTaskProgress(
    const QString& batchId, core::connection::StreamHandlers<OcrBatchProgress> handlers) const {
  recognition_pb::SubscribeBatchTaskProgressRequest request;
  request.set_batch_id(batchId.toStdString());
  core::connection::StreamHandlers<recognition_pb::BatchTaskProgressEvent> wire;
  wire.onMessage = [onMessage = std::move(handlers.onMessage)](recognition_pb::BatchTaskProgressEvent event) {
    // wire.onMessage is always set, so an empty handler from the caller has to be caught here;
    // calling an empty std::function would throw.
    if (onMessage) {
      onMessage(ocr_recognition_wire::progress(event));
    }
  };
  wire.onFinished = std::move(handlers.onFinished);
  // The opener captures by reference and moves request and wire out, so it is good for one run,
  // made before this function returns. It must not be stored or used to reopen the stream.
  return core::connection::WatchReopener::openOnce(*client_, [&](const core::connection::StreamKey& key) {
    return client_->serverStream(key, kSubscribeBatchTaskProgress, std::move(request), std::move(wire));
  });
}

QCoro::Task<QList<OcrImageOutcome>> ImageBatchServiceClient::getBatchTaskResult(QString batchId) const {
  recognition_pb::GetBatchTaskResultRequest request;
  request.set_batch_id(batchId.toStdString());
  const auto response = co_await image_ocr_call::unary(client_, kGetBatchTaskResult, std::move(request),
                                                       image_ocr_call::kImageOcrUploadTimeout);
  co_return ocr_recognition_wire::batchResults(response);
}

// Pass imageBytes when the size is known but the data isn't loaded; it replaces the size of
// imageData. Only the image's contribution is computed by hand, the rest is measured on a real
// encoded request.
std::int64_t ocrRecognizeRequestBytes(const OcrRecognizeRequest& request, std::optional<std::int64_t> imageBytes) {
  OcrRecognizeRequest withoutImage = request;
  // Cleared so that the image isn't counted twice; its size is taken from the untouched original
  // below.
  withoutImage.imageData.clear();
  // The image is field 2, a one-byte tag.
  return static_cast<std::int64_t>(ocr_recognition_wire::recognizeRequest(withoutImage).ByteSizeLong()) +
         ocrFieldSize(imageBytes.value_or(request.imageData.size()));
}

// Repeated messages are encoded one after another, each with its own tag and length, so the total
// is the submission without images plus a sum over them. Images are counted by the data they hold,
// so they must be loaded by now.
std::int64_t ocrBatchSubmissionBytes(const OcrBatchSubmission& submission) {
  OcrBatchSubmission withoutImages = submission;
  withoutImages.images.clear();
  std::int64_t bytes = static_cast<std::int64_t>(ocr_recognition_wire::submission(withoutImages).ByteSizeLong());
  for (const auto& image : submission.images) {
    bytes += ocrBatchImageBytes(image);
  }
  return bytes;
}

std::int64_t ocrBatchImageBytes(const OcrBatchImage& image, std::optional<std::int64_t> imageBytes) {
  // Field 10 of the submission, holding fields 1, 2 and 6 of the image.
  const std::int64_t body = ocrFieldSize(image.imageId.toUtf8().size()) + ocrFieldSize(imageBytes.value_or(image.imageData.size())) +
                            ocrFieldSize(image.filename.toUtf8().size());
  // Doesn't use ocrFieldSize, because an empty image in the list is still written as tag and zero
  // length, 2 bytes. With a 4-byte id, 1000 bytes of data and a 5-byte filename, the body is 6 +
  // 1003 + 7 = 1016 and the result 1 + 2 + 1016 = 1019.
  return 1 +
         static_cast<std::int64_t>(
             google::protobuf::io::CodedOutputStream::VarintSize64(static_cast<std::uint64_t>(body))) +
         body;
}

}  // namespace features::plugin_manager
