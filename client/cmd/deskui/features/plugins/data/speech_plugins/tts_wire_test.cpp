// The speech synthesis worker's messages against the client's models: what a synthesis sends in
// each mode, and what the stream and the catalogue answers become, with unknown numbers kept and
// missing fields read as empty.

#include "features/plugins/data/speech_plugins/tts_wire.h"

#include <gtest/gtest.h>

namespace features::plugin_manager::tts_wire {
namespace {

// Fills the item lists of all three modes whatever mode is asked for. A converter that sent more
// than the chosen mode's items would then be caught, which a request with one filled list could
// not show.
TTSSynthesizeRequest sampleRequest(TTSSynthesisMode mode) {
  TTSSynthesizeRequest request;
  request.requestId = QStringLiteral("r-1");
  request.encoding = TTSAudioEncoding::wav;
  request.speed = 1.3;
  request.mode = mode;
  request.customVoiceItems = {{"一", "zh", "Vivian", "soft"}, {"two", "en", "Ryan", ""}};
  request.voiceDesignItems = {{"d1", "zh", "warm"}, {"d2", "en", "cold"}};
  request.voiceCloneItems = {{"c1", "zh"}, {"c2", "en"}};
  // The reference text and vector flag are set too, but reference audio is left out, so tests that
  // need it add it themselves.
  request.referenceText = QStringLiteral("ref");
  request.xVectorOnlyMode = true;
  // Given by position: sampling, top k, top p, temperature, repetition penalty, token limit,
  // non-streaming.
  request.generationParams = {true, 50, 0.9, 0.7, 1.05, 2048, true};
  return request;
}

// Converts the same full request once per mode and checks which oneof alternative is set, then its
// texts in order. The parameters must arrive in each mode that has a place for them.
TEST(TTSWireRequest, EachModeSendsOnlyItsItemsInOrderWithTheParameters) {
  struct Case {
    TTSSynthesisMode mode;
    tts_pb::SynthesizeRequest::ModeCase wire;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {TTSSynthesisMode::customVoice, tts_pb::SynthesizeRequest::kCustomVoice, {"一", "two"}},
      {TTSSynthesisMode::voiceDesign, tts_pb::SynthesizeRequest::kVoiceDesign, {"d1", "d2"}},
      {TTSSynthesisMode::voiceClone, tts_pb::SynthesizeRequest::kVoiceClone, {"c1", "c2"}},
      {TTSSynthesisMode::none, tts_pb::SynthesizeRequest::MODE_NOT_SET, {}},
  };
  for (const auto& c : cases) {
    const auto wire = synthesizeRequestToWire(sampleRequest(c.mode));
    const int mode = static_cast<int>(c.mode);
    EXPECT_EQ(wire.request_id(), "r-1") << mode;
    EXPECT_EQ(wire.options().encoding(), tts_pb::AUDIO_ENCODING_WAV) << mode;
    // The speed starts as 1.3 in the client and is narrowed for the wire, so it is compared as a
    // float.
    EXPECT_FLOAT_EQ(wire.options().speed(), 1.3F) << mode;
    // The options have a voice id of their own, which the converter leaves unset; speakers travel
    // on the items.
    EXPECT_TRUE(wire.options().voice_id().empty()) << mode;
    // Stops here on a wrong mode, since the switch below reads the message of the expected one and
    // would otherwise see defaults.
    ASSERT_EQ(wire.mode_case(), c.wire) << mode;
    std::vector<std::string> texts;
    // Points into wire, which lives until the end of this loop pass. It stays null for the mode
    // without parameters.
    const tts_pb::GenerationParams* params = nullptr;
    switch (c.wire) {
      case tts_pb::SynthesizeRequest::kCustomVoice:
        for (const auto& item : wire.custom_voice().items()) texts.push_back(item.text());
        EXPECT_EQ(wire.custom_voice().items(0).speaker(), "Vivian");
        EXPECT_EQ(wire.custom_voice().items(0).instruct(), "soft");
        // Item 1 is read as well as item 0, so a converter that repeated the first item would
        // fail.
        EXPECT_EQ(wire.custom_voice().items(1).language(), "en");
        params = &wire.custom_voice().generation_params();
        break;
      case tts_pb::SynthesizeRequest::kVoiceDesign:
        for (const auto& item : wire.voice_design().items()) texts.push_back(item.text());
        EXPECT_EQ(wire.voice_design().items(1).instruct(), "cold");
        params = &wire.voice_design().generation_params();
        break;
      case tts_pb::SynthesizeRequest::kVoiceClone:
        for (const auto& item : wire.voice_clone().items()) texts.push_back(item.text());
        EXPECT_EQ(wire.voice_clone().ref_text(), "ref");
        EXPECT_TRUE(wire.voice_clone().x_vector_only_mode());
        // The sample has no reference audio, so the field must be absent and not merely empty.
        EXPECT_FALSE(wire.voice_clone().has_ref_audio());
        EXPECT_TRUE(wire.voice_clone().voice_clone_session_id().empty());
        params = &wire.voice_clone().generation_params();
        break;
      // Reached by the none case: texts stays empty, which is what its row expects, and the
      // parameter check is skipped.
      default:
        break;
    }
    EXPECT_EQ(texts, c.texts) << mode;
    if (params != nullptr) {
      EXPECT_TRUE(params->do_sample()) << mode;
      EXPECT_EQ(params->top_k(), 50) << mode;
      // 0.9, 0.7 and 1.05 have no exact binary form, so the narrowed values are compared with
      // float tolerance.
      EXPECT_FLOAT_EQ(params->top_p(), 0.9F) << mode;
      EXPECT_FLOAT_EQ(params->temperature(), 0.7F) << mode;
      EXPECT_FLOAT_EQ(params->repetition_penalty(), 1.05F) << mode;
      EXPECT_EQ(params->max_new_tokens(), 2048) << mode;
      EXPECT_TRUE(params->non_streaming_mode()) << mode;
    }
  }
}

// The two rows cover both source kinds. The last lines use the none mode to show that the encoding
// is sent without any mode, and that an unnamed number, 9, is not replaced.
TEST(TTSWireRequest, TheReferenceAudioGoesAsItsSourceAndUnknownEncodingsAsSent) {
  struct Case {
    std::optional<TTSReferenceAudio> audio;
    tts_pb::ReferenceAudio::SourceCase source;
    std::string value;
  };
  const Case cases[] = {
      {TTSReferenceAudio{TTSReferenceAudio::Source::url, QStringLiteral("https://e.com/r.wav")},
       tts_pb::ReferenceAudio::kUrl, "https://e.com/r.wav"},
      {TTSReferenceAudio{TTSReferenceAudio::Source::localPath, QStringLiteral("/home/me/r.wav")},
       tts_pb::ReferenceAudio::kLocalPath, "/home/me/r.wav"},
  };
  for (const auto& c : cases) {
    auto request = sampleRequest(TTSSynthesisMode::voiceClone);
    request.referenceAudio = c.audio;
    const auto wire = synthesizeRequestToWire(request);
    // Checked first because reading an absent message would give protobuf defaults and a
    // misleading mismatch below.
    ASSERT_TRUE(wire.voice_clone().has_ref_audio()) << c.value;
    EXPECT_EQ(wire.voice_clone().ref_audio().source_case(), c.source) << c.value;
    // Reads the field that matches the expected source, so the value must sit in the right
    // alternative and be unchanged.
    EXPECT_EQ(c.source == tts_pb::ReferenceAudio::kUrl ? wire.voice_clone().ref_audio().url()
                                                       : wire.voice_clone().ref_audio().local_path(),
              c.value);
  }
  auto request = sampleRequest(TTSSynthesisMode::none);
  request.encoding = static_cast<TTSAudioEncoding>(9);
  EXPECT_EQ(static_cast<int>(synthesizeRequestToWire(request).options().encoding()), 9);
}

// Looks at the serialized bytes, because the generated accessors alone would not show how wide the
// numbers are on the wire. A tag byte is the field number shifted left by 3 plus the wire type.
TEST(TTSWireRequest, RealValuedParametersTravelAsThirtyTwoBitFloats) {
  auto request = sampleRequest(TTSSynthesisMode::customVoice);
  const std::string wire = synthesizeRequestToWire(request).custom_voice().generation_params().SerializeAsString();
  // Field 3 with wire type 5 (fixed32).
  EXPECT_NE(wire.find(static_cast<char>((3 << 3) | 5)), std::string::npos);
  // Wire type 1 is a 64-bit value, so field 3 as a double would have tag 24 + 1 = 25, against 24 +
  // 5 = 29 for a float. The search covers all bytes, not just tags, so a changed sample value that
  // happens to contain byte 25 would fail here too.
  EXPECT_EQ(wire.find(static_cast<char>((3 << 3) | 1)), std::string::npos);
}

// Fills each field with a distinct value where its type allows, so two swapped fields show up.
// Error presence is then checked on four messages, from a bare one to a crash.
TEST(TTSWireStream, ChunksKeepTheirFieldsAndAnErrorOnlyWhenOneWasSent) {
  tts_pb::SynthesizeResponse full;
  full.set_request_id("r");
  // The length 3 keeps the zero in the middle; without it the string would end after "A".
  full.set_audio_data(std::string("A\0B", 3));
  // No encoding is named 17 here, and it must come out as 17.
  full.set_encoding(static_cast<tts_pb::AudioEncoding>(17));
  full.set_sample_rate_hz(24000);
  full.set_channels(1);
  full.set_chunk_index(3);
  full.set_is_last(true);
  full.set_corresponding_text("你好");
  // Beyond the signed 32-bit limit of 2147483647, so it proves the time is carried in 64 bits.
  full.set_processing_time_ms(3000000000LL);
  full.set_audio_duration_ms(1200);
  full.set_item_index(2);
  full.set_total_items(4);
  tts_pb::SynthesizeResponse successCode;
  // Setting the code creates the error object, and its presence alone makes the chunk an error,
  // even though the code says success.
  successCode.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_SUCCESS);
  tts_pb::SynthesizeResponse crashed;
  crashed.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_INTERNAL_ERROR);
  // Stands for raw worker output; the check below requires that it does not reach the client's
  // text.
  crashed.mutable_error()->set_message("Traceback: worker crashed");
  struct Case {
    const char* name;
    tts_pb::SynthesizeResponse wire;
    bool error;
  };
  const Case cases[] = {
      {"empty", {}, false}, {"full", full, false}, {"success code", successCode, true}, {"crash", crashed, true}};
  for (const auto& c : cases) {
    const auto chunk = synthesisChunkFromWire(c.wire);
    EXPECT_EQ(chunk.error.has_value(), c.error) << c.name;
    // The success-code error has no message, yet the client's text must still not be empty.
    if (chunk.error) {
      EXPECT_FALSE(chunk.error->isEmpty()) << c.name;
      EXPECT_FALSE(chunk.error->contains(QStringLiteral("Traceback"))) << c.name;
    }
  }
  // A bare message must read as no audio, unspecified encoding and zero counts.
  const auto empty = synthesisChunkFromWire({});
  EXPECT_TRUE(empty.audioData.isEmpty());
  EXPECT_EQ(empty.encoding, TTSAudioEncoding::unspecified);
  EXPECT_EQ(empty.totalItems, 0);
  const auto chunk = synthesisChunkFromWire(full);
  EXPECT_EQ(chunk.requestId, QStringLiteral("r"));
  // Compared with an explicit length as well, or the expected value would itself lose everything
  // from the zero on.
  EXPECT_EQ(chunk.audioData, QByteArray("A\0B", 3));
  EXPECT_EQ(static_cast<int>(chunk.encoding), 17);
  EXPECT_EQ(chunk.sampleRateHz, 24000);
  EXPECT_EQ(chunk.channels, 1);
  EXPECT_EQ(chunk.chunkIndex, 3);
  EXPECT_TRUE(chunk.isLast);
  EXPECT_EQ(chunk.correspondingText, QStringLiteral("你好"));
  EXPECT_EQ(chunk.processingTimeMs, 3000000000LL);
  EXPECT_EQ(chunk.audioDurationMs, 1200);
  EXPECT_EQ(chunk.itemIndex, 2);
  EXPECT_EQ(chunk.totalItems, 4);
}

