// The checkpoint dialog: actions by status, a failed load, kept request ids for compaction,
// retry and restore, the preview's blockers, and results that arrive after closing.

#include "core/debug/mcp_debug_keys.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_dialogs_fixture.h"
#include "features/agent/workbench/presentation/run_workspace/thread_checkpoint_dialog.h"

#include <QApplication>
#include <QFrame>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "core/paging/pager.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using core::debug::MCPDebugKeys;

// Every record belongs to thread t1, the thread the fixture's project names. Fields not set here
// keep their defaults, so failureCode stays empty unless a test fills it in.
ThreadCheckpointRecord checkpoint(const QString& id, ThreadCheckpointStatus status) {
  ThreadCheckpointRecord c;
  c.checkpointId = id;
  c.threadId = "t1";
  c.status = status;
  c.trigger = ThreadCheckpointTrigger::manual;
  c.sourceEndOffset = 12;
  c.taskContext = "Summary of " + id;
  return c;
}

// A test fills h.checkpoints first and then calls open(), because opening starts the load. Until
// open() has run, dialog is null, so card() and shownPreview() must not be called before it.
struct CheckpointFixture : ::testing::Test {
  testing::DialogHarness h;
  ThreadCheckpointDialog* dialog = nullptr;

  void open() {
    ChatProject project;
    project.id = "p1";
    project.threadId = "t1";
    // The task completes only when the dialog closes, so open() doesn't wait for it; the dialog is
    // looked up after settling instead.
    auto flow = ThreadCheckpointDialog::show(&h.host, project);
    (void)flow;
    h.settle();
    dialog = h.dialog<ThreadCheckpointDialog>();
    ASSERT_NE(dialog, nullptr);
  }
  // Checks visibility because a preview that was closed may still be a child of the dialog. Null
  // means that no preview is on screen.
  QDialog* shownPreview() {
    for (auto* d : dialog->findChildren<QDialog*>("llm_checkpoint_preview_dialog")) {
      if (d->isVisible()) return d;
    }
    return nullptr;
  }
  QWidget* card(const QString& id) { return dialog->findChild<QWidget*>(MCPDebugKeys::llmCheckpointItem(id)); }
};

TEST_F(CheckpointFixture, EachStatusOffersItsAction) {
  // The thread's third field is its active checkpoint id, so the record named "active" is the one
  // in use, at thread version 5.
  h.checkpoints.threads = {{"t1", 5, "active"}};
  auto failed = checkpoint("failed", ThreadCheckpointStatus::failed);
  failed.failureCode = 14;
  // A running checkpoint that still carries a failure code shows that the failure label follows
  // the code and not the status.
  auto runningWithFailure = checkpoint("running", ThreadCheckpointStatus::running);
  runningWithFailure.failureCode = 3;
  h.checkpoints.checkpoints = {checkpoint("active", ThreadCheckpointStatus::completed),
                               checkpoint("done", ThreadCheckpointStatus::completed),
                               failed,
                               checkpoint("stale", ThreadCheckpointStatus::stale),
                               checkpoint("cancelled", ThreadCheckpointStatus::cancelled),
                               runningWithFailure};
  open();
  EXPECT_TRUE(dialog->compactButton()->isEnabled());
  // "active" and "done" are both completed and differ only in the thread's active id: the active
  // one gets the chip and no preview. Failed, stale and cancelled offer a retry, and running
  // offers neither button.
  struct Case {
    const char* id;
    bool retry;
    bool preview;
    bool activeChip;
  } const cases[] = {{"active", false, false, true}, {"done", false, true, false}, {"failed", true, false, false},
                     {"stale", true, false, false},  {"cancelled", true, false, false}, {"running", false, false, false}};
  for (const auto& c : cases) {
    QWidget* item = card(c.id);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(item->findChild<QPushButton*>(MCPDebugKeys::llmCheckpointRetry(c.id)) != nullptr, c.retry) << c.id;
    EXPECT_EQ(item->findChild<QPushButton*>(MCPDebugKeys::llmCheckpointPreview(c.id)) != nullptr, c.preview) << c.id;
    EXPECT_EQ(item->findChild<QLabel*>("llm_checkpoint_active") != nullptr, c.activeChip) << c.id;
  }
  EXPECT_NE(card("running")->findChild<QLabel*>("llm_checkpoint_failure"), nullptr) << "shown whatever the status";
  EXPECT_EQ(card("done")->findChild<QLabel*>("llm_checkpoint_failure"), nullptr);
}

