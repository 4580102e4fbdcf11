// Subtitle files come from anywhere: whatever one holds, the subtitle tab reads cues with a timing
// and a text, and the file it writes reads back as the same cues under their own numbers.

#include "features/translation/domain/models/translation_models.h"

#include "testing/fuzz_harness.h"

#include <gtest/gtest.h>

namespace features::translation {
namespace {

TEST(SrtReaderFuzz, CuesAreWholeAndTheWrittenFileReadsBack) {
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{
          .name = "srt",
          .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "subtitles",
          .dictionary = {"-->", "\n", "\r\n", "\n\n", "\r", " ", "0x1f", "1\n", "-5", "00:00:01,000",
                         "9223372036854775808", "\xEF\xBB\xBF", "<i>"}},
      [](std::string_view input) {
        const auto cues = parseSrt(QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size())));
        corvane_testing::fuzzFeature("cues", static_cast<std::uint64_t>(cues.size()));
        SubtitleTranslationState state;
        for (const auto& cue : cues) {
          EXPECT_TRUE(cue.timing.contains(QStringLiteral("-->")));
          EXPECT_FALSE(cue.originalText.trimmed().isEmpty());
          SubtitleEntry translated = cue;
          translated.translatedText = cue.originalText + QStringLiteral("\n\n") + cue.originalText;
          translated.isTranslated = true;
          state.entries.append(translated);
        }
        const auto again = parseSrt(state.toSrtContent());
        ASSERT_EQ(again.size(), cues.size());
        for (qsizetype i = 0; i < cues.size(); ++i) {
          EXPECT_EQ(again[i].index, cues[i].index);
          EXPECT_EQ(again[i].timing, cues[i].timing);
        }
      });
}

}  // namespace
}  // namespace features::translation
