#pragma once

// Statistics of a text for the document statistics page: character classes, words, lines,
// paragraphs, sentences, reading time, line lengths and the most frequent words. Pure functions
// of the text; safe to run on a worker thread.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace features::document_tools {

struct DocumentStats final {
  qint64 totalCharacters = 0;
  qint64 charactersNoSpaces = 0;
  qint64 wordCount = 0;
  qint64 lineCount = 0;
  qint64 paragraphCount = 0;
  qint64 sentenceCount = 0;
  qint64 chineseCharacters = 0;
  qint64 englishLetters = 0;
  qint64 digitCount = 0;
  qint64 punctuationCount = 0;
  double readingTimeMinutes = 0;
  qint64 longestLineLength = 0;
  double averageLineLength = 0;

  // A fixed Chinese phrase in every language: "不到 1 分钟", "约 n 分钟", "约 h 小时 m 分钟".
  [[nodiscard]] QString formattedReadingTime() const;
  bool operator==(const DocumentStats&) const = default;
};

struct WordFrequency final {
  QString word;
  qint64 count = 0;
  double percentage = 0;
  bool operator==(const WordFrequency&) const = default;
};

class DocumentStatsService final {
 public:
  static constexpr int kMaxFrequentWords = 15;

  [[nodiscard]] static DocumentStatsService& instance();

  [[nodiscard]] DocumentStats analyzeText(const QString& text) const;
  // The blocking form of getWordFrequency.
  [[nodiscard]] QList<WordFrequency> wordFrequency(const QString& text) const;
  // At most 15 entries, most frequent first; computed off the Qt thread.
  QCoro::Task<QList<WordFrequency>> getWordFrequency(QString text) const;

 private:
  DocumentStatsService() = default;
};

// The statistics as the page copies them: a fixed Chinese report ending in a line feed.
[[nodiscard]] QString documentStatsReport(const DocumentStats& stats);

}  // namespace features::document_tools