// Reloading must update the existing cards in place. Rebuilding them would lose the keyboard focus
// and the scroll position of someone working further down the list.
TEST_F(CheckpointFixture, ARetryKeepsTheCardsTheFocusedButtonAndThePlace) {
  h.checkpoints.threads = {{"t1", 5, ""}};
  for (int i = 0; i < 20; ++i) h.checkpoints.checkpoints.append(checkpoint(QStringLiteral("c%1").arg(i), ThreadCheckpointStatus::failed));
  h.host.show();
  open();
  QApplication::setActiveWindow(dialog);
  // Guarded pointers turn null when their widget is destroyed, so the check after the reload
  // detects a rebuilt card instead of reading a dangling pointer.
  QPointer<QWidget> last = card("c19");
  ASSERT_NE(last, nullptr);
  QPointer<QPushButton> lastRetry = last->findChild<QPushButton*>(MCPDebugKeys::llmCheckpointRetry("c19"));
  ASSERT_NE(lastRetry, nullptr);
  QScrollArea* scroll = nullptr;
  for (QWidget* w = last->parentWidget(); w && !scroll; w = w->parentWidget()) scroll = qobject_cast<QScrollArea*>(w);
  ASSERT_NE(scroll, nullptr);
  scroll->ensureWidgetVisible(lastRetry);
  lastRetry->setFocus();
  h.settle();
  const int place = scroll->verticalScrollBar()->value();
  // With a position of 0 the later comparison would also pass for a list that had jumped back to
  // the top, so the twenty cards must really have scrolled.
  ASSERT_GT(place, 0);

  // Another checkpoint is retried and completes; the list loads again meanwhile.
  h.checkpoints.checkpoints[2].status = ThreadCheckpointStatus::completed;
  QPointer<QWidget> retried = card("c2");
  // The record passed in still says failed while the service now lists c2 as completed, so the
  // preview button can only come from the list loaded after the retry.
  auto retry = dialog->retry(checkpoint("c2", ThreadCheckpointStatus::failed));
  h.settle();
  ASSERT_TRUE(last && lastRetry && retried);
  EXPECT_EQ(card("c19"), last.data());
  EXPECT_EQ(QApplication::focusWidget(), lastRetry.data());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), place);
  auto* preview = retried->findChild<QPushButton*>(MCPDebugKeys::llmCheckpointPreview("c2"));
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisibleTo(retried));
  // The card is kept, so its retry button still exists and is only hidden; looking for a missing
  // child, as the status test does on fresh cards, would not work here.
  EXPECT_FALSE(retried->findChild<QPushButton*>(MCPDebugKeys::llmCheckpointRetry("c2"))->isVisibleTo(retried));
}

TEST_F(CheckpointFixture, AThreadThatIsNotAnActiveRootUserThreadFailsTheLoad) {
  // The project names t1 but only "other" is listed. The load fails at that point, before any
  // checkpoints are requested, which is why listings stays 0.
  h.checkpoints.threads = {{"other", 1, ""}};
  open();
  EXPECT_FALSE(dialog->isLoading());
  EXPECT_FALSE(dialog->compactButton()->isEnabled());
  EXPECT_NE(dialog->findChild<QLabel*>("llm_checkpoint_empty"), nullptr);
  ASSERT_TRUE(h.lastFeedback());
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_EQ(h.checkpoints.listings, 0);
}

