/*
 * Turns one text into another for a set of text tools: letter case, identifier styles, Chinese
 * script and pinyin, character width, white space, filters and line operations. Most methods cut
 * the text into UTF-16 units, lines or words, change or drop some of these, and join the rest
 * again through the file-local helpers, so a change to a helper reaches several tools at once.
 * Pinyin readings come from PinyinConverter, while script conversion uses lookup tables built on
 * first use and shared by later calls. The methods take the text by const reference and return a
 * new string, so they can be chained in any order.
 */
#include "features/tools/document/services/text_transform_service.h"

#include "core/utils/text_rules.h"
#include "features/tools/document/services/chinese_script_table.h"
#include "features/tools/document/services/pinyin_converter.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace features::document_tools {

namespace {

bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
// The range covers basic ideographs up to U+9FA5. An ideograph stored as a surrogate pair fails
// here, as its halves are tested one by one.
bool isChineseUnit(QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5; }
bool isSentenceMark(QChar c) {
  switch (c.unicode()) {
    case u'.':
    case u'!':
    case u'?':
    case u'。':
    case u'！':
    case u'？':
      return true;
    default:
      return false;
  }
}

// Lowers what follows the first unit as well, so "helloWORLD" gives "Helloworld". Empty pieces
// reach this from the splitting callers, and at(0) needs at least one unit.
QString capitalised(const QString& piece) {
  if (piece.isEmpty()) {
    return piece;
  }
  return QString(piece.at(0)).toUpper() + piece.mid(1).toLower();
}

// Runs of "_", "-" and white space become one blank; a blank goes between a lower-case ASCII
// letter and an upper-case one that follows it; the non-empty pieces are the words.
QStringList identifierWords(const QString& text) {
  QString spaced;
  spaced.reserve(text.size());
  // True while inside a run of separators, so that "a_- b" adds one blank and not three.
  bool inRun = false;
  for (const QChar c : text) {
    if (c == u'_' || c == u'-' || core::utils::isPatternSpace(c)) {
      if (!inRun) {
        spaced.append(u' ');
      }
      inRun = true;
    } else {
      spaced.append(c);
      inRun = false;
    }
  }
  QString split;
  split.reserve(spaced.size() + spaced.size() / 4);
  // A second pass over the blank-separated text: "parseHTTPUrl-v2" gives "parse", "HTTPUrl" and
  // "v2". No cut falls inside "HTTPUrl", where the capital U follows another capital.
  for (qsizetype i = 0; i < spaced.size(); ++i) {
    const QChar c = spaced.at(i);
    split.append(c);
    // Non-overlapping left to right, as a global replace of "([a-z])([A-Z])" reads it.
    if (c >= u'a' && c <= u'z' && i + 1 < spaced.size() && spaced.at(i + 1) >= u'A' && spaced.at(i + 1) <= u'Z') {
      split.append(u' ');
      split.append(spaced.at(i + 1));
      // The upper-case letter is already appended; without this step the loop would append it
      // again.
      ++i;
    }
  }
  return split.split(u' ', Qt::SkipEmptyParts);
}

// A text without words gives an empty string. The shape is a plain function pointer, which is why
// lowered and uppered wrap the QString members.
QString joinedWords(const QString& text, const QString& separator, QString (*shape)(const QString&)) {
  QStringList words = identifierWords(text);
  for (auto& w : words) {
    w = shape(w);
  }
  return words.join(separator);
}

QString lowered(const QString& w) { return w.toLower(); }
QString uppered(const QString& w) { return w.toUpper(); }

// Judges one UTF-16 unit at a time, so the two halves of a surrogate pair are kept or dropped
// separately. A template lets both lambdas and the plain predicates above serve as the test.
template <class Keep>
QString keptUnits(const QString& text, Keep keep) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (keep(c)) {
      out.append(c);
    }
  }
  return out;
}

// Cuts at line feeds alone, so a carriage return stays at the end of its line. An empty text is
// one empty line, and "a\n" is two lines, "a" and an empty one; joinedLines therefore restores the
// text exactly.
QStringList linesOf(const QString& text) { return text.split(u'\n'); }
QString joinedLines(const QStringList& lines) { return lines.join(u'\n'); }

