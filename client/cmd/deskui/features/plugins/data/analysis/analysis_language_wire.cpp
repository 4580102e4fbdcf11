/*
 * Copies language detection requests and answers field by field between the client's structs and
 * the protobuf messages. The answer's error is not read here, so a caller has to check it before
 * mapping.
 */
#include "features/plugins/data/analysis/analysis_language_wire.h"

namespace features::plugin_manager::analysis {

namespace {
namespace langwirepb = ::vantrel::client::plugins::analysis;
}  // namespace

langwirepb::DetectLanguageRequest analysisDetectLanguageRequestToPb(const AnalysisLanguageDetectionRequest& in) {
  langwirepb::DetectLanguageRequest out;
  out.set_text(in.text.toStdString());
  out.set_confidence_threshold(in.confidenceThreshold);
  // A missing model and an explicitly empty one look the same on the wire.
  out.set_model_id(in.modelId.value_or(QString()).toStdString());
  return out;
}

AnalysisLanguageDetection analysisLanguageDetectionFromPb(const langwirepb::DetectLanguageResponse& response) {
  AnalysisLanguageDetection out{QString::fromStdString(response.language()), QString::fromStdString(response.code()),
                                response.confidence(), QString::fromStdString(response.script()), {}};
  // An answer without scores leaves the list empty.
  for (const auto& score : response.all_languages()) {
    out.allLanguages.append(
        {QString::fromStdString(score.language()), QString::fromStdString(score.code()), score.confidence()});
  }
  return out;
}

}  // namespace features::plugin_manager::analysis
