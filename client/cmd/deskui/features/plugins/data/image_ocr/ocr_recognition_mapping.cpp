/*
 * Translates between the app's OCR recognition models and the worker's protobuf messages, in both
 * directions and without keeping state. Requests for one image and for a batch share options();
 * answers for one image and for an image of a batch share resultOf(). Failures take two routes:
 * one reported for a whole call is thrown, while one reported for a single image is stored as text
 * in its outcome. progress() and batchResults() both go through imageOutcome(), so an image reads
 * the same whether it arrives in an event or in the final list.
 */
#include "features/plugins/data/image_ocr/ocr_recognition_mapping.h"

#include "core/services/public_failure_wire.h"
#include "protocol/common/wire.h"

namespace features::plugin_manager::ocr_recognition_wire {

// progress() casts the wire number straight to OcrProgressEventType, which is right only while
// both enums number their events alike. These checks stop the build when one side is renumbered; a
// new event needs its own line here.
#define OCR_SAME_NUMBER(ours, wire) static_assert(static_cast<int>(OcrProgressEventType::ours) == pb::wire)
OCR_SAME_NUMBER(Unspecified, PROGRESS_EVENT_TYPE_UNSPECIFIED);
OCR_SAME_NUMBER(Started, PROGRESS_EVENT_TYPE_STARTED);
OCR_SAME_NUMBER(Progress, PROGRESS_EVENT_TYPE_PROGRESS);
OCR_SAME_NUMBER(ImageStarted, PROGRESS_EVENT_TYPE_IMAGE_STARTED);
OCR_SAME_NUMBER(ImageCompleted, PROGRESS_EVENT_TYPE_IMAGE_COMPLETED);
OCR_SAME_NUMBER(ImageFailed, PROGRESS_EVENT_TYPE_IMAGE_FAILED);
OCR_SAME_NUMBER(Paused, PROGRESS_EVENT_TYPE_PAUSED);
OCR_SAME_NUMBER(Resumed, PROGRESS_EVENT_TYPE_RESUMED);
OCR_SAME_NUMBER(Completed, PROGRESS_EVENT_TYPE_COMPLETED);
OCR_SAME_NUMBER(Cancelled, PROGRESS_EVENT_TYPE_CANCELLED);
OCR_SAME_NUMBER(Error, PROGRESS_EVENT_TYPE_ERROR);
#undef OCR_SAME_NUMBER

namespace {

using protocol::common::fromStd;

// Engine and time are parameters because the wire keeps them beside the result, in the response or
// the image entry, and not inside it.
ocr_debug::OcrResult resultOf(const pb::OcrResult& result, pb::OcrEngineType engine, std::int64_t timeMs) {
  ocr_debug::OcrResult out;
  out.fullText = fromStd(result.full_text());
  for (const auto& line : result.lines()) {
    out.lines.push_back(
        {line.line_index(), fromStd(line.text()), line.confidence(), fromStd(line.detected_language())});
  }
  for (const auto& paragraph : result.paragraphs()) {
    out.paragraphs.push_back({paragraph.paragraph_index(), fromStd(paragraph.text()), paragraph.confidence(),
                              fromStd(paragraph.paragraph_type())});
  }
  // Rows come over by number only: a table with two wire rows gets two default OcrTableRow
  // objects. row_count is copied separately and need not agree with that number.
  for (const auto& table : result.tables()) {
    out.tables.push_back({table.table_index(), fromStd(table.caption()), table.row_count(), table.col_count(),
                          std::vector<ocr_debug::OcrTableRow>(table.rows_size())});
  }
  for (const auto& formula : result.formulas()) {
    out.formulas.push_back({formula.formula_index(), fromStd(formula.latex()), fromStd(formula.plain_text()),
                            formula.confidence(), formula.is_inline()});
  }
  // Without this submessage the statistics keep the defaults of a fresh OcrResult.
  if (result.has_statistics()) {
    const auto& s = result.statistics();
    out.statistics.totalChars = s.total_chars();
    out.statistics.totalLines = s.total_lines();
    out.statistics.totalParagraphs = s.total_paragraphs();
    out.statistics.totalTables = s.total_tables();
    out.statistics.totalFormulas = s.total_formulas();
    out.statistics.avgConfidence = s.avg_confidence();
    out.statistics.minConfidence = s.min_confidence();
    out.statistics.maxConfidence = s.max_confidence();
    for (const auto& language : s.detected_languages()) {
      out.statistics.detectedLanguages << fromStd(language);
    }
  }
  out.engineUsed = ocr_debug::engineFromValue(static_cast<int>(engine));
  out.processingTimeMs = timeMs;
  return out;
}

}  // namespace

// Sets no preprocess message, so the worker sees that field as absent.
pb::OcrOptions options(const ocr_debug::OcrOptions& options) {
  pb::OcrOptions out;
  const int engine = ocr_debug::engineValue(options.engineType);
  // An engine number the wire enum does not define is sent as AUTO, so the cast happens only for a
  // defined value.
  out.set_engine_type(pb::OcrEngineType_IsValid(engine) ? static_cast<pb::OcrEngineType>(engine)
                                                        : pb::OCR_ENGINE_TYPE_AUTO);
  out.set_languages(std::string());
  out.set_detect_orientation(options.detectOrientation);
  out.set_enable_layout_analysis(options.enableLayoutAnalysis);
  out.set_enable_table_recognition(options.enableTableRecognition);
  out.set_enable_formula_recognition(options.enableFormulaRecognition);
  out.set_enable_handwriting_recognition(options.enableHandwritingRecognition);
  out.set_confidence_threshold(options.confidenceThreshold);
  out.set_return_bounding_boxes(options.returnBoundingBoxes);
  out.set_return_char_level(options.returnCharLevel);
  out.set_timeout_seconds(options.timeoutSeconds);
  return out;
}

pb::RecognizeImageRequest recognizeRequest(const OcrRecognizeRequest& request) {
  pb::RecognizeImageRequest out;
  out.set_request_id(request.requestId.toStdString());
  // The length is passed explicitly, so image bytes containing zeros are not cut short at the
  // first one.
  out.set_image_data(request.imageData.constData(), static_cast<std::size_t>(request.imageData.size()));
  out.set_filename(request.filename.toStdString());
  *out.mutable_options() = options(request.options);
  return out;
}

// The failure check comes first, so a failed response never yields a recognition. A response with
// neither error nor result gives an OcrRecognition whose texts and lists are empty but whose
// engine and time are filled.
OcrRecognition recognition(const pb::RecognizeImageResponse& response) {
  if (core::services::hasFailure(response)) {
    throw core::services::commonPublicFailureFromError(response.error());
  }
  return OcrRecognition{response.processing_time_ms(),
                        resultOf(response.result(), response.engine_used(), response.processing_time_ms())};
}

// Images are added in list order, each with its own id, which is what later ties an outcome to its
// image. The options are sent once for the whole batch as its defaults.
pb::SubmitBatchTaskRequest submission(const OcrBatchSubmission& submission) {
  pb::SubmitBatchTaskRequest out;
  out.set_batch_id(submission.batchId.toStdString());
  out.set_batch_name(submission.batchName.toStdString());
  for (const auto& image : submission.images) {
    auto* item = out.add_images();
    item->set_image_id(image.imageId.toStdString());
    item->set_image_data(image.imageData.constData(), static_cast<std::size_t>(image.imageData.size()));
    item->set_filename(image.filename.toStdString());
  }
  *out.mutable_default_options() = options(submission.defaultOptions);
  out.set_continue_on_error(submission.continueOnError);
  out.set_preserve_order(submission.preserveOrder);
  return out;
}

QString submittedBatchId(const pb::SubmitBatchTaskResponse& response) {
  if (core::services::hasFailure(response)) {
    throw core::services::commonPublicFailureFromError(response.error());
  }
  return fromStd(response.batch_id());
}

OcrImageOutcome imageOutcome(const pb::ImageOcrResult& result) {
  OcrImageOutcome out;
  out.imageId = fromStd(result.image_id());
  out.processingTimeMs = result.processing_time_ms();
  // A reported failure wins over a result in the same message. With neither, both optionals stay
  // empty and only id and time are filled.
  if (core::services::hasFailure(result)) {
    // Kept as text and not thrown, so one failed image does not abort the loop in batchResults().
    out.failure = core::services::commonPublicFailureFromError(result.error()).safeFallbackMessage();
  } else if (result.has_result()) {
    out.result = resultOf(result.result(), result.engine_used(), result.processing_time_ms());
  }
  return out;
}

OcrBatchProgress progress(const pb::BatchTaskProgressEvent& event) {
  OcrBatchProgress out;
  // A number without a named event survives the cast unchanged, so callers must expect values
  // outside the named ones.
  out.eventType = static_cast<OcrProgressEventType>(static_cast<int>(event.event_type()));
  out.overallProgress = event.overall_progress();
  out.completedCount = event.completed_count();
  out.currentImageId = fromStd(event.current_image_id());
  // Tested for presence so that an event without a finished image leaves completedResult empty
  // instead of holding a blank outcome.
  if (event.has_completed_result()) {
    out.completedResult = imageOutcome(event.completed_result());
  }
  return out;
}

// Keeps the worker's order and does not sort, merge or drop entries; callers match them by
// imageId.
QList<OcrImageOutcome> batchResults(const pb::GetBatchTaskResultResponse& response) {
  QList<OcrImageOutcome> out;
  for (const auto& result : response.image_results()) {
    out << imageOutcome(result);
  }
  return out;
}

}  // namespace features::plugin_manager::ocr_recognition_wire
