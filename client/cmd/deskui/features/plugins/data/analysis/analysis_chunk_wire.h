#pragma once

// The mapping between the chunk split card's call and the chunk service's messages. Texts travel
// as UTF-8; an absent language or model is an empty text.

#include "features/plugins/domain/analysis/analysis_chunk_models.h"
#include "vantrel/client/plugins/analysis/analysis_chunk.pb.h"

namespace features::plugin_manager::analysis {

[[nodiscard]] vantrel::client::plugins::analysis::ChunkSplitRequest analysisChunkSplitRequestToPb(
    const AnalysisChunkSplitRequest& request);
[[nodiscard]] AnalysisChunkSplitResult analysisChunkSplitResultFromPb(
    const vantrel::client::plugins::analysis::ChunkSplitResponse& response);

}  // namespace features::plugin_manager::analysis
