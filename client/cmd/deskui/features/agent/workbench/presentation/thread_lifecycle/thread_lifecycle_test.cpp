// The task manager dialog, the purge choice and the reconciliation banner on the fake session.

#include "core/widgets/app_dialog.h"
#include "features/agent/workbench/presentation/project_list/testing/sidebar_fixture.h"
#include "features/agent/workbench/presentation/thread_lifecycle/thread_lifecycle_dialog.h"
#include "features/agent/workbench/presentation/thread_lifecycle/thread_lifecycle_reconciliation_banner.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using core::feedback::AppFeedbackSeverity;
using testing::sidebarProject;
using testing::SidebarHarness;
using testing::task;

// Works on its own copy, so the thread passed in keeps its state and can be used again in the same
// test.
ChatThread inState(ChatThread t, ThreadLifecycle state) {
  t.lifecycle = state;
  return t;
}

// Puts the dialog's content straight into the harness window, without the surrounding dialog.
// Tests fill the fake lifecycle lists before calling open, because the first load follows once
// events run.
struct Manager : SidebarHarness {
  ThreadLifecycleDialogContent* content = nullptr;

  void open(const ChatProject& project) {
    auto* column = new QVBoxLayout(&window);
    content = new ThreadLifecycleDialogContent(project, &window);
    column->addWidget(content);
    window.show();
  }
  // Finds a tile's button by object name, for example llm_thread_lifecycle_t1_archive. It gives
  // nullptr when the tile does not offer that action, which the tests use to check for absence.
  QToolButton* button(const QString& threadId, const QString& word) const {
    return content->findChild<QToolButton*>(QStringLiteral("llm_thread_lifecycle_%1_%2").arg(threadId, word));
  }
};

// Two loads overlap: the one for active threads is held while the filter moves to archived. Once
// both answers are let through, only t9 may be listed, with the buttons of an archived thread.
TEST(ThreadLifecycleDialog, LoadsAfterTheFirstFrameAndTheNewestFilterWins) {
  Manager m;
  m.load({{sidebarProject("p", "P"), {task("p", "t1", "One")}}}, "p");
  m.lifecycle->byFilter[static_cast<int>(ThreadLifecycleFilter::active)] = {task("p", "t1", "One")};
  m.lifecycle->byFilter[static_cast<int>(ThreadLifecycleFilter::archived)] = {inState(task("p", "t9", ""), ThreadLifecycle::archived)};
  m.lifecycle->listGate.hold();
  m.open(sidebarProject("p", "P"));
  // Loading is already true before any event has run, so the content never passes for an empty
  // list at the start.
  EXPECT_TRUE(m.content->isLoading());
  m.spin();
  ASSERT_EQ(m.lifecycle->lists.size(), 1);
  m.content->setFilter(ThreadLifecycleFilter::archived);
  m.spin();
  m.lifecycle->listGate.release();  // the active answer comes last in order, but is stale
  m.spin();
  EXPECT_FALSE(m.content->isLoading());
  ASSERT_EQ(m.content->threads().size(), 1);
  EXPECT_EQ(m.content->threads().first().threadId, "t9");
  EXPECT_NE(m.button("t9", "unarchive"), nullptr);
  EXPECT_NE(m.button("t9", "delete"), nullptr);
  EXPECT_EQ(m.button("t9", "archive"), nullptr);
}

