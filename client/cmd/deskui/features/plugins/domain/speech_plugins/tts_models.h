#pragma once

// What the speech synthesis pages send to the worker and show of its answers. Enumerations carry
// the worker's numbers; a number the client does not know is kept as sent.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace features::plugin_manager {

enum class TTSModelType : int { unspecified = 0, customVoice = 1, voiceDesign = 2, base = 3 };

enum class TTSAudioEncoding : int { unspecified = 0, pcm16 = 1, wav = 2, mp3 = 3, oggOpus = 4, flac = 5 };

enum class TTSEmotion : int {
  unspecified = 0,
  neutral = 1,
  happy = 2,
  sad = 3,
  angry = 4,
  surprise = 5,
  fear = 6,
  disgust = 7,
  tender = 8,
  excited = 9,
  calm = 10,
  serious = 11,
  humorous = 12,
};

struct TTSModelInfo final {
  QString modelId;
  QString displayName;
  QString description;
  QString parameterSizeLabel;
  TTSModelType modelType = TTSModelType::unspecified;
  QStringList supportedVoiceIds;
  bool supportsInstruct = false;
  bool supportsStreaming = false;
};

struct TTSVoiceInfo final {
  QString voiceId;
  QString name;
  QString description;
  QStringList supportedLanguages;
  QString gender;
  bool supportsEmotion = false;
  QList<TTSEmotion> supportedEmotions;
  QString previewUrl;
  QString nativeLanguage;
};

struct TTSLanguageInfo final {
  QString languageCode;
  QString displayName;
  QString recommendedVoiceId;
};

struct TTSEmotionInfo final {
  TTSEmotion emotion = TTSEmotion::unspecified;
  QString displayName;
  QString description;
  bool supportsIntensity = false;
};

// The editor a model's type selects, and the mode a request is sent in (none: no mode at all).
enum class TTSSynthesisMode { none, customVoice, voiceDesign, voiceClone };

struct TTSCustomVoiceItem final {
  QString text;
  QString language;
  QString speaker;
  QString instruct;
};

struct TTSVoiceDesignItem final {
  QString text;
  QString language;
  QString instruct;
};

struct TTSVoiceCloneItem final {
  QString text;
  QString language;
};

struct TTSReferenceAudio final {
  enum class Source { localPath, url };
  Source source = Source::localPath;
  QString value;
};

struct TTSGenerationParams final {
  bool doSample = false;
  int topK = 0;
  double topP = 0;
  double temperature = 0;
  double repetitionPenalty = 0;
  int maxNewTokens = 0;
  bool nonStreamingMode = false;
};

// One synthesis of a batch: the mode's items, the generation parameters and, in voice clone mode,
// the batch-wide reference.
struct TTSSynthesizeRequest final {
  QString requestId;
  TTSAudioEncoding encoding = TTSAudioEncoding::unspecified;
  double speed = 0;
  TTSSynthesisMode mode = TTSSynthesisMode::none;
  QList<TTSCustomVoiceItem> customVoiceItems;
  QList<TTSVoiceDesignItem> voiceDesignItems;
  QList<TTSVoiceCloneItem> voiceCloneItems;
  std::optional<TTSReferenceAudio> referenceAudio;
  QString referenceText;
  bool xVectorOnlyMode = false;
  TTSGenerationParams generationParams;
};

// One message of the synthesis stream.
struct TTSSynthesisChunk final {
  // Present when the worker reported an error, with its public message (possibly empty).
  std::optional<QString> error;
  QString requestId;
  QByteArray audioData;
  TTSAudioEncoding encoding = TTSAudioEncoding::unspecified;
  int sampleRateHz = 0;
  int channels = 0;
  int chunkIndex = 0;
  bool isLast = false;
  QString correspondingText;
  qint64 processingTimeMs = 0;
  qint64 audioDurationMs = 0;
  int itemIndex = 0;
  int totalItems = 0;
};

}  // namespace features::plugin_manager
