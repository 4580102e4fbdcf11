#pragma once

// What the speech synthesis debug tab edits and sends, without widgets: the generation
// parameters, the batch items of the three synthesis modes, the request built from them, the
// answer stream gathered per item, and the WAV files written from it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "features/plugins/data/speech_plugins/tts_client.h"
#include "features/plugins/domain/speech_plugins/tts_models.h"

namespace features::plugin_manager {

struct GenerationParamsData final {
  double temperature = 0.9;
  double topP = 1.0;
  int topK = 50;
  double repetitionPenalty = 1.05;
  int maxNewTokens = 2048;
  bool nonStreamingMode = true;

  // Sampling cannot be switched off.
  [[nodiscard]] TTSGenerationParams toRequest() const;
};

// One item per utterance; each field is the text of its editor.
struct CustomVoiceBatchItemData final {
  explicit CustomVoiceBatchItemData(QString initialText = {}) : text(std::move(initialText)) {}
  QString text;
  QString language = QStringLiteral("Chinese");
  QString speaker = QStringLiteral("Vivian");
  QString instruction;
  [[nodiscard]] TTSCustomVoiceItem toRequest() const;
};

struct VoiceDesignBatchItemData final {
  explicit VoiceDesignBatchItemData(QString initialText = {}, QString initialInstruct = {})
      : text(std::move(initialText)), instruction(std::move(initialInstruct)) {}
  QString text;
  QString language = QStringLiteral("Chinese");
  QString instruction;
  [[nodiscard]] TTSVoiceDesignItem toRequest() const;
};

struct VoiceCloneBatchItemData final {
  explicit VoiceCloneBatchItemData(QString initialText = {}) : text(std::move(initialText)) {}
  QString text;
  QString language = QStringLiteral("Chinese");
  [[nodiscard]] TTSVoiceCloneItem toRequest() const;
};

using CustomVoiceItems = std::vector<std::shared_ptr<CustomVoiceBatchItemData>>;
using VoiceDesignItems = std::vector<std::shared_ptr<VoiceDesignBatchItemData>>;
using VoiceCloneItems = std::vector<std::shared_ptr<VoiceCloneBatchItemData>>;

// The editor a model selects: none without a model or for an unspecified type.
[[nodiscard]] TTSSynthesisMode ttsEditorModeFor(const TTSModelInfo* model);

// Everything the request is built from.
struct TTSDebugInput final {
  TTSModelType modelType = TTSModelType::unspecified;
  CustomVoiceItems customVoice;
  VoiceDesignItems voiceDesign;
  VoiceCloneItems voiceClone;
  QString referenceAudio;
  QString referenceText;
  bool xVectorOnly = false;
  GenerationParamsData params;
  double speed = 1.0;
};

// Trimmed; empty gives none, a web address its url, anything else a local path.
[[nodiscard]] std::optional<TTSReferenceAudio> buildTTSRefAudio(const QString& referenceAudio);
// Custom voice and voice design by the model type, every other type voice clone.
[[nodiscard]] TTSSynthesizeRequest buildSynthesizeRequest(const QString& requestId, const TTSDebugInput& input);

// Fills the sample items once the plugin's languages (and voices) are known; nothing without languages.
void fillTTSSampleItems(const QList<TTSLanguageInfo>& languages, const QList<TTSVoiceInfo>& voices,
                        TTSDebugInput& input);

// The answer stream of one synthesis, gathered per item in arrival order.
class SynthesisCollector final {
 public:
  // The most audio one run holds; a stream that sends more ends with `capError`.
  static constexpr qsizetype kMaxAudioBytes = qsizetype{512} * 1024 * 1024;

  explicit SynthesisCollector(QString capError = {}, qsizetype maxAudioBytes = kMaxAudioBytes)
      : maxAudioBytes_(maxAudioBytes), capError_(std::move(capError)) {}
  // False once the stream reported an error or passed the cap: stop reading.
  bool add(const TTSSynthesisChunk& chunk);
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] int totalItems() const { return totalItems_; }
  [[nodiscard]] bool hasAudio() const { return !audio_.empty(); }
  // Item index to its bytes, ascending.
  [[nodiscard]] const std::map<int, QByteArray>& audio() const { return audio_; }

 private:
  std::map<int, QByteArray> audio_;
  qsizetype audioBytes_ = 0;
  qsizetype maxAudioBytes_;
  int totalItems_ = 1;
  std::optional<QString> error_;
  QString capError_;
};

// Opens the Synthesize stream with the one request and gathers it until it ends, or until a
// response reports an error (the stream is then cancelled). A failed call throws GrpcStatusError.
[[nodiscard]] QCoro::Task<SynthesisCollector> collectSynthesis(std::shared_ptr<const TTSServiceClient> client,
                                                               TTSSynthesizeRequest request, QString capError = {});

struct SynthesisFiles final {
  QStringList paths;  // ascending item index
  qint64 totalBytes = 0;
};

// Writes each item's bytes as received to "tts_debug_<stamp>_<index>.wav" in the folder (created
// with its parents), never over an existing file. Throws on the first failure; files written
// before it stay.
[[nodiscard]] SynthesisFiles writeSynthesisFiles(const QString& folder, qint64 stamp,
                                                 const std::map<int, QByteArray>& audio);

// "1023 B", "1024.0 KB", "1.0 MB".
[[nodiscard]] QString ttsSizeText(qint64 bytes);
// A whole value of at least 100 without decimals, every other with two.
[[nodiscard]] QString ttsParamValueText(double value);
// The gender mark of a voice: exactly "female" or "male", else the neutral mark.
[[nodiscard]] QString ttsGenderMark(const QString& gender);
// The key of a native-language chip, or none for a code shown as it is.
[[nodiscard]] std::optional<QString> ttsNativeLanguageKey(const QString& code);
// The nearest integer, halves away from zero.
[[nodiscard]] int ttsRoundHalfAway(double value);

}  // namespace features::plugin_manager
