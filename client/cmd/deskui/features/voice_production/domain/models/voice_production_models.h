#pragma once

// The client's view of voice production: projects, chapters, dialogue lines, roles and what the
// node agent's speech synthesis offers. Each enum member keeps the number of the protocol value of
// the same name and a label that is the fallback of its text key.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::voice_production {

// The narrator's fixed role name.
inline constexpr char kNarrationRole[] = "Narration";

enum class ProjectStatus { created, uploading, splitting, splitDone, processing, ready, synthesizing, completed, failed };
enum class ChapterStatus { pending, splitting, splitDone, llmProcessing, ready, synthesizing, completed, failed };
enum class LineStatus { pending, synthesizing, completed, failed, skipped };
enum class SpeechEmotion {
  unspecified,
  neutral,
  happy,
  sad,
  angry,
  surprise,
  fear,
  disgust,
  tender,
  excited,
  calm,
  serious,
  humorous
};
enum class TTSModelType { unspecified, customVoice, voiceDesign, voiceClone };
enum class SplitterMode { local, plugin, llm, vlm };

// The protocol number of a member; fromValue takes the first member with that number, else the
// fallback (created, pending, pending, neutral, unspecified).
[[nodiscard]] int projectStatusValue(ProjectStatus status);
[[nodiscard]] ProjectStatus projectStatusFromValue(int value);
[[nodiscard]] int chapterStatusValue(ChapterStatus status);
[[nodiscard]] ChapterStatus chapterStatusFromValue(int value);
[[nodiscard]] int lineStatusValue(LineStatus status);
[[nodiscard]] LineStatus lineStatusFromValue(int value);
[[nodiscard]] int speechEmotionValue(SpeechEmotion emotion);
[[nodiscard]] SpeechEmotion speechEmotionFromValue(int value);
[[nodiscard]] TTSModelType ttsModelTypeFromValue(int value);

// Member names ("splitDone", "humorous"): the tail of their text keys.
[[nodiscard]] QString projectStatusName(ProjectStatus status);
[[nodiscard]] QString chapterStatusName(ChapterStatus status);
[[nodiscard]] QString lineStatusName(LineStatus status);
[[nodiscard]] QString speechEmotionName(SpeechEmotion emotion);
[[nodiscard]] QString ttsModelTypeName(TTSModelType type);
[[nodiscard]] QString splitterModeName(SplitterMode mode);

// The labels: fallbacks of "novel.status.<name>", "novel.emotion.<name>" and the rest.
[[nodiscard]] QString projectStatusLabel(ProjectStatus status);
[[nodiscard]] QString chapterStatusLabel(ChapterStatus status);
[[nodiscard]] QString lineStatusLabel(LineStatus status);
[[nodiscard]] QString speechEmotionLabel(SpeechEmotion emotion);
[[nodiscard]] QString splitterModeLabel(SplitterMode mode);
[[nodiscard]] QString splitterModeDescription(SplitterMode mode);
// The wire value sent as splitterType ("local", "plugin", "llm", "vlm").
[[nodiscard]] QString splitterModeWire(SplitterMode mode);

inline constexpr SpeechEmotion kAllEmotions[] = {
    SpeechEmotion::unspecified, SpeechEmotion::neutral,  SpeechEmotion::happy,   SpeechEmotion::sad,
    SpeechEmotion::angry,       SpeechEmotion::surprise, SpeechEmotion::fear,    SpeechEmotion::disgust,
    SpeechEmotion::tender,      SpeechEmotion::excited,  SpeechEmotion::calm,    SpeechEmotion::serious,
    SpeechEmotion::humorous};
inline constexpr SplitterMode kAllSplitterModes[] = {SplitterMode::local, SplitterMode::plugin, SplitterMode::llm,
                                                      SplitterMode::vlm};

// Speech settings as the project keeps them (its default) or a line overrides them.
struct TTSConfig final {
  QString voiceId;
  QString languageCode;
  int format = 0;  // SpeechAudioFormat number
  int sampleRateHz = 0;
  double speed = 0;
  double volume = 0;
  double pitch = 0;
  double emotionIntensity = 0;
  bool operator==(const TTSConfig&) const = default;
};

struct VoiceProductionProject final {
  QString id;
  QString name;
  ProjectStatus status = ProjectStatus::created;
  QString sourceFileName;
  qint64 sourceFileSize = 0;
  QString outputDir;
  int totalChapters = 0;
  int processedChapters = 0;
  int synthesizedChapters = 0;
  QString errorMessage;
  // Carried so that a change of the output language keeps the rest of the project's settings.
  TTSConfig defaultTtsConfig;

  // "", "500 B", "1.5 KB", up to gigabytes ("5120.0 GB").
  [[nodiscard]] QString fileSizeFormatted() const;
  bool operator==(const VoiceProductionProject&) const = default;
};

