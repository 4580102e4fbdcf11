#include "features/agent/workbench/presentation/conversation/timeline/chat_message_list.h"

#include "features/agent/workbench/presentation/conversation/markdown/markdown_view.h"
#include "features/agent/workbench/presentation/conversation/testing/conversation_fixture.h"
#include "features/agent/workbench/presentation/conversation/testing/demo_thread.h"
#include "features/agent/workbench/presentation/conversation/timeline/chat_timeline_view.h"

#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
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

// The table the list reads, changed while it shows.
const core::state::StateProvider<std::optional<core::i18n::I18nService>> shownTable(
    [](core::state::Ref&) { return std::optional<core::i18n::I18nService>(); }, {.name = "chatShownTable"});

core::i18n::I18nService tableOf(core::i18n::Language language) {
  return core::async::blockingWait(core::i18n::I18nService::load(language));
}

// A new language sets the blocks' texts on the blocks shown: a file-change decision in flight
// keeps its section, which then tells the outcome and offers the review again.
TEST(MessageListLanguage, ANewLanguageRetranslatesTheBlocksWithoutRemakingThem) {
  testing::ConversationSession session({core::i18n::effectiveI18nProvider.overrideWith(
      [](core::state::Ref& ref) { return ref.watch(shownTable); })});
  session.chat.container.read(shownTable.notifier()).setState(tableOf(core::i18n::LANGUAGE_ZH_CN));
  FileChangeItem item;
  item.path = QStringLiteral("src/app.ts");
  item.action = FileChangeAction::write;
  item.newContent = QStringLiteral("x");
  const ChatMessage edited = answer(QStringLiteral("a1"), QStringLiteral("Edited the app."))
                                 .copyWith({.fileChangeset = FileChangeset{.projectId = QStringLiteral("p1"), .changes = {item},
                                                                           .totalFiles = 1}});
  const ChatMessage stopped = answer(QStringLiteral("a2"), QStringLiteral("Half")).copyWith(
      {.cancellation = RunCancellation{RunCancellationReason::userRequested}, .status = MessageStatus::cancelled});
  session.storeThread(QStringLiteral("t1"), {question(QStringLiteral("u1"), QStringLiteral("Edit it")), edited, stopped});
  QWidget host;
  core::state::attachScope(host, session.chat.container);
  auto* list = new ChatMessageList(&host);
  list->resize(900, 700);
  host.resize(900, 700);
  host.show();
  session.chat.open(QStringLiteral("p1"), QStringLiteral("t1"));
  session.pump();

  QPointer<QToolButton> review = list->findChild<QToolButton*>(QStringLiteral("llm_file_changes_review"));
  QPointer<QLabel> cancelled;
  for (auto* l : list->findChildren<QLabel*>()) {
    if (l->text() == QString::fromUtf8("运行已由用户停止")) cancelled = l;
  }
  ASSERT_TRUE(review && cancelled);
  RunApproval approval;
  approval.approvalId = QStringLiteral("ap1");
  approval.runId = QStringLiteral("run-1");
  approval.projectId = QStringLiteral("p1");
  approval.type = RunApprovalType::fileChanges;
  approval.status = RunApprovalStatus::pending;
  approval.fileChanges = RunFileChangesApprovalDetails{.totalFiles = 1};
  session.chat.fakes.runs->pendingApprovals = {approval};
  session.chat.fakes.runs->runListAnswers = {{RunInfo{.runId = QStringLiteral("run-1"), .threadId = QStringLiteral("t1"),
                                                      .assistantMessageId = QStringLiteral("a1")}}};
  session.chat.fakes.runs->listRunsGate.hold();
  session.reviewAnswer = true;
  review->click();
  session.pump();
  EXPECT_EQ(review->text(), QString::fromUtf8("处理中..."));

  session.chat.container.read(shownTable.notifier()).setState(tableOf(core::i18n::LANGUAGE_EN_US));
  session.pump();
  ASSERT_TRUE(review) << "the section of the decision in flight was remade";
  ASSERT_TRUE(cancelled) << "the cancellation note was remade";
  EXPECT_EQ(cancelled->text(), QStringLiteral("Run stopped by the user"));
  EXPECT_EQ(review->text(), QStringLiteral("Processing..."));
  EXPECT_FALSE(review->isEnabled());

  session.chat.fakes.runs->listRunsGate.release();
  session.pump();
  ASSERT_EQ(session.resolver->calls.size(), 1);
  ASSERT_TRUE(session.lastFeedback().has_value());
  EXPECT_EQ(session.lastFeedback()->message, QStringLiteral("Applied 1 file changes"));
  ASSERT_TRUE(review);
  EXPECT_EQ(review->text(), QStringLiteral("Review changes"));
  EXPECT_TRUE(review->isEnabled());
}

