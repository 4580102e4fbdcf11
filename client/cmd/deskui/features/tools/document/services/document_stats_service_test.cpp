/*
 * Pins the counting rules, the reading time phrases, the frequency list and the report text of the
 * document statistics through small inputs with known results. Counts go through analyzeText
 * directly, while frequencies go through the coroutine and so cover the worker path too. The
 * expected phrases are literal Chinese, so a change of wording in the service must be made here as
 * well.
 */
#include "features/tools/document/services/document_stats_service.h"

#include "core/async/wait.h"

#include <gtest/gtest.h>

namespace features::document_tools {
namespace {

QString zs(const char* s) { return QString::fromUtf8(s); }
DocumentStats stats(const QString& t) { return DocumentStatsService::instance().analyzeText(t); }

TEST(DocumentStatsService, CountsOfMixedText) {
  EXPECT_EQ(stats({}), DocumentStats{});
  EXPECT_EQ(DocumentStats{}.formattedReadingTime(), zs("不到 1 分钟"));

  // White space alone still makes one line and the minimum of one sentence, but no paragraph.
  const DocumentStats space = stats(" ");
  EXPECT_EQ(space.totalCharacters, 1);
  EXPECT_EQ(space.charactersNoSpaces, 0);
  EXPECT_EQ(space.lineCount, 1);
  EXPECT_EQ(space.paragraphCount, 0);
  EXPECT_EQ(space.sentenceCount, 1);

  // 17 units: 13 up to the exclamation mark, a space and three more; the two spaces leave 15.
  const DocumentStats mixed = stats(zs("Hello, world! 你好。"));
  EXPECT_EQ(mixed.totalCharacters, 17);
  EXPECT_EQ(mixed.charactersNoSpaces, 15);
  EXPECT_EQ(mixed.chineseCharacters, 2);
  EXPECT_EQ(mixed.englishLetters, 10);
  EXPECT_EQ(mixed.punctuationCount, 3);
  EXPECT_EQ(mixed.wordCount, 4);
  EXPECT_EQ(mixed.sentenceCount, 2);
  EXPECT_EQ(mixed.longestLineLength, 17);
  EXPECT_DOUBLE_EQ(mixed.averageLineLength, 17.0);

  const DocumentStats pi = stats("3.14");
  EXPECT_EQ(pi.digitCount, 3);
  EXPECT_EQ(pi.punctuationCount, 1);
  EXPECT_EQ(pi.sentenceCount, 1);
  EXPECT_EQ(stats("don't stop").wordCount, 2);
  EXPECT_EQ(stats("don't stop").punctuationCount, 1);

  const DocumentStats paragraphs = stats("a\n\n\nb");
  EXPECT_EQ(paragraphs.lineCount, 4);
  EXPECT_EQ(paragraphs.paragraphCount, 2);
  // The carriage return belongs to the first line, which makes its length 2.
  const DocumentStats crlf = stats("a\r\nb");
  EXPECT_EQ(crlf.lineCount, 2);
  EXPECT_EQ(crlf.longestLineLength, 2);
  EXPECT_EQ(stats("a\n \t\n  b\n\nc").paragraphCount, 3);

  const DocumentStats emoji = stats(zs("😀"));
  EXPECT_EQ(emoji.totalCharacters, 2);
  EXPECT_EQ(emoji.charactersNoSpaces, 2);
  EXPECT_EQ(emoji.punctuationCount + emoji.chineseCharacters + emoji.englishLetters + emoji.digitCount, 0);
  EXPECT_EQ(stats(zs("“引号”·")).punctuationCount, 0);
}

TEST(DocumentStatsService, ReadingTimePhrases) {
  // The values sit on the branch limits and on halves, which round up only after the branch is
  // chosen.
  const std::pair<double, const char*> cases[] = {
      {0.99, "不到 1 分钟"}, {1.0, "约 1 分钟"}, {59.5, "约 60 分钟"}, {60.0, "约 1 小时 0 分钟"}, {119.5, "约 1 小时 60 分钟"}};
  for (const auto& [minutes, text] : cases) {
    DocumentStats s;
    s.readingTimeMinutes = minutes;
    EXPECT_EQ(s.formattedReadingTime(), zs(text)) << minutes;
  }
  EXPECT_EQ(stats(QString(24000, QChar(0x4E2D))).formattedReadingTime(), zs("约 1 小时 0 分钟"));
}

TEST(DocumentStatsService, WordFrequency) {
  const auto freq = [](const char* t) {
    auto task = DocumentStatsService::instance().getWordFrequency(QString::fromUtf8(t));
    return core::async::blockingWait(task);
  };
  EXPECT_EQ(freq("你好你好"), (QList<WordFrequency>{{zs("你好"), 2, 100.0}}));
  EXPECT_EQ(freq("中国，中国"), (QList<WordFrequency>{{zs("中国"), 2, 100.0}}));
  EXPECT_EQ(freq("The cat and the hat. The end"), (QList<WordFrequency>{{"the", 3, 100.0}}));
  EXPECT_TRUE(freq("I a I a").isEmpty());
  EXPECT_TRUE(freq("one two three").isEmpty());
  // Sixteen words, fifteen of them twice and "bb" three times: the total is 33, although only 15
  // entries are returned.
  const auto many = freq("aa aa bb bb bb cc cc dd dd ee ee ff ff gg gg hh hh ii ii jj jj kk kk ll ll mm mm nn nn oo oo pp pp");
  ASSERT_EQ(many.size(), 15);
  EXPECT_EQ(many.first().word, "bb");
  EXPECT_DOUBLE_EQ(many.first().percentage, 3.0 / 33.0 * 100.0);
}

TEST(DocumentStatsService, ReportIsTheFixedChineseText) {
  // The lines hold 3 and 2 characters, hence the average of 2.5; the line feed is the sixth
  // character and the only white space.
  const QString report = documentStatsReport(stats(zs("你好。\nab")));
  EXPECT_TRUE(report.startsWith(zs("文档统计结果\n============\n字符数: 6\n字符数(无空格): 5\n")));
  EXPECT_TRUE(report.endsWith(zs("\n预计阅读时间: 不到 1 分钟\n最长行: 3 字符\n平均行长: 2.5 字符\n")));
}

}  // namespace
}  // namespace features::document_tools
