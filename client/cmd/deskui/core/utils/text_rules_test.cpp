/*
 * Checks the white-space sets, the trims built on them, caseless search and the two ways of
 * measuring text. The trim table serves trimmed and isBlank together, so the two cannot drift
 * apart unnoticed.
 */
#include "core/utils/text_rules.h"

#include <gtest/gtest.h>

namespace core::utils {
namespace {

TEST(TextRules, TrimRemovesUnicodeSpacesAndByteOrderMark) {
  struct Case {
    QString input;
    QString trimmed;
  };
  const Case cases[] = {
      {QString(), QString()},
      {QStringLiteral(" \t\n\r\v\f"), QString()},
      {QStringLiteral("\uFEFF1\n"), QStringLiteral("1")},
      {QStringLiteral("\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000x\u0085"), QStringLiteral("x")},
      {QStringLiteral(" a  b "), QStringLiteral("a  b")},
      // Zero-width space and U+180E are not white space.
      {QStringLiteral("\u200Bx\u180E"), QStringLiteral("\u200Bx\u180E")},
  };
  // A text is blank exactly when its expected trim is empty, so one column checks both functions.
  for (const Case& c : cases) {
    EXPECT_EQ(trimmed(c.input), c.trimmed) << c.input.toStdString();
    EXPECT_EQ(isBlank(c.input), c.trimmed.isEmpty()) << c.input.toStdString();
  }
  // The one-sided trims must leave the other end alone: the ideographic space stays on the right
  // in this case, the byte-order mark on the left in the next.
  EXPECT_EQ(trimmedLeft(QStringLiteral("\uFEFF a \u3000")), QStringLiteral("a \u3000"));
  EXPECT_EQ(trimmedRight(QStringLiteral("\uFEFF a \u3000")), QStringLiteral("\uFEFF a"));
}

TEST(TextRules, PatternSpaceIsTrimSetWithoutNextLine) {
  EXPECT_TRUE(isTrimSpace(QChar(0x0085)));
  // U+0085 is the one character on which the two sets differ.
  EXPECT_FALSE(isPatternSpace(QChar(0x0085)));
  for (const char16_t c : {u'\t', u' ', u'\u00A0', u'\u3000', u'\uFEFF'}) {
    EXPECT_TRUE(isPatternSpace(QChar(c)));
  }
  EXPECT_FALSE(isPatternSpace(QChar(u'x')));
}

TEST(TextRules, ContainsIgnoreCase) {
  EXPECT_TRUE(containsIgnoreCase(u"Knowledge Base", u"BASE"));
  // Needs Unicode case mapping; folding ASCII alone would leave "Ä" and "ä" different.
  EXPECT_TRUE(containsIgnoreCase(u"ÄPFEL", u"äpf"));
  EXPECT_TRUE(containsIgnoreCase(u"", u""));
  EXPECT_TRUE(containsIgnoreCase(u"abc", u""));
  EXPECT_FALSE(containsIgnoreCase(u"abc", u"abcd"));
  EXPECT_FALSE(containsIgnoreCase(u"", u"a"));
}

TEST(TextRules, LengthsCountCodeUnitsAndScalars) {
  // The emoji lies beyond U+FFFF and takes two UTF-16 units, so the text has 1 + 2 + 1 = 4 units
  // but 3 code points.
  const QString emoji = QStringLiteral("a\U0001F600中");
  EXPECT_EQ(utf16Length(emoji), 4);
  EXPECT_EQ(codePointLength(emoji), 3);
  // A high surrogate with no low one after it counts by itself and must not swallow the "x".
  const QString lone = QString(QChar(0xD800)) + QStringLiteral("x");
  EXPECT_EQ(codePointLength(lone), 2);
}

}  // namespace
}  // namespace core::utils
