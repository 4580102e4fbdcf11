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

// What an import file is held to before anything of it is sent: text of lines (UTF-8, no control
// character but tab, line feed and carriage return), each line at most this many bytes, the whole
// at most this size, and at least one line that is neither blank nor a "#" comment. A dictionary
// holds a word per line (a part of speech and a weight may follow), so a longer line is no entry.
inline constexpr qint64 kMaxDictionaryFileBytes = 256LL * 1024 * 1024;
inline constexpr qsizetype kMaxDictionaryLineBytes = 1024;

enum class DictionaryTextProblem { none, notUtf8, controlCharacter, lineTooLong, noWords };

struct DictionaryTextVerdict final {
  DictionaryTextProblem problem = DictionaryTextProblem::none;
  qint64 line = 0;  // 1-based, of the first problem found in a line; 0 for none and noWords
  bool operator==(const DictionaryTextVerdict&) const = default;
};

// The same verdict however the bytes are cut into blocks: the first problem in file order.
class DictionaryTextCheck final {
 public:
  void feed(const char* data, qsizetype size);
  void feed(const QByteArray& block) { feed(block.constData(), block.size()); }
  [[nodiscard]] DictionaryTextVerdict finish();

 private:
  void endLine();
  void fail(DictionaryTextProblem problem);

  Utf8Validator utf8_;
  DictionaryTextVerdict verdict_;
  qint64 line_ = 1;
  qsizetype lineBytes_ = 0;
  QByteArray current_;  // the line so far, kept only until a word has been seen
  bool sawWord_ = false;
  bool atStart_ = true;
  unsigned char previous_ = 0;
};

}  // namespace features::plugin_manager::analysis