// Every row built is laid out at the width its viewport has now, and as tall as it is at that width:
// its text neither squeezed (a question two characters a line) nor clipped (an answer one line high,
// a list cut after its first item, the action row cut off), its blocks not over each other.
void expectRowsFitTheirViewport(ChatTimelineView& timeline, const char* when) {
  const int width = timeline.viewport()->width();
  int built = 0;
  for (int i = 0; i < timeline.rowCount(); ++i) {
    ChatMessageBubble* bubble = timeline.bubbleAt(i);
    if (bubble == nullptr || !bubble->isVisible()) continue;
    ++built;
    SCOPED_TRACE(::testing::Message() << when << ", row " << i);
    EXPECT_EQ(bubble->width(), width);
    EXPECT_EQ(bubble->height(), bubble->heightForWidth(width)) << "the row's height is its bubble's at this width";
    MarkdownView* text = bubble->textView();
    if (text->isVisible()) {
      EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "its text not clipped";
      if (bubble->message().role == MessageRole::user) {
        // A short question on one line, as tall as it is laid out with room to spare.
        const int shown = text->heightForWidth(text->width());
        const int oneLine = text->heightForWidth(4000);
        EXPECT_EQ(shown, oneLine) << "squeezed to " << text->width() << " px";
        (void)text->heightForWidth(text->width());
      }
    }
    // What the bubble stacks lies within it, each block under the one before.
    QWidget* content = text->parentWidget();
    int below = 0;
    for (QWidget* block : content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!block->isVisible()) continue;
      EXPECT_GE(block->y(), below) << block->metaObject()->className();
      EXPECT_GE(block->height(), block->hasHeightForWidth() ? block->heightForWidth(block->width()) : block->minimumSizeHint().height())
          << block->metaObject()->className() << " clipped";
      below = block->geometry().bottom() + 1;
    }
    EXPECT_LE(content->geometry().bottom(), bubble->height());
  }
  EXPECT_GT(built, 2) << when;
}

// Turns the loop until every built row's text is read and laid out.
void settleRows(testing::ConversationSession& session, ChatTimelineView& timeline) {
  QElapsedTimer timer;
  timer.start();
  do {
    session.pump();
  } while (testing::rowsReading(timeline) && timer.elapsed() < 20000);
  session.pump();
}

// As the user meets it: a new task (the welcome panel), then another task opened, whose list
// arrives into a timeline that had no width of its own yet; then the window made narrower, and
// the task opened again while the page is hidden and shown after. Each time every row fits.
TEST_F(MessageList, AThreadOpenedLaterIsLaidOutAtItsViewportsWidth) {
  session.storeThread(QStringLiteral("t-new"), {});
  session.storeThread(QStringLiteral("t-report"), testing::demoThread(false));
  session.chat.open(QStringLiteral("p1"), QStringLiteral("t-new"));
  session.pump();
  session.chat.open(QStringLiteral("p1"), QStringLiteral("t-report"));
  settleRows(session, *list->timeline());
  ASSERT_EQ(shown(), list->timeline());
  expectRowsFitTheirViewport(*list->timeline(), "opened after a new task");

  host.resize(1000, 660);
  list->resize(1000, 660);
  settleRows(session, *list->timeline());
  expectRowsFitTheirViewport(*list->timeline(), "at 1000 px");

  session.chat.open(QStringLiteral("p1"), QStringLiteral("t-new"));
  session.pump();
  host.hide();
  session.chat.open(QStringLiteral("p1"), QStringLiteral("t-report"));
  session.pump();
  host.show();
  settleRows(session, *list->timeline());
  expectRowsFitTheirViewport(*list->timeline(), "opened while hidden");
}

}  // namespace
}  // namespace features::agent::conversation
