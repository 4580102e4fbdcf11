// Chapter texts come from any .txt or .md file: whatever its bytes, reading gives a text within the
// request's limit or a plain problem, the text saved again as UTF-8 reads as the same text, and the
// import button's "anything to send" agrees with what the import sends.

#include "features/voice_production/domain/models/chapter_text.h"

#include "core/utils/text_rules.h"
#include "testing/fuzz_formats.h"
#include "testing/fuzz_harness.h"

#include <gtest/gtest.h>

namespace features::voice_production {
namespace {

TEST(ChapterTextFuzz, AnyFileGivesATextThatReadsBackOrAProblem) {
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{
          .name = "chapter_text",
          .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "chapter_text",
          .dictionary = {"\n", "\r\n", "\xef\xbb\xbf", "\xff\xfe", "\xfe\xff", "\xe3\x80\x80", "\xe2\x80\x8b",
                         "\xc2\xa0", "\xc2\x85", "\xe2\x80\xa8", "\xd6\xd0", std::string(1, '\0'), "\x1b", "\t",
                         "\xe2\x80\x9c", "\xe2\x80\x9d", "\xef\xbc\x9a"},
          .structure = corvane_testing::mutateTextEncoding},
      [](std::string_view input) {
        const QByteArray bytes(input.data(), static_cast<qsizetype>(input.size()));
        const ChapterTextRead read = decodeChapterText(bytes);
        if (read.problem) {
          EXPECT_TRUE(read.text.isEmpty());
          corvane_testing::fuzzFeature("problem", static_cast<std::uint64_t>(*read.problem));
          return;
        }
        corvane_testing::fuzzFeature("read");
        EXPECT_FALSE(chapterTextTooLarge(read.text));
        EXPECT_EQ(hasVisibleText(read.text), !core::utils::trimmed(read.text).isEmpty())
            << corvane_testing::escapedFuzzInput(read.text.toStdString());
        if (!read.text.startsWith(QChar(0xFEFF))) {
          const ChapterTextRead again = decodeChapterText(read.text.toUtf8());
          EXPECT_FALSE(again.problem.has_value());
          EXPECT_EQ(again.text, read.text);
        }
      });
}

}  // namespace
}  // namespace features::voice_production