// Covers two guards in mutate: a change asked for while another is busy is dropped, and deleting
// sends nothing until the question is answered.
TEST(ThreadLifecycleDialog, OneChangeAtATimeAndDeleteAsksFirst) {
  Manager m;
  const auto one = task("p", "t1", "One");
  const auto two = task("p", "t2", "Two");
  m.load({{sidebarProject("p", "P"), {one, two}}}, "p");
  m.lifecycle->byFilter[static_cast<int>(ThreadLifecycleFilter::active)] = {one, two};
  m.open(sidebarProject("p", "P"));
  m.spin();
  // A reference to the fake's call list, so the later size checks see calls made after this point.
  auto& calls = m.session.fakes.threads->lifecycleCalls;
  // Hold the first change and press another tile meanwhile: ignored.
  m.lifecycle->listGate.hold();
  m.button("t1", "archive")->click();
  m.spin();
  // The gate holds list requests, not the change itself. The archive call has gone out by now, and
  // the thread stays busy until the reload that follows is answered.
  EXPECT_EQ(m.content->busyThreadId(), "t1");
  ASSERT_NE(m.button("t1", "archive"), nullptr);
  EXPECT_FALSE(m.button("t1", "archive")->isVisible());  // the busy tile shows progress instead
  // Calls mutate directly rather than through a button, so it is the guard in the method that has
  // to turn the change away.
  m.content->mutate(two, ThreadLifecycleAction::pin);
  m.spin();
  EXPECT_EQ(calls.size(), 1);
  m.lifecycle->listGate.release();
  m.spin();
  EXPECT_TRUE(m.content->busyThreadId().isEmpty());
  EXPECT_EQ(m.messages(AppFeedbackSeverity::success).size(), 1);

  // Only this copy is archived; the fake still lists t2 as active. The state travels with the
  // thread given to mutate.
  auto archived = inState(two, ThreadLifecycle::archived);
  m.content->mutate(archived, ThreadLifecycleAction::deleteThread);
  m.spin();
  auto* ask = SidebarHarness::dialog({});
  ASSERT_NE(ask, nullptr);
  ask->done(core::widgets::AppDialog::kCancelled);
  m.spin();
  // Still the one archive call from before: cancelling adds none, and the thread is no longer busy
  // either.
  EXPECT_EQ(calls.size(), 1);
  EXPECT_TRUE(m.content->busyThreadId().isEmpty());
}

// Runs the whole purge once per status, each time on a fresh Manager so that messages and calls
// start from zero. Only completed counts as success; blocked, partial and unspecified are all
// reported as errors.
TEST(ThreadLifecycleDialog, PurgeSendsTheChosenScopeAndReportsEachStatus) {
  const struct {
    ThreadPurgeStatus status;
    AppFeedbackSeverity severity;
  } cases[] = {{ThreadPurgeStatus::completed, AppFeedbackSeverity::success},
               {ThreadPurgeStatus::blocked, AppFeedbackSeverity::error},
               {ThreadPurgeStatus::partial, AppFeedbackSeverity::error},
               {ThreadPurgeStatus::unspecified, AppFeedbackSeverity::error}};
  for (const auto& c : cases) {
    Manager m;
    // The 7 is the thread's version, which must come back as the expected version in the purge
    // request.
    const auto gone = inState(task("p", "t1", "One", 7), ThreadLifecycle::deleted);
    m.load({{sidebarProject("p", "P"), {}}}, "p");
    m.lifecycle->byFilter[static_cast<int>(ThreadLifecycleFilter::deleted)] = {gone};
    m.lifecycle->purgeStatus = c.status;
    m.open(sidebarProject("p", "P"));
    m.spin();
    m.content->setFilter(ThreadLifecycleFilter::deleted);
    m.spin();
    EXPECT_EQ(m.button("t1", "pin"), nullptr);
    ASSERT_NE(m.button("t1", "purge"), nullptr);
    m.button("t1", "purge")->click();
    m.spin();
    auto* dialog = SidebarHarness::dialog("llm_thread_purge");
    ASSERT_NE(dialog, nullptr);
    auto* confirm = dialog->findChild<QPushButton*>("llm_thread_lifecycle_t1_purge_confirm");
    // Kept before the choice changes, to show that the confirm button's wording follows the
    // selected scope.
    const QString currentLabel = confirm->text();
    // Current-only is selected at first, so a subtree purge arriving at the gateway proves that
    // this click was taken over.
    dialog->findChild<QRadioButton*>("llm_thread_lifecycle_t1_purge_subtree")->click();
    EXPECT_NE(confirm->text(), currentLabel);
    confirm->click();
    m.spin();
    ASSERT_EQ(m.lifecycle->purges.size(), 1);
    EXPECT_EQ(m.lifecycle->purges[0].scope, ThreadPurgeScope::subtree);
    EXPECT_EQ(m.lifecycle->purges[0].version, 7);
    EXPECT_EQ(m.messages(c.severity).size(), 1) << static_cast<int>(c.status);
    // Three requests: active threads on opening, deleted ones after the filter change, and the
    // reload after the purge.
    EXPECT_EQ(m.lifecycle->lists.size(), 3);  // the list reloads after every answer
  }
}

