// The plan revision history: its states, the lines of a revision and the label tables' unknowns.

#include "core/async/frame.h"
#include "features/agent/workbench/presentation/run_workspace/plan_revision_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_dialogs_fixture.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

// Collects from all descendants, hidden labels included, since findChildren does not look at
// visibility.
QStringList texts(const QWidget& root) {
  QStringList out;
  for (const QLabel* label : root.findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) out.append(label->text());
  }
  return out;
}

TEST(PlanRevisionDialog, UnknownValuesReadAsUnknown) {
  testing::DialogHarness h;
  // 99 stands for a number that has no case in the table; the cast gets it past the type check.
  EXPECT_EQ(planRevisionSourceLabel(&h.host, static_cast<RunPlanRevisionSource>(99)), "未知");
  EXPECT_EQ(planRevisionAuthorLabel(&h.host, RunPlanRevisionAuthorKind::unspecified), "未知");
  EXPECT_EQ(planReconciliationLabel(&h.host, RunPlanReconciliationStatus::unspecified), "未知");
  // A known value as the counterpart, so a table that answered unknown to everything would not
  // pass.
  EXPECT_EQ(planRevisionSourceLabel(&h.host, RunPlanRevisionSource::checkpoint), "检查点恢复");
}

TEST(PlanRevisionDialog, ABlankRunShowsTheEmptyTextWithoutACall) {
  testing::DialogHarness h;
  PlanRevisionHistoryView view("  ", &h.host);
  view.show();
  h.settle();
  EXPECT_NE(view.findChild<QLabel*>("llm_run_plan_history_empty"), nullptr);
}

// Revision 1 has only white space in both texts and revision 2 has padded ones, so the two
// together cover the dropped line and the trimmed line.
TEST(PlanRevisionDialog, RevisionsShowOnlyTheirNonBlankLines) {
  const QList<RunPlanRevisionSummary> revisions{
      {.revision = 1, .source = RunPlanRevisionSource::initialPlanning, .authorKind = RunPlanRevisionAuthorKind::currentAgent,
       .rationale = "  ", .reconciliation = {.status = RunPlanReconciliationStatus::current, .summary = " \n"}},
      {.revision = 2, .source = RunPlanRevisionSource::userGuidance, .authorKind = RunPlanRevisionAuthorKind::user,
       .rationale = "  Skip the survey  ",
       .reconciliation = {.status = RunPlanReconciliationStatus::stale, .summary = " Two steps need review "}}};
  testing::DialogHarness h({runPlanRevisionHistoryProvider("run-1").overrideWithValue(revisions)});
  PlanRevisionHistoryView view("run-1", &h.host);
  view.show();
  h.settle();
  const auto shown = texts(view);
  EXPECT_TRUE(shown.contains("第 1 版"));
  EXPECT_TRUE(shown.contains("当前智能体 · 初始规划"));
  EXPECT_TRUE(shown.contains("Skip the survey"));
  EXPECT_TRUE(shown.contains("Two steps need review"));
  EXPECT_TRUE(shown.contains("需要复核"));
  // One label for two revisions means the first tile never made its own; a label that was made and
  // then hidden would be counted too.
  EXPECT_EQ(view.findChildren<QLabel*>("llm_run_plan_revision_rationale").size(), 1);
  EXPECT_EQ(view.findChildren<QLabel*>("llm_run_plan_revision_summary").size(), 1);
}

TEST(PlanRevisionDialog, ANewRevisionKeepsTheTilesAndThePlace) {
  QList<RunPlanRevisionSummary> revisions;
  for (int i = 1; i <= 12; ++i) {
    revisions.append({.revision = i, .source = RunPlanRevisionSource::toolResult, .authorKind = RunPlanRevisionAuthorKind::currentAgent,
                      .rationale = QStringLiteral("Reason %1").arg(i), .reconciliation = {.status = RunPlanReconciliationStatus::current}});
  }
  // The loader gets a pointer and copies the list as it stands at each load, so later edits of
  // revisions reach the view on the next load. revisions is declared before the harness and
  // therefore outlives it.
  testing::DialogHarness h({runPlanRevisionHistoryProvider("run-1").overrideWith(core::async::bindFrame(
      [](auto* revisions, core::state::Ref&) -> QCoro::Task<QList<RunPlanRevisionSummary>> {
        co_return QList<RunPlanRevisionSummary>(*revisions);
      },
      &revisions))});
  PlanRevisionHistoryView view("run-1", &h.host);
  // The small fixed height makes twelve tiles overflow, which gives the scroll bar a range to move
  // in.
  view.setFixedSize(480, 240);
  h.host.show();
  h.settle();
  // QPointer turns null when the widget is deleted, so the check after the reload tells a kept
  // tile from a rebuilt one.
  QPointer<QWidget> first = view.findChild<QWidget*>("llm_run_plan_revision_1");
  ASSERT_NE(first, nullptr);
  auto* scroll = view.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // Halfway down, a jump to either end would be noticed. The place must be above 0, or the later
  // comparison would also hold for a list that had sprung back to the top.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
  const int place = scroll->verticalScrollBar()->value();
  ASSERT_GT(place, 0);

  revisions.append({.revision = 13, .source = RunPlanRevisionSource::userGuidance, .authorKind = RunPlanRevisionAuthorKind::user,
                    .rationale = "Newest"});
  // Changes a revision already on display, so the kept tile also has to take new content and not
  // merely survive.
  revisions[0].reconciliation.status = RunPlanReconciliationStatus::stale;
  // Editing the local list notifies nobody; invalidating the provider is what makes it load again.
  h.session.container.invalidate(runPlanRevisionHistoryProvider("run-1"));
  h.settle();
  ASSERT_TRUE(first);
  EXPECT_EQ(view.findChild<QWidget*>("llm_run_plan_revision_1"), first.data());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), place);
  EXPECT_NE(view.findChild<QWidget*>("llm_run_plan_revision_13"), nullptr);
  // Read through the old pointer, which shows that the new status arrived in the same widget.
  EXPECT_TRUE(texts(*first).contains("需要复核"));
}

}  // namespace
}  // namespace features::agent
