// The tokenize call against the tokenize service's messages.

#include "features/plugins/data/analysis/analysis_tokenize_wire.h"

#include <gtest/gtest.h>

#include "features/plugins/data/analysis/analysis_field_tree.h"

namespace features::plugin_manager::analysis {
namespace {

namespace tokenizepb = ::vantrel::client::plugins::analysis;

// The case name is streamed into each check in the loop, so a failed expectation tells which row
// broke.
TEST(AnalysisTokenizeWire, RequestsCarryTheCardsChoicesAndFeaturesInOrder) {
  struct Case {
    const char* name;
    AnalysisTokenizeRequest request;
    const char* language;
    const char* modelId;
    std::vector<int> features;
  };
  // Rows fill the request by position, so reordering its members could shift a value into a
  // neighbour of the same type, such as one flag into another, without a compile error. The last
  // row casts 9 to a feature to pin that the mapping passes the number on instead of dropping it.
  const std::vector<Case> cases{
      {"hinted",
       {QStringLiteral("文本"), QStringLiteral("zh"), true, false, 2, 8,
        {AnalysisFeature::keywords, AnalysisFeature::tokenize}, QStringLiteral("m1"), true, QStringLiteral("public")},
       "zh", "m1", {tokenizepb::ANALYSIS_FEATURE_KEYWORDS, tokenizepb::ANALYSIS_FEATURE_TOKENIZE}},
      {"detected, default model",
       {QStringLiteral("t"), std::nullopt, false, true, 0, 0, {AnalysisFeature::detectLanguage}, std::nullopt, false,
        QStringLiteral("s")},
       "", "", {tokenizepb::ANALYSIS_FEATURE_DETECT_LANG}},
      {"unknown feature kept", {{}, {}, false, false, 0, 0, {static_cast<AnalysisFeature>(9)}, {}, false, {}}, "", "", {9}},
  };
  for (const auto& c : cases) {
    const auto wire = analysisTokenizeRequestToPb(c.request);
    EXPECT_EQ(QString::fromStdString(wire.text()), c.request.text) << c.name;
    EXPECT_EQ(wire.language(), c.language) << c.name;
    EXPECT_EQ(wire.model_id(), c.modelId) << c.name;
    EXPECT_EQ(wire.include_pos(), c.request.includePos) << c.name;
    EXPECT_EQ(wire.include_stopwords(), c.request.includeStopwords) << c.name;
    EXPECT_EQ(wire.min_token_length(), c.request.minTokenLength) << c.name;
    EXPECT_EQ(wire.max_token_length(), c.request.maxTokenLength) << c.name;
    EXPECT_EQ(wire.enforce_length_filter(), c.request.enforceLengthFilter) << c.name;
    EXPECT_EQ(QString::fromStdString(wire.space_id()), c.request.spaceId) << c.name;
    // Features are compared as plain integers, which checks their order and lets the row with 9 be
    // compared like the others. The first row lists keywords before tokenize and must stay that
    // way round.
    EXPECT_EQ(std::vector<int>(wire.features().begin(), wire.features().end()), c.features) << c.name;
  }
  // A default request must serialize to zero bytes. Protobuf leaves out unset fields, so this
  // catches a mapping that marks a field with explicit presence as set although the request holds
  // nothing for it.
  EXPECT_EQ(analysisTokenizeRequestToPb({}).SerializeAsString(), std::string());
}

TEST(AnalysisTokenizeWire, AnswersKeepTokensEntitiesAndKeywordsInOrderAndTheWholeAnswer) {
  const auto empty = analysisTokenizeResultFromPb({});
  EXPECT_TRUE(empty.tokens.isEmpty() && empty.entities.isEmpty() && empty.keywords.isEmpty());
  // Even an empty answer gets its field tree, equal to the one built from an empty message.
  EXPECT_EQ(empty.fields, analysisFieldTree(tokenizepb::TokenizeResponse{}));
  EXPECT_FALSE(empty.failure.has_value());

  tokenizepb::TokenizeResponse response;
  auto* first = response.add_tokens();
  first->set_text("文本");
  first->set_start(2);
  first->set_end(4);
  first->set_pos_tag("NOUN");
  first->set_is_stopword(true);
  first->set_weight(0.5F);
  // The token type is written as a bare number and expected back as 42, so the result keeps the
  // number itself.
  first->set_token_type(static_cast<tokenizepb::TokenType>(42));
  first->add_synonyms("文字");
  first->add_synonyms("正文");
  first->set_is_length_valid(true);
  // Only the text is set on this second token, so its other members must read back as zero, false
  // or empty, and it must stay behind the first.
  response.add_tokens()->set_text("zero");
  auto* entity = response.add_entities();
  entity->set_text("上海");
  entity->set_label("GPE");
  entity->set_type("LOC");
  entity->set_score(0.75F);
  response.add_entities()->set_text("b");
  auto* keyword = response.add_keywords();
  keyword->set_text("k");
  keyword->set_score(0.25F);
  keyword->set_count(3);
  response.set_detected_language("zh");
  response.set_processing_time_us(1500);
  response.set_tokenizer_type("jieba");
  const auto result = analysisTokenizeResultFromPb(response);
  // Exact comparison of the floats works because 0.5, 0.75 and 0.25 have exact binary forms; a
  // value such as 0.1 would need the same float type on both sides.
  EXPECT_EQ(result.tokens, (QList<AnalysisToken>{{QStringLiteral("文本"), 2, 4, "NOUN", true, 0.5F, 42,
                                                  {QStringLiteral("文字"), QStringLiteral("正文")}, true},
                                                 {"zero", 0, 0, {}, false, 0, 0, {}, false}}));
  EXPECT_EQ(result.entities, (QList<AnalysisEntity>{{QStringLiteral("上海"), 0, 0, "GPE", "LOC", 0.75F}, {"b"}}));
  EXPECT_EQ(result.keywords, (QList<AnalysisKeyword>{{"k", 0.25F, 3}}));
  EXPECT_EQ(result.detectedLanguage, "zh");
  EXPECT_EQ(result.processingTimeUs, 1500);
  EXPECT_EQ(result.tokenizerType, "jieba");
  EXPECT_EQ(result.fields, analysisFieldTree(response));
  EXPECT_FALSE(result.failure.has_value());
}

TEST(AnalysisTokenizeWire, AnAnswerReportingAFailureKeepsItBesideWhatCame) {
  tokenizepb::TokenizeResponse success;
  // An error message that is present but carries the success code is no failure: the code decides,
  // not the presence of the error.
  success.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_SUCCESS);
  EXPECT_FALSE(analysisTokenizeResultFromPb(success).failure.has_value());

  tokenizepb::TokenizeResponse failed;
  failed.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_INVALID_REQUEST);
  // The token is added to a failed answer to pin that a failure does not discard the data that
  // came with it.
  failed.add_tokens()->set_text("kept");
  const auto result = analysisTokenizeResultFromPb(failed);
  ASSERT_TRUE(result.failure.has_value());
  EXPECT_EQ(result.tokens.size(), 1);
}

}  // namespace
}  // namespace features::plugin_manager::analysis
