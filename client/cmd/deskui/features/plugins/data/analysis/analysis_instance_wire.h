#pragma once

// The mapping between the instance tab's models and the instance and metrics services' messages,
// one per call. Texts travel as UTF-8.

#include <QList>

#include "features/plugins/domain/analysis/analysis_instance_models.h"
#include "vantrel/client/plugins/analysis/analysis_instance.pb.h"
#include "vantrel/client/plugins/analysis/analysis_metrics.pb.h"

namespace features::plugin_manager::analysis {

[[nodiscard]] SpaCyInstance spacyInstanceFromPb(const vantrel::client::plugins::analysis::SpaCyInstanceInfo& pb);
[[nodiscard]] QList<SpaCyInstance> spacyInstancesFromPb(
    const vantrel::client::plugins::analysis::GetInstanceStatusResponse& response);
[[nodiscard]] AnalysisMetrics analysisMetricsFromPb(
    const vantrel::client::plugins::analysis::GetAnalysisMetricsResponse& response);

[[nodiscard]] vantrel::client::plugins::analysis::PreloadInstanceRequest analysisPreloadInstanceRequest(
    const QString& language);
[[nodiscard]] vantrel::client::plugins::analysis::UnloadInstanceRequest analysisUnloadInstanceRequest(
    const QString& language, bool force);
[[nodiscard]] vantrel::client::plugins::analysis::GetAnalysisMetricsRequest analysisMetricsRequest(int intervalMs);

}  // namespace features::plugin_manager::analysis