QString mappedByTable(const QString& text, bool toTraditional) {
  // Filled once, by the first call in either direction; initialisation of a local static is
  // thread-safe, and the tables are only read afterwards.
  static const auto tables = [] {
    std::pair<QHash<char16_t, char16_t>, QHash<char16_t, char16_t>> t;
    for (const auto& pair : chineseScriptPairs()) {
      t.first.insert(pair.simplified.unicode(), pair.traditional.unicode());
      // The inverse table: one-to-one, so no two pairs compete.
      t.second.insert(pair.traditional.unicode(), pair.simplified.unicode());
    }
    return t;
  }();
  const auto& table = toTraditional ? tables.first : tables.second;
  QString out = text;
  // One unit replaces one unit, so the length and the index stay valid while the string changes in
  // place. Units that are not in the table stay as they are.
  for (qsizetype i = 0; i < out.size(); ++i) {
    const auto it = table.constFind(out.at(i).unicode());
    if (it != table.constEnd()) {
      out[i] = QChar(*it);
    }
  }
  return out;
}

}  // namespace

TextTransformService& TextTransformService::instance() {
  static TextTransformService service;
  return service;
}

QString TextTransformService::toUpperCase(const QString& text) const { return text.toUpper(); }
QString TextTransformService::toLowerCase(const QString& text) const { return text.toLower(); }

// Words end at a blank and at nothing else: "a\nb c" gives "A\nb C". Repeated blanks survive, as
// the empty pieces between them are joined back.
QString TextTransformService::toTitleCase(const QString& text) const {
  QStringList pieces = text.split(u' ');
  for (auto& p : pieces) {
    p = capitalised(p);
  }
  return pieces.join(u' ');
}

QString TextTransformService::toSentenceCase(const QString& text) const {
  if (text.isEmpty()) {
    return text;
  }
  QStringList pieces;
  qsizetype start = 0;
  // q is a possible cut, judged by the unit before it, hence the start at 1. In "a. b" the mark at
  // 1 is seen with q = 2, white space moves end to 3, and the pieces are "a." and "b", joined as
  // "A. B".
  qsizetype q = 1;
  while (q < text.size()) {
    if (!isSentenceMark(text.at(q - 1))) {
      ++q;
      continue;
    }
    qsizetype end = q;
    while (end < text.size() && core::utils::isPatternSpace(text.at(end))) {
      ++end;
    }
    pieces.append(text.mid(start, q - start));
    start = end;
    // Moves on by at least one unit even where no white space follows the mark.
    q = std::max(end, q + 1);
  }
  // The rest after the last cut; empty when the text ends in white space after a mark, which
  // capitalised accepts.
  pieces.append(text.mid(start));
  for (auto& p : pieces) {
    p = capitalised(p);
  }
  return pieces.join(u' ');
}

// A unit that upper-casing leaves unchanged is taken as upper case or caseless and is lowered. The
// result can be longer than the text, as "ß" becomes "SS".
QString TextTransformService::toggleCase(const QString& text) const {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const QString unit(c);
    const QString upper = unit.toUpper();
    out.append(upper == unit ? unit.toLower() : upper);
  }
  return out;
}

QString TextTransformService::toCamelCase(const QString& text) const {
  const QStringList words = identifierWords(text);
  // A text of separators alone has no words, and first() must not be called on an empty list.
  if (words.isEmpty()) {
    return {};
  }
  QString out = words.first().toLower();
  for (qsizetype i = 1; i < words.size(); ++i) {
    out += capitalised(words.at(i));
  }
  return out;
}

QString TextTransformService::toPascalCase(const QString& text) const { return joinedWords(text, {}, capitalised); }
QString TextTransformService::toSnakeCase(const QString& text) const { return joinedWords(text, QStringLiteral("_"), lowered); }
QString TextTransformService::toKebabCase(const QString& text) const { return joinedWords(text, QStringLiteral("-"), lowered); }
QString TextTransformService::toConstantCase(const QString& text) const {
  return joinedWords(text, QStringLiteral("_"), uppered);
}