// Three models cover the range: one filled, one with just an unnamed type, one bare. Each must
// keep its own place in the list.
TEST(TTSWireCatalogue, ModelsKeepTheirOrderTypesAndReadMissingDefinitionsAsEmpty) {
  tts_pb::GetModelsResponse response;
  auto* first = response.add_models();
  first->mutable_definition()->set_model_id("m1");
  first->mutable_definition()->set_display_name("Model one");
  first->mutable_definition()->set_description("about");
  first->mutable_definition()->set_parameter_size_label("1.7B");
  first->set_model_type(tts_pb::TTS_MODEL_TYPE_VOICE_DESIGN);
  // Added as b then a, so a converter that sorted the voice ids would fail.
  first->add_supported_voice_ids("b");
  first->add_supported_voice_ids("a");
  first->set_supports_instruct(true);
  first->set_supports_streaming(true);
  // Number 7 has no name on either side and must not turn into unspecified.
  response.add_models()->set_model_type(static_cast<tts_pb::TTSModelType>(7));
  response.add_models();
  const auto models = modelsFromWire(response);
  ASSERT_EQ(models.size(), 3);
  EXPECT_EQ(models[0].modelId, QStringLiteral("m1"));
  EXPECT_EQ(models[0].displayName, QStringLiteral("Model one"));
  EXPECT_EQ(models[0].description, QStringLiteral("about"));
  EXPECT_EQ(models[0].parameterSizeLabel, QStringLiteral("1.7B"));
  EXPECT_EQ(models[0].modelType, TTSModelType::voiceDesign);
  EXPECT_EQ(models[0].supportedVoiceIds, (QStringList{"b", "a"}));
  EXPECT_TRUE(models[0].supportsInstruct);
  EXPECT_TRUE(models[0].supportsStreaming);
  EXPECT_EQ(static_cast<int>(models[1].modelType), 7);
  // The bare model is kept as an entry with empty texts, unspecified type and false flags.
  EXPECT_TRUE(models[2].modelId.isEmpty());
  EXPECT_EQ(models[2].modelType, TTSModelType::unspecified);
  EXPECT_FALSE(models[2].supportsStreaming);
  EXPECT_TRUE(modelsFromWire({}).isEmpty());
}

