#pragma once

// The mapping between the language detection card's call and the language service's messages.
// Texts travel as UTF-8; an absent model is an empty text.

#include "features/plugins/domain/analysis/analysis_language_models.h"
#include "vantrel/client/plugins/analysis/analysis_language.pb.h"

namespace features::plugin_manager::analysis {

[[nodiscard]] vantrel::client::plugins::analysis::DetectLanguageRequest analysisDetectLanguageRequestToPb(
    const AnalysisLanguageDetectionRequest& request);
[[nodiscard]] AnalysisLanguageDetection analysisLanguageDetectionFromPb(
    const vantrel::client::plugins::analysis::DetectLanguageResponse& response);

}  // namespace features::plugin_manager::analysis
