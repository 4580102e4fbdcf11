/*
 * Tests the shared SRT codec by itself: the timing check, the cutting into blocks, the parser and
 * the writer. Most checks run from tables whose row name or input is printed on failure. The later
 * tests use the default rules as a base and change one rule per row, so a difference in the result
 * belongs to that rule. A changed default in SrtReadRules or SrtWriteRules therefore shows up here
 * as well.
 */
#include "features/translation/domain/subtitle_srt.h"

#include <gtest/gtest.h>

namespace features::translation {
namespace {

// The row with 01.5 and 01.500 passes because one digit is padded to 500 ms and equal times are
// allowed. Seconds of 99 and minutes of 61 fail the range check, while 100 hours pass, as hours
// may have up to four digits. Settings after the end time need white space before them, so a
// trailing "x" fails.
TEST(SubtitleSrtCodec, ATimingIsTwoTimesInOrder) {
  const struct {
    const char* timing;
    bool readable;
  } cases[] = {
      {"00:00:01,000 --> 00:00:02,500", true},
      {"  00:00:01.5-->00:00:01.500  ", true},
      {"1:02:03,004 --> 1:02:03,004", true},
      {"00:00:01,000 --> 00:00:02,000 X1:100 X2:200", true},
      {"100:00:00,000 --> 100:00:01,000", true},
      {"not a time --> also not", false},
      {"00:00:99,999 --> 00:00:01,000", false},
      {"00:00:05,000 --> 00:00:01,000", false},
      {"00:61:00,000 --> 01:00:00,000", false},
      {"00:00:01 --> 00:00:02", false},
      {"00:00:01,000 --> 00:00:02,000x", false},
      {"00:00:01,000 00:00:02,000", false},
      {"x00:00:01,000 --> 00:00:02,000", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(subtitleTimingReadable(QString::fromLatin1(c.timing)), c.readable) << c.timing;
  }
}

TEST(SubtitleSrtCodec, SrtBlocksWhateverTheLineEndsSeparatorsAndLeadingBlankLines) {
  // Six blocks, of which three are cues: "x" is no number, 9 has no blanks around its arrow and 10
  // has no text. The line of blanks after "Second" must part cue 7 from the block behind it.
  const QString cues = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n  Hello  \n world \n\n\n"
                                      "7\n00:00:03,000 --> 00:00:04,000\nSecond\n \t \n"
                                      "x\n00:00:05,000 --> 00:00:06,000\nletter number\n\n"
                                      "9\n00:00:07,000-->00:00:08,000\nno blanks\n\n"
                                      "10\n00:00:09,000 --> 00:00:10,000\n\n"
                                      "11\n00:00:11.5 --> 00:00:12,000 X1:2\nkept as written\n");
  // Whatever stands in front of the first cue's number, it is read.
  for (const QString& lead : {QStringLiteral(""), QStringLiteral("\uFEFF"), QStringLiteral("\n"),
                              QStringLiteral("\uFEFF\n"), QStringLiteral("\uFEFF \t\n\n"), QStringLiteral("\n \n\n")}) {
    // Six leads times three line ends make 18 readings. The lead is converted along with the cues,
    // and each replacement works on a copy because replace() changes the string in place.
    const QString lf = lead + cues;
    for (const QString& content : {lf, QString(lf).replace(QLatin1Char('\n'), QStringLiteral("\r\n")),
                                   QString(lf).replace(QLatin1Char('\n'), QLatin1Char('\r'))}) {
      const auto read = parseSubtitleSrt(content);
      // Stops here on a wrong count, since the lines below index three entries.
      ASSERT_EQ(read.size(), 3) << lead.toStdString();
      EXPECT_EQ(read[0], (SubtitleSrtEntry{1, "00:00:01,000 --> 00:00:02,000", "Hello\nworld"})) << lead.toStdString();
      EXPECT_EQ(read[1].index, 7);
      EXPECT_EQ(read[1].text, QStringLiteral("Second"));
      // The third entry is cue 11: its full stop and its trailing setting must come through
      // unchanged.
      EXPECT_EQ(read[2].timing, QStringLiteral("00:00:11.5 --> 00:00:12,000 X1:2"));
    }
  }
}

// Calls the splitter directly, because the parser's own trimming would hide which characters a
// block keeps in front.
TEST(SubtitleSrtCodec, SrtBlocksSkipOnlyBlankLinesInFront) {
  // The same text " \n1\nx" appears under both settings: a line of blanks is dropped as blank
  // under one and kept as the block's first line under the other.
  const struct {
    const char* name;
    QString content;
    bool blankLinesSeparate;
    QStringList blocks;
  } cases[] = {
      {"empty lines", QStringLiteral("\n\n1\nx"), false, {"1\nx"}},
      {"BOM and an empty line", QStringLiteral("\uFEFF\n1\nx"), false, {"1\nx"}},
      {"a line of blanks is text", QStringLiteral(" \n1\nx"), false, {" \n1\nx"}},
      {"a line of blanks is blank", QStringLiteral(" \n1\nx"), true, {"1\nx"}},
      {"blanks in front of the number stay", QStringLiteral("\n  1\nx"), true, {"  1\nx"}},
      {"a BOM without a blank line stays", QStringLiteral("\uFEFF1\nx"), true, {QStringLiteral("\uFEFF1\nx")}},
  };
  for (const auto& c : cases) {
    QStringList blocks;
    for (const QStringView block : subtitleBlocks(c.content, c.blankLinesSeparate)) blocks.append(block.toString());
    EXPECT_EQ(blocks, c.blocks) << c.name;
  }
}

TEST(SubtitleSrtCodec, BuildNumbersFromOneAndSkipsEmptyTexts) {
  // The middle cue trims to nothing, so the numbers 7, 8, 9 become 1 and 2 with no gap where it
  // was.
  const QList<SubtitleSrtEntry> cues{{7, " 00:00:01,000 --> 00:00:02,000 ", " a\nb "},
                                     {8, "00:00:02,000 --> 00:00:03,000", "  "},
                                     {9, "00:00:03,000 --> 00:00:04,000", "c"}};
  EXPECT_EQ(buildSubtitleSrt(cues),
            QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\na\nb\n\n2\n00:00:03,000 --> 00:00:04,000\nc\n\n"));
  EXPECT_EQ(buildSubtitleSrt({}), QString());
  // A blank line or a lone carriage return inside a cue would end it early for any reader.
  EXPECT_EQ(buildSubtitleSrt({{1, "00:00:01,000 -->\r00:00:02,000", "a\n\n \nb\rc"}}),
            QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\na\nb\nc\n\n"));
}

// Each rule changes what it names and nothing else: the same file read by the default rules and
// with that one rule turned.
TEST(SubtitleSrtCodec, EachReadRuleMakesItsDifference) {
  // Holds both results, so a row shows what the default gives as well as what the turned rule
  // changes.
  struct Case {
    const char* name;
    QString content;
    SrtReadRules turned;
    QList<SubtitleSrtEntry> byDefault;
    QList<SubtitleSrtEntry> whenTurned;
  };
  // With lone CR off, the first content is a single line and gives no cue. In the "blank line" row
  // the separator becomes text, but trimTextLines is still on, so " \t" shrinks to an empty line
  // inside the text. In the last row the U+0085 line opens the second block and hides its number
  // until trimBlocks removes it.
  const Case cases[] = {
      {"lone CR", QStringLiteral("1\ra --> b\rtext"), {.loneCrEndsLine = false}, {{1, "a --> b", "text"}}, {}},
      {"blank line", QStringLiteral("1\na --> b\nOne\n \t\n2\nc --> d\nTwo"), {.blankLinesSeparate = false},
       {{1, "a --> b", "One"}, {2, "c --> d", "Two"}}, {{1, "a --> b", "One\n\n2\nc --> d\nTwo"}}},
      {"bare arrow", QStringLiteral("1\na-->b\nx"), {.arrowNeedsBlanks = false}, {}, {{1, "a-->b", "x"}}},
      {"text lines", QStringLiteral("1\na --> b\n  lead  \n  trail  "), {.trimTextLines = false},
       {{1, "a --> b", "lead\ntrail"}}, {{1, "a --> b", "lead  \n  trail"}}},
      // A line of U+0085 alone: white space to a trim, yet it parts no blocks.
      {"blank before the number", QStringLiteral("1\na --> b\nx\n\n\u0085\n2\nc --> d\ny"), {.trimBlocks = true},
       {{1, "a --> b", "x"}}, {{1, "a --> b", "x"}, {2, "c --> d", "y"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseSubtitleSrt(c.content), c.byDefault) << c.name;
    EXPECT_EQ(parseSubtitleSrt(c.content, c.turned), c.whenTurned) << c.name;
  }
}

TEST(SubtitleSrtCodec, EachWriteRuleMakesItsDifference) {
  // The first cue has blanks around its timing and an empty line in its text, and the second has
  // no text, so each write rule has something to act on. With empty texts kept, "c --> d" is
  // followed by three line feeds: the end of the timing line, the empty text line and the blank
  // line after the last cue.
  const QList<SubtitleSrtEntry> cues{{7, " a --> b ", "x\n\n y "}, {8, "c --> d", ""}};
  const struct {
    const char* name;
    SrtWriteRules rules;
    QString expected;
  } cases[] = {
      {"defaults", {}, QStringLiteral("1\na --> b\nx\ny\n\n")},
      {"own numbers", {.renumber = false}, QStringLiteral("7\na --> b\nx\ny\n\n")},
      {"empty texts kept", {.skipEmptyTexts = false}, QStringLiteral("1\na --> b\nx\ny\n\n2\nc --> d\n\n\n")},
      {"lines as they are", {.trimLines = false}, QStringLiteral("1\n a --> b \nx\n y \n\n")},
      {"no blank line at the end", {.blankLineAfterLast = false}, QStringLiteral("1\na --> b\nx\ny\n")},
  };
  for (const auto& c : cases) EXPECT_EQ(buildSubtitleSrt(cues, c.rules), c.expected) << c.name;
}

}  // namespace
}  // namespace features::translation
