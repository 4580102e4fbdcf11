// The spaCy card's dependency calls against the dependency service's messages.

#include "features/plugins/data/analysis/analysis_dependency_wire.h"

#include <gtest/gtest.h>

#include "features/plugins/data/analysis/analysis_field_tree.h"

namespace features::plugin_manager::analysis {
namespace {

namespace dependencypb = ::vantrel::client::plugins::analysis;

// Checks the two request mappings field by field, then checks that a default request produces no
// bytes at all.
TEST(AnalysisDependencyWire, RequestsCarryTheCardsChoices) {
  // The morph flag is the one false among four flags, so mixing it up with any of the others would
  // fail. The model is left unset to show that it travels as an empty text.
  const auto parse = analysisParseDependenciesRequestToPb(
      {QStringLiteral("文本"), QStringLiteral("zh"), std::nullopt, true, true, false, true, QStringLiteral("s")});
  EXPECT_EQ(QString::fromStdString(parse.text()), QStringLiteral("文本"));
  EXPECT_EQ(parse.language(), "zh");
  EXPECT_EQ(parse.model_id(), "");
  EXPECT_TRUE(parse.include_pos() && parse.include_lemma() && parse.split_sentences());
  EXPECT_FALSE(parse.include_morph());
  EXPECT_EQ(parse.space_id(), "s");
  // Fields at their default are not written, so an empty serialization shows that the mapping adds
  // no values of its own, such as a preset language or a flag turned on.
  EXPECT_EQ(analysisParseDependenciesRequestToPb({}).SerializeAsString(), std::string());

  struct Case {
    const char* name;
    AnalysisExtractRelationsRequest request;
    int extractorType;
    std::vector<std::string> allowlist;
  };
  // Neither row sets a language, which is why the loop expects an empty one for both. The second
  // row uses an extractor number without a name and expects 7 back unchanged.
  const std::vector<Case> cases{
      {"rule based, allowlist in order",
       {QStringLiteral("t"), std::nullopt, QStringLiteral("m"), AnalysisRelationExtractorType::ruleBased, true, 0.5F,
        {QStringLiteral("works_for"), QStringLiteral("created")}, QStringLiteral("public")},
       dependencypb::RELATION_EXTRACTOR_TYPE_RULE_BASED, {"works_for", "created"}},
      {"unknown extractor kept", {{}, {}, {}, static_cast<AnalysisRelationExtractorType>(7), false, 0, {}, {}}, 7, {}},
  };
  for (const auto& c : cases) {
    const auto wire = analysisExtractRelationsRequestToPb(c.request);
    EXPECT_EQ(QString::fromStdString(wire.text()), c.request.text) << c.name;
    EXPECT_EQ(QString::fromStdString(wire.model_id()), c.request.modelId.value_or(QString())) << c.name;
    EXPECT_EQ(wire.language(), "") << c.name;
    EXPECT_EQ(static_cast<int>(wire.extractor_type()), c.extractorType) << c.name;
    EXPECT_EQ(wire.include_dependencies(), c.request.includeDependencies) << c.name;
    // Exact comparison works here because 0.5 and 0 have exact float values and the mapping does
    // no arithmetic on them.
    EXPECT_EQ(wire.min_confidence(), c.request.minConfidence) << c.name;
    EXPECT_EQ(std::vector<std::string>(wire.predicate_allowlist().begin(), wire.predicate_allowlist().end()), c.allowlist)
        << c.name;
    EXPECT_EQ(QString::fromStdString(wire.space_id()), c.request.spaceId) << c.name;
  }
  EXPECT_EQ(analysisExtractRelationsRequestToPb({}).SerializeAsString(), std::string());
}

// Covers an answer with no result at all and one whose sentences arrive out of index order.
TEST(AnalysisDependencyWire, ParseAnswersKeepTheSentencesInOrderAndAnEmptyParseWhenMissing) {
  const auto missing = analysisParseDependenciesResultFromPb({});
  EXPECT_EQ(missing.result, AnalysisDependencyParse{});
  EXPECT_FALSE(missing.failure.has_value());

  dependencypb::ParseDependenciesResponse response;
  auto* parse = response.mutable_result();
  // The sentence with index 1 is added first on purpose: if the mapping sorted by index, the
  // expected list below would not match.
  auto* second = parse->add_sentences();
  second->set_sentence_index(1);
  second->set_text("B.");
  // The tokens stay empty because just their number reaches the domain model.
  second->add_tokens();
  second->add_tokens();
  // This sentence sets neither index nor tokens, so it must read as index 0 with a token count of
  // 0.
  parse->add_sentences()->set_text("A.");
  parse->set_asset_fingerprint("fp");
  parse->set_model_profile_id("profile");
  const auto result = analysisParseDependenciesResultFromPb(response);
  EXPECT_EQ(result.result.sentences, (QList<AnalysisDependencySentence>{{1, "B.", 2}, {0, "A.", 0}}));
  EXPECT_EQ(result.result.assetFingerprint, "fp");
  EXPECT_EQ(result.result.modelProfileId, "profile");
  // The field tree is compared with one built straight from the same response, so this checks that
  // the whole response is passed on, not how the tree is laid out.
  EXPECT_EQ(result.fields, analysisFieldTree(response));
}

// Checks the triples, the optional parse and the identifying texts of a relation answer, including
// the difference between a missing parse and an empty one.
TEST(AnalysisDependencyWire, RelationAnswersKeepTriplesInOrderAndTellWhetherAParseCame) {
  const auto empty = analysisExtractRelationsResultFromPb({});
  EXPECT_TRUE(empty.triples.isEmpty());
  EXPECT_FALSE(empty.dependencies.has_value());

  dependencypb::ExtractRelationsResponse response;
  auto* triple = response.add_triples();
  triple->mutable_subject()->set_label("Alice");
  triple->set_predicate("vt:works_for");
  triple->mutable_object()->set_label("Vantrel Labs");
  triple->set_confidence(0.75F);
  // Leaves out subject, object and confidence; the triple must still be kept, with empty labels
  // and confidence 0.
  response.add_triples()->set_predicate("p");
  response.mutable_dependencies()->add_sentences()->set_text("s");
  // These texts belong to the answer itself; the nested parse has fields of the same names, and
  // the response's own values must be the ones that end up in the result.
  response.set_asset_fingerprint("rfp");
  response.set_model_profile_id("rp");
  const auto result = analysisExtractRelationsResultFromPb(response);
  EXPECT_EQ(result.triples,
            (QList<AnalysisRelationTriple>{{"Alice", "vt:works_for", "Vantrel Labs", 0.75F}, {{}, "p", {}, 0}}));
  ASSERT_TRUE(result.dependencies.has_value());
  EXPECT_EQ(result.dependencies->sentences, (QList<AnalysisDependencySentence>{{0, "s", 0}}));
  EXPECT_EQ(result.assetFingerprint, "rfp");
  EXPECT_EQ(result.modelProfileId, "rp");
  EXPECT_EQ(result.fields, analysisFieldTree(response));

  dependencypb::ExtractRelationsResponse bare;
  // Calling the mutable getter marks the parse as present without filling it. The result must then
  // hold an empty parse instead of nullopt.
  bare.mutable_dependencies();
  EXPECT_EQ(analysisExtractRelationsResultFromPb(bare).dependencies, AnalysisDependencyParse{});
}

// A failure and data in the same answer must both arrive, so each case adds one empty sentence or
// triple beside the error and counts it afterwards.
TEST(AnalysisDependencyWire, AnswersReportingAFailureKeepItBesideWhatCame) {
  dependencypb::ParseDependenciesResponse parse;
  parse.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_INVALID_REQUEST);
  parse.mutable_result()->add_sentences();
  const auto parsed = analysisParseDependenciesResultFromPb(parse);
  EXPECT_TRUE(parsed.failure.has_value());
  EXPECT_EQ(parsed.result.sentences.size(), 1);

  dependencypb::ExtractRelationsResponse relations;
  // The error message is present here but carries the success code, which must not be reported as
  // a failure.
  relations.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_SUCCESS);
  EXPECT_FALSE(analysisExtractRelationsResultFromPb(relations).failure.has_value());
  relations.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_INVALID_REQUEST);
  relations.add_triples();
  const auto extracted = analysisExtractRelationsResultFromPb(relations);
  EXPECT_TRUE(extracted.failure.has_value());
  EXPECT_EQ(extracted.triples.size(), 1);
}

}  // namespace
}  // namespace features::plugin_manager::analysis
