// The project inbox on the fake toolbar services: filters, pages, marking read, opening, and
// answers that land out of order.

#include "core/async/frame.h"
#include "features/agent/workbench/presentation/chat_dialogs/project_inbox_dialog.h"
#include "features/agent/workbench/presentation/toolbar/testing/toolbar_fixture.h"

#include "core/async/completer.h"

#include <QApplication>
#include <QPointer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::ToolbarHarness;

// The chat has thread "t1" of project "p1" open, which makes "t1" the thread that
// inboxTargetThread() compares an item's source with.
ChatProject inboxProject() {
  ChatProject p;
  p.id = "p1";
  p.threadId = "t1";
  return p;
}

TEST(ProjectInbox, TitlesAndTargets) {
  EXPECT_EQ(inboxAttentionKey(1), "llm.project_inbox.attention.waiting_user");
  EXPECT_EQ(inboxAttentionKey(9), "llm.project_inbox.attention.cancel_request");
  // 0 and 10 lie just outside the range 1 to 9.
  for (int other : {0, 10, 42}) EXPECT_EQ(inboxAttentionKey(other), "llm.project_inbox.attention.unread_message");
  InboxItem message{.itemId = "i", .kind = 3, .threadId = "own", .hasCollaboration = true, .sourceThreadId = "t1"};
  EXPECT_EQ(inboxTargetThread(message, "t1"), "own") << "the source is the thread already open";
  EXPECT_EQ(inboxTargetThread(message, "t9"), "t1");
  EXPECT_EQ(inboxTargetThread(InboxItem{}, "t1"), "");
}

TEST(ProjectInbox, FiltersPagesAndMarksRead) {
  ToolbarHarness h;
  h.openThread();
  h.services.inbox = {InboxItem{.itemId = "g1", .kind = 1, .attentionKind = 1, .threadId = "t1"},
                      InboxItem{.itemId = "g2", .kind = 1, .attentionKind = 5, .read = true},
                      InboxItem{.itemId = "s1", .kind = 2, .attentionKind = 2, .threadId = "t2"}};
  ProjectInboxDialog dialog(&h.host, inboxProject());
  dialog.open();
  // The first load is started by a zero timer, so nothing is listed before the event loop has run.
  h.spin();
  EXPECT_EQ(dialog.items().size(), 2);
  // The first page holds only one unread item, g1. The count of 2 includes s1 on the next page, so
  // it describes the whole inbox and not the page.
  EXPECT_EQ(dialog.unreadCount(), 2);
  ASSERT_TRUE(h.press("llm_project_inbox_load_more"));
  EXPECT_EQ(dialog.items().size(), 3);
  // An already read item has no mark button; one without a thread has no open button.
  EXPECT_EQ(dialog.findChild<QWidget*>("llm_project_inbox_read_g2"), nullptr);
  EXPECT_EQ(dialog.findChild<QWidget*>("llm_project_inbox_open_g2"), nullptr);

  // Choosing the goal kind twice keeps it; only "all" clears it.
  ASSERT_TRUE(h.press("llm_project_inbox_kind_1"));
  // The second press toggles the checkable chip off in Qt, while the dialog keeps the filter and
  // checks the chip again.
  ASSERT_TRUE(h.press("llm_project_inbox_kind_1"));
  EXPECT_EQ(dialog.kindFilter(), 1);
  ASSERT_TRUE(h.press("llm_project_inbox_unread"));
  // Both filters apply together: g2 is a goal but already read, and s1 is unread but a sub-agent,
  // which leaves g1.
  ASSERT_EQ(dialog.items().size(), 1);
  // Marking read under the unread filter drops the item through the reload.
  ASSERT_TRUE(h.press("llm_project_inbox_read_g1"));
  EXPECT_EQ(h.services.markedRead, QStringList({"g1"}));
  EXPECT_TRUE(dialog.items().isEmpty());
  // The unread item left is s1, which the goal filter hides but the count still includes.
  EXPECT_EQ(dialog.unreadCount(), 1);
  ASSERT_TRUE(h.press("llm_project_inbox_kind_0"));
  EXPECT_FALSE(dialog.kindFilter().has_value());
}

// The first page again under its token adds none of its items and ends the list plainly.
TEST(ProjectInbox, APageNamingItsTokenAgainEndsTheListPlainly) {
  ToolbarHarness h;
  h.openThread();
  for (int i = 0; i < 8; ++i) {
    h.services.inbox.append(InboxItem{.itemId = QStringLiteral("i%1").arg(i), .kind = 2, .attentionKind = 2, .threadId = "t2"});
  }
  h.services.inboxRepeats = true;
  ProjectInboxDialog dialog(&h.host, inboxProject());
  dialog.open();
  h.spin();
  ASSERT_TRUE(h.press("llm_project_inbox_load_more"));
  // The cursor refuses the repeated token, so load() adds nothing and the first page's two items
  // remain.
  ASSERT_EQ(dialog.items().size(), 2);
  EXPECT_EQ(dialog.items()[1].itemId, "i1");
  auto* more = dialog.findChild<QWidget*>("llm_project_inbox_load_more");
  EXPECT_TRUE(more == nullptr || !more->isVisibleTo(&dialog));
  const auto told = h.lastFeedback();
  ASSERT_TRUE(told);
  EXPECT_EQ(told->message, QStringLiteral("本地服务重复返回了已经读过的一页，列表未能读完。"));
  EXPECT_FALSE(told->diagnosticId);
}

