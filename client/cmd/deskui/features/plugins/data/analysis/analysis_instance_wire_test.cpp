// The instance tab's models against the instance and metrics services' messages.

#include "features/plugins/data/analysis/analysis_instance_wire.h"

#include <gtest/gtest.h>

#include "core/services/public_failure.h"

namespace features::plugin_manager::analysis {
namespace {

namespace instpb = ::vantrel::client::plugins::analysis;

// Takes the status as a plain int so that a test can send numbers the enum has no name for, such
// as 42. Fields other than language and status keep their protobuf defaults.
instpb::SpaCyInstanceInfo spacyInfo(const char* language, int status) {
  instpb::SpaCyInstanceInfo info;
  info.set_language(language);
  info.set_status(static_cast<instpb::SpaCyInstanceStatus>(status));
  return info;
}

// Whole structs are compared, so a field that is dropped or lands in another's place fails its
// case, and the name printed on failure tells which one.
TEST(AnalysisInstanceWire, InstancesReadAsSent) {
  auto full = spacyInfo("zh", instpb::SPACY_INSTANCE_STATUS_ACTIVE);
  full.set_model_name("zh_core_web_sm");
  full.set_idle_seconds(75);
  full.set_request_count(12);
  // 1 << 33 is 8589934592; a mapping that narrowed it to 32 bits would read 0.
  full.set_memory_usage_bytes(1LL << 33);
  full.set_loaded_at(5);
  auto failed = spacyInfo("en", instpb::SPACY_INSTANCE_STATUS_ERROR);
  failed.set_error_message("Traceback: secret path");
  // The failed case expects the text that publicErrorMessage gives for a null exception in place
  // of the traceback, so the test holds no copy of the wording.
  const QString publicText = core::services::publicErrorMessage(std::exception_ptr());

  struct Case {
    const char* name;
    instpb::SpaCyInstanceInfo wire;
    SpaCyInstance expected;
  };
  const std::vector<Case> cases{
      {"every field", full,
       {QStringLiteral("zh"), QStringLiteral("zh_core_web_sm"), SpaCyInstanceStatus::active, 75, 12, 1LL << 33, {}}},
      {"missing fields", instpb::SpaCyInstanceInfo{}, SpaCyInstance{}},
      {"unknown status kept", spacyInfo("ja", 42), {QStringLiteral("ja"), {}, static_cast<SpaCyInstanceStatus>(42)}},
      // The worker's own words never reach the screen.
      {"failure", failed, {QStringLiteral("en"), {}, SpaCyInstanceStatus::error, 0, 0, 0, publicText}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spacyInstanceFromPb(c.wire), c.expected) << c.name;
  }
}

// Entries have to come out as sent, here zh, en, de, with no sorting by language or status. An
// empty response gives an empty list or default metrics.
TEST(AnalysisInstanceWire, ListsKeepTheWorkersOrder) {
  instpb::GetInstanceStatusResponse status;
  EXPECT_TRUE(spacyInstancesFromPb(status).isEmpty());
  *status.add_instances() = spacyInfo("zh", 3);
  *status.add_instances() = spacyInfo("en", 1);
  *status.add_instances() = spacyInfo("de", 4);
  const auto listed = spacyInstancesFromPb(status);
  ASSERT_EQ(listed.size(), 3);
  EXPECT_EQ(listed[0].language, QStringLiteral("zh"));
  EXPECT_EQ(listed[1].status, SpaCyInstanceStatus::unloaded);
  EXPECT_EQ(listed[2].language, QStringLiteral("de"));

  instpb::GetAnalysisMetricsResponse metrics;
  EXPECT_EQ(analysisMetricsFromPb(metrics), AnalysisMetrics{});
  metrics.set_active_instances(2);
  metrics.set_total_instances(9);
  metrics.set_spacy_memory_bytes(4096);
  metrics.set_total_requests(30);
  // The three counts differ, 10, 11 and 9, and add up to the total of 30, so a swap between them
  // breaks the comparison below.
  metrics.set_tokenize_requests(10);
  metrics.set_chunk_split_requests(11);
  metrics.set_detect_language_requests(9);
  metrics.set_avg_tokenize_time_ms(1.5);
  metrics.set_avg_chunk_split_time_ms(2.25);
  *metrics.add_instances() = spacyInfo("fr", 2);
  *metrics.add_instances() = spacyInfo("es", 5);
  const auto read = analysisMetricsFromPb(metrics);
  EXPECT_EQ(read, (AnalysisMetrics{2, 4096, 30, 10, 11, 9, 1.5, 2.25,
                                   {spacyInstanceFromPb(spacyInfo("fr", 2)), spacyInstanceFromPb(spacyInfo("es", 5))}}));
}

// A preload names only the language and leaves model_name empty. Both values of force are tried
// because a mapping that dropped it would still pass with false, the protobuf default.
TEST(AnalysisInstanceWire, RequestsCarryTheirChoices) {
  EXPECT_EQ(analysisPreloadInstanceRequest(QStringLiteral("zh")).language(), "zh");
  EXPECT_TRUE(analysisPreloadInstanceRequest(QStringLiteral("zh")).model_name().empty());
  for (const bool force : {false, true}) {
    const auto unload = analysisUnloadInstanceRequest(QStringLiteral("日本"), force);
    EXPECT_EQ(unload.language(), "日本");
    EXPECT_EQ(unload.force(), force);
  }
  EXPECT_EQ(analysisMetricsRequest(2000).interval_ms(), 2000);
}

}  // namespace
}  // namespace features::plugin_manager::analysis