struct VoiceProductionChapter final {
  QString id;
  QString projectId;
  int sequence = 0;
  QString title;
  ChapterStatus status = ChapterStatus::pending;
  int totalLines = 0;
  int synthesizedLines = 0;
  qint64 charCount = 0;
  bool operator==(const VoiceProductionChapter&) const = default;
};

struct DialogueLine final {
  QString id;
  int sequence = 0;
  QString role;
  SpeechEmotion emotion = SpeechEmotion::neutral;
  QString emotionDescription;
  QString text;
  LineStatus status = LineStatus::pending;
  QString audioFilePath;
  qint64 audioDurationMs = 0;
  QString errorMessage;
  QString ttsVoiceId;
  QString ttsLanguageCode;
  double ttsSpeed = 0;
  double ttsVolume = 0;
  double ttsPitch = 0;

  // A voice, a language or a speed above 0; a volume or pitch alone counts as none.
  [[nodiscard]] bool hasTtsOverride() const;
  // "", "45s", "2m 5s".
  [[nodiscard]] QString durationFormatted() const;
  // Completed with an audio file.
  [[nodiscard]] bool hasAudio() const { return status == LineStatus::completed && !audioFilePath.isEmpty(); }
  [[nodiscard]] bool isNarration() const { return role == QLatin1String(kNarrationRole); }
  bool operator==(const DialogueLine&) const = default;
};

struct RoleInfo final {
  QString role;
  int lineCount = 0;
  QString voiceId;
  QString description;
  QString accent;
  QString languageCode;
  QString ttsInstruct;
  double ttsSpeed = 0;
  double ttsVolume = 0;
  double ttsPitch = 0;
  SpeechEmotion defaultEmotion = SpeechEmotion::neutral;

  // A description, an accent or an instruction; the voice and the numbers do not count.
  [[nodiscard]] bool hasProfile() const;
  bool operator==(const RoleInfo&) const = default;
};

struct AutoDetectRolesResult final {
  int detectedCount = 0;
  QStringList newRoles;
};

struct ImportRolesResult final {
  int importedCount = 0;
  QList<RoleInfo> roles;
};

struct ChapterTextImport final {
  int charsImported = 0;
  int linesCreated = 0;
};

struct SynthesisTask final {
  QString taskId;
  int pendingChapters = 0;
  int pendingLines = 0;
};

struct AnnotationTask final {
  QString taskId;
  int pendingCount = 0;
};

struct TTSVoiceInfo final {
  QString voiceId;
  QString name;
  QString description;
  QStringList supportedLanguages;
  QString gender;
  bool operator==(const TTSVoiceInfo&) const = default;
};

struct TTSLanguageInfo final {
  QString languageCode;
  QString displayName;
  bool operator==(const TTSLanguageInfo&) const = default;
};

struct TTSModelInfo final {
  QString modelId;
  QString displayName;
  QString description;
  TTSModelType modelType = TTSModelType::unspecified;
  QString parameterSize;

  // The display name, with " (<parameter size>)" when there is one.
  [[nodiscard]] QString shortLabel() const;
  bool operator==(const TTSModelInfo&) const = default;
};

struct TTSCapabilities final {
  bool available = false;
  QList<TTSVoiceInfo> voices;
  QList<TTSLanguageInfo> languages;
  QString modelName;
  QList<TTSModelInfo> models;
  bool operator==(const TTSCapabilities&) const = default;
};

// The languages of all voices, each once, sorted by code; names from the built-in table, else the code.
[[nodiscard]] QList<TTSLanguageInfo> languagesOfVoices(const QList<TTSVoiceInfo>& voices);

// What the annotation settings dialog answers.
struct AnnotateConfig final {
  QString providerId;
  int maxChapters = 0;
  bool pipelineMode = true;
  int synthBatchSize = 10;
};

// The share of the work done, from the status and counters (ratios 0 without chapters, unclamped):
// the project card shows none for created and completed, the synthesis panel 1.0 for completed.
[[nodiscard]] std::optional<double> projectCardProgress(const VoiceProductionProject& project);
[[nodiscard]] double synthesisProgress(const VoiceProductionProject& project);

// The distinct roles of the lines in order of first appearance, and sorted by code units.
[[nodiscard]] QStringList distinctRoles(const QList<DialogueLine>& lines);
[[nodiscard]] QStringList sortedDistinctRoles(const QList<DialogueLine>& lines);

// The suggestions of a role field for the typed text: the known names containing it (ignoring
// case), then addPrefix followed by the text when it is not empty and not exactly a known name.
[[nodiscard]] QStringList roleSuggestions(const QStringList& known, const QString& typed, const QString& addPrefix);

// The first limit characters and "…" when the text is longer.
[[nodiscard]] QString cutText(const QString& text, int limit);

}  // namespace features::voice_production
