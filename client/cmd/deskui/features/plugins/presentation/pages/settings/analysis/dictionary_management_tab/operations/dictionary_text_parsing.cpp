/*
 * Parses decoded dictionary, stopword and synonym text into entries, and checks or re-cuts file
 * bytes that arrive in blocks. The parsers are free functions over a whole string. The streaming
 * classes keep state between calls, so blocks must come in file order, and finish settles what
 * only the end of the input can tell. DictionaryTextCheck feeds a Utf8Validator as it scans for
 * its own line rules, and keeps the first problem it meets.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/operations/dictionary_text_parsing.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

namespace features::plugin_manager::analysis {

namespace {

const QRegularExpression& dictionaryWhitespace() {
  static const QRegularExpression pattern(QStringLiteral("\\s+"));
  return pattern;
}

}  // namespace

QList<BatchEntryLine> parseBatchEntries(const QString& content) {
  QList<BatchEntryLine> entries;
  for (const auto& raw : content.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
      continue;
    }
    const QStringList tokens = line.split(dictionaryWhitespace(), Qt::SkipEmptyParts);
    BatchEntryLine entry;
    entry.word = tokens.value(0);
    if (tokens.size() > 1) {
      entry.pos = tokens[1];
    }
    if (tokens.size() > 2) {
      bool ok = false;
      // The C locale reads "1.5" alike whatever the user's system uses as decimal sign. "abc",
      // "nan" and "inf" all end as 1.0, so a weight that is set is finite.
      const double weight = QLocale::c().toDouble(tokens[2], &ok);
      entry.weight = ok && std::isfinite(weight) ? weight : 1.0;
    }
    entries.append(entry);
  }
  return entries;
}

// A line stays whole, inner spaces included: "ice cream" is one entry here, while
// parseBatchEntries would take "cream" as pos.
QStringList parseStopwordLines(const QString& text) {
  QStringList words;
  for (const auto& raw : text.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) {
      words.append(line);
    }
  }
  return words;
}

QList<SynonymLine> parseSynonymLines(const QString& text) {
  QList<SynonymLine> lines;
  for (const auto& raw : text.split(QLatin1Char('\n'))) {
    const QStringList tokens = raw.trimmed().split(dictionaryWhitespace(), Qt::SkipEmptyParts);
    // The size test must come first, since front() needs a non-empty list. It also drops a main
    // word that has no synonyms.
    if (tokens.size() < 2 || tokens.front().startsWith(QLatin1Char('#'))) {
      continue;
    }
    lines.append({tokens.front(), tokens.mid(1)});
  }
  return lines;
}

QStringList splitWhitespaceWords(const QString& text) { return text.split(dictionaryWhitespace(), Qt::SkipEmptyParts); }

QStringList splitSynonymWords(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[,\\x{FF0C}\\s]+"));
  return text.split(separators, Qt::SkipEmptyParts);
}

QList<QByteArray> ChunkTransformer::push(const QByteArray& block) {
  QList<QByteArray> full;
  buffer_.append(block);
  qsizetype start = 0;
  // With a chunk size of 5, 3 bytes held and 9 pushed, two chunks leave and 2 bytes wait. The
  // chunk size must be above zero, or start would never advance.
  while (buffer_.size() - start >= chunkSize_) {
    full.append(buffer_.mid(start, chunkSize_));
    start += chunkSize_;
  }
  if (start > 0) {
    buffer_.remove(0, start);
  }
  return full;
}

std::optional<QByteArray> ChunkTransformer::finish() {
  if (buffer_.isEmpty()) {
    return std::nullopt;
  }
  QByteArray rest;
  // The swap empties the buffer, so a second call returns nothing instead of the same bytes again.
  rest.swap(buffer_);
  return rest;
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
  // Stateless makes a character cut off at the end an error; otherwise the decoder would hold it
  // back for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() converts only on assignment to a QString, so this must happen before hasError() is
  // asked.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) {
    return std::nullopt;
  }
  return text;
}

bool Utf8Validator::feed(const char* data, qsizetype size) {
  for (qsizetype i = 0; i < size && valid_; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    if (pending_ > 0) {
      if (byte < low_ || byte > high_) {
        valid_ = false;
        break;
      }
      // Only the first continuation byte has a narrowed range. Resetting it here also lets
      // two-byte leads skip setting one.
      low_ = 0x80;
      high_ = 0xBF;
      --pending_;
      continue;
    }
    // The lead byte fixes the length and, for the first continuation byte, the range that keeps
    // out overlong forms, surrogates and values above U+10FFFF.
    if (byte < 0x80) {
      continue;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
      pending_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      pending_ = 2;
      // E0 80 80 fails because 80 is below A0, and ED A0 80 because A0 is above 9F.
      low_ = byte == 0xE0 ? 0xA0 : 0x80;
      high_ = byte == 0xED ? 0x9F : 0xBF;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      pending_ = 3;
      low_ = byte == 0xF0 ? 0x90 : 0x80;
      high_ = byte == 0xF4 ? 0x8F : 0xBF;
    } else {
      valid_ = false;
    }
  }
  return valid_;
}

void DictionaryTextCheck::fail(DictionaryTextProblem problem) {
  if (verdict_.problem == DictionaryTextProblem::none) {
    verdict_ = {problem, line_};
  }
}

void DictionaryTextCheck::endLine() {
  if (!sawWord_) {
    QString text = QString::fromUtf8(current_).trimmed();
    // Without this, a comment behind a byte order mark would count as an entry.
    if (atStart_ && text.startsWith(QChar(0xFEFF))) text = text.mid(1).trimmed();
    sawWord_ = !text.isEmpty() && !text.startsWith(QLatin1Char('#'));
  }
  current_.clear();
  lineBytes_ = 0;
  atStart_ = false;
  ++line_;
}

void DictionaryTextCheck::feed(const char* data, qsizetype size) {
  if (verdict_.problem != DictionaryTextProblem::none) return;
  qsizetype segment = 0;  // the start of what the UTF-8 check has not seen yet
  // Whatever comes before a problem is checked first, so that the first problem in the file is the
  // one named, however the blocks fall.
  const auto validUpTo = [&](qsizetype end) {
    const bool valid = utf8_.feed(data + segment, end - segment);
    segment = end;
    if (!valid) fail(DictionaryTextProblem::notUtf8);
    return valid;
  };
  for (qsizetype i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    const bool c0 = byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
    // C1 controls (U+0080 to U+009F) are the two bytes C2 80 to C2 9F.
    const bool c1 = previous_ == 0xC2 && byte >= 0x80 && byte <= 0x9F;
    // Kept across calls, so a C2 ending one block still pairs with an 85 opening the next.
    previous_ = byte;
    if (c0 || byte == 0x7F || c1) {
      if (validUpTo(i)) fail(DictionaryTextProblem::controlCharacter);
      return;
    }
    if (byte == '\n') {
      // A character cut by the line's end is no UTF-8 either.
      if (!validUpTo(i)) return;
      if (!utf8_.finish()) {
        fail(DictionaryTextProblem::notUtf8);
        return;
      }
      // The line feed itself skips the validator, which is sound because no character is pending
      // here.
      segment = i + 1;
      endLine();
      continue;
    }
    // Bytes count, not characters, and carriage returns are left out: 1024 pass and the next one
    // fails.
    if (byte != '\r' && ++lineBytes_ > kMaxDictionaryLineBytes) {
      if (validUpTo(i)) fail(DictionaryTextProblem::lineTooLong);
      return;
    }
    if (!sawWord_) current_.append(static_cast<char>(byte));
  }
  // A character still open at the block's end stays pending in utf8_ and is no problem yet.
  validUpTo(size);
}

DictionaryTextVerdict DictionaryTextCheck::finish() {
  if (verdict_.problem != DictionaryTextProblem::none) return verdict_;
  if (!utf8_.finish()) {
    fail(DictionaryTextProblem::notUtf8);
    return verdict_;
  }
  // A last line without a line feed has not been through endLine, so its word would be missed.
  if (lineBytes_ > 0 || !current_.isEmpty()) endLine();
  if (!sawWord_) verdict_ = {DictionaryTextProblem::noWords, 0};
  return verdict_;
}

}  // namespace features::plugin_manager::analysis
