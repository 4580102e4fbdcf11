/*
 * Converts synthesis requests to wire messages, and stream chunks and catalogue answers back to
 * the client's models. Enums cross by plain cast in both directions, so numbers without a name are
 * kept, and the assertions below tie the named ones together. Text goes through fromStd on the way
 * in and toStdString on the way out. The list converters keep the worker's order and give one
 * entry per wire entry, with missing fields read as empty.
 */
#include "features/plugins/data/speech_plugins/tts_wire.h"

#include "core/services/public_failure_wire.h"
#include "protocol/common/wire.h"

namespace features::plugin_manager::tts_wire {

// The casts in this file carry numbers, not names, so these pairs must stay equal. If one side
// were renumbered, a model, encoding or emotion would silently turn into another; the assertions
// make that a build error instead. A new named value needs a line here too.
static_assert(static_cast<int>(TTSModelType::customVoice) == tts_pb::TTS_MODEL_TYPE_CUSTOM_VOICE);
static_assert(static_cast<int>(TTSModelType::voiceDesign) == tts_pb::TTS_MODEL_TYPE_VOICE_DESIGN);
static_assert(static_cast<int>(TTSModelType::base) == tts_pb::TTS_MODEL_TYPE_BASE);
static_assert(static_cast<int>(TTSAudioEncoding::pcm16) == tts_pb::AUDIO_ENCODING_PCM_16);
static_assert(static_cast<int>(TTSAudioEncoding::wav) == tts_pb::AUDIO_ENCODING_WAV);
static_assert(static_cast<int>(TTSAudioEncoding::mp3) == tts_pb::AUDIO_ENCODING_MP3);
static_assert(static_cast<int>(TTSAudioEncoding::oggOpus) == tts_pb::AUDIO_ENCODING_OGG_OPUS);
static_assert(static_cast<int>(TTSAudioEncoding::flac) == tts_pb::AUDIO_ENCODING_FLAC);
static_assert(static_cast<int>(TTSEmotion::neutral) == tts_pb::EMOTION_NEUTRAL);
static_assert(static_cast<int>(TTSEmotion::happy) == tts_pb::EMOTION_HAPPY);
static_assert(static_cast<int>(TTSEmotion::sad) == tts_pb::EMOTION_SAD);
static_assert(static_cast<int>(TTSEmotion::angry) == tts_pb::EMOTION_ANGRY);
static_assert(static_cast<int>(TTSEmotion::surprise) == tts_pb::EMOTION_SURPRISE);
static_assert(static_cast<int>(TTSEmotion::fear) == tts_pb::EMOTION_FEAR);
static_assert(static_cast<int>(TTSEmotion::disgust) == tts_pb::EMOTION_DISGUST);
static_assert(static_cast<int>(TTSEmotion::tender) == tts_pb::EMOTION_TENDER);
static_assert(static_cast<int>(TTSEmotion::excited) == tts_pb::EMOTION_EXCITED);
static_assert(static_cast<int>(TTSEmotion::calm) == tts_pb::EMOTION_CALM);
static_assert(static_cast<int>(TTSEmotion::serious) == tts_pb::EMOTION_SERIOUS);
static_assert(static_cast<int>(TTSEmotion::humorous) == tts_pb::EMOTION_HUMOROUS);

namespace {

using protocol::common::fromStd;

// Keeps order and duplicates, as the list is copied element by element.
QStringList ttsTexts(const google::protobuf::RepeatedPtrField<std::string>& values) {
  QStringList out;
  out.reserve(values.size());
  for (const auto& value : values) {
    out.push_back(fromStd(value));
  }
  return out;
}

// Shared by the three modes, each of which carries its own copy of the parameters. The real values
// are narrowed to the wire's 32-bit floats, so 0.9 arrives as the nearest float, not as the same
// double.
tts_pb::GenerationParams ttsGenerationParamsToWire(const TTSGenerationParams& params) {
  tts_pb::GenerationParams wire;
  wire.set_do_sample(params.doSample);
  wire.set_top_k(params.topK);
  wire.set_top_p(static_cast<float>(params.topP));
  wire.set_temperature(static_cast<float>(params.temperature));
  wire.set_repetition_penalty(static_cast<float>(params.repetitionPenalty));
  wire.set_max_new_tokens(params.maxNewTokens);
  wire.set_non_streaming_mode(params.nonStreamingMode);
  return wire;
}

}  // namespace

// Fills the id and options for any mode, then the one mode message that request.mode selects.
// Items held for the other modes are ignored: a voiceDesign request that also has customVoiceItems
// sends just the voiceDesignItems.
tts_pb::SynthesizeRequest synthesizeRequestToWire(const TTSSynthesizeRequest& request) {
  tts_pb::SynthesizeRequest wire;
  wire.set_request_id(request.requestId.toStdString());
  auto* options = wire.mutable_options();
  options->set_encoding(static_cast<tts_pb::AudioEncoding>(request.encoding));
  options->set_speed(static_cast<float>(request.speed));
  switch (request.mode) {
    case TTSSynthesisMode::customVoice: {
      // Taking the mutable message is what selects this alternative of the oneof, so the mode is
      // set even when there are no items. Touching another mode's message afterwards would clear
      // this one.
      auto* mode = wire.mutable_custom_voice();
      for (const auto& item : request.customVoiceItems) {
        auto* out = mode->add_items();
        out->set_text(item.text.toStdString());
        out->set_language(item.language.toStdString());
        out->set_speaker(item.speaker.toStdString());
        out->set_instruct(item.instruct.toStdString());
      }
      *mode->mutable_generation_params() = ttsGenerationParamsToWire(request.generationParams);
      break;
    }
    case TTSSynthesisMode::voiceDesign: {
      auto* mode = wire.mutable_voice_design();
      for (const auto& item : request.voiceDesignItems) {
        auto* out = mode->add_items();
        out->set_text(item.text.toStdString());
        out->set_language(item.language.toStdString());
        out->set_instruct(item.instruct.toStdString());
      }
      *mode->mutable_generation_params() = ttsGenerationParamsToWire(request.generationParams);
      break;
    }
    case TTSSynthesisMode::voiceClone: {
      auto* mode = wire.mutable_voice_clone();
      for (const auto& item : request.voiceCloneItems) {
        auto* out = mode->add_items();
        out->set_text(item.text.toStdString());
        out->set_language(item.language.toStdString());
      }
      // Without reference audio the field stays absent, which a receiver can tell apart from one
      // with an empty path.
      if (const auto& audio = request.referenceAudio) {
        auto* ref = mode->mutable_ref_audio();
        // URL and local path are alternatives of one oneof, so exactly one is sent. Any source
        // other than url is sent as a local path.
        if (audio->source == TTSReferenceAudio::Source::url) {
          ref->set_url(audio->value.toStdString());
        } else {
          ref->set_local_path(audio->value.toStdString());
        }
      }
      // The reference text and the vector flag belong to the clone as a whole, not to single
      // items, so they are set once after the loop.
      mode->set_ref_text(request.referenceText.toStdString());
      mode->set_x_vector_only_mode(request.xVectorOnlyMode);
      *mode->mutable_generation_params() = ttsGenerationParamsToWire(request.generationParams);
      break;
    }
    // The oneof stays unset, while the id, encoding and speed filled above are still sent.
    case TTSSynthesisMode::none:
      break;
  }
  return wire;
}

// Maps one stream message to one chunk and keeps nothing between calls. Chunk order, item position
// and the last-chunk mark are passed on as the worker sent them.
TTSSynthesisChunk synthesisChunkFromWire(const tts_pb::SynthesizeResponse& response) {
  TTSSynthesisChunk chunk;
  // An error counts when the field is present, whatever its code. The other fields are read all
  // the same, so a chunk can hold both an error and values.
  if (response.has_error()) {
    chunk.error = core::services::safePublicMessage(response.error());
  }
  chunk.requestId = fromStd(response.request_id());
  // Copied as bytes with a length and not as text, so zeros in the audio do not cut it short.
  chunk.audioData = QByteArray::fromStdString(response.audio_data());
  chunk.encoding = static_cast<TTSAudioEncoding>(response.encoding());
  chunk.sampleRateHz = response.sample_rate_hz();
  chunk.channels = response.channels();
  chunk.chunkIndex = response.chunk_index();
  chunk.isLast = response.is_last();
  chunk.correspondingText = fromStd(response.corresponding_text());
  chunk.processingTimeMs = response.processing_time_ms();
  chunk.audioDurationMs = response.audio_duration_ms();
  chunk.itemIndex = response.item_index();
  chunk.totalItems = response.total_items();
  return chunk;
}

QList<TTSModelInfo> modelsFromWire(const tts_pb::GetModelsResponse& response) {
  QList<TTSModelInfo> models;
  models.reserve(response.models_size());
  for (const auto& wire : response.models()) {
    // Reading an unset definition gives protobuf's default instance, not a null, so such a model
    // keeps its place with empty texts.
    const auto& d = wire.definition();
    // The braces fill the struct by position, so this order must follow its declaration. Swapping
    // two texts would still compile.
    models.push_back(TTSModelInfo{fromStd(d.model_id()), fromStd(d.display_name()), fromStd(d.description()),
                                  fromStd(d.parameter_size_label()),
                                  static_cast<TTSModelType>(wire.model_type()),
                                  ttsTexts(wire.supported_voice_ids()), wire.supports_instruct(),
                                  wire.supports_streaming()});
  }
  return models;
}

QList<TTSVoiceInfo> voicesFromWire(const tts_pb::GetVoicesResponse& response) {
  QList<TTSVoiceInfo> voices;
  voices.reserve(response.voices_size());
  for (const auto& wire : response.voices()) {
    QList<TTSEmotion> emotions;
    // Protobuf hands out repeated enum values as plain integers, hence the int and the cast.
    // Emotions the client has no name for stay in the list, so 42 remains 42.
    for (const int emotion : wire.supported_emotions()) {
      emotions.push_back(static_cast<TTSEmotion>(emotion));
    }
    // Filled by position as well, with many texts side by side; a field added to the struct has to
    // be placed here in the same spot.
    voices.push_back(TTSVoiceInfo{fromStd(wire.voice_id()), fromStd(wire.name()), fromStd(wire.description()),
                                  ttsTexts(wire.supported_languages()), fromStd(wire.gender()),
                                  wire.supports_emotion(), std::move(emotions), fromStd(wire.preview_url()),
                                  fromStd(wire.native_language())});
  }
  return voices;
}

QList<TTSLanguageInfo> languagesFromWire(const tts_pb::GetSupportedLanguagesResponse& response) {
  QList<TTSLanguageInfo> languages;
  languages.reserve(response.languages_size());
  for (const auto& wire : response.languages()) {
    // The three values are all texts, so their order is the one thing that tells code, name and
    // recommended voice apart.
    languages.push_back(TTSLanguageInfo{fromStd(wire.language_code()), fromStd(wire.display_name()),
                                        fromStd(wire.recommended_voice_id())});
  }
  return languages;
}

QList<TTSEmotionInfo> emotionsFromWire(const tts_pb::GetSupportedEmotionsResponse& response) {
  QList<TTSEmotionInfo> emotions;
  emotions.reserve(response.emotions_size());
  for (const auto& wire : response.emotions()) {
    // An entry with no emotion set reads as number 0 and is kept.
    emotions.push_back(TTSEmotionInfo{static_cast<TTSEmotion>(wire.emotion()), fromStd(wire.display_name()),
                                      fromStd(wire.description()), wire.supports_intensity()});
  }
  return emotions;
}

}  // namespace features::plugin_manager::tts_wire
