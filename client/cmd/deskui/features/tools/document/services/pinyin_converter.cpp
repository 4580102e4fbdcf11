/*
 * Cuts a text into runs of Chinese characters and single other characters, and turns each run into
 * syllables through one table shared by the whole process. The table is filled inside a once-guard
 * and handed out as const, so later lookups from several threads need no lock. Syllables travel in
 * tone-mark form and are changed to the requested form at the very end. A Chinese character
 * without a reading ends the whole conversion with an exception, so no partial result comes back.
 */
#include "features/tools/document/services/pinyin_converter.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <mutex>

namespace features::document_tools {

namespace {

struct PinyinTable final {
  QHash<char16_t, QString> readings;
  QHash<char16_t, char16_t> simplified;
  QHash<QString, QStringList> phrases;
  int longestPhrase = 0;
};

const PinyinTable& pinyinTable() {
  static PinyinTable table;
  static std::once_flag loaded;
  // A resource that cannot be opened still uses up the once-flag: the table then stays empty for
  // the life of the process, and every reading looked up in it throws.
  std::call_once(loaded, [] {
    QFile file(QStringLiteral(":/document_tools/pinyin_table.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
      return;
    }
    const QString text = QString::fromUtf8(file.readAll());
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
      // A record is a kind letter, a tab, a key, a tab and a value, so five units is the shortest
      // possible. The search for the second tab starts at 2 to pass the first.
      if (line.size() < 5 || line.at(1) != QLatin1Char('\t')) {
        continue;
      }
      const qsizetype tab = line.indexOf(QLatin1Char('\t'), 2);
      if (tab < 0) {
        continue;
      }
      const QStringView key = line.mid(2, tab - 2);
      const QStringView value = line.mid(tab + 1);
      switch (line.at(0).unicode()) {
        case u'C':
          table.readings.insert(key.at(0).unicode(), value.toString());
          break;
        case u'T':
          table.simplified.insert(key.at(0).unicode(), value.at(0).unicode());
          break;
        case u'P':
          table.phrases.insert(key.toString(), value.toString().split(QLatin1Char(' ')));
          // Measured in UTF-16 units, this bounds how far runSyllables looks ahead.
          table.longestPhrase = std::max(table.longestPhrase, static_cast<int>(key.size()));
          break;
        default:
          break;
      }
    }
  });
  return table;
}

char16_t simplifiedOf(const PinyinTable& table, char16_t c) { return table.simplified.value(c, c); }

QString firstReading(const PinyinTable& table, QChar c) {
  const char16_t s = simplifiedOf(table, c.unicode());
  auto it = table.readings.constFind(s);
  // The simplified form may lack a reading of its own, so the character as written gets a second
  // chance before the throw.
  if (it == table.readings.constEnd()) {
    it = table.readings.constFind(c.unicode());
  }
  if (it == table.readings.constEnd()) {
    throw PinyinUnknownCharacterError(c);
  }
  return *it;
}

// The syllables of a run of Chinese characters: longest known phrase first, else one character.
QStringList runSyllables(const PinyinTable& table, QStringView run) {
  QStringList out;
  // One unit is appended per unit of the run, so an index means the same character in both
  // strings. Phrases are looked up here, while firstReading gets the original character for its
  // fallback.
  QString normalised;
  normalised.reserve(run.size());
  for (const QChar c : run) {
    normalised.append(QChar(simplifiedOf(table, c.unicode())));
  }
  qsizetype i = 0;
  while (i < run.size()) {
    bool matched = false;
    // With a longest phrase of 4 and 3 characters left, this tries 3, then 2. A lone character
    // goes to firstReading.
    for (qsizetype len = std::min<qsizetype>(table.longestPhrase, run.size() - i); len >= 2; --len) {
      const auto it = table.phrases.constFind(normalised.mid(i, len));
      // A phrase counts only with one syllable per character; otherwise shorter ones are tried.
      if (it != table.phrases.constEnd() && it->size() == len) {
        out.append(*it);
        i += len;
        matched = true;
        break;
      }
    }
    if (!matched) {
      out.append(firstReading(table, run.at(i)));
      ++i;
    }
  }
  return out;
}

struct ToneVowel final {
  char16_t marked;
  char16_t plain;
  int tone;
};

constexpr ToneVowel kToneVowels[] = {
    {u'ā', u'a', 1}, {u'á', u'a', 2}, {u'ǎ', u'a', 3}, {u'à', u'a', 4}, {u'ē', u'e', 1}, {u'é', u'e', 2},
    {u'ě', u'e', 3}, {u'è', u'e', 4}, {u'ī', u'i', 1}, {u'í', u'i', 2}, {u'ǐ', u'i', 3}, {u'ì', u'i', 4},
    {u'ō', u'o', 1}, {u'ó', u'o', 2}, {u'ǒ', u'o', 3}, {u'ò', u'o', 4}, {u'ū', u'u', 1}, {u'ú', u'u', 2},
    {u'ǔ', u'u', 3}, {u'ù', u'u', 4}, {u'ǖ', u'ü', 1}, {u'ǘ', u'ü', 2}, {u'ǚ', u'ü', 3}, {u'ǜ', u'ü', 4},
    {u'ń', u'n', 2}, {u'ň', u'n', 3}, {u'ǹ', u'n', 4}, {u'ḿ', u'm', 2},
};

}  // namespace

PinyinUnknownCharacterError::PinyinUnknownCharacterError(QChar c)
    : std::runtime_error((QStringLiteral("没有该字的拼音: ") + c).toStdString()) {}

bool PinyinConverter::isChinese(QChar c) {
  const char16_t u = c.unicode();
  return u == 0x3007 || (u >= 0x4E00 && u <= 0x9FA5);
}

QString PinyinConverter::syllableIn(const QString& toneMarked, PinyinForm form) {
  if (form == PinyinForm::toneMark) {
    return toneMarked;
  }
  QString base;
  base.reserve(toneMarked.size() + 1);
  // 5 stays when no marked letter is found, so "ma" becomes "ma5" in the numbered form.
  int tone = 5;
  for (const QChar c : toneMarked) {
    char16_t u = c.unicode();
    for (const auto& v : kToneVowels) {
      if (v.marked == u) {
        u = v.plain;
        tone = v.tone;
        break;
      }
    }
    // Done after the mark is removed, so "ǜ" and a plain "ü" both end as "v".
    base.append(u == u'ü' ? QChar(u'v') : QChar(u));
  }
  if (form == PinyinForm::toneNumber) {
    base.append(QChar(u'0' + tone));
  }
  return base;
}

QString PinyinConverter::characterReading(QChar c) { return firstReading(pinyinTable(), c); }

QString PinyinConverter::reading(const QString& text, const QString& separator, PinyinForm form) {
  const PinyinTable& table = pinyinTable();
  QStringList units;
  units.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (!isChinese(text.at(i))) {
      units.append(QString(text.at(i)));
      ++i;
      continue;
    }
    qsizetype end = i;
    // The run is taken whole because a phrase can only be matched within one run. It holds at
    // least the character at i, so the loop moves on.
    while (end < text.size() && isChinese(text.at(end))) {
      ++end;
    }
    for (const QString& s : runSyllables(table, QStringView(text).mid(i, end - i))) {
      units.append(syllableIn(s, form));
    }
    i = end;
  }
  return units.join(separator);
}

QString PinyinConverter::initials(const QString& text) {
  const PinyinTable& table = pinyinTable();
  QString out;
  qsizetype i = 0;
  while (i < text.size()) {
    if (!isChinese(text.at(i))) {
      out.append(text.at(i));
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && isChinese(text.at(end))) {
      ++end;
    }
    for (const QString& s : runSyllables(table, QStringView(text).mid(i, end - i))) {
      // Removing the mark first makes a syllable such as "ān" give "a", not "ā".
      const QString plain = syllableIn(s, PinyinForm::toneless);
      if (!plain.isEmpty()) {
        out.append(plain.at(0));
      }
    }
    i = end;
  }
  return out;
}

}  // namespace features::document_tools
