#include "features/plugins/data/analysis/analysis_instance_client.h"

#include "core/async/event_loop.h"
#include "features/plugins/data/analysis/analysis_instance_wire.h"
#include "features/plugins/data/analysis/analysis_response_check.h"
#include "features/plugins/data/plugin_rpc_stream.h"

namespace features::plugin_manager::analysis {

namespace {

namespace instpb = ::vantrel::client::plugins::analysis;
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;

#define CORVANE_ANALYSIS_PLUGIN_PATH(service, method) "/vantrel.client.plugins.analysis." service "/" method

constexpr UnaryMethod<instpb::GetInstanceStatusRequest, instpb::GetInstanceStatusResponse> kAnalysisGetInstanceStatus{
    CORVANE_ANALYSIS_PLUGIN_PATH("AnalysisInstanceService", "GetInstanceStatus")};
constexpr UnaryMethod<instpb::PreloadInstanceRequest, instpb::PreloadInstanceResponse> kAnalysisPreloadInstance{
    CORVANE_ANALYSIS_PLUGIN_PATH("AnalysisInstanceService", "PreloadInstance")};
constexpr UnaryMethod<instpb::UnloadInstanceRequest, instpb::UnloadInstanceResponse> kAnalysisUnloadInstance{
    CORVANE_ANALYSIS_PLUGIN_PATH("AnalysisInstanceService", "UnloadInstance")};
constexpr UnaryMethod<instpb::GetAnalysisMetricsRequest, instpb::GetAnalysisMetricsResponse> kAnalysisGetMetrics{
    CORVANE_ANALYSIS_PLUGIN_PATH("AnalysisMetricsService", "GetMetrics")};
constexpr ServerStreamMethod<instpb::GetAnalysisMetricsRequest, instpb::GetAnalysisMetricsResponse> kAnalysisSubscribeMetrics{
    CORVANE_ANALYSIS_PLUGIN_PATH("AnalysisMetricsService", "SubscribeMetrics")};

#undef CORVANE_ANALYSIS_PLUGIN_PATH

}  // namespace

QCoro::Task<QList<SpaCyInstance>> AnalysisInstanceServiceClient::getInstanceStatus(
    core::connection::CallOptions options) const {
  const auto response = co_await unaryCall(kAnalysisGetInstanceStatus, instpb::GetInstanceStatusRequest{}, std::move(options));
  co_return spacyInstancesFromPb(analysisResponseChecked(response));
}

QCoro::Task<> AnalysisInstanceServiceClient::preloadInstance(QString language,
                                                             core::connection::CallOptions options) const {
  const auto response =
      co_await unaryCall(kAnalysisPreloadInstance, analysisPreloadInstanceRequest(language), std::move(options));
  (void)analysisResponseChecked(response);
}

QCoro::Task<> AnalysisInstanceServiceClient::unloadInstance(QString language, bool force,
                                                            core::connection::CallOptions options) const {
  const auto response =
      co_await unaryCall(kAnalysisUnloadInstance, analysisUnloadInstanceRequest(language, force), std::move(options));
  (void)analysisResponseChecked(response);
}

QCoro::Task<AnalysisMetrics> AnalysisMetricsServiceClient::getMetrics(core::connection::CallOptions options) const {
  const auto response = co_await unaryCall(kAnalysisGetMetrics, instpb::GetAnalysisMetricsRequest{}, std::move(options));
  co_return analysisMetricsFromPb(analysisResponseChecked(response));
}

core::async::Stream<AnalysisMetrics> AnalysisMetricsServiceClient::subscribeMetrics(
    const core::connection::StreamKey& key, int intervalMs, core::connection::CallOptions options) const {
  auto client = client_;
  const auto calls = callStream<instpb::GetAnalysisMetricsResponse>(
      key, [client, request = analysisMetricsRequest(intervalMs), options = std::move(options)](
               const core::connection::StreamKey& key,
               core::connection::StreamHandlers<instpb::GetAnalysisMetricsResponse> rpc) {
        return std::shared_ptr<core::connection::ServerStream>(
            client->serverStream(key, kAnalysisSubscribeMetrics, request, std::move(rpc), options));
      });
  return core::async::Stream<AnalysisMetrics>([calls](core::async::StreamHandlers<AnalysisMetrics> handlers) {
    auto shared = std::make_shared<core::async::StreamHandlers<AnalysisMetrics>>(std::move(handlers));
    auto ended = std::make_shared<bool>(false);
    auto subscription = std::make_shared<core::async::Subscription>();
    *subscription = calls.listen(
        [shared, ended, subscription](const instpb::GetAnalysisMetricsResponse& message) {
          if (*ended) {
            return;
          }
          if (core::services::hasFailure(message)) {
            *ended = true;
            if (shared->onError) {
              shared->onError(std::make_exception_ptr(core::services::commonPublicFailureFromError(message.error())));
            }
            if (shared->onDone) {
              shared->onDone();
            }
            // Ends the call in a later turn: this runs inside its delivery.
            core::async::post([subscription] { subscription->cancel(); });
            return;
          }
          if (shared->onData) {
            shared->onData(analysisMetricsFromPb(message));
          }
        },
        [shared, ended](std::exception_ptr error) {
          if (!*ended && shared->onError) {
            shared->onError(error);
          }
        },
        [shared, ended] {
          if (!*ended) {
            *ended = true;
            if (shared->onDone) {
              shared->onDone();
            }
          }
        });
    return core::async::Subscription([subscription] { subscription->cancel(); });
  });
}

}  // namespace features::plugin_manager::analysis