// All 300 threads are held at once, but only the first 40 get tiles until the list is scrolled.
TEST(ThreadLifecycleDialog, LongListsMakeTheirTilesAsTheyScroll) {
  Manager m;
  QList<ChatThread> many;
  for (int i = 0; i < 300; ++i) many.append(task("p", QStringLiteral("t%1").arg(i), QStringLiteral("Task %1").arg(i)));
  m.load({{sidebarProject("p", "P"), {}}}, "p");
  m.lifecycle->byFilter[static_cast<int>(ThreadLifecycleFilter::active)] = many;
  m.open(sidebarProject("p", "P"));
  m.spin();
  EXPECT_EQ(m.content->threads().size(), 300);
  EXPECT_EQ(m.content->builtTileCount(), ThreadLifecycleDialogContent::kTileBatch);
  auto* bar = m.content->findChild<QScrollArea*>()->verticalScrollBar();
  // At 40 tiles a turn, the 260 left after the first batch need seven turns. The limit of 20
  // leaves room and ends the loop if tiles stop coming.
  for (int i = 0; i < 20 && m.content->builtTileCount() < 300; ++i) {
    bar->setValue(bar->maximum());
    m.spin();
  }
  EXPECT_EQ(m.content->builtTileCount(), 300);
  EXPECT_NE(m.button("t299", "archive"), nullptr);
}

// A reload must update the existing tiles instead of rebuilding them; otherwise keyboard focus and
// the scroll position would be lost after each change.
TEST(ThreadLifecycleDialog, AChangeKeepsTheTilesTheFocusedButtonAndThePlace) {
  Manager m;
  QList<ChatThread> many;
  for (int i = 0; i < 100; ++i) many.append(task("p", QStringLiteral("t%1").arg(i), QStringLiteral("Task %1").arg(i)));
  m.load({{sidebarProject("p", "P"), many}}, "p");
  m.lifecycle->byFilter[static_cast<int>(ThreadLifecycleFilter::active)] = many;
  m.open(sidebarProject("p", "P"));
  m.spin();
  auto* bar = m.content->findChild<QScrollArea*>()->verticalScrollBar();
  bar->setValue(bar->maximum());
  m.spin();
  // Index 60 lies beyond the first batch of 40, so the scroll above has to have built more before
  // t60 can be found.
  ASSERT_GT(m.content->builtTileCount(), 60);
  // QPointers turn null when their widget is deleted, so a rebuilt tile is noticed even if a new
  // button has the same name.
  QPointer<QToolButton> pin = m.button("t60", "pin");
  ASSERT_NE(pin, nullptr);
  QPointer<QWidget> tile = pin->parentWidget();
  // Qt reports a focus widget only for the active window, so the window is activated before the
  // focus is set.
  QApplication::setActiveWindow(&m.window);
  pin->setFocus();
  const int place = bar->value();
  ASSERT_GT(place, 0);

  // Another thread is archived: the list reloads with it gone and the rest as it was.
  m.lifecycle->byFilter[static_cast<int>(ThreadLifecycleFilter::active)].removeAt(2);
  m.lifecycle->listGate.hold();
  // The fake's answer has already lost t2, but the gate holds it back. Focus and position are
  // checked twice: while the reload is waiting, and after its answer is in.
  m.button("t2", "archive")->click();
  m.spin();
  EXPECT_EQ(QApplication::focusWidget(), pin.data());
  EXPECT_EQ(bar->value(), place);
  m.lifecycle->listGate.release();
  m.spin();
  ASSERT_TRUE(pin && tile);
  EXPECT_EQ(m.button("t60", "pin"), pin.data());
  EXPECT_EQ(QApplication::focusWidget(), pin.data());
  EXPECT_EQ(bar->value(), place);
  auto* gone = m.content->findChild<QWidget*>("llm_thread_lifecycle_tile_t2");
  // A removed tile may still exist for a while before it is deleted, so being hidden is accepted
  // as well.
  EXPECT_TRUE(gone == nullptr || !gone->isVisible());
}

