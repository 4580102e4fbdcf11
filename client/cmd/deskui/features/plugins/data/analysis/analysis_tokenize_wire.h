#pragma once

// The mapping between the tokenize call and the tokenize service's messages. Texts travel as
// UTF-8; an absent language or model is an empty text.

#include "features/plugins/domain/analysis/analysis_tokenize_models.h"
#include "vantrel/client/plugins/analysis/analysis_tokenize.pb.h"

namespace features::plugin_manager::analysis {

[[nodiscard]] vantrel::client::plugins::analysis::TokenizeRequest analysisTokenizeRequestToPb(
    const AnalysisTokenizeRequest& request);
[[nodiscard]] AnalysisTokenizeResult analysisTokenizeResultFromPb(
    const vantrel::client::plugins::analysis::TokenizeResponse& response);

}  // namespace features::plugin_manager::analysis
