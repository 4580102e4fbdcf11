/*
 * Sends one chunk split request to the chunk service and turns the answer into the app's result:
 * the wire functions convert both ways, and the response check sits between the call and the
 * conversion.
 */
#include "features/plugins/data/analysis/analysis_chunk_client.h"

#include "features/plugins/data/analysis/analysis_chunk_wire.h"
#include "features/plugins/data/analysis/analysis_response_check.h"

namespace features::plugin_manager::analysis {

namespace {

constexpr core::connection::UnaryMethod<::vantrel::client::plugins::analysis::ChunkSplitRequest,
                                        ::vantrel::client::plugins::analysis::ChunkSplitResponse>
    kAnalysisChunkSplitCall{"/vantrel.client.plugins.analysis.AnalysisChunkService/ChunkSplit"};

}  // namespace

QCoro::Task<AnalysisChunkSplitResult> AnalysisChunkServiceClient::chunkSplit(
    AnalysisChunkSplitRequest request, core::connection::CallOptions options) const {
  const auto response =
      co_await unaryCall(kAnalysisChunkSplitCall, analysisChunkSplitRequestToPb(request), std::move(options));
  // The check has to come before the conversion; otherwise a failure reported in the answer would
  // be returned as an ordinary result.
  co_return analysisChunkSplitResultFromPb(analysisResponseChecked(response));
}

}  // namespace features::plugin_manager::analysis
