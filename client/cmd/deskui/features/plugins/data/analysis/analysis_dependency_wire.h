#pragma once

// The mapping between the spaCy card's dependency calls and the dependency service's messages.
// Texts travel as UTF-8; an absent language or model is an empty text.

#include "features/plugins/domain/analysis/analysis_dependency_models.h"
#include "vantrel/client/plugins/analysis/analysis_dependency.pb.h"

namespace features::plugin_manager::analysis {

[[nodiscard]] vantrel::client::plugins::analysis::ParseDependenciesRequest analysisParseDependenciesRequestToPb(
    const AnalysisParseDependenciesRequest& request);
[[nodiscard]] AnalysisParseDependenciesResult analysisParseDependenciesResultFromPb(
    const vantrel::client::plugins::analysis::ParseDependenciesResponse& response);
[[nodiscard]] vantrel::client::plugins::analysis::ExtractRelationsRequest analysisExtractRelationsRequestToPb(
    const AnalysisExtractRelationsRequest& request);
[[nodiscard]] AnalysisExtractRelationsResult analysisExtractRelationsResultFromPb(
    const vantrel::client::plugins::analysis::ExtractRelationsResponse& response);

}  // namespace features::plugin_manager::analysis
