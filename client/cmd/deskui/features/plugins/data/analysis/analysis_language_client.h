#pragma once

// The analysis plugin's language service on the analysis worker's channel. A call throws the
// public failure of an answer that reports one.

#include <QCoro/QCoroTask>

#include "features/plugins/data/analysis/analysis_plugin_stub.h"
#include "features/plugins/domain/analysis/analysis_language_models.h"

namespace features::plugin_manager::analysis {

class AnalysisLanguageServiceClient final : public AnalysisPluginStub {
 public:
  using AnalysisPluginStub::AnalysisPluginStub;
  [[nodiscard]] QCoro::Task<AnalysisLanguageDetection> detectLanguage(AnalysisLanguageDetectionRequest request,
                                                                      core::connection::CallOptions options = {}) const;
};

}  // namespace features::plugin_manager::analysis
