/*
 * Converts speech recognition replies from protobuf into the client's Qt value types. Entries keep
 * their order and none are filtered or merged, so an empty reply gives an empty list.
 */
#include "features/plugins/data/speech_plugins/asr_wire.h"

namespace features::plugin_manager::asr_wire {

// These checks justify the plain cast of streaming_mode below: if the numbers of either enum
// shift, the build stops instead of modes being mislabelled.
static_assert(static_cast<int>(ASRStreamingMode::none) == asr_pb::ASR_STREAMING_MODE_NONE);
static_assert(static_cast<int>(ASRStreamingMode::segmentedFinal) == asr_pb::ASR_STREAMING_MODE_SEGMENTED_FINAL);
static_assert(static_cast<int>(ASRStreamingMode::realtimePartial) == asr_pb::ASR_STREAMING_MODE_REALTIME_PARTIAL);

QList<ASRModelInfo> modelsFromWire(const asr_pb::GetASRModelsResponse& response) {
  QList<ASRModelInfo> models;
  models.reserve(response.models_size());
  for (const auto& wire : response.models()) {
    QStringList audioTypes;
    for (const auto& type : wire.supported_audio_types()) {
      audioTypes.push_back(QString::fromStdString(type));
    }
    // Fields are filled by position, so swapping two of the same type would still compile. If the
    // definition is absent, protobuf returns its default instance and both strings are empty.
    models.push_back(ASRModelInfo{QString::fromStdString(wire.definition().model_id()),
                                  QString::fromStdString(wire.definition().display_name()),
                                  wire.supported_language_count(), wire.supports_forced_aligner(),
                                  std::move(audioTypes), static_cast<ASRStreamingMode>(wire.streaming_mode()),
                                  wire.supports_interim_results()});
  }
  return models;
}

QList<ASRLanguageInfo> languagesFromWire(const asr_pb::GetSupportedLanguagesResponse& response) {
  QList<ASRLanguageInfo> languages;
  languages.reserve(response.languages_size());
  for (const auto& wire : response.languages()) {
    // Also positional: the two trailing flags are emotion detection, then dialect.
    languages.push_back(ASRLanguageInfo{QString::fromStdString(wire.language_code()),
                                        QString::fromStdString(wire.display_name()),
                                        wire.supports_emotion_detection(), wire.is_dialect()});
  }
  return languages;
}

}  // namespace features::plugin_manager::asr_wire
