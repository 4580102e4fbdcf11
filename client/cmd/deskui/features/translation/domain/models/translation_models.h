#pragma once

// What translation keeps in memory: the engine choice, the states of the text, detection, file
// and subtitle tabs, and how the subtitle tab reads and writes SRT. Nothing is persisted.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::translation {

// A language of the language lists: a code, or "auto" for automatic detection.
struct LanguageInfo final {
  QString code;
  QString name;
  bool operator==(const LanguageInfo&) const = default;
};

// The fourteen built-in entries, "auto" first: the lists whenever the node agent gives none.
[[nodiscard]] const QList<LanguageInfo>& defaultTranslationLanguages();

enum class TranslationMode { plugin, llm };

struct LLMTranslationConfig final {
  QString providerId;
  double temperature = 0.0;
  int maxTokens = 0;
  bool operator==(const LLMTranslationConfig&) const = default;
};

// The LLM procedures only in LLM mode with a chosen provider; the plugin otherwise, silently.
[[nodiscard]] bool usesLlmRoute(TranslationMode mode, const std::optional<LLMTranslationConfig>& config);

struct TranslationRecord final {
  QString sourceText;
  QString translatedText;
  QString sourceLanguage;
  QString targetLanguage;
  qint64 durationMs = 0;
  bool operator==(const TranslationRecord&) const = default;
};

inline constexpr int kTranslationHistoryLimit = 100;

struct TextTranslationState final {
  QString sourceLanguage = QStringLiteral("auto");
  QString targetLanguage = QStringLiteral("zh");
  QStringList texts{QString()};
  // The i-th result belongs to the i-th text that is not blank.
  QStringList results;
  QStringList detectedLanguages;
  bool isTranslating = false;
  std::optional<QString> errorMessage;
  QList<TranslationRecord> history;  // newest first
  bool operator==(const TextTranslationState&) const = default;
};

struct DetectedLanguageResult final {
  QString code;
  QString name;
  double confidence = 0.0;
  bool operator==(const DetectedLanguageResult&) const = default;
};

struct LanguageDetectState final {
  QString inputText;
  bool isDetecting = false;
  QList<DetectedLanguageResult> results;
  std::optional<QString> errorMessage;
  bool operator==(const LanguageDetectState&) const = default;
};

enum class FileTranslateStatus { idle, translating, done, error };
enum class FileOutputFormat { same, markdown, txt, html, docx, pdf };

struct FileTranslationOutputConfig final {
  QString outputDir;  // empty: the node agent's default
  FileOutputFormat format = FileOutputFormat::same;
  bool preserveLayout = true;
  bool translateCodeBlocks = false;
  bool operator==(const FileTranslationOutputConfig&) const = default;
};

struct FileTranslateItem final {
  QString id;
  QString name;
  QString path;
  QString mimeType;
  FileTranslateStatus status = FileTranslateStatus::idle;
  std::optional<QString> translatedContent;
  std::optional<QString> outputPath;
  std::optional<QString> errorMessage;

  [[nodiscard]] bool hasOutputFile() const { return outputPath.has_value() && !outputPath->isEmpty(); }
  bool operator==(const FileTranslateItem&) const = default;
};

// A file the page picked or had dropped: its extension without the dot (as written), base name
// and full path.
struct FileToTranslate final {
  QString ext;
  QString name;
  QString path;
};

struct FileTranslationState final {
  QString sourceLanguage = QStringLiteral("auto");
  QString targetLanguage = QStringLiteral("zh");
  QList<FileTranslateItem> files;
  bool isTranslatingAll = false;
  FileTranslationOutputConfig outputConfig;

  [[nodiscard]] bool hasFiles() const { return !files.isEmpty(); }
  [[nodiscard]] int doneCount() const;
  [[nodiscard]] int errorCount() const;
  bool operator==(const FileTranslationState&) const = default;
};

// The type of a file by its extension (without the dot, any case); "text/plain" for the rest.
[[nodiscard]] QString translationMimeType(const QString& ext);

struct SubtitleEntry final {
  qint64 index = 0;  // as read from the file, never renumbered
  QString timing;
  QString originalText;
  QString translatedText;
  bool isTranslated = false;

  // Number, timing, translation, each on its own line; the original is never written.
  [[nodiscard]] QString toSrtString() const;
  bool operator==(const SubtitleEntry&) const = default;
};

struct SubtitleTranslationState final {
  QString sourceLanguage = QStringLiteral("auto");
  QString targetLanguage = QStringLiteral("zh");
  std::optional<QString> loadedFileName;
  // Where the loaded file lies: the export is proposed beside it.
  std::optional<QString> loadedFilePath;
  QList<SubtitleEntry> entries;
  bool isTranslating = false;
  // The cues the current run got a translation for (a short answer counts only what came).
  int translatedCount = 0;
  std::optional<QString> errorMessage;
  // The message names what was kept as read (a warning the cues can be translated past), not a failure.
  bool messageIsWarning = false;

  [[nodiscard]] bool hasEntries() const { return !entries.isEmpty(); }
  [[nodiscard]] double progress() const;
  // Every cue holds a translation that came back for it.
  [[nodiscard]] bool isAllTranslated() const;
  // Some cues hold one and some do not: the rest can be translated on their own.
  [[nodiscard]] bool isPartlyTranslated() const;
  // The cues still without a translation, in file order.
  [[nodiscard]] QList<qint64> untranslatedIndexes() const;
  // The cues joined by a blank line, "\n" endings, one "\n" after the last cue, no byte-order mark.
  [[nodiscard]] QString toSrtContent() const;
  bool operator==(const SubtitleTranslationState&) const = default;
};

// Blocks split at blank lines (either line ending); a block counts with a number line, a line
// holding "-->" and some text after them. A leading byte-order mark is ignored.
[[nodiscard]] QList<SubtitleEntry> parseSrt(const QString& text);

inline constexpr int kSubtitleBatchSize = 20;

}  // namespace features::translation
