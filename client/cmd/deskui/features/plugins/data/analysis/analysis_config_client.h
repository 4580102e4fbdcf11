#pragma once

// The analysis plugin's configuration service on the analysis worker's channel. Each call throws
// the public failure of an answer that reports one.

#include <QCoro/QCoroTask>

#include "features/plugins/data/analysis/analysis_plugin_stub.h"
#include "features/plugins/domain/analysis/analysis_runtime_config.h"

namespace features::plugin_manager::analysis {

class AnalysisConfigServiceClient final : public AnalysisPluginStub {
 public:
  using AnalysisPluginStub::AnalysisPluginStub;
  [[nodiscard]] QCoro::Task<AnalysisRuntimeConfigSnapshot> getRuntimeConfig(
      core::connection::CallOptions options = {}) const;
  // Answers the configuration as the plugin stored it.
  [[nodiscard]] QCoro::Task<AnalysisRuntimeConfig> updateRuntimeConfig(AnalysisRuntimeConfig config, bool fullReplace,
                                                                       core::connection::CallOptions options = {}) const;
  [[nodiscard]] QCoro::Task<> resetRuntimeConfig(bool resetModels, bool resetRuntimeCache,
                                                 core::connection::CallOptions options = {}) const;
};

}  // namespace features::plugin_manager::analysis
