#include "features/plugins/data/analysis/analysis_debug_clients.h"

#include "features/plugins/data/analysis/analysis_tokenize_wire.h"

namespace features::plugin_manager::analysis {

namespace {

namespace debugwirepb = ::vantrel::client::plugins::analysis;

constexpr core::connection::UnaryMethod<debugwirepb::TokenizeRequest, debugwirepb::TokenizeResponse> kAnalysisTokenizeCall{
    "/vantrel.client.plugins.analysis.AnalysisTokenizeService/Tokenize"};

}  // namespace

QCoro::Task<AnalysisTokenizeResult> AnalysisTokenizeServiceClient::tokenize(AnalysisTokenizeRequest request,
                                                                            core::connection::CallOptions options) const {
  const auto response = co_await unaryCall(kAnalysisTokenizeCall, analysisTokenizeRequestToPb(request), std::move(options));
  co_return analysisTokenizeResultFromPb(response);
}

}  // namespace features::plugin_manager::analysis
