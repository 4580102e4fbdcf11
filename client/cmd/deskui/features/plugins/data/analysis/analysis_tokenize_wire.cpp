/*
 * Turns a tokenize request into its message and an answer into one result holding tokens,
 * entities, keywords and the field tree. A failure reported by the answer is stored in the result
 * instead of being thrown, so a caller has to look at it before relying on the lists. Features
 * cross by number, which the assertions below guard.
 */
#include "features/plugins/data/analysis/analysis_tokenize_wire.h"

#include "core/services/public_failure_wire.h"
#include "features/plugins/data/analysis/analysis_field_tree.h"
#include "protocol/common/wire.h"

namespace features::plugin_manager::analysis {

namespace {

namespace tokenizewirepb = ::vantrel::client::plugins::analysis;

// The request casts features straight to the protocol's enum, so the numbers of both enums must
// agree. A mismatch stops the build here instead of asking the worker for a different feature; a
// new feature needs its own line.
static_assert(static_cast<int>(AnalysisFeature::unspecified) == tokenizewirepb::ANALYSIS_FEATURE_UNSPECIFIED);
static_assert(static_cast<int>(AnalysisFeature::tokenize) == tokenizewirepb::ANALYSIS_FEATURE_TOKENIZE);
static_assert(static_cast<int>(AnalysisFeature::keywords) == tokenizewirepb::ANALYSIS_FEATURE_KEYWORDS);
static_assert(static_cast<int>(AnalysisFeature::entities) == tokenizewirepb::ANALYSIS_FEATURE_ENTITIES);
static_assert(static_cast<int>(AnalysisFeature::detectLanguage) == tokenizewirepb::ANALYSIS_FEATURE_DETECT_LANG);

using protocol::common::fromStd;

}  // namespace

tokenizewirepb::TokenizeRequest analysisTokenizeRequestToPb(const AnalysisTokenizeRequest& in) {
  tokenizewirepb::TokenizeRequest out;
  out.set_text(in.text.toStdString());
  // A missing language is sent as an empty text, and the same goes for the model below.
  out.set_language(in.language.value_or(QString()).toStdString());
  out.set_include_pos(in.includePos);
  out.set_include_stopwords(in.includeStopwords);
  out.set_min_token_length(in.minTokenLength);
  out.set_max_token_length(in.maxTokenLength);
  for (const auto feature : in.features) {
    out.add_features(static_cast<tokenizewirepb::AnalysisFeature>(feature));
  }
  out.set_model_id(in.modelId.value_or(QString()).toStdString());
  out.set_enforce_length_filter(in.enforceLengthFilter);
  out.set_space_id(in.spaceId.toStdString());
  return out;
}

AnalysisTokenizeResult analysisTokenizeResultFromPb(const tokenizewirepb::TokenizeResponse& response) {
  AnalysisTokenizeResult result;
  for (const auto& token : response.tokens()) {
    QStringList synonyms;
    for (const auto& synonym : token.synonyms()) {
      synonyms.append(fromStd(synonym));
    }
    // Filled by position, so the order has to follow the struct's declaration. The token type
    // stays a plain number, which lets values without a name pass through, and start and end are
    // copied without conversion.
    result.tokens.append({fromStd(token.text()), token.start(), token.end(), fromStd(token.pos_tag()),
                          token.is_stopword(), token.weight(), static_cast<int>(token.token_type()), synonyms,
                          token.is_length_valid()});
  }
  result.detectedLanguage = fromStd(response.detected_language());
  result.processingTimeUs = response.processing_time_us();
  result.tokenizerType = fromStd(response.tokenizer_type());
  for (const auto& entity : response.entities()) {
    result.entities.append({fromStd(entity.text()), entity.start(), entity.end(), fromStd(entity.label()),
                            fromStd(entity.type()), entity.score()});
  }
  for (const auto& keyword : response.keywords()) {
    result.keywords.append({fromStd(keyword.text()), keyword.score(), keyword.count()});
  }
  result.fields = analysisFieldTree(response);
  // Checked last, so whatever the answer carried besides its error is already in the result.
  // Without a failure the member keeps its default.
  if (core::services::hasFailure(response)) {
    result.failure = core::services::commonPublicFailureFromError(response.error());
  }
  return result;
}

}  // namespace features::plugin_manager::analysis