TEST(ProjectInbox, MorePagesAndARefreshKeepTheRowsAndTheFocus) {
  ToolbarHarness h;
  h.openThread();
  for (int i = 0; i < 8; ++i) {
    h.services.inbox.append(InboxItem{.itemId = QStringLiteral("i%1").arg(i), .kind = 2, .attentionKind = 2, .threadId = "t2"});
  }
  ProjectInboxDialog dialog(&h.host, inboxProject());
  dialog.open();
  h.spin();
  // A QPointer turns null when its widget is destroyed, so a row that was rebuilt instead of kept
  // would fail the comparisons below.
  QPointer<QWidget> open = dialog.findChild<QToolButton*>("llm_project_inbox_open_i1");
  ASSERT_NE(open, nullptr);
  // focusWidget() reports the focus of the active window, so the dialog has to be active before
  // the focus is set.
  QApplication::setActiveWindow(&dialog);
  open->setFocus();
  // Pages hold two items, so three presses take the list from 2 to 8. After that the button is
  // hidden and the press fails, which ends the loop.
  while (h.press("llm_project_inbox_load_more")) {
    EXPECT_EQ(QApplication::focusWidget(), open.data());
  }
  ASSERT_EQ(dialog.items().size(), 8);
  EXPECT_EQ(dialog.findChild<QToolButton*>("llm_project_inbox_open_i1"), open.data());

  // A refresh goes back to the first page: its rows stay, the focused one among them.
  QPointer<QWidget> mark = dialog.findChild<QToolButton*>("llm_project_inbox_read_i0");
  ASSERT_NE(mark, nullptr);
  mark->setFocus();
  ASSERT_TRUE(h.press("llm_project_inbox_refresh"));
  EXPECT_EQ(dialog.items().size(), 2);
  EXPECT_EQ(QApplication::focusWidget(), mark.data());
  // i1 belongs to the first page, so its row outlives the shrinking from 8 items to 2.
  EXPECT_EQ(dialog.findChild<QToolButton*>("llm_project_inbox_open_i1"), open.data());
}

TEST(ProjectInbox, AnArchivedThreadOpensNothing) {
  ToolbarHarness h;
  h.openThread();
  // The item's thread is missing from the active threads set below, which is how openItem()
  // recognises an archived one.
  h.services.inbox = {InboxItem{.itemId = "s1", .kind = 2, .attentionKind = 6, .threadId = "archived"}};
  h.services.activeThreads = {ChatThread{.threadId = "t1", .projectId = "p1", .isUserThread = true, .version = 7}};
  ProjectInboxDialog dialog(&h.host, inboxProject());
  dialog.open();
  h.spin();
  ASSERT_TRUE(h.press("llm_project_inbox_open_s1"));
  // openItem() returns before accept() and without an error, so the dialog stays and no message
  // appears.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(h.lastFeedback().has_value());
}

TEST(ProjectInbox, AnAnswerForAnEarlierFilterIsDropped) {
  ToolbarHarness h;
  h.openThread();
  h.services.inbox = {InboxItem{.itemId = "g1", .kind = 1, .attentionKind = 1, .threadId = "t1"},
                      InboxItem{.itemId = "s1", .kind = 2, .attentionKind = 2, .threadId = "t2"}};
  ProjectInboxDialog dialog(&h.host, inboxProject());
  dialog.open();
  h.spin();
  ASSERT_EQ(dialog.items().size(), 2);

  // Each completer holds back one filter's answer, so the test decides which of them lands first.
  core::async::Completer<> goal;
  core::async::Completer<> subAgent;
  // Set only after the first load has landed, so that load is not held.
  h.services.inboxHold = core::async::bindFrame(
      [](auto* subAgent, auto* goal, std::optional<int> kind) -> QCoro::Task<> {
        // The goal request waits for its own completer, and a request for another kind, or for
        // none, waits for the other.
        co_await (kind == 1 ? *goal : *subAgent).wait();
      },
      &subAgent, &goal);
  ASSERT_TRUE(h.press("llm_project_inbox_kind_1"));
  ASSERT_TRUE(h.press("llm_project_inbox_kind_2"));
  // The later request is answered first, which puts s1 on screen while the goal request is still
  // open.
  subAgent.complete();
  h.spin();
  ASSERT_EQ(dialog.items().size(), 1);
  EXPECT_EQ(dialog.items()[0].itemId, "s1");
  // The goal chip's answer comes last and changes nothing.
  goal.complete();
  h.spin();
  EXPECT_EQ(dialog.kindFilter(), 2);
  ASSERT_EQ(dialog.items().size(), 1);
  EXPECT_EQ(dialog.items()[0].itemId, "s1");
  EXPECT_NE(dialog.findChild<QWidget*>("llm_project_inbox_item_s1"), nullptr);
  auto* goalRow = dialog.findChild<QWidget*>("llm_project_inbox_item_g1");
  // A row for g1 may still exist from the unfiltered list; what counts is that it is not shown.
  EXPECT_TRUE(goalRow == nullptr || goalRow->isHidden());
  // The refresh button is disabled during a load, so this shows that the newer answer ended the
  // loading state and the late one did not bring it back.
  EXPECT_TRUE(dialog.findChild<QToolButton*>("llm_project_inbox_refresh")->isEnabled());
}

}  // namespace
}  // namespace features::agent
