/*
 * Maps the dependency service's requests and answers between domain structs and protobuf messages.
 * Both answers go through the same two helpers, one for the parse and one for the failure, so a
 * parse reads the same whether it came alone or beside extracted relations. A reported failure
 * does not replace the data: triples, parse and field tree are filled in either way.
 */
#include "features/plugins/data/analysis/analysis_dependency_wire.h"

#include "core/services/public_failure_wire.h"
#include "features/plugins/data/analysis/analysis_field_tree.h"
#include "protocol/common/wire.h"

namespace features::plugin_manager::analysis {

namespace {

namespace dependencywirepb = ::vantrel::client::plugins::analysis;

// The extractor type is cast by number when a request is built. These checks stop the build if
// either enum is renumbered, where the cast would otherwise send a different extractor without
// notice.
static_assert(static_cast<int>(AnalysisRelationExtractorType::unspecified) ==
              dependencywirepb::RELATION_EXTRACTOR_TYPE_UNSPECIFIED);
static_assert(static_cast<int>(AnalysisRelationExtractorType::ruleBased) ==
              dependencywirepb::RELATION_EXTRACTOR_TYPE_RULE_BASED);
static_assert(static_cast<int>(AnalysisRelationExtractorType::modelBased) ==
              dependencywirepb::RELATION_EXTRACTOR_TYPE_MODEL_BASED);

using protocol::common::fromStd;

// Keeps the sentences in wire order and takes the index from the message, not from the position.
// Of the tokens just the count is kept: a sentence with index 1, text "B." and two tokens becomes
// {1, "B.", 2}.
AnalysisDependencyParse dependencyParseFromPb(const dependencywirepb::DependencyParseResult& parse) {
  AnalysisDependencyParse out;
  for (const auto& sentence : parse.sentences()) {
    out.sentences.append({sentence.sentence_index(), fromStd(sentence.text()), sentence.tokens_size()});
  }
  out.assetFingerprint = fromStd(parse.asset_fingerprint());
  out.modelProfileId = fromStd(parse.model_profile_id());
  return out;
}

// A template because the two response types share no typed base with error(). An error that
// hasFailure does not count as a failure gives nullopt, such as one with the success code.
template <class Response>
std::optional<core::services::CommonPublicFailure> dependencyFailureOf(const Response& response) {
  if (core::services::hasFailure(response)) {
    return core::services::commonPublicFailureFromError(response.error());
  }
  return std::nullopt;
}

}  // namespace

dependencywirepb::ParseDependenciesRequest analysisParseDependenciesRequestToPb(const AnalysisParseDependenciesRequest& in) {
  dependencywirepb::ParseDependenciesRequest out;
  out.set_text(in.text.toStdString());
  // An unset language and an empty one both go out as an empty text, so the service cannot tell
  // them apart.
  out.set_language(in.language.value_or(QString()).toStdString());
  out.set_model_id(in.modelId.value_or(QString()).toStdString());
  out.set_include_pos(in.includePos);
  out.set_include_lemma(in.includeLemma);
  out.set_include_morph(in.includeMorph);
  out.set_split_sentences(in.splitSentences);
  out.set_space_id(in.spaceId.toStdString());
  return out;
}

AnalysisParseDependenciesResult analysisParseDependenciesResultFromPb(
    const dependencywirepb::ParseDependenciesResponse& response) {
  // An absent result needs no check: protobuf then returns the default message, which maps to an
  // empty parse. The values follow the member order of the result struct.
  return {dependencyParseFromPb(response.result()), analysisFieldTree(response), dependencyFailureOf(response)};
}

dependencywirepb::ExtractRelationsRequest analysisExtractRelationsRequestToPb(const AnalysisExtractRelationsRequest& in) {
  dependencywirepb::ExtractRelationsRequest out;
  out.set_text(in.text.toStdString());
  out.set_language(in.language.value_or(QString()).toStdString());
  out.set_model_id(in.modelId.value_or(QString()).toStdString());
  // The cast does not check the range, so a number without a name, such as 7, is sent as it is.
  out.set_extractor_type(static_cast<dependencywirepb::RelationExtractorType>(in.extractorType));
  out.set_include_dependencies(in.includeDependencies);
  out.set_min_confidence(in.minConfidence);
  for (const auto& predicate : in.predicateAllowlist) {
    out.add_predicate_allowlist(predicate.toStdString());
  }
  out.set_space_id(in.spaceId.toStdString());
  return out;
}

AnalysisExtractRelationsResult analysisExtractRelationsResultFromPb(
    const dependencywirepb::ExtractRelationsResponse& response) {
  AnalysisExtractRelationsResult result;
  for (const auto& triple : response.triples()) {
    // A triple without subject or object yields empty labels, since the getters fall back to
    // default messages.
    result.triples.append({fromStd(triple.subject().label()), fromStd(triple.predicate()),
                           fromStd(triple.object().label()), triple.confidence()});
  }
  // Presence has to be tested here, because dependencies() returns an empty message when none was
  // sent. Without the test, "no parse came" would look like "an empty parse came".
  if (response.has_dependencies()) {
    result.dependencies = dependencyParseFromPb(response.dependencies());
  }
  result.assetFingerprint = fromStd(response.asset_fingerprint());
  result.modelProfileId = fromStd(response.model_profile_id());
  result.fields = analysisFieldTree(response);
  result.failure = dependencyFailureOf(response);
  return result;
}

}  // namespace features::plugin_manager::analysis
