// The speech recognition worker's catalogue answers as the client's models: order kept, unknown
// streaming modes kept as sent, missing fields read as empty.

#include "features/plugins/data/speech_plugins/asr_wire.h"

#include <gtest/gtest.h>

namespace features::plugin_manager::asr_wire {
namespace {

// Each case becomes one wire model in table order, so index i in the answer must match cases[i].
// The case name doubles as the model id, which shows a swapped or dropped entry at once.
TEST(ASRWireCatalogue, ModelsKeepOrderAudioTypesAndStreamingModes) {
  struct Case {
    const char* name;
    int wireMode;
    ASRStreamingMode mode;
  };
  const Case cases[] = {
      {"none", asr_pb::ASR_STREAMING_MODE_NONE, ASRStreamingMode::none},
      {"segmented final", asr_pb::ASR_STREAMING_MODE_SEGMENTED_FINAL, ASRStreamingMode::segmentedFinal},
      {"realtime partial", asr_pb::ASR_STREAMING_MODE_REALTIME_PARTIAL, ASRStreamingMode::realtimePartial},
      {"a mode not known yet", 7, static_cast<ASRStreamingMode>(7)},
  };
  asr_pb::GetASRModelsResponse response;
  for (const auto& c : cases) {
    auto* model = response.add_models();
    model->mutable_definition()->set_model_id(c.name);
    // The enum on the wire is open, so 7 survives the cast and must come out as the client's value
    // 7 rather than fall back to none.
    model->set_streaming_mode(static_cast<asr_pb::ASRStreamingMode>(c.wireMode));
  }
  auto* first = response.mutable_models(0);
  first->mutable_definition()->set_display_name("Whisper");
  // 99 is set without listing a language, so the count has to come from this field.
  first->set_supported_language_count(99);
  first->set_supports_forced_aligner(true);
  first->add_supported_audio_types("wav");
  first->add_supported_audio_types("flac");
  first->set_supports_interim_results(true);
  // A fifth model with nothing set. It must still yield an entry, or positions would no longer
  // line up with the answer.
  response.add_models();
  const auto models = modelsFromWire(response);
  // Four cases plus the bare model make 5. This is an assertion because the indexing below would
  // run past a shorter list.
  ASSERT_EQ(models.size(), 5);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(models[i].modelId, QString::fromUtf8(cases[i].name));
    EXPECT_EQ(models[i].streamingMode, cases[i].mode) << cases[i].name;
  }
  EXPECT_EQ(models[0].displayName, QStringLiteral("Whisper"));
  EXPECT_EQ(models[0].supportedLanguageCount, 99);
  EXPECT_TRUE(models[0].supportsForcedAligner);
  EXPECT_EQ(models[0].supportedAudioTypes, (QStringList{"wav", "flac"}));
  EXPECT_TRUE(models[0].supportsInterimResults);
  // Without a definition or any field.
  EXPECT_TRUE(models[4].modelId.isEmpty());
  EXPECT_TRUE(models[4].displayName.isEmpty());
  EXPECT_EQ(models[4].supportedLanguageCount, 0);
  EXPECT_TRUE(models[4].supportedAudioTypes.isEmpty());
  EXPECT_EQ(models[4].streamingMode, ASRStreamingMode::none);
  // An answer with no models gives an empty list, not one default entry.
  EXPECT_TRUE(modelsFromWire({}).isEmpty());
}

// The first two languages set different flags, one emotion detection and the other dialect, so a
// mix-up between the two would fail.
TEST(ASRWireCatalogue, LanguagesKeepOrderAndTheirFlags) {
  asr_pb::GetSupportedLanguagesResponse response;
  auto* zh = response.add_languages();
  zh->set_language_code("zh-CN");
  zh->set_display_name("中文");
  zh->set_supports_emotion_detection(true);
  auto* yue = response.add_languages();
  yue->set_language_code("yue");
  yue->set_is_dialect(true);
  // The third entry has no field set and must still be kept, with empty text and false flags.
  response.add_languages();
  const auto languages = languagesFromWire(response);
  ASSERT_EQ(languages.size(), 3);
  EXPECT_EQ(languages[0].languageCode, QStringLiteral("zh-CN"));
  EXPECT_EQ(languages[0].displayName, QStringLiteral("中文"));
  EXPECT_TRUE(languages[0].supportsEmotionDetection);
  EXPECT_FALSE(languages[0].isDialect);
  EXPECT_EQ(languages[1].languageCode, QStringLiteral("yue"));
  EXPECT_TRUE(languages[1].displayName.isEmpty());
  EXPECT_TRUE(languages[1].isDialect);
  EXPECT_TRUE(languages[2].languageCode.isEmpty());
  EXPECT_FALSE(languages[2].supportsEmotionDetection);
  EXPECT_TRUE(languagesFromWire({}).isEmpty());
}

}  // namespace
}  // namespace features::plugin_manager::asr_wire
