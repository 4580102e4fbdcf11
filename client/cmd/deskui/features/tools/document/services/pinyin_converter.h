#pragma once

// Chinese to pinyin from the compiled character and phrase table (pinyin/pinyin_table.txt, made by
// pinyin/generate_pinyin_table.py): a run of characters that the table knows as a phrase is read
// as that phrase, any other character by its first reading, a traditional character like its
// simplified form. The table loads once, on first use, on whichever thread asks first.

#include <QString>

#include <stdexcept>

namespace features::document_tools {

enum class PinyinForm { toneMark, toneNumber, toneless };

// A Chinese character the table has no reading for.
class PinyinUnknownCharacterError final : public std::runtime_error {
 public:
  explicit PinyinUnknownCharacterError(QChar c);
};

class PinyinConverter final {
 public:
  // U+4E00..U+9FA5 and 〇.
  [[nodiscard]] static bool isChinese(QChar c);

  // Every unit of the text, syllables and other characters alike, joined with separator.
  [[nodiscard]] static QString reading(const QString& text, const QString& separator, PinyinForm form);
  // The first reading of one character in tone-mark form (no phrase context).
  [[nodiscard]] static QString characterReading(QChar c);
  // Per run of Chinese characters the first letters of its toneless syllables; other characters copied.
  [[nodiscard]] static QString initials(const QString& text);

  // A tone-mark syllable in the given form: "lǜ" → "lv4" or "lv".
  [[nodiscard]] static QString syllableIn(const QString& toneMarked, PinyinForm form);
};

}  // namespace features::document_tools
