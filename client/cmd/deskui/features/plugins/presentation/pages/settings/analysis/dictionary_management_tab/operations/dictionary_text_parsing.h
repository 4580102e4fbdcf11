#pragma once

// How the client reads the texts it parses itself: batch entry lines, stopword files, synonym
// files; and the re-chunking of file bytes for the streamed dictionary upload.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace features::plugin_manager::analysis {

inline constexpr qsizetype kDictionaryImportChunkSize = 262144;

// One line of a batch add: a word, an optional part of speech and an optional weight (1.0 when
// the third token is not a number; unset, so 0, when there is none).
struct BatchEntryLine final {
  QString word;
  std::optional<QString> pos;
  std::optional<double> weight;
  bool operator==(const BatchEntryLine&) const = default;
};
[[nodiscard]] QList<BatchEntryLine> parseBatchEntries(const QString& content);

// Trimmed lines, without empty ones and "#" comments; order and duplicates kept.
[[nodiscard]] QStringList parseStopwordLines(const QString& text);

struct SynonymLine final {
  QString mainWord;
  QStringList synonyms;
  bool operator==(const SynonymLine&) const = default;
};
// Lines of at least two tokens whose first does not begin with "#".
[[nodiscard]] QList<SynonymLine> parseSynonymLines(const QString& text);

// Words the user typed: split at runs of white space, empty pieces dropped.
[[nodiscard]] QStringList splitWhitespaceWords(const QString& text);
// Synonym dialog words: split at ASCII commas, full-width commas and white space.
[[nodiscard]] QStringList splitSynonymWords(const QString& text);

// Turns blocks of any sizes into blocks of exactly chunkSize bytes (the last may be shorter);
// never yields an empty block.
class ChunkTransformer final {
 public:
  explicit ChunkTransformer(qsizetype chunkSize = kDictionaryImportChunkSize) : chunkSize_(chunkSize) {}
  // The full blocks that this input completes.
  [[nodiscard]] QList<QByteArray> push(const QByteArray& block);
  // What is left at the end of the input, if anything.
  [[nodiscard]] std::optional<QByteArray> finish();
  [[nodiscard]] qsizetype chunkSize() const { return chunkSize_; }

 private:
  qsizetype chunkSize_;
  QByteArray buffer_;
};

// The text of bytes that are valid UTF-8; none otherwise.
[[nodiscard]] std::optional<QString> strictUtf8(const QByteArray& bytes);

// Checks bytes for UTF-8 a block at a time, a character split between blocks included: the same
// verdict as strictUtf8 on the whole, without holding the whole.
class Utf8Validator final {
 public:
  // False once anything seen so far is not UTF-8.
  bool feed(const char* data, qsizetype size);
  bool feed(const QByteArray& block) { return feed(block.constData(), block.size()); }
  // The verdict on everything fed: also false when the input ends inside a character.
  [[nodiscard]] bool finish() const { return valid_ && pending_ == 0; }

 private:
  bool valid_ = true;
  int pending_ = 0;  // continuation bytes the current character still needs
  unsigned char low_ = 0x80;  // the range the next continuation byte must lie in
  unsigned char high_ = 0xBF;
};

}  // namespace features::plugin_manager::analysis