QString TextTransformService::toTraditional(const QString& text) const { return mappedByTable(text, true); }
QString TextTransformService::toSimplified(const QString& text) const { return mappedByTable(text, false); }

// This and the next two methods differ in the PinyinForm they pass; the separator is a blank in
// all three.
QString TextTransformService::toPinyinWithTone(const QString& text) const {
  return PinyinConverter::reading(text, QStringLiteral(" "), PinyinForm::toneMark);
}
QString TextTransformService::toPinyin(const QString& text) const {
  return PinyinConverter::reading(text, QStringLiteral(" "), PinyinForm::toneless);
}
QString TextTransformService::toPinyinWithToneNumber(const QString& text) const {
  return PinyinConverter::reading(text, QStringLiteral(" "), PinyinForm::toneNumber);
}
QString TextTransformService::toPinyinInitials(const QString& text) const { return PinyinConverter::initials(text); }

// Round brackets for the style "bracket", square ones for any other value. A reading is requested
// for one unit at a time, without its neighbours, and the original character stays in front of it.
QString TextTransformService::addPinyinAnnotation(const QString& text, const QString& style) const {
  const bool bracket = style == QStringLiteral("bracket");
  QString out;
  out.reserve(text.size() * 4);
  for (const QChar c : text) {
    out.append(c);
    if (PinyinConverter::isChinese(c)) {
      out.append(bracket ? u'(' : u'[');
      out.append(PinyinConverter::characterReading(c));
      out.append(bracket ? u')' : u']');
    }
  }
  return out;
}

// Printable ASCII lies at a fixed distance from its full-width forms: "A", 0x41, becomes 0xFF21.
// The blank does not follow that offset and maps to 0x3000 by itself.
QString TextTransformService::toFullWidth(const QString& text) const {
  QString out = text;
  for (auto& c : out) {
    if (c.unicode() >= 0x21 && c.unicode() <= 0x7E) {
      c = QChar(char16_t(c.unicode() + 0xFEE0));
    } else if (c.unicode() == 0x20) {
      c = QChar(char16_t(0x3000));
    }
  }
  return out;
}

// The reverse mapping of toFullWidth; other units pass unchanged.
QString TextTransformService::toHalfWidth(const QString& text) const {
  QString out = text;
  for (auto& c : out) {
    if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E) {
      c = QChar(char16_t(c.unicode() - 0xFEE0));
    } else if (c.unicode() == 0x3000) {
      c = QChar(char16_t(0x20));
    }
  }
  return out;
}

// Shortens runs of the plain blank and leaves tabs and line feeds inside the text alone, unlike
// collapseWhitespace. The first blank of a run is the one kept.
QString TextTransformService::trimSpaces(const QString& text) const {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) == u' ' && !out.isEmpty() && out.back() == u' ' && i > 0 && text.at(i - 1) == u' ') {
      continue;
    }
    out.append(text.at(i));
  }
  return core::utils::trimmed(out);
}

QString TextTransformService::trimEmptyLines(const QString& text) const {
  QStringList kept;
  for (const QString& line : linesOf(text)) {
    // all_of holds for an empty range, so empty lines go together with those made of white space.
    // Kept lines retain their indentation.
    if (!std::all_of(line.cbegin(), line.cend(), [](QChar c) { return core::utils::isPatternSpace(c); })) {
      kept.append(line);
    }
  }
  return joinedLines(kept);
}

QString TextTransformService::collapseWhitespace(const QString& text) const {
  QString out;
  out.reserve(text.size());
  bool inRun = false;
  for (const QChar c : text) {
    if (core::utils::isPatternSpace(c)) {
      if (!inRun) {
        out.append(u' ');
      }
      inRun = true;
    } else {
      out.append(c);
      inRun = false;
    }
  }
  return core::utils::trimmed(out);
}

QString TextTransformService::removeAllWhitespace(const QString& text) const {
  return keptUnits(text, [](QChar c) { return !core::utils::isPatternSpace(c); });
}

QString TextTransformService::stripHtmlTags(const QString& text) const {
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (text.at(i) == u'<') {
      const qsizetype close = text.indexOf(u'>', i + 1);
      // A "<" with no ">" after it is copied as ordinary text. What lies between the two is not
      // examined, so "1 < 2 > 0" also loses its middle.
      if (close >= 0) {
        i = close + 1;
        continue;
      }
    }
    out.append(text.at(i));
    ++i;
  }
  return out;
}

