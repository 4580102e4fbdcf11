#pragma once

// Recognition requests to the wire and their answers from it; for the data layer.

#include <cstdint>

#include "features/plugins/domain/image_ocr/ocr_recognition_models.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_batch.pb.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_service.pb.h"

namespace features::plugin_manager::ocr_recognition_wire {

namespace pb = ::vantrel::client::plugins::image_ocr;

[[nodiscard]] pb::OcrOptions options(const ocr_debug::OcrOptions& options);
[[nodiscard]] pb::RecognizeImageRequest recognizeRequest(const OcrRecognizeRequest& request);
// Throws the failure the worker reported as a CommonPublicFailure.
[[nodiscard]] OcrRecognition recognition(const pb::RecognizeImageResponse& response);
[[nodiscard]] pb::SubmitBatchTaskRequest submission(const OcrBatchSubmission& submission);
// The worker's id of the batch; throws the failure the worker reported as a CommonPublicFailure.
[[nodiscard]] QString submittedBatchId(const pb::SubmitBatchTaskResponse& response);
[[nodiscard]] OcrImageOutcome imageOutcome(const pb::ImageOcrResult& result);
[[nodiscard]] OcrBatchProgress progress(const pb::BatchTaskProgressEvent& event);
[[nodiscard]] QList<OcrImageOutcome> batchResults(const pb::GetBatchTaskResultResponse& response);

}  // namespace features::plugin_manager::ocr_recognition_wire
