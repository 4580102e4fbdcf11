/*
 * Builds worker messages by hand, runs them through the ocr_instance_wire conversions and compares
 * the outcome with the app's own OCR models. Responses are tested on the way in: metrics,
 * supported engines and queue status, with stress on what an unset submessage turns into. Requests
 * are tested on the way out, where the metrics query and the subscription must ask for each part.
 * No channel or worker takes part, so a failure here points at the mapping.
 */
#include "features/plugins/data/image_ocr/ocr_instance_mapping.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/services/public_failure_wire.h"

namespace features::plugin_manager {
namespace {

namespace instance_pb = ocr_instance_wire::pb;
namespace ocr_wire_common = ::vantrel::client::common;

TEST(OcrInstanceWire, MetricsKeepWhatTheWorkerSentAndReadItsFailure) {
  // fill writes the worker's message and expect edits a default OcrMetrics, so a case names only
  // what must differ from the defaults. An empty expect therefore demands a result equal to
  // OcrMetrics{}.
  struct Case {
    const char* name;
    std::function<void(instance_pb::GetMetricsResponse&)> fill;
    std::function<void(OcrMetrics&)> expect;
  };
  const std::vector<Case> cases = {
      {"empty", [](auto&) {}, [](auto&) {}},
      {"a process without uptime", [](auto& r) { r.mutable_process()->set_pid(7); }, [](auto&) {}},
      {"uptime in whole seconds",
       [](auto& r) {
         // 3725 s plus 900000000 ns is 3725.9 s, and 3725 is expected: the fraction is cut off,
         // not rounded up to 3726.
         r.mutable_process()->mutable_uptime()->set_seconds(3725);
         r.mutable_process()->mutable_uptime()->set_nanos(900000000);
       },
       [](auto& m) { m.uptimeSeconds = 3725; }},
      {"an empty queue is still a queue", [](auto& r) { r.mutable_queue(); },
       [](auto& m) { m.queue = OcrQueueMetrics{}; }},
      {"figures",
       [](auto& r) {
         auto* p = r.mutable_processing();
         p->set_success_count(4);
         p->set_failed_count(1);
         p->set_p95_processing_time_ms(812.5);
         p->set_last_minute_count(2);
         auto* q = r.mutable_queue();
         q->set_pending_images(9);
         q->set_memory_pressure(true);
         q->set_images_per_second(1.25);
       },
       [](auto& m) {
         m.processing.successCount = 4;
         m.processing.failedCount = 1;
         m.processing.p95ProcessingTimeMs = 812.5;
         m.processing.lastMinuteCount = 2;
         // The optional queue has to be engaged before its members are written through the arrow
         // below.
         m.queue = OcrQueueMetrics{};
         m.queue->pendingImages = 9;
         m.queue->memoryPressure = true;
         m.queue->imagesPerSecond = 1.25;
       }},
      {"success is no failure", [](auto& r) { r.mutable_error()->set_code(ocr_wire_common::ERROR_CODE_SUCCESS); },
       [](auto&) {}},
      {"an unknown failing code",
       [](auto& r) { r.mutable_error()->set_code(static_cast<ocr_wire_common::ErrorCode>(987654)); },
       [](auto& m) {
         // The expected text comes from the same helper on an equal error, so the case holds
         // whatever the wording for 987654 is.
         ocr_wire_common::Error e;
         e.set_code(static_cast<ocr_wire_common::ErrorCode>(987654));
         m.failure = core::services::safePublicMessage(e);
       }},
  };
  for (const auto& c : cases) {
    instance_pb::GetMetricsResponse response;
    c.fill(response);
    OcrMetrics expected;
    c.expect(expected);
    // Whole structs are compared, so a field filled by mistake fails the case as well as a missing
    // one.
    EXPECT_EQ(ocr_instance_wire::metrics(response), expected) << c.name;
  }
}

TEST(OcrInstanceWire, EnginesAndTheirLanguagesKeepTheirOrder) {
  instance_pb::GetSupportedEnginesResponse response;
  EXPECT_TRUE(ocr_instance_wire::supportedEngines(response).engines.isEmpty());
  auto* first = response.add_engines();
  first->set_name("PaddleOCR");
  first->set_available(true);
  first->add_supported_languages("ch");
  first->add_supported_languages("en");
  first->set_speed_rating(4);
  first->set_requires_network(true);
  first->set_status_message("ready");
  // The second engine carries nothing but a type number, 99, and must still take its place in the
  // list, equal to a default OcrEngineInfo.
  response.add_engines()->set_engine_type(static_cast<instance_pb::OcrEngineType>(99));
  const auto engines = ocr_instance_wire::supportedEngines(response).engines;
  ASSERT_EQ(engines.size(), 2);
  EXPECT_EQ(engines[0].name, QStringLiteral("PaddleOCR"));
  EXPECT_TRUE(engines[0].available);
  EXPECT_EQ(engines[0].supportedLanguages, (QStringList{QStringLiteral("ch"), QStringLiteral("en")}));
  EXPECT_EQ(engines[0].speedRating, 4);
  EXPECT_TRUE(engines[0].requiresNetwork);
  EXPECT_EQ(engines[0].statusMessage, QStringLiteral("ready"));
  EXPECT_EQ(engines[1], OcrEngineInfo{});
}

TEST(OcrInstanceWire, AQueueStatusWithoutAQueueReadsAsZerosAndRequestsAskForEveryPart) {
  EXPECT_EQ(ocr_instance_wire::queueStatus(instance_pb::GetQueueStatusResponse{}), OcrQueueStatus{});
  instance_pb::GetQueueStatusResponse response;
  response.mutable_queue()->set_total_pending_images(12);
  response.mutable_queue()->set_is_accepting_tasks(true);
  response.mutable_queue()->set_memory_usage_percent(0.5);
  const auto status = ocr_instance_wire::queueStatus(response);
  EXPECT_EQ(status.totalPendingImages, 12);
  EXPECT_TRUE(status.isAcceptingTasks);
  // Never set in the message, so it reads as false beside the fields that were set.
  EXPECT_FALSE(status.isQueueFull);
  EXPECT_DOUBLE_EQ(status.memoryUsagePercent, 0.5);

  const auto query = ocr_instance_wire::metricsQuery();
  EXPECT_TRUE(query.include_system_metrics() && query.include_queue_metrics() && query.include_engine_metrics() &&
              query.include_processing_stats());
  // Interval and change flag must pass through as given: 5000 and false.
  const auto subscribe = ocr_instance_wire::metricsSubscription(OcrMetricsSubscription{5000, false});
  EXPECT_EQ(subscribe.interval_ms(), 5000);
  EXPECT_FALSE(subscribe.only_on_change());
  EXPECT_TRUE(subscribe.include_system_metrics() && subscribe.include_queue_metrics() &&
              subscribe.include_engine_metrics() && subscribe.include_processing_stats());
}

}  // namespace
}  // namespace features::plugin_manager
