/*
 * Checks the rules by which a thread gets a title made from a user's request. The first test
 * covers the clean-up and length limit of the text, the second which request of a conversation is
 * used, the third which threads may be renamed automatically. All three call static functions of
 * TitleGenerator on values built in place, so the tests share no state.
 */
#include "features/agent/domain/session/title_generator.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

TEST(TitleGenerator, CleansARequestIntoAShortTitle) {
  // Leading marks are stripped repeatedly: "1) 2) steps" loses both numbers. A text of quotes
  // alone leaves nothing, and a line break followed by a tab becomes one space.
  const QList<std::pair<QString, QString>> cases{
      {QStringLiteral("   ## 1. 「整理会议纪要」"), QStringLiteral("整理会议纪要")},
      {QStringLiteral("- - plan the trip"), QStringLiteral("plan the trip")},
      {QStringLiteral("1) 2) steps"), QStringLiteral("steps")},
      {QStringLiteral("#tag words"), QStringLiteral("tag words")},
      {QStringLiteral("\"'“”"), QString()},
      {QStringLiteral("line one\n\tline two"), QStringLiteral("line one line two")},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(TitleGenerator::buildLocalTaskTitle(input), expected) << input.toStdString();
  // Thirty characters fit unchanged; with a 31st, 29 are kept and the ellipsis is the thirtieth.
  const QString thirty(30, QChar(0x4E2D));
  EXPECT_EQ(TitleGenerator::buildLocalTaskTitle(thirty), thirty);
  EXPECT_EQ(TitleGenerator::buildLocalTaskTitle(thirty + QChar(0x6587)), QString(29, QChar(0x4E2D)) + QChar(0x2026));
  // Each emoji takes two UTF-16 units, so the length must be counted in code points: 31 emoji are
  // 62 units.
  const QString emoji = QString::fromUtf8("😀").repeated(31);
  const QString cut = TitleGenerator::buildLocalTaskTitle(emoji);
  EXPECT_EQ(cut.toUcs4().size(), 30);
}

TEST(TitleGenerator, SourceIsTheRequestBehindTheLatestCompletedAnswer) {
  auto user = [](const char* id) { return ChatMessage::userTurn(id, id, QDateTime()); };
  auto assistant = [](const char* id, MessageStatus status) {
    return ChatMessage::assistantPlaceholder(id, QDateTime()).copyWith({.status = status});
  };
  const QList<ChatMessage> list{user("first"), assistant("a1", MessageStatus::error), user("second"),
                                assistant("a2", MessageStatus::completed)};
  EXPECT_EQ(TitleGenerator::completedTitleSource(list)->id, "second");
  // Without the last answer, "second" is unanswered and "first" has only a failed answer, so there
  // is no source.
  EXPECT_FALSE(TitleGenerator::completedTitleSource(list.mid(0, 3)));
}

TEST(TitleGenerator, OnlyPlaceholderTitlesOfActiveRootUserThreads) {
  // The trailing space is deliberate: the placeholder matches after trimming, yet "new task" below
  // shows that case counts.
  ChatThread t{.threadId = "t", .projectId = "p", .isUserThread = true, .title = "New Task ", .version = 2,
               .lifecycle = ThreadLifecycle::active};
  EXPECT_TRUE(TitleGenerator::canAutoNameThread(t, "p", "t"));
  for (const char* title : {"new task", "NEW TASK", "Mine"}) {
    ChatThread named = t;
    named.title = title;
    EXPECT_FALSE(TitleGenerator::canAutoNameThread(named, "p", "t")) << title;
  }
  ChatThread unversioned = t;
  unversioned.version = 0;
  EXPECT_FALSE(TitleGenerator::canAutoNameThread(unversioned, "p", "t"));
  ChatThread child = t;
  child.parentThreadId = "root";
  EXPECT_FALSE(TitleGenerator::canAutoNameThread(child, "p", "t"));
}

}  // namespace
}  // namespace features::agent
