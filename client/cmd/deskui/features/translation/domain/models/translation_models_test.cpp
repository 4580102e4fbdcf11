/*
 * Pins how the subtitle tab reads and writes SRT, then the small helpers of the translation
 * models. Reading is checked with a table that compares whole entries, so number, timing, text and
 * the untranslated state must all match. Writing is checked against exact strings and by reading
 * the output back. The last test steps one state from empty to fully translated, so its checks
 * depend on the order of the changes.
 */
#include "features/translation/domain/models/translation_models.h"

#include <gtest/gtest.h>

namespace features::translation {
namespace {

// The name is printed on failure, to tell which row of the table broke.
struct SrtCase {
  const char* name;
  QString text;
  QList<SubtitleEntry> expected;
};

// Builds an entry as parseSrt leaves it, with no translation and isTranslated false, because the
// comparison covers those fields too.
SubtitleEntry cue(qint64 index, const char* timing, const char* text) {
  return SubtitleEntry{index, QString::fromUtf8(timing), QString::fromUtf8(text), QString(), false};
}

TEST(SrtCodecTest, ReadsTheCuesItCanAndSkipsTheRest) {
  // The second cue has two text lines and the file ends in a single line feed, which must not
  // become part of the text.
  const QString plain = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\nlines\n");
  const QList<SubtitleEntry> plainCues{cue(1, "00:00:01,000 --> 00:00:02,000", "Hello"),
                                       cue(2, "00:00:03,000 --> 00:00:04,000", "Two\nlines")};
  // In the "missing index" row each block fails for its own reason: "x" is no number, cue 4 has no
  // arrow, and cue 5 has two lines where three are needed. Cue 9 alone is left. The "numbers as
  // written" row shows 007 read as 7, +8 as 8 and the hex form 0x10 as 16. In "inner spaces kept"
  // the text as a whole is trimmed, so the blanks after "lead" and before "trail" survive while
  // the outer ones go.
  const SrtCase cases[] = {
      {"plain", plain, plainCues},
      {"bom and crlf", QStringLiteral("\uFEFF1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n\r\n2\r\n00:00:03,000 --> "
                                      "00:00:04,000\r\nTwo\r\nlines\r\n"),
       plainCues},
      {"extra blank lines", QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nHello\n\n\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\nlines"),
       plainCues},
      {"missing index, missing arrow, no text",
       QStringLiteral("x\n00:00:01,000 --> 00:00:02,000\nNo number\n\n4\n00:00:05,000\nNo arrow\n\n5\n00:00:06,000 --> "
                      "00:00:07,000\n\n9\n00:00:08,000 --> 00:00:09,000\nKept"),
       {cue(9, "00:00:08,000 --> 00:00:09,000", "Kept")}},
      {"numbers as written", QStringLiteral("007\na --> b\nSeven\n\n+8\nc --> d\nEight\n\n0x10\ne --> f\nSixteen"),
       {cue(7, "a --> b", "Seven"), cue(8, "c --> d", "Eight"), cue(16, "e --> f", "Sixteen")}},
      // A line of blanks separates nothing: the next cue becomes text of this one.
      {"blank-only line", QStringLiteral("1\na --> b\nOne\n   \n2\nc --> d\nTwo"), {cue(1, "a --> b", "One\n   \n2\nc --> d\nTwo")}},
      // An empty line inside a cue's text ends it; the rest is a block of its own (skipped).
      {"empty line in text", QStringLiteral("1\na --> b\nFirst\n\nafter\nmore\nlines"), {cue(1, "a --> b", "First")}},
      {"inner spaces kept", QStringLiteral("3\n a --> b \n  lead  \n  trail  \n"), {cue(3, "a --> b", "lead  \n  trail")}},
      {"nothing", QStringLiteral("  \n\n "), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseSrt(c.text), c.expected) << c.name;
  }
}

TEST(SrtCodecTest, WritesTranslationsUnderTheirOwnNumbers) {
  SubtitleTranslationState state;
  // The numbers 3 and 7 are neither consecutive nor start at 1, so a writer that renumbered would
  // be caught.
  state.entries = {SubtitleEntry{3, QStringLiteral("a --> b"), QStringLiteral("x"), QStringLiteral("三"), true},
                   SubtitleEntry{7, QStringLiteral("c --> d"), QStringLiteral("y"), QStringLiteral("七"), true}};
  EXPECT_EQ(state.toSrtContent(), QStringLiteral("3\na --> b\n三\n\n7\nc --> d\n七\n"));
  // Read back, what was written is what was translated.
  const auto again = parseSrt(state.toSrtContent());
  // Stops the test on a wrong size, since at(1) below needs two entries.
  ASSERT_EQ(again.size(), 2);
  EXPECT_EQ(again.at(1).originalText, QStringLiteral("七"));

  SubtitleEntry untranslated{1, QStringLiteral("t"), QStringLiteral("orig"), QString(), false};
  // The empty text line is still written, giving two line feeds after the timing, and the original
  // "orig" appears nowhere.
  EXPECT_EQ(untranslated.toSrtString(), QStringLiteral("1\nt\n\n"));
  // Blank lines of a translation would split its cue in the written file.
  SubtitleEntry spaced{2, QStringLiteral("t"), QStringLiteral("orig"), QStringLiteral("one\n\n  \r\ntwo"), true};
  EXPECT_EQ(spaced.toSrtString(), QStringLiteral("2\nt\none\ntwo\n"));
}

TEST(TranslationModelsTest, ProgressAndTypes) {
  SubtitleTranslationState state;
  EXPECT_EQ(state.progress(), 0.0);
  EXPECT_FALSE(state.isAllTranslated());
  // The 45 new entries are default-made, so each starts with isTranslated false.
  state.entries.resize(45);
  state.translatedCount = 20;
  EXPECT_DOUBLE_EQ(state.progress(), 20.0 / 45.0);
  // Done is what every cue holds, whatever a count says.
  state.translatedCount = 45;
  EXPECT_FALSE(state.isAllTranslated());
  for (auto& e : state.entries) e.isTranslated = true;
  // One open cue among 45 is enough to turn "all" into "partly".
  state.entries[7].isTranslated = false;
  EXPECT_TRUE(state.isPartlyTranslated());
  EXPECT_FALSE(state.isAllTranslated());
  state.entries[7].isTranslated = true;
  EXPECT_TRUE(state.isAllTranslated());
  EXPECT_FALSE(state.isPartlyTranslated());

  // An upper-case extension is matched too, and "docx", which has no entry of its own, falls
  // through to plain text.
  EXPECT_EQ(translationMimeType(QStringLiteral("MD")), QStringLiteral("text/markdown"));
  EXPECT_EQ(translationMimeType(QStringLiteral("srt")), QStringLiteral("text/vtt"));
  EXPECT_EQ(translationMimeType(QStringLiteral("docx")), QStringLiteral("text/plain"));

  EXPECT_EQ(defaultTranslationLanguages().size(), 14);
  EXPECT_EQ(defaultTranslationLanguages().first().code, QStringLiteral("auto"));

  // One row per condition: no config, a config with an empty provider, and plugin mode with a
  // provider chosen. The LLM route is taken when all three conditions hold.
  EXPECT_FALSE(usesLlmRoute(TranslationMode::llm, std::nullopt));
  EXPECT_FALSE(usesLlmRoute(TranslationMode::llm, LLMTranslationConfig{}));
  EXPECT_FALSE(usesLlmRoute(TranslationMode::plugin, LLMTranslationConfig{QStringLiteral("p")}));
  EXPECT_TRUE(usesLlmRoute(TranslationMode::llm, LLMTranslationConfig{QStringLiteral("p")}));
}

}  // namespace
}  // namespace features::translation