// The thread is handed to purge directly, so it need not be in the loaded list; the filter is
// still active here.
TEST(ThreadLifecycleDialog, CancelledPurgeSendsNothing) {
  Manager m;
  const auto gone = inState(task("p", "t1", "One"), ThreadLifecycle::deleted);
  m.load({{sidebarProject("p", "P"), {}}}, "p");
  m.open(sidebarProject("p", "P"));
  m.spin();
  m.content->purge(gone);
  m.spin();
  auto* dialog = SidebarHarness::dialog("llm_thread_purge");
  ASSERT_NE(dialog, nullptr);
  // Closing the dialog gives no scope, and without one no purge request may reach the gateway.
  dialog->reject();
  m.spin();
  EXPECT_TRUE(m.lifecycle->purges.isEmpty());
}

// Two banners follow one ledger: the sidebar's without a project, so it shows every record, and
// the dialog's limited to project p. Their scopes keep the names of their buttons apart.
TEST(ReconciliationBanner, ShowsItsProjectsRecordsAndRetriesOnceAtATime) {
  SidebarHarness h;
  h.load({{sidebarProject("p", "P"), {task("p", "t1", "One")}}, {sidebarProject("q", "Q"), {}}}, "p");
  auto* column = new QVBoxLayout(&h.window);
  auto* sidebar = new ThreadLifecycleReconciliationBanner("sidebar", std::nullopt, &h.window);
  auto* dialog = new ThreadLifecycleReconciliationBanner("dialog", QString("p"), &h.window);
  column->addWidget(sidebar);
  column->addWidget(dialog);
  h.window.show();
  h.spin();
  EXPECT_TRUE(sidebar->isEmpty());
  // While empty the banner stays in the layout at no height, so it can appear as soon as a record
  // arrives.
  EXPECT_EQ(sidebar->height(), 0);

  auto& ledger = h.session.container.read(threadLifecyclePendingReconciliationsProvider.notifier());
  ledger.put({.thread = task("q", "other", "Other"), .action = ThreadLifecycleAction::archive, .committedSequence = 1});
  h.spin();
  EXPECT_FALSE(sidebar->isEmpty());
  EXPECT_TRUE(dialog->isEmpty());  // another project's record

  const ThreadLifecyclePendingReconciliation mine{
      .thread = task("p", "t1", "One"), .action = ThreadLifecycleAction::pin, .replacementTitle = "New", .committedSequence = 2};
  // This record belongs to project p, so both banners now show it; the retry is pressed only in
  // the dialog's.
  ledger.put(mine);
  h.spin();
  EXPECT_FALSE(dialog->isEmpty());
  auto* retry = dialog->findChild<QPushButton*>("llm_thread_lifecycle_retry_dialog_t1");
  ASSERT_NE(retry, nullptr);
  EXPECT_GE(retry->minimumHeight(), 48);
  retry->click();
  h.spin();
  // The controller finished the local half and dropped the record.
  EXPECT_EQ(h.session.fakes.threads->lifecycleCalls.size(), 1);
  // Both banners showed the record, but only the one whose button was pressed reports the outcome.
  EXPECT_EQ(h.messages(AppFeedbackSeverity::success).size(), 1);
  EXPECT_TRUE(dialog->isEmpty());
  EXPECT_FALSE(sidebar->isEmpty());
  // A record of another project coming leaves the rows there as they were.
  QPointer<QWidget> otherRow = sidebar->findChild<QPushButton*>("llm_thread_lifecycle_retry_sidebar_other");
  ASSERT_NE(otherRow, nullptr);
  ledger.put({.thread = task("q", "more", "More"), .action = ThreadLifecycleAction::archive, .committedSequence = 3});
  h.spin();
  // The same pointer as before the new record shows that the row was reused, not made anew.
  EXPECT_EQ(sidebar->findChild<QPushButton*>("llm_thread_lifecycle_retry_sidebar_other"), otherRow.data());
  EXPECT_NE(sidebar->findChild<QPushButton*>("llm_thread_lifecycle_retry_sidebar_more"), nullptr);
  // A record the ledger no longer holds retries nothing and says nothing.
  EXPECT_EQ(h.session.container.read(threadLifecyclePendingReconciliationsProvider).find(mine.identity()), nullptr);
}

}  // namespace
}  // namespace features::agent