// Letters here are ASCII ones, so an accented letter is dropped along with punctuation.
QString TextTransformService::removeSpecialChars(const QString& text) const {
  return keptUnits(text, [](QChar c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_' || core::utils::isPatternSpace(c) || isChineseUnit(c);
  });
}

QString TextTransformService::removeNumbers(const QString& text) const {
  return keptUnits(text, [](QChar c) { return !isAsciiDigit(c); });
}
// Line feeds fail this test and the two below, so lines run together: "a1\nb2" gives "12".
QString TextTransformService::keepOnlyNumbers(const QString& text) const { return keptUnits(text, isAsciiDigit); }
QString TextTransformService::keepOnlyLetters(const QString& text) const { return keptUnits(text, isAsciiLetter); }
QString TextTransformService::keepOnlyChinese(const QString& text) const { return keptUnits(text, isChineseUnit); }

QString TextTransformService::sortLinesAsc(const QString& text) const {
  QStringList lines = linesOf(text);
  // QString compares by code unit, regardless of locale or numeric value: "10" sorts before "9",
  // and "B" before "a".
  std::stable_sort(lines.begin(), lines.end());
  return joinedLines(lines);
}

QString TextTransformService::sortLinesDesc(const QString& text) const {
  QStringList lines = linesOf(text);
  std::stable_sort(lines.begin(), lines.end());
  std::reverse(lines.begin(), lines.end());
  return joinedLines(lines);
}

// Keeps the first of equal lines in its original place. Equality is exact, so case or a trailing
// blank makes lines differ.
QString TextTransformService::removeDuplicateLines(const QString& text) const {
  QSet<QString> seen;
  QStringList kept;
  for (const QString& line : linesOf(text)) {
    if (!seen.contains(line)) {
      seen.insert(line);
      kept.append(line);
    }
  }
  return joinedLines(kept);
}

QString TextTransformService::reverseLines(const QString& text) const {
  QStringList lines = linesOf(text);
  std::reverse(lines.begin(), lines.end());
  return joinedLines(lines);
}

QString TextTransformService::addLineNumbers(const QString& text) const {
  QStringList lines = linesOf(text);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    lines[i] = QString::number(i + 1) + QStringLiteral(". ") + lines.at(i);
  }
  return joinedLines(lines);
}

// Undoes addLineNumbers and accepts other separators too: in "12. text" the digits end at 2, the
// separators at 4, and "text" remains. A line that does not start with a digit is left alone.
QString TextTransformService::removeLineNumbers(const QString& text) const {
  QStringList lines = linesOf(text);
  for (auto& line : lines) {
    qsizetype i = 0;
    while (i < line.size() && isAsciiDigit(line.at(i))) {
      ++i;
    }
    if (i == 0) {
      continue;
    }
    const qsizetype digitsEnd = i;
    while (i < line.size()) {
      const QChar c = line.at(i);
      if (c == u'.' || c == u':' || c == u')' || c == u']' || core::utils::isPatternSpace(c)) {
        ++i;
      } else {
        break;
      }
    }
    // Digits with no separator after them belong to the text, so "2024abc" stays whole.
    if (i == digitsEnd) {
      continue;
    }
    line = line.mid(i);
  }
  return joinedLines(lines);
}

QString TextTransformService::reverseText(const QString& text) const {
  QString out;
  out.reserve(text.size());
  // i counts the units still to be copied, so the current one is at i - 1.
  qsizetype i = text.size();
  while (i > 0) {
    const QChar c = text.at(i - 1);
    // A surrogate pair is copied in its own order, since swapped halves would no longer encode the
    // character. An unpaired half is copied like any other unit.
    if (c.isLowSurrogate() && i >= 2 && text.at(i - 2).isHighSurrogate()) {
      out.append(text.at(i - 2));
      out.append(c);
      i -= 2;
    } else {
      out.append(c);
      --i;
    }
  }
  return out;
}

}  // namespace features::document_tools
