#pragma once

// The mapping between the runtime configuration and the configuration service's messages, one
// per call. Texts travel as UTF-8; a section absent on the wire stays absent.

#include "features/plugins/domain/analysis/analysis_runtime_config.h"
#include "vantrel/client/plugins/analysis/analysis_config.pb.h"

namespace features::plugin_manager::analysis {

[[nodiscard]] AnalysisRuntimeConfig analysisRuntimeConfigFromPb(const vantrel::client::plugins::analysis::RuntimeConfig& pb);
[[nodiscard]] vantrel::client::plugins::analysis::RuntimeConfig analysisRuntimeConfigToPb(
    const AnalysisRuntimeConfig& config);

[[nodiscard]] AnalysisRuntimeConfigSnapshot analysisRuntimeConfigSnapshotFromPb(
    const vantrel::client::plugins::analysis::GetRuntimeConfigResponse& response);
[[nodiscard]] vantrel::client::plugins::analysis::UpdateRuntimeConfigRequest analysisUpdateRuntimeConfigRequest(
    const AnalysisRuntimeConfig& config, bool fullReplace);
[[nodiscard]] vantrel::client::plugins::analysis::ResetRuntimeConfigRequest analysisResetRuntimeConfigRequest(
    bool resetModels, bool resetRuntimeCache);

}  // namespace features::plugin_manager::analysis