// Checks the three remaining catalogue answers in turn. Each has one filled entry and at least one
// sparse one, so both the field mapping and the reading of missing fields are covered.
TEST(TTSWireCatalogue, VoicesLanguagesAndEmotionsKeepOrderAndUnknownEmotions) {
  tts_pb::GetVoicesResponse voices;
  auto* voice = voices.add_voices();
  voice->set_voice_id("v1");
  voice->set_name("Vivian");
  voice->set_description("bright");
  voice->add_supported_languages("zh");
  voice->add_supported_languages("en");
  voice->set_gender("female");
  voice->set_supports_emotion(true);
  voice->add_supported_emotions(tts_pb::EMOTION_CALM);
  // An unnamed emotion is placed between two named ones, so dropping it or moving it to the end
  // would change the list compared below.
  voice->add_supported_emotions(static_cast<tts_pb::Emotion>(42));
  voice->add_supported_emotions(tts_pb::EMOTION_HAPPY);
  voice->set_preview_url("https://e.com/p.wav");
  voice->set_native_language("zh-CN");
  // This voice has an id alone; its name and emotions must read as empty and not carry over from
  // the voice before it.
  voices.add_voices()->set_voice_id("v2");
  const auto voiceList = voicesFromWire(voices);
  ASSERT_EQ(voiceList.size(), 2);
  EXPECT_EQ(voiceList[0].voiceId, QStringLiteral("v1"));
  EXPECT_EQ(voiceList[0].name, QStringLiteral("Vivian"));
  EXPECT_EQ(voiceList[0].description, QStringLiteral("bright"));
  EXPECT_EQ(voiceList[0].supportedLanguages, (QStringList{"zh", "en"}));
  EXPECT_EQ(voiceList[0].gender, QStringLiteral("female"));
  EXPECT_TRUE(voiceList[0].supportsEmotion);
  // Whole lists are compared, which fixes the order calm, 42, happy as well as the values.
  EXPECT_EQ(voiceList[0].supportedEmotions,
            (QList<TTSEmotion>{TTSEmotion::calm, static_cast<TTSEmotion>(42), TTSEmotion::happy}));
  EXPECT_EQ(voiceList[0].previewUrl, QStringLiteral("https://e.com/p.wav"));
  EXPECT_EQ(voiceList[0].nativeLanguage, QStringLiteral("zh-CN"));
  EXPECT_EQ(voiceList[1].voiceId, QStringLiteral("v2"));
  EXPECT_TRUE(voiceList[1].name.isEmpty());
  EXPECT_TRUE(voiceList[1].supportedEmotions.isEmpty());

  tts_pb::GetSupportedLanguagesResponse languages;
  auto* zh = languages.add_languages();
  zh->set_language_code("zh-CN");
  zh->set_display_name("中文");
  zh->set_recommended_voice_id("v1");
  // The second language has no display name, and the code is not used in its place.
  languages.add_languages()->set_language_code("en");
  const auto languageList = languagesFromWire(languages);
  ASSERT_EQ(languageList.size(), 2);
  EXPECT_EQ(languageList[0].languageCode, QStringLiteral("zh-CN"));
  EXPECT_EQ(languageList[0].displayName, QStringLiteral("中文"));
  EXPECT_EQ(languageList[0].recommendedVoiceId, QStringLiteral("v1"));
  EXPECT_EQ(languageList[1].languageCode, QStringLiteral("en"));
  EXPECT_TRUE(languageList[1].displayName.isEmpty());

  tts_pb::GetSupportedEmotionsResponse emotions;
  auto* calm = emotions.add_emotions();
  calm->set_emotion(tts_pb::EMOTION_CALM);
  calm->set_display_name("平静");
  calm->set_description("steady");
  calm->set_supports_intensity(true);
  // The unnamed emotion 99 is followed by an entry with nothing set. Both must be kept, so the
  // list has 3 entries.
  emotions.add_emotions()->set_emotion(static_cast<tts_pb::Emotion>(99));
  emotions.add_emotions();
  const auto emotionList = emotionsFromWire(emotions);
  ASSERT_EQ(emotionList.size(), 3);
  EXPECT_EQ(emotionList[0].emotion, TTSEmotion::calm);
  EXPECT_EQ(emotionList[0].displayName, QStringLiteral("平静"));
  EXPECT_EQ(emotionList[0].description, QStringLiteral("steady"));
  EXPECT_TRUE(emotionList[0].supportsIntensity);
  EXPECT_EQ(static_cast<int>(emotionList[1].emotion), 99);
  // An emotion that was not sent reads as 0 on the wire, which is the client's unspecified value.
  EXPECT_EQ(emotionList[2].emotion, TTSEmotion::unspecified);
  EXPECT_TRUE(emotionList[2].displayName.isEmpty());
}

}  // namespace
}  // namespace features::plugin_manager::tts_wire
