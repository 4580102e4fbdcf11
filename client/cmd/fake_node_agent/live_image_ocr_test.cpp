/*
 * Exercises the image OCR worker by calling its unary and stream entry points directly, with
 * requests and replies passed as serialized protobuf bytes. Each test builds its own timer queue
 * and worker, so no test relies on what another one left in its worker. The unary calls go through
 * one helper that checks the status and parses the reply, while the batch test also records a
 * progress stream and reads it once it has finished. The JSON options passed with a call steer the
 * recognised lines, the delay and which file names fail.
 */
#include "live_image_ocr.h"

#include "recording_stream_sink.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "vantrel/client/plugins/image_ocr/config/engine_config.pb.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_batch.pb.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_service.pb.h"

namespace fake_node_agent {
namespace {

namespace ocr = vantrel::client::plugins::image_ocr;
namespace cfg = vantrel::client::plugins::image_ocr::config;

// Sends one unary call and returns the parsed reply. The checks are EXPECT rather than ASSERT
// because GoogleTest's ASSERT macros return without a value and so cannot stand in a function that
// returns one; after a failed check the caller still gets a response, possibly an empty one.
template <class Response, class Request>
Response call(LiveImageOcr& ocrWorker, const std::string& method, const Request& request,
              const nlohmann::json& options = nlohmann::json::object()) {
  std::string reply;
  const auto status =
      ocrWorker.unary("/vantrel.client.plugins.image_ocr." + method, request.SerializeAsString(), options, &reply);
  EXPECT_TRUE(status.ok()) << status.error_message();
  Response response;
  EXPECT_TRUE(response.ParseFromString(reply));
  return response;
}

TEST(LiveImageOcr, ConfigurationsKeepWhatIsSavedUntilReset) {
  TimerQueue timers;
  LiveImageOcr worker(timers);
  auto loaded =
      call<cfg::GetEngineConfigResponse>(worker, "config.EngineConfigService/GetConfig", cfg::GetEngineConfigRequest{});
  EXPECT_EQ(loaded.config().fallback().retry_count(), 3);
  // The update starts from the loaded configuration and changes two fields, so the request carries
  // a full configuration and not just the differences.
  cfg::UpdateEngineConfigRequest update;
  *update.mutable_config() = loaded.config();
  update.mutable_config()->mutable_fallback()->set_retry_count(7);
  update.mutable_config()->mutable_strategy()->set_default_strategy(cfg::ENGINE_STRATEGY_PADDLE_ONLY);
  EXPECT_TRUE(
      call<cfg::UpdateEngineConfigResponse>(worker, "config.EngineConfigService/UpdateConfig", update).success());
  loaded =
      call<cfg::GetEngineConfigResponse>(worker, "config.EngineConfigService/GetConfig", cfg::GetEngineConfigRequest{});
  EXPECT_EQ(loaded.config().fallback().retry_count(), 7);
  EXPECT_EQ(loaded.config().strategy().default_strategy(), cfg::ENGINE_STRATEGY_PADDLE_ONLY);
  EXPECT_TRUE(call<cfg::ResetEngineConfigResponse>(worker, "config.EngineConfigService/ResetConfig",
                                                   cfg::ResetEngineConfigRequest{})
                  .success());
  // A fresh read shows that the reset reached the stored configuration: the retry count goes from
  // 7 back to the 3 seen at the start.
  loaded =
      call<cfg::GetEngineConfigResponse>(worker, "config.EngineConfigService/GetConfig", cfg::GetEngineConfigRequest{});
  EXPECT_EQ(loaded.config().fallback().retry_count(), 3);
}

TEST(LiveImageOcr, RecognisesFromTheRequestAndFailsNamedFiles) {
  TimerQueue timers;
  LiveImageOcr worker(timers);
  const nlohmann::json options{{"lines", {"第一行", "second line", "third"}}, {"failWhen", "blurry"}};
  ocr::RecognizeImageRequest request;
  request.set_request_id("r1");
  request.set_filename("receipt.png");
  // A PNG header of 256 by 128 pixels.
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // The lengths are given explicitly because these literals hold zero bytes, where a plain C
  // string would end.
  png += std::string("\0\0\0\x0dIHDR", 8);
  // Width and height are big-endian 32-bit numbers: 00 00 01 00 is 256 and 00 00 00 80 is 128, the
  // sizes checked below.
  png += std::string("\0\0\x01\0\0\0\0\x80", 8);
  png += std::string(16, '\0');
  request.set_image_data(png);
  request.mutable_options()->set_return_bounding_boxes(true);
  request.mutable_options()->set_enable_table_recognition(true);
  auto response = call<ocr::RecognizeImageResponse>(worker, "ImageOcrService/RecognizeImage", request, options);
  EXPECT_FALSE(response.has_error());
  // This one is an ASSERT because the lines are indexed next, and reading past the end of a
  // repeated field is not allowed.
  ASSERT_EQ(response.result().lines_size(), 3);
  EXPECT_EQ(response.result().lines(0).text(), "第一行");
  EXPECT_EQ(response.result().lines(2).bounding_box().points_size(), 4);
  EXPECT_EQ(response.result().tables_size(), 1);
  EXPECT_EQ(response.result().formulas_size(), 0);
  EXPECT_EQ(response.result().image_info().width(), 256);
  EXPECT_EQ(response.result().image_info().height(), 128);
  EXPECT_EQ(response.result().statistics().total_lines(), 3);

  // The same request is sent again under a name that contains the failWhen text. The helper still
  // expects an OK status, so the failure has to arrive as an error inside the response.
  request.set_filename("blurry-scan.jpg");
  response = call<ocr::RecognizeImageResponse>(worker, "ImageOcrService/RecognizeImage", request, options);
  EXPECT_EQ(response.error().code(), vantrel::client::common::ERROR_CODE_PROCESSING_FAILED);
}

TEST(LiveImageOcr, ABatchStreamsEachImageAndHandsOutItsResults) {
  TimerQueue timers;
  LiveImageOcr worker(timers);
  // Of the three names below, just bad.png contains the failWhen text.
  const nlohmann::json options{{"imageDelayMs", 1}, {"failWhen", "bad"}};
  ocr::SubmitBatchTaskRequest submit;
  submit.set_batch_id("client-id");
  submit.set_continue_on_error(true);
  for (const char* name : {"a.png", "bad.png", "c.png"}) {
    auto* image = submit.add_images();
    image->set_image_id(std::string("id-") + name);
    image->set_filename(name);
    image->set_image_data("bytes");
  }
  const auto accepted =
      call<ocr::SubmitBatchTaskResponse>(worker, "ImageBatchService/SubmitBatchTask", submit, options);
  ASSERT_FALSE(accepted.batch_id().empty());
  // The worker picks its own batch id, so the later calls must use the accepted one and not the id
  // that was submitted.
  EXPECT_NE(accepted.batch_id(), "client-id");

  auto sink = std::make_shared<RecordingStreamSink>();
  ocr::SubscribeBatchTaskProgressRequest subscribe;
  subscribe.set_batch_id(accepted.batch_id());
  worker.stream("/vantrel.client.plugins.image_ocr.ImageBatchService/SubscribeBatchTaskProgress",
                subscribe.SerializeAsString(), options, sink);
  // The events come from timers, so the recorded messages are read after the stream has ended.
  sink->wait();
  ASSERT_TRUE(sink->finished);
  std::vector<ocr::BatchTaskProgressEvent> events;
  for (const auto& bytes : sink->messages) {
    events.emplace_back().ParseFromString(bytes);
  }
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().event_type(), ocr::PROGRESS_EVENT_TYPE_COMPLETED);
  // The failed image counts as a result too, which is why three are expected and not two.
  int results = 0;
  for (const auto& e : events) {
    results += e.has_completed_result() ? 1 : 0;
  }
  EXPECT_EQ(results, 3);

  ocr::GetBatchTaskResultRequest fetch;
  fetch.set_batch_id(accepted.batch_id());
  const auto all =
      call<ocr::GetBatchTaskResultResponse>(worker, "ImageBatchService/GetBatchTaskResult", fetch, options);
  ASSERT_EQ(all.image_results_size(), 3);
  // Results keep the order of submission, so index 1 is the failing image. The completed image
  // after it shows that the batch went on past the failure.
  EXPECT_EQ(all.image_results(1).image_id(), "id-bad.png");
  EXPECT_EQ(all.image_results(1).status(), ocr::OCR_TASK_STATUS_FAILED);
  EXPECT_EQ(all.image_results(2).status(), ocr::OCR_TASK_STATUS_COMPLETED);
}

}  // namespace
}  // namespace fake_node_agent
