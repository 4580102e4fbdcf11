// The translation worker's answers read into the pages' models, and their requests built from them.

#include "features/plugins/data/embedding_plugins/translation_wire.h"

#include <gtest/gtest.h>

#include "core/services/public_failure_wire.h"

namespace features::plugin_manager {
namespace {

namespace common = ::vantrel::client::common;

// Builds an error with the given code and an internal-looking text, so a test can tell whether
// that text reaches the outcome.
common::Error wireError(common::ErrorCode code) {
  common::Error error;
  error.set_code(code);
  error.set_message("Traceback: worker crashed");
  return error;
}

// Covers the three requests built from input: a single translation with and without a source, a
// batch, and a detection. The Chinese text also shows that characters outside ASCII reach the wire
// as UTF-8.
TEST(TranslationWire, ATranslationSendsASourceOnlyWhenChosen) {
  const auto automatic = translateRequestToWire({QStringLiteral("你好"), std::nullopt, QStringLiteral("eng_Latn")});
  EXPECT_EQ(automatic.text(), "你好");
  EXPECT_EQ(automatic.target_language(), "eng_Latn");
  EXPECT_FALSE(automatic.has_source_language());
  // An empty chosen source still travels: only "none" means automatic.
  for (const char* source : {"zho_Hans", ""}) {
    // Both passes need the field to be present; the empty source would fail if the mapping tested
    // for empty text instead of for a value.
    const auto chosen = translateRequestToWire({QStringLiteral("x"), QString::fromLatin1(source), QString()});
    ASSERT_TRUE(chosen.has_source_language()) << source;
    EXPECT_EQ(chosen.source_language(), source);
  }
  // The repeated, unsorted texts would expose any merging or sorting.
  const auto batch = translateBatchRequestToWire({QStringLiteral("7"), {"b", "a", "b"}, QStringLiteral("eng_Latn")});
  EXPECT_EQ(batch.request_id(), "7");
  EXPECT_EQ(std::vector<std::string>(batch.texts().begin(), batch.texts().end()),
            (std::vector<std::string>{"b", "a", "b"}));
  // The batch mapping sets no source, so the field reads empty.
  EXPECT_TRUE(batch.source_language().empty());
  EXPECT_EQ(detectLanguageRequestToWire(QStringLiteral("hej")).text(), "hej");
}

// A translation fails on a failure code only; a batch or the models on any error at all.
TEST(TranslationWire, WhichErrorsFailAnAnswer) {
  // The two flags are kept apart because the same error can fail a batch and yet leave a
  // translation standing.
  struct Case {
    const char* name;
    std::optional<common::ErrorCode> code;
    bool translationFails;
    bool batchAndModelsFail;
  };
  // The unspecified and success rows are where the two rules part: the error message is present
  // but its code is not a failure. An absent error fails neither, and the last two rows fail both.
  const Case cases[] = {
      {"no error", std::nullopt, false, false},
      {"unspecified", common::ERROR_CODE_UNSPECIFIED, false, true},
      {"success", common::ERROR_CODE_SUCCESS, false, true},
      {"internal", common::ERROR_CODE_INTERNAL_ERROR, true, true},
      {"unknown number", static_cast<common::ErrorCode>(98765), true, true},
  };
  for (const auto& c : cases) {
    translation_pb::TranslateResponse single;
    single.set_translated_text("hello");
    translation_pb::TranslateBatchResponse batch;
    translation_pb::GetTranslationModelsResponse models;
    // Without a code no error message is created at all, which the presence checks see as no
    // error.
    if (c.code) {
      *single.mutable_error() = wireError(*c.code);
      *batch.mutable_error() = wireError(*c.code);
      *models.mutable_error() = wireError(*c.code);
    }
    const auto outcome = translationOutcomeFromWire(single);
    EXPECT_EQ(outcome.error.has_value(), c.translationFails) << c.name;
    // The text is expected in all five cases, so a failure must not blank what the worker sent.
    EXPECT_EQ(outcome.translatedText, QStringLiteral("hello")) << c.name;
    const auto batchOutcome = translationBatchOutcomeFromWire(batch);
    EXPECT_EQ(batchOutcome.error.has_value(), c.batchAndModelsFail) << c.name;
    EXPECT_EQ(translationModelsFromWire(models).error.has_value(), c.batchAndModelsFail) << c.name;
    if (batchOutcome.error) {
      // The batch error must be the public wording for that error, and the next check makes sure
      // the worker's own text is not part of it.
      EXPECT_EQ(*batchOutcome.error, core::services::safePublicMessage(batch.error())) << c.name;
      EXPECT_FALSE(batchOutcome.error->contains(QStringLiteral("Traceback"))) << c.name;
    }
  }
}

// Runs the five reply mappings on partly filled messages, so a field left unset shows up as empty,
// zero or false rather than as a missing entry.
TEST(TranslationWire, AnswersKeepTheirOrderAndMissingFieldsReadEmpty) {
  translation_pb::TranslateResponse single;
  single.set_detected_source_language("zho_Hans");
  // Above the signed 32-bit maximum of 2147483647, so a narrowed time would not compare equal.
  single.set_processing_time_ms(3000000000LL);
  const auto outcome = translationOutcomeFromWire(single);
  EXPECT_TRUE(outcome.translatedText.isEmpty());
  EXPECT_EQ(outcome.detectedSourceLanguage, QStringLiteral("zho_Hans"));
  EXPECT_EQ(outcome.processingTimeMs, 3000000000LL);

  translation_pb::TranslateBatchResponse batch;
  batch.add_results()->set_translated_text("b");
  // The blank result sits in the middle on purpose of order: dropping it would move "a" from the
  // third place to the second.
  batch.add_results();
  batch.add_results()->set_translated_text("a");
  batch.set_processing_time_ms(7);
  const auto batchOutcome = translationBatchOutcomeFromWire(batch);
  EXPECT_EQ(batchOutcome.translatedTexts, (QStringList{"b", "", "a"}));
  EXPECT_EQ(batchOutcome.processingTimeMs, 7);

  translation_pb::DetectLanguageResponse detection;
  auto* first = detection.add_detected_languages();
  first->set_language_code("zho_Hans");
  first->set_confidence(0.875F);
  first->set_name("Chinese");
  // Given a code but no confidence or name, so it must read as 0 and empty while staying second in
  // the list.
  detection.add_detected_languages()->set_language_code("jpn_Jpan");
  const auto candidates = languageDetectionFromWire(detection).candidates;
  ASSERT_EQ(candidates.size(), 2);
  EXPECT_EQ(candidates[0].name, QStringLiteral("Chinese"));
  EXPECT_FLOAT_EQ(candidates[0].confidence, 0.875F);
  EXPECT_EQ(candidates[1].languageCode, QStringLiteral("jpn_Jpan"));
  EXPECT_FLOAT_EQ(candidates[1].confidence, 0.0F);
  EXPECT_TRUE(candidates[1].name.isEmpty());

  translation_pb::GetTranslationLanguagesResponse languages;
  // A language with a name and no code is kept as well; it comes first and has an empty code.
  languages.add_languages()->set_name("Nameless");
  auto* english = languages.add_languages();
  english->set_language_code("eng_Latn");
  english->set_name("English");
  const auto read = translationLanguagesFromWire(languages);
  ASSERT_EQ(read.size(), 2);
  EXPECT_TRUE(read[0].languageCode.isEmpty());
  EXPECT_EQ(read[1].languageCode, QStringLiteral("eng_Latn"));

  translation_pb::GetTranslationModelsResponse models;
  // This model gets a count but no definition, which the mapping has to read without losing the
  // count.
  models.add_models()->set_supported_language_count(3);
  auto* full = models.add_models();
  full->mutable_definition()->set_model_id("nllb");
  full->mutable_definition()->set_display_name("NLLB");
  full->mutable_definition()->set_description("many languages");
  full->mutable_definition()->set_parameter_size_label("600M");
  full->set_supported_language_count(200);
  full->set_supports_auto_detect(true);
  const auto list = translationModelsFromWire(models).models;
  ASSERT_EQ(list.size(), 2);
  // A model without its definition reads as one of empty names.
  EXPECT_TRUE(list[0].modelId.isEmpty());
  EXPECT_EQ(list[0].supportedLanguageCount, 3);
  EXPECT_FALSE(list[0].supportsAutoDetect);
  // The second model has all its fields set, so a swap among the texts copied by position would be
  // caught here.
  EXPECT_EQ(list[1].modelId, QStringLiteral("nllb"));
  EXPECT_EQ(list[1].displayName, QStringLiteral("NLLB"));
  EXPECT_EQ(list[1].description, QStringLiteral("many languages"));
  EXPECT_EQ(list[1].parameterSizeLabel, QStringLiteral("600M"));
  EXPECT_EQ(list[1].supportedLanguageCount, 200);
  EXPECT_TRUE(list[1].supportsAutoDetect);
}

}  // namespace
}  // namespace features::plugin_manager
