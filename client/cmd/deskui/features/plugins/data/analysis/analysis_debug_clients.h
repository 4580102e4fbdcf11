#pragma once

// The analysis plugin's tokenize and dependency services on the analysis worker's channel, for the
// debug console.
// An answer that reports a failure comes back with it (the spaCy card still shows such an answer);
// a status other than OK throws a GrpcStatusError.

#include <QCoro/QCoroTask>

#include "features/plugins/data/analysis/analysis_plugin_stub.h"
#include "features/plugins/domain/analysis/analysis_dependency_models.h"
#include "features/plugins/domain/analysis/analysis_tokenize_models.h"

namespace features::plugin_manager::analysis {

class AnalysisTokenizeServiceClient final : public AnalysisPluginStub {
 public:
  using AnalysisPluginStub::AnalysisPluginStub;
  [[nodiscard]] QCoro::Task<AnalysisTokenizeResult> tokenize(AnalysisTokenizeRequest request,
                                                             core::connection::CallOptions options = {}) const;
};

class AnalysisDependencyServiceClient final : public AnalysisPluginStub {
 public:
  using AnalysisPluginStub::AnalysisPluginStub;
  [[nodiscard]] QCoro::Task<AnalysisParseDependenciesResult> parseDependencies(
      AnalysisParseDependenciesRequest request, core::connection::CallOptions options = {}) const;
  [[nodiscard]] QCoro::Task<AnalysisExtractRelationsResult> extractRelations(
      AnalysisExtractRelationsRequest request, core::connection::CallOptions options = {}) const;
};

}  // namespace features::plugin_manager::analysis
