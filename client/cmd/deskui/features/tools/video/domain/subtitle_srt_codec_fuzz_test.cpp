// Subtitle files come from anywhere: whatever one holds, each reader gives cues with a timing and
// a text, and the SRT the codec writes reads back as the same cues.

#include "features/tools/video/domain/subtitle_srt_codec.h"

#include "testing/fuzz_harness.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace features::video_tools {
namespace {

const std::vector<std::string> kSubtitleTokens{
    "-->", "\n", "\r\n", "\n\n", "\r", ",", ".", ":", " ", "1\n", "00:00:01,000", "0:00:01.50", "99:59:59,999",
    "WEBVTT", "NOTE", "[Events]", "[Script Info]", "Format:", "Dialogue:", "Layer, Start, End, Text", "{\\an8}", "\\N",
    "<i>", "</i>", "\xEF\xBB\xBF", "-1", "9223372036854775808"};

bool subtitleSpace(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

// The lines of a cue's text as a written file holds them: trimmed, blank ones left out.
QStringList writtenLines(const QString& text) {
  QStringList lines;
  for (QString line : text.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
    while (!line.isEmpty() && subtitleSpace(line.front())) line.remove(0, 1);
    while (!line.isEmpty() && subtitleSpace(line.back())) line.chop(1);
    if (!line.isEmpty()) lines << line;
  }
  return lines;
}

TEST(SubtitleCodecFuzz, EveryReaderGivesWholeCuesAndItsSrtReadsBack) {
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{
          .name = "subtitles",
          .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "subtitles",
          .dictionary = kSubtitleTokens},
      [](std::string_view input) {
        const QString content = QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size()));
        for (const char* extension : {"srt", "vtt", "ass"}) {
          const auto cues = parseSubtitleDocument(content, QString::fromLatin1(extension));
          corvane_testing::fuzzFeature(extension, static_cast<std::uint64_t>(cues.size()));
          for (const auto& cue : cues) {
            EXPECT_FALSE(cue.text.isEmpty()) << extension;
            EXPECT_TRUE(cue.timing.contains(QStringLiteral("-->"))) << extension;
          }
          // Written and read again: the same cues, each text with its lines (blank ones left out).
          const auto again = parseSubtitleSrt(buildSubtitleSrt(cues));
          ASSERT_EQ(again.size(), cues.size()) << extension;
          for (qsizetype i = 0; i < cues.size(); ++i) {
            EXPECT_EQ(again[i].text.split(QLatin1Char('\n')), writtenLines(cues[i].text)) << extension;
          }
        }
      });
}

}  // namespace
}  // namespace features::video_tools
