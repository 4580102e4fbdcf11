// Thread collaboration: the activity section's loading, polling, watch and paging; the message
// titles; and the dialog's targets, validation and the request id that ties retries together.

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/session.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_dialogs_fixture.h"
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_activity.h"
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "testing/dialog_hold.h"

#include <chrono>

namespace features::agent {
namespace {

using namespace std::chrono_literals;
using Exec = AgentMessageExecutionStatus;

// The defaults describe a finished result that t2 sent to t1, delivered and already read. For the
// fixture's thread t1 that is an incoming message that needs no polling; tests change just the
// part they are about.
CollaborationMessage message(const QString& id, qint64 sequence, Exec execution = Exec::completed,
                             const QString& source = "t2", const QString& target = "t1") {
  CollaborationMessage m;
  m.messageId = id;
  m.sourceThreadId = source;
  m.targetThreadId = target;
  m.kind = AgentMessageKind::result;
  m.status = AgentMessageDeliveryStatus::delivered;
  m.content = "Content of " + id;
  m.executionStatus = execution;
  m.activitySequence = sequence;
  m.readStatus = AgentMessageReadStatus::read;
  return m;
}

// Each test starts with a collapsed section for thread t1 of project p1. The host widget is its
// parent and deletes it.
struct ActivityFixture : ::testing::Test {
  testing::DialogHarness h;
  ThreadCollaborationActivity* activity = nullptr;
  void SetUp() override {
    activity = new ThreadCollaborationActivity("p1", "t1", &h.host);
    activity->show();
    h.settle();
  }
  // Counts requests without a page token, that is loads and reloads from the top. Listings with
  // the tokens "", "next" and "" give 2, so loading more does not disturb the count.
  int firstPages() const {
    int n = 0;
    for (const auto& l : h.collaboration.listings) n += l.pageToken.isEmpty() ? 1 : 0;
    return n;
  }
};

TEST_F(ActivityFixture, LoadsOnFirstExpansionAndPollsOnlyWhileARunIsActive) {
  // Of the two messages m1 is still running, which is what keeps the poll going, and m2 has the
  // higher sequence, which is what the cursor must take.
  h.collaboration.pages[""] = {.messages = {message("m1", 5, Exec::running), message("m2", 9)}, .totalCount = 2};
  h.advance(10s);
  EXPECT_TRUE(h.collaboration.listings.isEmpty()) << "nothing loads while collapsed";
  activity->setExpanded(true);
  h.settle();
  EXPECT_EQ(firstPages(), 1);
  // The cursor is the highest sequence on the page, 9 out of 5 and 9, and the watch is opened from
  // there.
  EXPECT_EQ(activity->cursor(), 9);
  EXPECT_TRUE(activity->pollScheduled());
  EXPECT_TRUE(activity->watching());
  EXPECT_EQ(h.collaboration.watchCursors, QList<qint64>{9});
  h.advance(2s);
  EXPECT_EQ(firstPages(), 2);
  // The section learns of the finished run from its next poll, so one more read follows, the
  // third, and that one ends the polling.
  h.collaboration.pages[""].messages[0].executionStatus = Exec::completed;
  h.advance(2s);
  EXPECT_EQ(firstPages(), 3);
  EXPECT_FALSE(activity->pollScheduled()) << "every run done: no more polling";
  h.advance(10s);
  EXPECT_EQ(firstPages(), 3);

  // A pending run counts as active, like a running one. The explicit refresh is the fourth first
  // page and sets the poll going again; the collapse then has both a poll and a watch to stop.
  h.collaboration.pages[""].messages[0].executionStatus = Exec::pending;
  activity->refresh();
  h.settle();
  EXPECT_TRUE(activity->pollScheduled());
  activity->setExpanded(false);
  EXPECT_FALSE(activity->pollScheduled());
  EXPECT_FALSE(activity->watching());
  h.advance(10s);
  EXPECT_EQ(firstPages(), 4) << "collapsed: no poll";
  activity->setExpanded(true);
  h.settle();
  EXPECT_EQ(firstPages(), 4) << "expanding again restarts the watch without a reload";
  EXPECT_TRUE(activity->watching());
}

// Follows the cursor against the sequences the watch delivers. The message is a finished one, so
// no poll runs and each further read can be put down to the watch or to an explicit refresh.
TEST_F(ActivityFixture, OnlyNewerActivityFromTheWatchReloads) {
  h.collaboration.pages[""] = {.messages = {message("m1", 7)}};
  activity->setExpanded(true);
  h.settle();
  ASSERT_EQ(firstPages(), 1);
  // Sequence 7 equals the cursor, so this is nothing new and causes no read.
  h.collaboration.live->add(message("m0", 7));
  h.settle();
  EXPECT_EQ(firstPages(), 1);
  h.collaboration.live->add(message("m3", 12));
  h.settle();
  // The cursor moves as soon as the message arrives, ahead of the page read, which is still
  // waiting.
  EXPECT_EQ(activity->cursor(), 12);
  // The read again waits its pace: messages that come meanwhile make no read of their own.
  h.collaboration.live->add(message("m4", 13));
  h.collaboration.live->add(message("m5", 14));
  h.settle();
  EXPECT_EQ(firstPages(), 1);
  // The messages with sequences 12, 13 and 14 share a single read: the count goes from 1 to 2, and
  // ten more seconds add nothing.
  h.advance(200ms);
  EXPECT_EQ(firstPages(), 2);
  h.advance(10s);
  EXPECT_EQ(firstPages(), 2);
  h.collaboration.live->close();
  h.settle();
  EXPECT_FALSE(activity->watching()) << "an ended watch is not reconnected by itself";
  // Nor by the next page load: it waits for the node agent's return or a sign-in.
  activity->refresh();
  h.settle();
  EXPECT_FALSE(activity->watching());
  // The cursor list has an entry for each watch opened. It still holds the first one alone, so
  // neither the end of the stream nor the refresh opened another.
  EXPECT_EQ(h.collaboration.watchCursors.size(), 1);
}

// The thread's watch is the account's: a sign-out lets it go and nothing opens it while signed
// out, however long; the next sign-in follows again.
TEST(ThreadCollaborationSession, TheWatchLeavesWithTheSessionAndTheNextSignInFollowsAgain) {
  // Shared between the test and the provider override, which reads it each time it is evaluated.
  // An empty value means signed out.
  auto signedIn = std::make_shared<std::optional<core::state::SessionScope>>(core::state::SessionScope{1});
  testing::DialogHarness h({core::state::sessionScopeProvider.overrideWith([signedIn](core::state::Ref&) {
    return *signedIn;
  })});
  auto* activity = new ThreadCollaborationActivity("p1", "t1", &h.host);
  activity->show();
  h.collaboration.pages[""] = {.messages = {message("m1", 7)}};
  activity->setExpanded(true);
  h.settle();
  ASSERT_TRUE(activity->watching());
  ASSERT_TRUE(h.collaboration.live->hasListeners());
  // Changing the shared value does not reach the container by itself. The provider has to be
  // invalidated and read again before the section can see the new session.
  const auto setSession = [&](std::optional<core::state::SessionScope> next) {
    *signedIn = next;
    h.session.container.invalidate(core::state::sessionScopeProvider);
    (void)h.session.container.read(core::state::sessionScopeProvider);
    h.settle();
  };
  setSession(std::nullopt);
  EXPECT_FALSE(activity->watching());
  // Checks the source of the watch too: the section could report that it is not watching while its
  // listener was still attached.
  EXPECT_FALSE(h.collaboration.live->hasListeners()) << "the watch outlived the session";
  // Ten minutes leave room for any delayed reconnect; the count of watches must still be 1.
  h.advance(10min);
  EXPECT_EQ(h.collaboration.watchCursors.size(), 1);
  // A different scope, 2 after 1, stands for a new sign-in, and it brings exactly one more watch.
  setSession(core::state::SessionScope{2});
  EXPECT_EQ(h.collaboration.watchCursors.size(), 2);
  EXPECT_TRUE(activity->watching());
}

// A node agent that answers the first page again under its token: the page names that token
// again, adds none of its messages and ends the activity with the plain text; no page is asked
// for again.
TEST_F(ActivityFixture, APageNamingItsTokenAgainEndsTheActivityPlainly) {
  h.collaboration.pages[""] = {.messages = {message("m1", 5)}, .nextPageToken = "next", .totalCount = 3};
  // The copy includes the token, so the page fetched under "next" names "next" as its successor.
  // Following it blindly would ask for the same page without end.
  h.collaboration.pages["next"] = h.collaboration.pages[""];
  activity->setExpanded(true);
  h.settle();
  activity->loadMore();
  h.settle();
  // m1 came twice but is shown once, and the token is cleared, so the section regards the list as
  // finished.
  EXPECT_EQ(activity->shownPage().messages.size(), 1);
  EXPECT_TRUE(activity->shownPage().nextPageToken.isEmpty());
  auto* more = activity->findChild<QPushButton*>("llm_thread_collaboration_load_more");
  // isVisibleTo() asks whether the button would show if the section did, so the answer does not
  // depend on the host window being on screen.
  EXPECT_FALSE(more->isVisibleTo(activity));
  const auto told = h.lastFeedback();
  ASSERT_TRUE(told);
  EXPECT_EQ(told->message, QStringLiteral("本地服务重复返回了已经读过的一页，列表未能读完。"));
  EXPECT_FALSE(told->diagnosticId);
  // With the token gone a further call to load more must not produce a request, so the number of
  // listings stays the same.
  const auto asked = h.collaboration.listings.size();
  activity->loadMore();
  h.settle();
  EXPECT_EQ(h.collaboration.listings.size(), asked);
}

// The first page is empty yet names a next one. That separates "nothing on this page" from "no
// activity", and lets the test tell appended messages from those of the first page.
TEST_F(ActivityFixture, FiltersReloadTheFirstPageAndDropAppendedPages) {
  h.collaboration.pages[""] = {.messages = {}, .nextPageToken = "next", .totalCount = 3};
  h.collaboration.pages["next"] = {.messages = {message("m2", 4), message("m3", 3)}, .totalCount = 3};
  activity->setExpanded(true);
  h.settle();
  auto* empty = activity->findChild<QLabel*>("llm_thread_collaboration_empty");
  // The empty notice may be missing or hidden; either is fine. It must not show while another page
  // can still bring messages.
  EXPECT_TRUE(empty == nullptr || !empty->isVisibleTo(activity));
  auto* more = activity->findChild<QPushButton*>("llm_thread_collaboration_load_more");
  ASSERT_TRUE(more != nullptr && more->isVisibleTo(activity));
  activity->loadMore();
  h.settle();
  EXPECT_EQ(activity->shownPage().messages.size(), 2);
  EXPECT_TRUE(activity->shownPage().nextPageToken.isEmpty());
  activity->setDirection(AgentMessageDirection::incoming);
  activity->setUnreadOnly(true);
  h.settle();
  // The two filters are set one after the other without settling between them, so the last request
  // is the one that has to carry both, and it has to start from the top again.
  const auto& last = h.collaboration.listings.back();
  EXPECT_EQ(last.direction, AgentMessageDirection::incoming);
  EXPECT_TRUE(last.unreadOnly);
  EXPECT_TRUE(last.pageToken.isEmpty());
  EXPECT_TRUE(activity->shownPage().messages.isEmpty()) << "appended pages are dropped";
  // m2 arrived with sequence 4, but on an appended page. First pages held no messages, so the
  // cursor is still 0.
  EXPECT_EQ(activity->cursor(), 0) << "the cursor follows first pages only";
}

// Fails the first attempt while a gate holds it, which gives the test time to look at the button
// and to press again before the answer comes.
TEST_F(ActivityFixture, MarkingReadRefreshesOrReportsOnce) {
  auto unread = message("m1", 2);
  unread.readStatus = AgentMessageReadStatus::unread;
  h.collaboration.pages[""] = {.messages = {unread}};
  activity->setExpanded(true);
  h.settle();
  auto* mark = activity->findChild<QToolButton*>(core::debug::MCPDebugKeys::llmThreadCollaborationMarkRead("m1"));
  ASSERT_NE(mark, nullptr);
  h.collaboration.failMarkRead = true;
  h.collaboration.markGate.hold();
  activity->markRead("m1");
  h.settle();
  // The button is looked up again after the settle, so the check is on the one the section shows
  // now.
  mark = activity->findChild<QToolButton*>(core::debug::MCPDebugKeys::llmThreadCollaborationMarkRead("m1"));
  EXPECT_FALSE(mark->isEnabled()) << "in flight";
  // A second request for the same message while the first is under way is ignored, so one call is
  // recorded after the release.
  activity->markRead("m1");
  h.collaboration.markGate.release();
  h.settle();
  EXPECT_EQ(h.collaboration.marked.size(), 1);
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  // Taken after the failed attempt, so the difference of one belongs to the successful one:
  // marking a message read reloads the first page once.
  const int before = firstPages();
  h.collaboration.failMarkRead = false;
  activity->markRead("m1");
  h.settle();
  EXPECT_EQ(firstPages(), before + 1);
}

// Opening the thread on the other side when the project's threads cannot be read, or no longer
// hold it, opens nothing and says why.
TEST_F(ActivityFixture, OpeningAThreadThatCannotBeFoundSaysWhyAndOpensNothing) {
  using core::services::CommonPublicFailure;
  using core::services::CommonPublicFailureKind;
  using core::services::GrpcStatusError;
  // Three ways for the listing to fail and one successful answer that lacks the thread. gRPC
  // status 14 is UNAVAILABLE and 4 is DEADLINE_EXCEEDED. Only the start of the text is compared,
  // as the reason after it differs.
  const struct {
    const char* name;
    std::exception_ptr failure;  // none: the answer lacks the thread
    const char* starts;
  } cases[] = {
      {"unavailable", std::make_exception_ptr(core::services::grpcPublicFailureFromError(GrpcStatusError(14, "down"))),
       "无法打开会话"},
      {"past its deadline", std::make_exception_ptr(core::services::grpcPublicFailureFromError(GrpcStatusError(4, "late"))),
       "无法打开会话"},
      {"bad answer", std::make_exception_ptr(CommonPublicFailure(2000, CommonPublicFailureKind::internal, false)),
       "无法打开会话"},
      {"answer without the thread", nullptr, "这个会话已不在项目中"},
  };
  h.collaboration.pages[""] = {.messages = {message("m1", 2)}};
  int closed = 0;
  // Counts requests to close the surrounding dialog. A thread that did not open must leave it at
  // 0, or the user would lose the dialog and get nothing for it.
  activity->setCloseRequest([&closed] { ++closed; });
  activity->setExpanded(true);
  h.settle();
  auto* open = activity->findChild<QToolButton*>(core::debug::MCPDebugKeys::llmThreadCollaborationOpen("t2"));
  ASSERT_NE(open, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.collaboration.threadsFailure = c.failure;
    // Three cases show texts with the same beginning, so text alone could be left over from the
    // press before. A higher sequence proves that this press reported something; 0 stands in when
    // there was no feedback yet.
    const auto before = h.lastFeedback() ? h.lastFeedback()->sequence : 0;
    open->click();
    h.settle();
    const auto shown = h.lastFeedback();
    ASSERT_TRUE(shown && shown->sequence > before) << "the press said nothing";
    EXPECT_TRUE(shown->message.startsWith(QString::fromUtf8(c.starts))) << shown->message.toStdString();
    EXPECT_FALSE(shown->hasAction());
    EXPECT_EQ(closed, 0);
  }
}

// Checks that a poll updates the rows in place. A rebuilt list would look alike but lose the
// keyboard focus every two seconds.
TEST_F(ActivityFixture, APollKeepsTheRowsAndTheFocusedButtonAndShowsTheNewState) {
  h.collaboration.pages[""] = {.messages = {message("m1", 5, Exec::running), message("m2", 9)}, .totalCount = 2};
  // Keyboard focus needs a visible, active window; the other tests of this fixture get by without
  // one.
  h.host.show();
  QApplication::setActiveWindow(&h.host);
  activity->setExpanded(true);
  h.settle();
  // A QPointer turns null when its widget is deleted, so after the poll these tell a kept row from
  // a new one with the same name.
  QPointer<QWidget> first = activity->findChild<QWidget*>("llm_thread_collaboration_message_m1");
  QPointer<QWidget> second = activity->findChild<QWidget*>("llm_thread_collaboration_message_m2");
  ASSERT_TRUE(first && second);
  QPointer<QToolButton> open = second->findChild<QToolButton*>(core::debug::MCPDebugKeys::llmThreadCollaborationOpen("t2"));
  ASSERT_NE(open, nullptr);
  // The focus is put in m2's row while m1 is the message that changes, so the poll has real work
  // to do next to the focused button.
  open->setFocus();
  const QString running = collaborationMessageTitle(activity, message("m1", 5, Exec::running), false);

  h.collaboration.pages[""].messages[0].executionStatus = Exec::completed;
  h.advance(2s);
  ASSERT_EQ(firstPages(), 2);
  ASSERT_TRUE(first && second && open);
  EXPECT_EQ(activity->findChild<QWidget*>("llm_thread_collaboration_message_m1"), first.data());
  EXPECT_EQ(QApplication::focusWidget(), open.data());
  // Gathers the texts of m1's labels: the title for the running state must be gone and the one for
  // the completed state present, in the row that was kept.
  QStringList titles;
  for (auto* label : first->findChildren<QLabel*>()) titles.append(label->text());
  EXPECT_FALSE(titles.contains(running));
  EXPECT_TRUE(titles.contains(collaborationMessageTitle(activity, message("m1", 5, Exec::completed), false)));
}

TEST_F(ActivityFixture, TheDirectionDropDownIsNamedByTheSectionAndReadsItsChoice) {
  activity->setExpanded(true);
  h.settle();
  auto* box = activity->findChild<QComboBox*>("llm_thread_collaboration_direction");
  ASSERT_NE(box, nullptr);
  // Reads what a screen reader would get: the name comes from the section's heading, and the value
  // follows the chosen direction.
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(box);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->text(QAccessible::Name), core::i18n::tr(activity, QStringLiteral("llm.collaboration.activity")));
  activity->setDirection(AgentMessageDirection::outgoing);
  h.settle();
  EXPECT_EQ(read->text(QAccessible::Value), core::i18n::tr(activity, QStringLiteral("llm.collaboration.filter.outgoing")));
}

// Pins how a title is put together. An outgoing message leaves out its read state, even when
// unread. An unspecified kind is omitted, and with an unspecified execution the delivery status is
// shown instead.
TEST(ThreadCollaborationTitles, PartsByDirectionKindAndState) {
  testing::DialogHarness h;
  // Sent from t1 to t2, and marked unread to show that this does not appear in the title.
  auto outgoing = message("m", 1, Exec::running, "t1", "t2");
  outgoing.readStatus = AgentMessageReadStatus::unread;
  // Kind and execution are both unspecified, which leaves the direction, the delivery status and
  // the read state.
  auto incomingRead = message("m", 1, Exec::unspecified);
  incomingRead.kind = AgentMessageKind::unspecified;
  auto incomingUnread = message("m", 1, Exec::failed);
  incomingUnread.readStatus = AgentMessageReadStatus::unread;
  const auto t = [&h](const char* key) { return core::i18n::tr(&h.host, QString::fromLatin1(key)); };
  const QString dot = QStringLiteral(" · ");
  struct Case {
    CollaborationMessage m;
    bool outgoing;
    QString title;
  } const cases[] = {
      {outgoing, true,
       t("llm.collaboration.outgoing") + dot + t("llm.collaboration.kind.result") + dot +
           t("llm.collaboration.execution.running")},
      {incomingRead, false,
       t("llm.collaboration.incoming") + dot + t("llm.collaboration.status.delivered") + dot +
           t("llm.collaboration.read.read")},
      {incomingUnread, false,
       t("llm.collaboration.incoming") + dot + t("llm.collaboration.kind.result") + dot +
           t("llm.collaboration.execution.failed") + dot + t("llm.collaboration.read.unread")},
  };
  for (const auto& c : cases) EXPECT_EQ(collaborationMessageTitle(&h.host, c.m, c.outgoing), c.title);
}

// The thread list is set before any dialog opens, as the listing starts together with the dialog.
// Opening is left to each test, so that one can choose another current thread.
struct CollaborationDialogFixture : ::testing::Test {
  testing::DialogHarness h;
  // A sent dialog closes and is deleted: the pointer says so instead of dangling.
  QPointer<ThreadCollaborationDialog> dialog;
  void open(const QString& threadId = "t1") {
    ChatProject project;
    project.id = "p1";
    project.threadId = threadId;
    // The task handle can go at the end of this function; the flow runs on and deletes the dialog
    // when it closes.
    auto flow = ThreadCollaborationDialog::show(&h.host, project);
    (void)flow;
    h.settle();
    dialog = h.dialog<ThreadCollaborationDialog>();
    ASSERT_FALSE(dialog.isNull());
  }
  void SetUp() override {
    // One row for each label rule: the current thread, a child with a blank title that falls back
    // to its id, and an agent with a title.
    h.collaboration.threads = {
        {.threadId = "t1", .title = "Current"},
        {.threadId = "t2", .title = "  ", .parentThreadId = "t1"},
        {.threadId = "t3", .title = "Researcher", .isAgent = true},
    };
  }
};

// The text for the agent comes from the translation and not from the fallback in the code, so it
// also shows that the key is found.
TEST_F(CollaborationDialogFixture, TargetsExcludeTheCurrentThreadAndSayWhatTheyAre) {
  open();
  ASSERT_EQ(dialog->targetBox()->count(), 2);
  EXPECT_EQ(dialog->targetBox()->itemData(0).toString(), "t2");
  EXPECT_EQ(dialog->targetBox()->itemText(0), "t2 · 会话 · 子会话");
  EXPECT_EQ(dialog->targetBox()->itemText(1), "Researcher · 子智能体");
  EXPECT_NE(dialog->activity(), nullptr);
  // Nothing has been chosen or typed, so the send must stop at validation with both error lines
  // showing and no message gone out.
  auto send = dialog->send();
  h.settle();
  EXPECT_TRUE(h.collaboration.sent.isEmpty());
  EXPECT_TRUE(dialog->targetError()->isVisibleTo(dialog));
  EXPECT_TRUE(dialog->messageError()->isVisibleTo(dialog));
}

// Sends stay refused throughout, which keeps the dialog open for eight attempts in a row: two with
// the same input and one after each of six edits.
TEST_F(CollaborationDialogFixture, ARetryOfUnchangedInputResendsTheSameRequest) {
  open();
  dialog->chooseTarget("t3");
  dialog->messageField()->setPlainText("Please summarise the findings");
  h.collaboration.failSend = true;
  auto a = dialog->send();
  h.settle();
  auto b = dialog->send();
  h.settle();
  ASSERT_EQ(h.collaboration.sent.size(), 2);
  EXPECT_EQ(h.collaboration.sent[0].requestId, h.collaboration.sent[1].requestId);
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_FALSE(dialog->sending());
  // One edit for each input that belongs to the message. The two line edits have their signal
  // emitted directly, because setText() would not emit textEdited; their contents stay empty.
  const std::function<void()> edits[] = {
      [&] { dialog->messageField()->setPlainText("Please summarise the findings."); },
      [&] { dialog->chooseKind(AgentMessageKind::delegation); },
      [&] { dialog->chooseTarget("t2"); },
      [&] { dialog->setTriggerTurn(false); },
      [&] { emit dialog->correlationField()->textEdited("corr-1"); },
      [&] { emit dialog->replyToField()->textEdited("m-9"); },
  };
  for (const auto& edit : edits) {
    const QString previous = h.collaboration.sent.back().requestId;
    edit();
    auto retry = dialog->send();
    h.settle();
    // Compared with the attempt just before, so each edit must bring a new id on its own account,
    // not merely differ from the first.
    EXPECT_NE(h.collaboration.sent.back().requestId, previous);
  }
  // The edits add up: the last message has the kind, target and trigger flag set along the way,
  // while source and project come from the opened thread.
  const auto& last = h.collaboration.sent.back();
  EXPECT_EQ(last.kind, AgentMessageKind::delegation);
  EXPECT_EQ(last.targetThreadId, "t2");
  EXPECT_FALSE(last.triggerTurn);
  EXPECT_EQ(last.sourceThreadId, "t1");
  EXPECT_EQ(last.projectId, "p1");
}

TEST_F(CollaborationDialogFixture, TriggerTurnDecidesTheButtonAndTheMessage) {
  open();
  EXPECT_EQ(dialog->sendButton()->text(), "发送并继续目标会话");
  dialog->setTriggerTurn(false);
  EXPECT_EQ(dialog->sendButton()->text(), "仅投递消息");
  dialog->chooseTarget("t2");
  // Ten characters over the limit: 16394 go in and 16384 stay, the same cut that a long paste
  // gets.
  dialog->messageField()->setPlainText(QString(kThreadMessageMaxLength + 10, QLatin1Char('a')));
  EXPECT_EQ(dialog->messageField()->toPlainText().size(), kThreadMessageMaxLength);
  auto send = dialog->send();
  h.settle();
  ASSERT_EQ(h.collaboration.sent.size(), 1);
  // With the trigger off the message was just delivered, so the text must be the one that does not
  // mention a started run.
  EXPECT_EQ(h.lastFeedback()->message, core::i18n::tr(&h.host, QStringLiteral("llm.collaboration.sent")));
  // A sent message closes the dialog. Whether it has been deleted yet or is merely hidden depends
  // on the event loop, so both count.
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
}

// 发送 with the node agent held: Escape, a click outside and the window's close leave the dialog;
// the page it opened from then closes (the dialog stays above the window) or its whole window
// closes (the dialog goes with it), and the answer comes. A sent message closes the dialog; a
// refused one keeps what was typed; nothing that went is told.
TEST(CollaborationDialogLifetime, ADialogWhoseOwnerClosedDuringItsHeldSendTakesTheAnswerSafely) {
  // Two ways for the owner to go times two answers gives four runs, each with its own harness and
  // window, so no feedback carries over.
  for (const bool windowClosed : {false, true}) {
    for (const bool refused : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (windowClosed ? "window closed" : "page closed") << (refused ? ", refused" : ", sent"));
      testing::DialogHarness h;
      h.collaboration.threads = {{.threadId = "t1", .title = "Current"}, {.threadId = "t3", .title = "Researcher", .isAgent = true}};
      auto* window = new QWidget;
      window->resize(1100, 780);
      // The dialog finds its services through the widget tree, and this window is not part of the
      // harness's host, so it needs the container attached.
      core::state::attachScope(*window, h.session.container);
      // Stands for the page the dialog is opened from. It can be closed by itself or go along with
      // the window.
      QPointer<QWidget> owner = new QWidget(window);
      window->show();
      h.settle();
      ChatProject project;
      project.id = "p1";
      project.threadId = "t1";
      auto flow = ThreadCollaborationDialog::show(owner, project);
      h.settle();
      QPointer<ThreadCollaborationDialog> dialog = window->findChild<ThreadCollaborationDialog*>();
      ASSERT_TRUE(dialog);
      dialog->chooseTarget("t3");
      dialog->messageField()->setPlainText("Please summarise the findings");
      h.collaboration.failSend = refused;
      // The gate keeps the answer back, so everything up to the release happens while the dialog
      // is saving.
      h.collaboration.sendGate.hold();
      dialog->sendButton()->click();
      h.settle();
      ASSERT_EQ(h.collaboration.sendGate.waiting(), 1);
      // Lists the ways of dismissing that got through. An empty list means a dialog with a send
      // under way withstood each one tried.
      EXPECT_EQ(deskui_testing::dismissalsThatEnded(dialog), QStringList());
      ASSERT_TRUE(dialog);
      const auto told = h.lastFeedback();

      deskui_testing::closeOwner(windowClosed, window, owner);
      h.settle();
      // The dialog lives on after its page and goes with its window.
      EXPECT_EQ(bool(dialog), !windowClosed);
      h.collaboration.sendGate.release();
      h.settle();
      // The message counts as sent even when the dialog that sent it is gone by the time the
      // answer comes.
      EXPECT_EQ(h.collaboration.sent.size(), 1);
      if (windowClosed) EXPECT_EQ(h.lastFeedback().has_value(), told.has_value()) << "nothing that went is told";
      if (!windowClosed && refused) {
        ASSERT_TRUE(dialog) << "a refused message keeps the dialog";
        EXPECT_TRUE(dialog->isVisible());
        // The typed text and a form that is no longer sending are what a retry needs.
        EXPECT_EQ(dialog->messageField()->toPlainText(), "Please summarise the findings");
        EXPECT_FALSE(dialog->sending());
        // The refused dialog would stay open, so it is closed by hand; after that the check below
        // holds for all four runs.
        dialog->reject();
        h.settle();
      }
      EXPECT_FALSE(dialog && dialog->isVisible());
      delete window;
      h.settle();
    }
  }
}

// A QLabel left to detect the format itself would render this id as rich text. The label must be
// set to plain text and give the id unchanged to assistive technology as well.
TEST_F(CollaborationDialogFixture, AThreadIdThatLooksLikeMarkupIsShownAsItReads) {
  const QString id = QStringLiteral("<font size=7>t9</font>");
  open(id);
  auto* shown = dialog->findChild<QLabel*>(QStringLiteral("llm_thread_current_id"));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->textFormat(), Qt::PlainText);
  EXPECT_EQ(shown->text(), id);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(shown)->text(QAccessible::Name), id);
}

// Three spaces are trimmed to an empty id. There is then no thread to show activity for, to send
// from or to copy.
TEST_F(CollaborationDialogFixture, ABlankCurrentThreadCannotSend) {
  open("   ");
  EXPECT_EQ(dialog->activity(), nullptr);
  EXPECT_FALSE(dialog->sendButton()->isEnabled());
  EXPECT_FALSE(dialog->copyButton()->isEnabled());
}

}  // namespace
}  // namespace features::agent