TEST_F(CheckpointFixture, MutationsKeepTheirRequestIdUntilTheySucceed) {
  h.checkpoints.threads = {{"t1", 5, ""}};
  h.checkpoints.checkpoints = {checkpoint("c1", ThreadCheckpointStatus::failed),
                               checkpoint("c2", ThreadCheckpointStatus::failed)};
  open();
  h.checkpoints.failMutations = true;
  // Two rounds that both fail give two compactions and two retries of c1; the retry of c2 below
  // makes the third. The retries list is therefore c1, c1, c2, and only its first two ids match.
  for (int i = 0; i < 2; ++i) {
    auto a = dialog->compact();
    h.settle();
    auto b = dialog->retry(h.checkpoints.checkpoints[0]);
    h.settle();
  }
  auto other = dialog->retry(h.checkpoints.checkpoints[1]);
  h.settle();
  ASSERT_EQ(h.checkpoints.compactions.size(), 2);
  EXPECT_EQ(h.checkpoints.compactions[0], h.checkpoints.compactions[1]);
  ASSERT_EQ(h.checkpoints.retries.size(), 3);
  EXPECT_EQ(h.checkpoints.retries[0].requestId, h.checkpoints.retries[1].requestId);
  EXPECT_NE(h.checkpoints.retries[2].requestId, h.checkpoints.retries[0].requestId) << "one id per checkpoint";
  EXPECT_EQ(h.checkpoints.retries[0].expectedThreadVersion, 5);
  EXPECT_TRUE(dialog->busyKey().isEmpty());

  h.checkpoints.failMutations = false;
  // This third compaction, index 2, reuses the id of the two failed ones and succeeds. The fourth
  // is a new operation and must get a new id, or it would be taken for a repeat.
  auto ok = dialog->compact();
  h.settle();
  auto next = dialog->compact();
  h.settle();
  ASSERT_EQ(h.checkpoints.compactions.size(), 4);
  EXPECT_EQ(h.checkpoints.compactions[2], h.checkpoints.compactions[0]);
  EXPECT_NE(h.checkpoints.compactions[3], h.checkpoints.compactions[2]) << "a success drops the id";
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success);
}

TEST_F(CheckpointFixture, APreviewHoldsTheBusyKeyAndOnlyAnEligibleOneRestores) {
  h.checkpoints.threads = {{"t1", 5, ""}};
  h.checkpoints.checkpoints = {checkpoint("c1", ThreadCheckpointStatus::completed)};
  h.checkpoints.preview.checkpoint = checkpoint("c1", ThreadCheckpointStatus::completed);
  // Differs from the listed thread's version 5 on purpose: the restore must send the 8 and 21 that
  // the preview reported, not what the list loaded earlier.
  h.checkpoints.preview.threadVersion = 8;
  h.checkpoints.preview.historyRevision = 21;
  h.checkpoints.preview.eligibility = ThreadCheckpointEligibility::blocked;
  h.checkpoints.preview.blockers = {2, 99};
  h.checkpoints.preview.permissionLabel = "AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD";
  open();
  auto blocked = dialog->preview(h.checkpoints.checkpoints[0]);
  h.settle();
  auto* preview = shownPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(dialog->busyKey(), "c1");
  EXPECT_FALSE(dialog->compactButton()->isEnabled());
  EXPECT_FALSE(dialog->refreshButton()->isEnabled());
  EXPECT_EQ(preview->findChildren<QLabel*>("llm_checkpoint_blocker").size(), 2);
  EXPECT_EQ(preview->findChild<QPushButton*>(MCPDebugKeys::llmCheckpointRestore("c1")), nullptr);
  preview->reject();
  h.settle();
  EXPECT_TRUE(dialog->busyKey().isEmpty());

  // The blockers 2 and 99 are still set, yet no blocker label is expected now: the eligibility
  // decides whether they are shown.
  h.checkpoints.preview.eligibility = ThreadCheckpointEligibility::eligible;
  auto eligible = dialog->preview(h.checkpoints.checkpoints[0]);
  h.settle();
  preview = shownPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->findChildren<QLabel*>("llm_checkpoint_blocker").isEmpty());
  auto* restore = preview->findChild<QPushButton*>(MCPDebugKeys::llmCheckpointRestore("c1"));
  ASSERT_NE(restore, nullptr);
  h.checkpoints.failMutations = true;
  restore->click();
  h.settle();
  // A disabled button ignores click(), so the second recorded restore also proves that the button
  // is usable again after a failure.
  restore->click();
  h.settle();
  ASSERT_EQ(h.checkpoints.restores.size(), 2);
  EXPECT_EQ(h.checkpoints.restores[0].requestId, h.checkpoints.restores[1].requestId);
  EXPECT_EQ(h.checkpoints.restores[0].expectedThreadVersion, 8);
  EXPECT_EQ(h.checkpoints.restores[0].expectedHistoryRevision, 21);
  EXPECT_TRUE(preview->isVisible()) << "a failed restore keeps the preview open";
  h.checkpoints.failMutations = false;
  restore->click();
  h.settle();
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success);
  EXPECT_EQ(shownPreview(), nullptr);
  EXPECT_TRUE(dialog->busyKey().isEmpty());
}

