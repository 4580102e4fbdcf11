#include "features/agent/workbench/presentation/conversation/timeline/chat_message_list.h"

#include "features/agent/workbench/presentation/conversation/testing/conversation_fixture.h"
#include "features/agent/workbench/presentation/conversation/timeline/chat_timeline_view.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

using agent::testing::answer;
using agent::testing::question;

struct MessageList : ::testing::Test {
  testing::ConversationSession session;
  QWidget host;
  ChatMessageList* list = nullptr;

  MessageList() {
    core::state::attachScope(host, session.chat.container);
    list = new ChatMessageList(&host);
    list->resize(900, 700);
    host.resize(900, 700);
    host.show();
  }
  QWidget* shown() { return list->findChild<QStackedLayout*>()->currentWidget(); }
};

TEST(MessageListRules, ShortErrorsAndPlaceholderBubbles) {
  const QString long200(200, QLatin1Char('x'));
  EXPECT_EQ(shortLoadError(QStringLiteral("Exception: ") + long200), QString(180, QLatin1Char('x')) + QStringLiteral("..."));
  EXPECT_EQ(shortLoadError(QStringLiteral("short")), QStringLiteral("short"));
  EXPECT_EQ(skeletonBubbleWidths(165).size(), 1);
  EXPECT_EQ(skeletonBubbleWidths(200).size(), 2);
  EXPECT_EQ(skeletonBubbleWidths(300).size(), 3);
}

TEST_F(MessageList, ShowsPlaceholderWelcomeAndTimelineByState) {
  session.chat.fakes.threads->listGate.hold();
  session.storeThread(QStringLiteral("t1"), {});
  session.chat.open(QStringLiteral("p1"), QStringLiteral("t1"));
  session.pump();
  EXPECT_EQ(shown()->objectName(), QStringLiteral("llm_chat_message_skeleton"));
  session.chat.fakes.threads->listGate.release();
  session.pump();
  EXPECT_NE(list->findChild<QWidget*>(QStringLiteral("llm_messages_welcome")), nullptr);
  EXPECT_TRUE(list->findChild<QWidget*>(QStringLiteral("llm_messages_welcome"))->isVisible());
  EXPECT_FALSE(list->timeline()->jumpButton()->isVisible());

  session.storeThread(QStringLiteral("t2"), {question(QStringLiteral("u1"), QStringLiteral("hi")),
                                             answer(QStringLiteral("a1"), QStringLiteral("hello"))});
  session.chat.open(QStringLiteral("p1"), QStringLiteral("t2"));
  session.pump();
  EXPECT_EQ(shown(), list->timeline());
  EXPECT_EQ(list->timeline()->rowCount(), 2);
}

TEST_F(MessageList, QuickPromptWithoutProjectOnlyWarns) {
  session.chat.container.read(currentProjectProvider.notifier()).setProject(std::nullopt);
  session.pump();
  auto* chip = list->findChild<QPushButton*>(QStringLiteral("llm_quick_prompt_1"));
  ASSERT_NE(chip, nullptr);
  chip->click();
  session.pump();
  const auto feedback = session.lastFeedback();
  ASSERT_TRUE(feedback.has_value());
  EXPECT_EQ(feedback->severity, core::feedback::AppFeedbackSeverity::warning);
  EXPECT_EQ(feedback->message, QStringLiteral("请先创建或选择一个项目"));
  EXPECT_TRUE(session.chat.fakes.runs->starts.isEmpty());
}

}  // namespace
}  // namespace features::agent::conversation
