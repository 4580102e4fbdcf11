/*
 * Sends the tokenize, dependency parse and relation requests as unary gRPC calls. Each method
 * turns its domain request into a protobuf message, awaits the inherited unaryCall with a fixed
 * method path, and maps the response back to a domain result. The classes add no state of their
 * own, so calls share just what the base stub holds.
 */
#include "features/plugins/data/analysis/analysis_debug_clients.h"

#include "features/plugins/data/analysis/analysis_dependency_wire.h"
#include "features/plugins/data/analysis/analysis_tokenize_wire.h"

namespace features::plugin_manager::analysis {

namespace {

namespace debugwirepb = ::vantrel::client::plugins::analysis;

// The path has gRPC's form, slash, package, service, slash, method. The compiler checks the
// message types but not this text, so a renamed service or method must be changed here by hand.
constexpr core::connection::UnaryMethod<debugwirepb::TokenizeRequest, debugwirepb::TokenizeResponse> kAnalysisTokenizeCall{
    "/vantrel.client.plugins.analysis.AnalysisTokenizeService/Tokenize"};
constexpr core::connection::UnaryMethod<debugwirepb::ParseDependenciesRequest, debugwirepb::ParseDependenciesResponse>
    kAnalysisParseDependenciesCall{"/vantrel.client.plugins.analysis.AnalysisDependencyService/ParseDependencies"};
constexpr core::connection::UnaryMethod<debugwirepb::ExtractRelationsRequest, debugwirepb::ExtractRelationsResponse>
    kAnalysisExtractRelationsCall{"/vantrel.client.plugins.analysis.AnalysisDependencyService/ExtractRelations"};

}  // namespace

QCoro::Task<AnalysisTokenizeResult> AnalysisTokenizeServiceClient::tokenize(AnalysisTokenizeRequest request,
                                                                            core::connection::CallOptions options) const {
  // If the call throws, the exception leaves through the task and the mapping below is not
  // reached. A response that carries an error field is still mapped.
  const auto response = co_await unaryCall(kAnalysisTokenizeCall, analysisTokenizeRequestToPb(request), std::move(options));
  co_return analysisTokenizeResultFromPb(response);
}

QCoro::Task<AnalysisParseDependenciesResult> AnalysisDependencyServiceClient::parseDependencies(
    AnalysisParseDependenciesRequest request, core::connection::CallOptions options) const {
  const auto response =
      co_await unaryCall(kAnalysisParseDependenciesCall, analysisParseDependenciesRequestToPb(request), std::move(options));
  co_return analysisParseDependenciesResultFromPb(response);
}

QCoro::Task<AnalysisExtractRelationsResult> AnalysisDependencyServiceClient::extractRelations(
    AnalysisExtractRelationsRequest request, core::connection::CallOptions options) const {
  const auto response =
      co_await unaryCall(kAnalysisExtractRelationsCall, analysisExtractRelationsRequestToPb(request), std::move(options));
  co_return analysisExtractRelationsResultFromPb(response);
}

}  // namespace features::plugin_manager::analysis
