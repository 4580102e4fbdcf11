/*
 * Checks the recognition mapping on hand-built messages, with no worker behind it. The tests
 * follow a job from its options through single results, image outcomes and batch progress to
 * failures of a whole call. The last test also compares the planned request sizes with what
 * protobuf really encodes, which ties the mapping to the byte counts declared with the OCR
 * clients. A field added to a request must therefore be added to its size function too.
 */
#include "features/plugins/data/image_ocr/ocr_recognition_mapping.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "features/plugins/data/image_ocr/image_ocr_clients.h"

namespace features::plugin_manager {
namespace {

namespace recognition_pb = ocr_recognition_wire::pb;
namespace ocr_wire_common = ::vantrel::client::common;
namespace rec = ocr_debug;

TEST(OcrRecognitionWire, OptionsCarryTheEngineNumberAndNoLanguagesOrPreprocessing) {
  const auto pb =
      ocr_recognition_wire::options(rec::OcrOptions{}.copyWith({.engineType = rec::OcrEngineType::paddleMobile}));
  EXPECT_EQ(pb.engine_type(), recognition_pb::OCR_ENGINE_TYPE_PADDLE_OCR_MOBILE);
  EXPECT_EQ(pb.timeout_seconds(), 30);
  EXPECT_TRUE(pb.languages().empty());
  EXPECT_FALSE(pb.has_preprocess());
  EXPECT_EQ(ocr_recognition_wire::options(rec::OcrOptions{}).engine_type(), recognition_pb::OCR_ENGINE_TYPE_AUTO);
}

TEST(OcrRecognitionWire, ResultsKeepTheirFiguresAndMissingStatisticsAreZero) {
  recognition_pb::ImageOcrResult message;
  // Engine number 0 must read as auto_.
  message.set_engine_used(static_cast<recognition_pb::OcrEngineType>(0));
  // Too large for 32 bits, so a narrowing anywhere on the way would change the figure checked
  // below.
  message.set_processing_time_ms(1234567890123LL);
  auto* r = message.mutable_result();
  r->set_full_text("ab");
  auto* line = r->add_lines();
  line->set_line_index(4);
  line->set_text("ab");
  line->set_confidence(0.5);
  // The second line has nothing but its index, which shows that indexes come from the message and
  // not from the position: 4 and 5, not 0 and 1.
  r->add_lines()->set_line_index(5);
  auto* table = r->add_tables();
  // The stated row count of 7 deliberately disagrees with the two rows added, to show that neither
  // figure is derived from the other.
  table->set_row_count(7);
  table->add_rows();
  table->add_rows();
  const auto outcome = ocr_recognition_wire::imageOutcome(message);
  ASSERT_TRUE(outcome.result.has_value());
  const auto& converted = *outcome.result;
  EXPECT_EQ(converted.engineUsed, rec::OcrEngineType::auto_);
  EXPECT_EQ(converted.processingTimeMs, 1234567890123LL);
  EXPECT_EQ(outcome.processingTimeMs, 1234567890123LL);
  ASSERT_EQ(converted.lines.size(), 2U);
  EXPECT_EQ(converted.lines[0].lineIndex, 4);
  EXPECT_EQ(converted.lines[1].lineIndex, 5);
  EXPECT_EQ(converted.tables[0].rowCount, 7);
  EXPECT_EQ(converted.tables[0].rows.size(), 2U);
  // No statistics were set in the message, and they are not worked out from the lines present
  // either.
  EXPECT_EQ(converted.statistics, rec::OcrStatistics{});
}

TEST(OcrRecognitionWire, AnImageOutcomeIsAFailureOrAResultOrNeither) {
  // failed and hasResult are never both true in the table: the fourth case sends an error and a
  // result together and expects only the failure.
  struct Case {
    const char* name;
    std::function<void(recognition_pb::ImageOcrResult&)> fill;
    bool failed;
    bool hasResult;
  };
  const std::vector<Case> cases = {
      {"nothing yet", [](auto&) {}, false, false},
      {"a result", [](auto& r) { r.mutable_result()->set_full_text("x"); }, false, true},
      {"success code and a result",
       [](auto& r) {
         // An error submessage that is present but holds the success code must not count as a
         // failure.
         r.mutable_error()->set_code(ocr_wire_common::ERROR_CODE_SUCCESS);
         r.mutable_result();
       },
       false, true},
      {"a failure wins over a result",
       [](auto& r) {
         r.mutable_error()->set_code(static_cast<ocr_wire_common::ErrorCode>(987654));
         r.mutable_result();
       },
       true, false},
  };
  for (const auto& c : cases) {
    recognition_pb::ImageOcrResult message;
    // Set before fill runs, so the id is checked for failed and empty outcomes too.
    message.set_image_id("id7");
    c.fill(message);
    const auto outcome = ocr_recognition_wire::imageOutcome(message);
    EXPECT_EQ(outcome.imageId, QStringLiteral("id7")) << c.name;
    EXPECT_EQ(outcome.failure.has_value(), c.failed) << c.name;
    if (c.failed) {
      // Dereferenced only inside this branch; a missing failure has already been reported by the
      // check above, which does not stop the test.
      EXPECT_EQ(*outcome.failure,
                core::services::commonPublicFailureFromError(message.error()).safeFallbackMessage());
    }
    EXPECT_EQ(outcome.result.has_value(), c.hasResult) << c.name;
  }
}

TEST(OcrRecognitionWire, ProgressKeepsUnknownEventNumbersAndEndsOnlyOnTheThreeLastEvents) {
  // Runs past the last final event, 10, so that 11 and 12 show that later numbers keep their value
  // and do not end a batch.
  for (int number = 0; number <= 12; ++number) {
    recognition_pb::BatchTaskProgressEvent event;
    event.set_event_type(static_cast<recognition_pb::ProgressEventType>(number));
    const auto progress = ocr_recognition_wire::progress(event);
    EXPECT_EQ(static_cast<int>(progress.eventType), number);
    EXPECT_EQ(progress.terminal(), number == 8 || number == 9 || number == 10) << number;
    EXPECT_FALSE(progress.completedResult.has_value());
  }
  recognition_pb::BatchTaskProgressEvent event;
  event.set_overall_progress(0.5);
  event.set_completed_count(3);
  event.set_current_image_id("b");
  // The finished image is "a" while the current one is "b": the two ids are separate fields and
  // must not be mixed up.
  event.mutable_completed_result()->set_image_id("a");
  const auto progress = ocr_recognition_wire::progress(event);
  EXPECT_DOUBLE_EQ(progress.overallProgress, 0.5);
  EXPECT_EQ(progress.completedCount, 3);
  EXPECT_EQ(progress.currentImageId, QStringLiteral("b"));
  ASSERT_TRUE(progress.completedResult.has_value());
  EXPECT_EQ(progress.completedResult->imageId, QStringLiteral("a"));

  recognition_pb::GetBatchTaskResultResponse results;
  // Ids are added as 2, then 1, so sorting by id would be noticed.
  results.add_image_results()->set_image_id("2");
  results.add_image_results()->set_image_id("1");
  const auto outcomes = ocr_recognition_wire::batchResults(results);
  ASSERT_EQ(outcomes.size(), 2);
  EXPECT_EQ(outcomes[0].imageId, QStringLiteral("2"));
  EXPECT_EQ(outcomes[1].imageId, QStringLiteral("1"));
}

TEST(OcrRecognitionWire, AFailureReportedForTheWholeCallIsThrown) {
  // No result message is set, yet the conversion succeeds and still takes time and engine from the
  // response.
  recognition_pb::RecognizeImageResponse recognized;
  recognized.set_processing_time_ms(12);
  recognized.set_engine_used(recognition_pb::OCR_ENGINE_TYPE_PADDLE_OCR);
  const auto ok = ocr_recognition_wire::recognition(recognized);
  EXPECT_EQ(ok.processingTimeMs, 12);
  EXPECT_EQ(ok.result.engineUsed, rec::OcrEngineType::paddleServer);
  // The same response now gains an error, so the throw is due to that field alone.
  recognized.mutable_error()->set_code(ocr_wire_common::ERROR_CODE_INVALID_REQUEST);
  EXPECT_THROW((void)ocr_recognition_wire::recognition(recognized), core::services::CommonPublicFailure);

  recognition_pb::SubmitBatchTaskResponse submitted;
  submitted.set_batch_id("worker-7");
  EXPECT_EQ(ocr_recognition_wire::submittedBatchId(submitted), QStringLiteral("worker-7"));
  submitted.mutable_error()->set_code(ocr_wire_common::ERROR_CODE_INVALID_REQUEST);
  EXPECT_THROW((void)ocr_recognition_wire::submittedBatchId(submitted), core::services::CommonPublicFailure);
}

TEST(OcrRecognitionWire, RequestsAndTheirPlannedSizesMatchTheEncoding) {
  // 300 bytes of image need a two-byte length prefix in protobuf, where up to 127 need one. The
  // filename has 5 characters but 7 bytes in UTF-8, so a size plan that counts characters comes
  // out 2 short.
  const OcrRecognizeRequest single{QStringLiteral("17"), QByteArray(300, 'x'), QStringLiteral("图.png"), {}};
  const auto request = ocr_recognition_wire::recognizeRequest(single);
  EXPECT_EQ(request.request_id(), "17");
  EXPECT_EQ(request.image_data().size(), 300U);
  EXPECT_EQ(QString::fromStdString(request.filename()), QStringLiteral("图.png"));
  EXPECT_EQ(ocrRecognizeRequestBytes(single), static_cast<std::int64_t>(request.ByteSizeLong()));

  OcrBatchSubmission batch;
  batch.batchId = QStringLiteral("batch_1_2");
  batch.batchName = QStringLiteral("OCR 调试批量任务");
  batch.continueOnError = true;
  // The second image has an id and nothing else, so the size plan must also be right for fields
  // left without content.
  batch.images << OcrBatchImage{QStringLiteral("a"), QByteArray(200, 'y'), QStringLiteral("a.png")}
               << OcrBatchImage{QStringLiteral("b"), QByteArray(), QString()};
  const auto submission = ocr_recognition_wire::submission(batch);
  ASSERT_EQ(submission.images_size(), 2);
  EXPECT_EQ(submission.images(0).image_id(), "a");
  EXPECT_EQ(submission.images(1).image_id(), "b");
  EXPECT_TRUE(submission.continue_on_error());
  // Not set on the batch above, so this is the model's default arriving on the wire.
  EXPECT_FALSE(submission.preserve_order());
  // Options are attached even though the batch leaves them at their defaults, and their bytes
  // count in the planned size.
  EXPECT_TRUE(submission.has_default_options());
  EXPECT_EQ(ocrBatchSubmissionBytes(batch), static_cast<std::int64_t>(submission.ByteSizeLong()));
}

}  // namespace
}  // namespace features::plugin_manager
