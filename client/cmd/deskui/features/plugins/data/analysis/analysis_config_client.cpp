/*
 * Reads, updates and resets the analysis plugin's runtime configuration, each as one unary call
 * whose answer is checked for a reported failure before any of it is converted for the caller.
 */
#include "features/plugins/data/analysis/analysis_config_client.h"

#include "features/plugins/data/analysis/analysis_config_wire.h"
#include "features/plugins/data/analysis/analysis_response_check.h"

namespace features::plugin_manager::analysis {

namespace {

namespace cfgpb = ::vantrel::client::plugins::analysis;
using core::connection::UnaryMethod;

// Adjacent string literals join at compile time, so method must itself be a literal:
// "GetRuntimeConfig" gives a path ending in AnalysisConfigService/GetRuntimeConfig. The macro is
// undefined again after the last method to keep it local.
#define CORVANE_ANALYSIS_CONFIG_PATH(method) "/vantrel.client.plugins.analysis.AnalysisConfigService/" method

constexpr UnaryMethod<cfgpb::GetRuntimeConfigRequest, cfgpb::GetRuntimeConfigResponse> kAnalysisGetRuntimeConfig{
    CORVANE_ANALYSIS_CONFIG_PATH("GetRuntimeConfig")};
constexpr UnaryMethod<cfgpb::UpdateRuntimeConfigRequest, cfgpb::UpdateRuntimeConfigResponse> kAnalysisUpdateRuntimeConfig{
    CORVANE_ANALYSIS_CONFIG_PATH("UpdateRuntimeConfig")};
constexpr UnaryMethod<cfgpb::ResetRuntimeConfigRequest, cfgpb::ResetRuntimeConfigResponse> kAnalysisResetRuntimeConfig{
    CORVANE_ANALYSIS_CONFIG_PATH("ResetRuntimeConfig")};

#undef CORVANE_ANALYSIS_CONFIG_PATH

}  // namespace

QCoro::Task<AnalysisRuntimeConfigSnapshot> AnalysisConfigServiceClient::getRuntimeConfig(
    core::connection::CallOptions options) const {
  const auto response = co_await unaryCall(kAnalysisGetRuntimeConfig, cfgpb::GetRuntimeConfigRequest{}, std::move(options));
  co_return analysisRuntimeConfigSnapshotFromPb(analysisResponseChecked(response));
}

QCoro::Task<AnalysisRuntimeConfig> AnalysisConfigServiceClient::updateRuntimeConfig(
    AnalysisRuntimeConfig config, bool fullReplace, core::connection::CallOptions options) const {
  // Sections left unset in config are left out of the request; fullReplace is forwarded for the
  // service to interpret.
  const auto response = co_await unaryCall(kAnalysisUpdateRuntimeConfig,
                                           analysisUpdateRuntimeConfigRequest(config, fullReplace), std::move(options));
  // If a successful answer carries no config, config() yields a default message and the result has
  // no section set.
  co_return analysisRuntimeConfigFromPb(analysisResponseChecked(response).config());
}

QCoro::Task<> AnalysisConfigServiceClient::resetRuntimeConfig(bool resetModels, bool resetRuntimeCache,
                                                              core::connection::CallOptions options) const {
  // The new configuration is not returned; a caller that needs it after a reset has to call
  // getRuntimeConfig.
  const auto response = co_await unaryCall(kAnalysisResetRuntimeConfig,
                                           analysisResetRuntimeConfigRequest(resetModels, resetRuntimeCache),
                                           std::move(options));
  (void)analysisResponseChecked(response);
}

}  // namespace features::plugin_manager::analysis
