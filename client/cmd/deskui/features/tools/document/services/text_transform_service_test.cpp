/*
 * Runs the one-argument transforms from a table of inputs and expected texts, checks the pinyin
 * forms with direct calls, and then tests the table of simplified and traditional characters on
 * its own. The transforms are reached through the shared service instance, while the last test
 * reads the character pairs without it. The expected texts pin down edge cases, so a change in
 * word splitting or spacing shows up here as a failed row.
 */
#include "features/tools/document/services/text_transform_service.h"

#include "features/tools/document/services/chinese_script_table.h"
#include "features/tools/document/services/pinyin_converter.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace features::document_tools {
namespace {

using Op = QString (TextTransformService::*)(const QString&) const;

// The transform is held as a pointer to a const member function that takes one text. A transform
// with a second argument, such as addPinyinAnnotation, does not fit and is called directly
// instead.
struct TransformCase {
  const char* name;
  Op op;
  const char* input;
  const char* expected;
};

QString zt(const char* s) { return QString::fromUtf8(s); }

TEST(TextTransformService, ExamplesOfEveryKind) {
  using T = TextTransformService;
  // Several rows fix the word splitting: a word starts at a capital that follows a small letter,
  // but not inside a run of capitals or after a digit. So parseHTMLText splits into parse and
  // HTMLText and gives parseHtmltext, while v2Api stays one word.
  const TransformCase cases[] = {
      {"upper", &T::toUpperCase, "straße", "STRASSE"},
      {"lower", &T::toLowerCase, "ÀB", "àb"},
      {"title runs of spaces", &T::toTitleCase, "hello   WORLD", "Hello   World"},
      {"title ignores line feeds", &T::toTitleCase, "hello\nworld", "Hello\nworld"},
      {"sentence", &T::toSentenceCase, "hi. HOW are you?i'm fine", "Hi. How are you? I'm fine"},
      {"sentence chinese", &T::toSentenceCase, "你好。世界", "你好。 世界"},
      {"sentence blank lines", &T::toSentenceCase, "end.\n\nnext", "End. Next"},
      {"sentence ellipsis", &T::toSentenceCase, "Wait... what", "Wait. . . What"},
      {"sentence mark at the end", &T::toSentenceCase, "done.", "Done."},
      {"toggle", &T::toggleCase, "aB1ß", "Ab1SS"},
      {"camel", &T::toCamelCase, "hello_world-fooBar baz", "helloWorldFooBarBaz"},
      {"camel capitals", &T::toCamelCase, "parseHTMLText", "parseHtmltext"},
      {"camel digits stay", &T::toCamelCase, "v2Api", "v2api"},
      {"pascal", &T::toPascalCase, "hello world", "HelloWorld"},
      {"snake", &T::toSnakeCase, "hello_world-fooBar baz", "hello_world_foo_bar_baz"},
      {"snake capitals", &T::toSnakeCase, "parseHTMLText", "parse_htmltext"},
      {"kebab", &T::toKebabCase, "Hello World", "hello-world"},
      {"constant", &T::toConstantCase, "hello_world-fooBar baz", "HELLO_WORLD_FOO_BAR_BAZ"},
      {"no words", &T::toCamelCase, "--- __", ""},
      {"no words snake", &T::toSnakeCase, "--- __", ""},
      {"traditional", &T::toTraditional, "发展表", "發展錶"},
      {"simplified", &T::toSimplified, "錶表", "表表"},
      {"full width", &T::toFullWidth, "Hi 1!", "Ｈｉ　１！"},
      {"half width", &T::toHalfWidth, "Ｈｉ　１！\t", "Hi 1!\t"},
      {"trim spaces", &T::trimSpaces, "  a   b  \n  c ", "a b \n c"},
      {"trim empty lines", &T::trimEmptyLines, "a\n  \n\n  b", "a\n  b"},
      {"collapse", &T::collapseWhitespace, "a\n\n b\tc ", "a b c"},
      {"collapse wide spaces", &T::collapseWhitespace, "a\u3000\u00a0b", "a b"},
      {"remove whitespace", &T::removeAllWhitespace, " a\tb\u3000c\n", "abc"},
      {"strip html", &T::stripHtmlTags, "<b>x</b> < y", "x < y"},
      {"special chars", &T::removeSpecialChars, "a-b_c，中！", "ab_c中"},
      {"remove numbers", &T::removeNumbers, "a1b22", "ab"},
      {"keep numbers", &T::keepOnlyNumbers, "a 1\n2", "12"},
      {"keep letters", &T::keepOnlyLetters, "a1 b中", "ab"},
      {"keep chinese", &T::keepOnlyChinese, "中文 abc，测试〇", "中文测试"},
      {"sort asc", &T::sortLinesAsc, "b\na\nB", "B\na\nb"},
      {"sort desc", &T::sortLinesDesc, "b\na\nB", "b\na\nB"},
      {"dedup keeps carriage returns apart", &T::removeDuplicateLines, "a\na\r\na\nb", "a\na\r\nb"},
      {"reverse lines", &T::reverseLines, "1\n2\n", "\n2\n1"},
      {"add numbers", &T::addLineNumbers, "a\nb\n", "1. a\n2. b\n3. "},
      {"remove numbers paren", &T::removeLineNumbers, "12) item\n3:x\n1 2 3\n2024年\n42", "item\nx\n2 3\n2024年\n42"},
      {"reverse text keeps pairs", &T::reverseText, "ab😀c", "c😀ba"},
  };
  const auto& service = TextTransformService::instance();
  // EXPECT lets the remaining rows run after a failure, and the row's name tells which one failed.
  // The parentheses around service.*c.op are needed because a call binds tighter than the member
  // pointer operator.
  for (const auto& c : cases) {
    EXPECT_EQ((service.*c.op)(zt(c.input)), zt(c.expected)) << c.name;
  }
}

TEST(TextTransformService, PinyinFormsPhrasesAndAnnotation) {
  const auto& s = TextTransformService::instance();
  EXPECT_EQ(s.toPinyinWithTone(zt("你好ab")), zt("nǐ hǎo a b"));
  // The ü of 绿 is written as v in the forms without tone marks, and the neutral tone of 的 counts
  // as 5.
  EXPECT_EQ(s.toPinyin(zt("绿色")), zt("lv se"));
  EXPECT_EQ(s.toPinyinWithToneNumber(zt("绿的")), zt("lv4 de5"));
  // A phrase decides a polyphonic character; traditional text reads like simplified.
  EXPECT_EQ(s.toPinyinWithTone(zt("重庆银行")), zt("chóng qìng yín háng"));
  EXPECT_EQ(s.toPinyinWithTone(zt("重慶")), zt("chóng qìng"));
  // The space is an item of its own: a, the space and zhōng are joined with one space between
  // neighbours, which gives three in a row.
  EXPECT_EQ(s.toPinyinWithTone(zt("a 中")), zt("a   zhōng"));
  EXPECT_EQ(s.toPinyinInitials(zt("中国abc")), zt("zgabc"));
  EXPECT_EQ(s.addPinyinAnnotation(zt("你A"), QStringLiteral("bracket")), zt("你(nǐ)A"));
  EXPECT_EQ(s.addPinyinAnnotation(zt("你A"), QStringLiteral("inline")), zt("你[nǐ]A"));
  EXPECT_EQ(s.toPinyinWithTone(zt("〇")), zt("líng"));
}

TEST(ChineseScriptTable, IsOneToOneBothWays) {
  const auto& pairs = chineseScriptPairs();
  // The set sizes below are compared with the same count, so adding a pair means changing the
  // figure in three places.
  ASSERT_EQ(pairs.size(), 431);
  QSet<QChar> simplified;
  QSet<QChar> traditional;
  int same = 0;
  for (const auto& p : pairs) {
    simplified.insert(p.simplified);
    traditional.insert(p.traditional);
    same += p.simplified == p.traditional ? 1 : 0;
  }
  // A character used twice on one side would collapse in its set and leave it smaller than the
  // list.
  EXPECT_EQ(simplified.size(), 431);
  EXPECT_EQ(traditional.size(), 431);
  EXPECT_EQ(same, 7);
}

}  // namespace
}  // namespace features::document_tools
