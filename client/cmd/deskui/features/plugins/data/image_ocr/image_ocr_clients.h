#pragma once

// The OCR worker's recognition services, single images and batches, on a LocalPluginClient of the
// OCR worker type, so every call carries the worker-type header "80" and the app's interceptors.
// Unary calls have deadlines well beyond what the worker is given (a recognition's own time limit
// travels inside its options). A unary call that ends with a status other than OK throws a
// GrpcStatusError; a failure the worker reports for a whole call is thrown as a
// CommonPublicFailure, one for an image comes back in its outcome.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/connection/rpc_stream.h"
#include "features/plugins/data/image_ocr/image_ocr_client_base.h"
#include "features/plugins/domain/image_ocr/ocr_recognition_models.h"

namespace features::plugin_manager {

class ImageOcrServiceClient final : public ImageOcrClientBase {
 public:
  using ImageOcrClientBase::ImageOcrClientBase;
  [[nodiscard]] QCoro::Task<OcrRecognition> recognizeImage(OcrRecognizeRequest request) const;
};

class ImageBatchServiceClient final : public ImageOcrClientBase {
 public:
  using ImageOcrClientBase::ImageOcrClientBase;
  // The worker's id of the batch, which may differ from the one sent.
  [[nodiscard]] QCoro::Task<QString> submitBatchTask(OcrBatchSubmission submission) const;
  // Destroying the stream cancels the subscription.
  [[nodiscard]] std::unique_ptr<core::connection::ServerStream> subscribeBatchTaskProgress(
      const QString& batchId, core::connection::StreamHandlers<OcrBatchProgress> handlers) const;
  [[nodiscard]] QCoro::Task<QList<OcrImageOutcome>> getBatchTaskResult(QString batchId) const;
};

// Encoded request sizes, so that a request can be kept within the message limit before it is
// built; none copies an image's bytes. imageBytes, when given, is the size of an image whose bytes
// are not read yet (the request's own are then not counted).
[[nodiscard]] std::int64_t ocrRecognizeRequestBytes(const OcrRecognizeRequest& request,
                                                    std::optional<std::int64_t> imageBytes = std::nullopt);
[[nodiscard]] std::int64_t ocrBatchSubmissionBytes(const OcrBatchSubmission& submission);
// What one image adds to a batch submission.
[[nodiscard]] std::int64_t ocrBatchImageBytes(const OcrBatchImage& image, std::optional<std::int64_t> imageBytes = std::nullopt);

}  // namespace features::plugin_manager
