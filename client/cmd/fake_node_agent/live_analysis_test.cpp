#include "live_analysis.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "vantrel/client/plugins/analysis/analysis_config.pb.h"
#include "vantrel/client/plugins/analysis/analysis_instance.pb.h"
#include "vantrel/client/plugins/analysis/analysis_metrics.pb.h"

namespace fake_node_agent {
namespace {

namespace ana = vantrel::client::plugins::analysis;

class AnalysisSink final : public LiveStreamSink {
 public:
  void send(std::string message) override {
    std::lock_guard lock(mutex);
    messages.push_back(std::move(message));
    arrived.notify_all();
  }
  void finish(grpc::Status) override { closed = true; }
  [[nodiscard]] bool open() const override { return !closed; }
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return messages.size() >= count; });
  }

  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::string> messages;
  bool closed = false;
};

template <class Response, class Request>
Response analysisCall(LiveAnalysis& worker, const std::string& method, const Request& request,
                      const nlohmann::json& options) {
  std::string reply;
  const auto status =
      worker.unary("/vantrel.client.plugins.analysis." + method, request.SerializeAsString(), options, &reply);
  EXPECT_TRUE(status.ok()) << status.error_message();
  Response response;
  EXPECT_TRUE(response.ParseFromString(reply));
  return response;
}

const nlohmann::json kAnalysisOptions = {
    {"config", {{"general", {{"defaultLanguage", "zh"}, {"idleTimeoutMinutes", 30}}}}},
    {"updatedAt", 1714979289},
    {"instances", {{{"language", "zh"}, {"modelName", "zh_core_web_sm"}, {"status", "SPACY_INSTANCE_STATUS_ACTIVE"},
                    {"memoryUsageBytes", "1048576"}}}},
    {"metrics", {{"totalRequests", "100"}}}};

TEST(LiveAnalysis, TheConfigurationKeepsWhatIsSavedUntilAReset) {
  TimerQueue timers;
  LiveAnalysis worker(timers);
  auto loaded = analysisCall<ana::GetRuntimeConfigResponse>(worker, "AnalysisConfigService/GetRuntimeConfig",
                                                            ana::GetRuntimeConfigRequest{}, kAnalysisOptions);
  EXPECT_EQ(loaded.config().general().default_language(), "zh");
  EXPECT_EQ(loaded.updated_at(), 1714979289);
  ana::UpdateRuntimeConfigRequest update;
  *update.mutable_config() = loaded.config();
  update.mutable_config()->mutable_general()->set_idle_timeout_minutes(5);
  (void)analysisCall<ana::UpdateRuntimeConfigResponse>(worker, "AnalysisConfigService/UpdateRuntimeConfig", update,
                                                       kAnalysisOptions);
  EXPECT_EQ(analysisCall<ana::GetRuntimeConfigResponse>(worker, "AnalysisConfigService/GetRuntimeConfig",
                                                        ana::GetRuntimeConfigRequest{}, kAnalysisOptions)
                .config()
                .general()
                .idle_timeout_minutes(),
            5);
  (void)analysisCall<ana::ResetRuntimeConfigResponse>(worker, "AnalysisConfigService/ResetRuntimeConfig",
                                                      ana::ResetRuntimeConfigRequest{}, kAnalysisOptions);
  EXPECT_EQ(analysisCall<ana::GetRuntimeConfigResponse>(worker, "AnalysisConfigService/GetRuntimeConfig",
                                                        ana::GetRuntimeConfigRequest{}, kAnalysisOptions)
                .config()
                .general()
                .idle_timeout_minutes(),
            30);
}

TEST(LiveAnalysis, InstancesPreloadAndUnloadAndTheMetricsStreamFollowsThem) {
  TimerQueue timers;
  LiveAnalysis worker(timers);
  ana::PreloadInstanceRequest preload;
  preload.set_language("en");
  const auto loaded = analysisCall<ana::PreloadInstanceResponse>(worker, "AnalysisInstanceService/PreloadInstance",
                                                                 preload, kAnalysisOptions);
  EXPECT_EQ(loaded.instance().model_name(), "en_core_web_sm");
  EXPECT_EQ(analysisCall<ana::GetInstanceStatusResponse>(worker, "AnalysisInstanceService/GetInstanceStatus",
                                                         ana::GetInstanceStatusRequest{}, kAnalysisOptions)
                .instances_size(),
            2);
  ana::UnloadInstanceRequest unload;
  unload.set_language("zh");
  EXPECT_TRUE(analysisCall<ana::UnloadInstanceResponse>(worker, "AnalysisInstanceService/UnloadInstance", unload,
                                                        kAnalysisOptions)
                  .success());

  auto sink = std::make_shared<AnalysisSink>();
  ana::GetAnalysisMetricsRequest subscribe;
  subscribe.set_interval_ms(200);
  worker.stream("/vantrel.client.plugins.analysis.AnalysisMetricsService/SubscribeMetrics",
                subscribe.SerializeAsString(), kAnalysisOptions, sink);
  ASSERT_TRUE(sink->waitFor(2));
  sink->closed = true;
  std::lock_guard lock(sink->mutex);
  ana::GetAnalysisMetricsResponse first;
  ana::GetAnalysisMetricsResponse second;
  ASSERT_TRUE(first.ParseFromString(sink->messages[0]));
  ASSERT_TRUE(second.ParseFromString(sink->messages[1]));
  EXPECT_GT(second.total_requests(), first.total_requests());
  ASSERT_EQ(first.instances_size(), 1);
  EXPECT_EQ(first.instances(0).language(), "en");
}

}  // namespace
}  // namespace fake_node_agent
