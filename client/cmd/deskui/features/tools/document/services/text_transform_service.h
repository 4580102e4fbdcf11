#pragma once

// The text transforms of the text transform page: case styles, Chinese script conversion, pinyin,
// character width, cleaners and line operations. Pure functions of the whole text; only the pinyin
// ones can raise (PinyinUnknownCharacterError, for a character the pinyin table does not know).

#include <QString>

namespace features::document_tools {

class TextTransformService final {
 public:
  [[nodiscard]] static TextTransformService& instance();

  // Case styles.
  [[nodiscard]] QString toUpperCase(const QString& text) const;
  [[nodiscard]] QString toLowerCase(const QString& text) const;
  [[nodiscard]] QString toTitleCase(const QString& text) const;
  [[nodiscard]] QString toSentenceCase(const QString& text) const;
  [[nodiscard]] QString toggleCase(const QString& text) const;
  [[nodiscard]] QString toCamelCase(const QString& text) const;
  [[nodiscard]] QString toPascalCase(const QString& text) const;
  [[nodiscard]] QString toSnakeCase(const QString& text) const;
  [[nodiscard]] QString toKebabCase(const QString& text) const;
  [[nodiscard]] QString toConstantCase(const QString& text) const;

  // Chinese script, by the fixed one-to-one table.
  [[nodiscard]] QString toTraditional(const QString& text) const;
  [[nodiscard]] QString toSimplified(const QString& text) const;

  // Pinyin.
  [[nodiscard]] QString toPinyinWithTone(const QString& text) const;
  [[nodiscard]] QString toPinyin(const QString& text) const;
  [[nodiscard]] QString toPinyinWithToneNumber(const QString& text) const;
  [[nodiscard]] QString toPinyinInitials(const QString& text) const;
  // style "bracket": 你(nǐ); "inline": 你[nǐ].
  [[nodiscard]] QString addPinyinAnnotation(const QString& text, const QString& style) const;

  // Character width.
  [[nodiscard]] QString toFullWidth(const QString& text) const;
  [[nodiscard]] QString toHalfWidth(const QString& text) const;

  // Cleaners.
  [[nodiscard]] QString trimSpaces(const QString& text) const;
  [[nodiscard]] QString trimEmptyLines(const QString& text) const;
  [[nodiscard]] QString collapseWhitespace(const QString& text) const;
  [[nodiscard]] QString removeAllWhitespace(const QString& text) const;
  [[nodiscard]] QString stripHtmlTags(const QString& text) const;
  [[nodiscard]] QString removeSpecialChars(const QString& text) const;
  [[nodiscard]] QString removeNumbers(const QString& text) const;
  [[nodiscard]] QString keepOnlyNumbers(const QString& text) const;
  [[nodiscard]] QString keepOnlyLetters(const QString& text) const;
  [[nodiscard]] QString keepOnlyChinese(const QString& text) const;

  // Lines (cut at line feeds only).
  [[nodiscard]] QString sortLinesAsc(const QString& text) const;
  [[nodiscard]] QString sortLinesDesc(const QString& text) const;
  [[nodiscard]] QString removeDuplicateLines(const QString& text) const;
  [[nodiscard]] QString reverseLines(const QString& text) const;
  [[nodiscard]] QString addLineNumbers(const QString& text) const;
  [[nodiscard]] QString removeLineNumbers(const QString& text) const;
  // Reversed character by character; a surrogate pair stays one character.
  [[nodiscard]] QString reverseText(const QString& text) const;

 private:
  TextTransformService() = default;
};

}  // namespace features::document_tools