// Two loads overlap (the open and a refresh): the refresh's answer stands even when the older
// one arrives after it.
TEST_F(CheckpointFixture, AnOlderLoadAnsweredLastDoesNotReplaceTheNewer) {
  h.checkpoints.threads = {{"t1", 5, ""}};
  // Each listing now waits for the test to answer it, in any order: index 0 belongs to the open
  // and index 1 to the refresh.
  h.checkpoints.answerEachListing = true;
  open();
  dialog->refreshButton()->click();
  h.settle();
  ASSERT_EQ(h.checkpoints.heldListings.size(), 2u);
  h.checkpoints.heldListings[1]->complete({checkpoint("newer", ThreadCheckpointStatus::completed)});
  h.settle();
  EXPECT_FALSE(dialog->isLoading());
  // The late answer must change neither the list nor the loading state, which the newer load has
  // already settled.
  h.checkpoints.heldListings[0]->complete({checkpoint("older", ThreadCheckpointStatus::completed)});
  h.settle();
  ASSERT_EQ(dialog->checkpoints().size(), 1);
  EXPECT_EQ(dialog->checkpoints().front().checkpointId, "newer");
  EXPECT_NE(card("newer"), nullptr);
  EXPECT_EQ(card("older"), nullptr);
  EXPECT_FALSE(dialog->isLoading());
}

TEST_F(CheckpointFixture, AListingThePagerStoppedSaysWhy) {
  h.checkpoints.threads = {{"t1", 5, ""}};
  h.checkpoints.answerEachListing = true;
  open();
  ASSERT_EQ(h.checkpoints.heldListings.size(), 1u);
  h.checkpoints.heldListings[0]->completeError(std::make_exception_ptr(
      core::paging::PagingFailure(core::paging::PagingFailureCause::repeatedToken, "listThreadCheckpoints", 1000)));
  h.settle();
  EXPECT_FALSE(dialog->isLoading());
  const auto told = h.lastFeedback();
  ASSERT_TRUE(told.has_value());
  // The expected text comes from an equal failure built here, so the user must be told the pager's
  // own reason and not a general load error.
  EXPECT_EQ(told->message,
            core::paging::PagingFailure(core::paging::PagingFailureCause::repeatedToken, "listThreadCheckpoints", 1000)
                .fallbackText());
}

TEST_F(CheckpointFixture, ClosingDropsResultsThatArriveLater) {
  h.checkpoints.threads = {{"t1", 5, ""}};
  h.checkpoints.checkpoints = {checkpoint("c1", ThreadCheckpointStatus::completed)};
  // Held before opening, so that the load is still waiting when the dialog is rejected. Releasing
  // it afterwards must produce no feedback, neither success nor error.
  h.checkpoints.gate.hold();
  open();
  ASSERT_TRUE(dialog->isLoading());
  dialog->reject();
  h.checkpoints.gate.release();
  h.settle();
  EXPECT_FALSE(h.lastFeedback());
}

}  // namespace
}  // namespace features::agent
