/*
 * Makes the language detection call: the request is turned into a message, sent through the base
 * class, checked for a reported failure and mapped back to a client model. A status other than OK
 * throws before the answer is looked at.
 */
#include "features/plugins/data/analysis/analysis_language_client.h"

#include "features/plugins/data/analysis/analysis_language_wire.h"
#include "features/plugins/data/analysis/analysis_response_check.h"

namespace features::plugin_manager::analysis {

namespace {

constexpr core::connection::UnaryMethod<::vantrel::client::plugins::analysis::DetectLanguageRequest,
                                        ::vantrel::client::plugins::analysis::DetectLanguageResponse>
    kAnalysisDetectLanguageCall{"/vantrel.client.plugins.analysis.AnalysisLanguageService/DetectLanguage"};

}  // namespace

QCoro::Task<AnalysisLanguageDetection> AnalysisLanguageServiceClient::detectLanguage(
    AnalysisLanguageDetectionRequest request, core::connection::CallOptions options) const {
  // Held in a local because analysisResponseChecked returns a reference to it. The check has to
  // come before the mapping, which does not read the error.
  const auto response =
      co_await unaryCall(kAnalysisDetectLanguageCall, analysisDetectLanguageRequestToPb(request), std::move(options));
  co_return analysisLanguageDetectionFromPb(analysisResponseChecked(response));
}

}  // namespace features::plugin_manager::analysis
