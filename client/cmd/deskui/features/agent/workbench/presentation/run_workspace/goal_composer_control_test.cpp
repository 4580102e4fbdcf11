// The goal control: the action menu by status and run, the selector and create button around a
// streaming run, and the create, edit and status flows with their calls and messages.

#include "features/agent/workbench/presentation/run_workspace/goal_completion_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/goal_composer_control.h"
#include "features/agent/workbench/presentation/run_workspace/goal_editor_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_dialogs_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimeZone>
#include <QToolButton>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using Item = GoalActionItem;
using A = GoalAction;

// An empty activeRun makes the goal free. The fixed version lets a test see that the goal it
// passed in reached the gateway.
GoalRuntime goalOf(const QString& id, GoalRuntimeStatus status, const QString& activeRun = {}) {
  GoalRuntime g;
  g.goalId = id;
  g.objective = "Objective " + id;
  g.status = status;
  g.version = 4;
  g.activeRunId = activeRun;
  return g;
}

// Compares whole lists, so the order of the entries counts as much as their enabled flags. The
// paused and running case pins that resume stays enabled while complete and cancel do not.
TEST(GoalActionItems, EntriesByStatusAndRun) {
  struct Case {
    const char* name;
    GoalRuntime goal;
    QList<Item> items;
  } const cases[] = {
      {"active, free", goalOf("g", GoalRuntimeStatus::active),
       {{A::edit, true}, {A::pause, true}, {A::complete, true}, {A::cancel, true}, {A::clearSelection, true}}},
      {"active, running", goalOf("g", GoalRuntimeStatus::active, "run-1"),
       {{A::edit, true}, {A::pause, false}, {A::complete, false}, {A::cancel, false}, {A::clearSelection, true}}},
      {"paused, running", goalOf("g", GoalRuntimeStatus::paused, "run-1"),
       {{A::edit, true}, {A::resume, true}, {A::complete, false}, {A::cancel, false}, {A::clearSelection, true}}},
      {"unspecified", goalOf("g", GoalRuntimeStatus::unspecified),
       {{A::edit, true}, {A::resume, true}, {A::complete, true}, {A::cancel, true}, {A::clearSelection, true}}},
      {"completed", goalOf("g", GoalRuntimeStatus::completed),
       {{A::complete, false}, {A::cancel, false}, {A::clearSelection, true}}},
      {"cancelled", goalOf("g", GoalRuntimeStatus::cancelled),
       {{A::complete, false}, {A::cancel, false}, {A::clearSelection, true}}},
  };
  // The name is printed on a mismatch, as all cases share this one line.
  for (const auto& c : cases) EXPECT_EQ(goalActionItems(c.goal), c.items) << c.name;
}

// Gives each test a fresh harness, two listed goals and a visible control that has finished its
// first load.
struct ControlFixture : ::testing::Test {
  testing::DialogHarness h;
  GoalComposerControl* control = nullptr;

  void SetUp() override {
    // Set before the project opens and the control exists, so that the first load already finds
    // both goals.
    h.goals->goals = {goalOf("g1", GoalRuntimeStatus::active), goalOf("g2", GoalRuntimeStatus::paused)};
    h.openProject();
    control = new GoalComposerControl(false, &h.host);
    // isVisible() is true only when the ancestors are shown too, so without this the visibility
    // checks would fail.
    h.host.show();
    h.settle();
  }
  // Writes the provider directly, as the selector would after a user's choice, then lets the
  // control redraw.
  void select(const std::optional<QString>& id) {
    h.session.container.read(selectedGoalIdProvider.notifier()).setState(id);
    h.settle();
  }
  // The flows reach their dialogs asynchronously, so pending work is run first. Tests check the
  // result for null before using it.
  template <class D>
  D* waitDialog() {
    h.settle();
    return h.dialog<D>();
  }
};

// The run is set through activeExecutionRunIdProvider, which locks the selector; the goals
// themselves keep an empty activeRunId.
TEST_F(ControlFixture, AStreamingRunLocksTheChoiceButNotTheActions) {
  ASSERT_TRUE(control->selector()->isVisible());
  // Two goals and the none entry.
  EXPECT_EQ(control->selector()->count(), 3);
  EXPECT_TRUE(control->createButton()->isVisible());
  h.session.container.read(activeExecutionRunIdProvider.notifier()).setState(QString("run-9"));
  h.settle();
  EXPECT_FALSE(control->selector()->isEnabled());
  EXPECT_FALSE(control->createButton()->isEnabled());
  // The lock covers the widgets, not the provider, so a choice can still be written here and swaps
  // the create button for the actions.
  select("g1");
  EXPECT_TRUE(control->actionsButton()->isVisible());
  EXPECT_TRUE(control->actionsButton()->isEnabled());
  EXPECT_FALSE(control->createButton()->isVisible());
}

// The control shows an unlisted id as none but does not erase it from the provider, which the
// third check confirms. A listed id then selects its own row.
TEST_F(ControlFixture, AChosenIdOutsideTheListShowsNoneAndTheProgramWideChoiceStays) {
  select("elsewhere");
  EXPECT_EQ(control->selector()->currentIndex(), 0);
  EXPECT_TRUE(control->createButton()->isVisible());
  EXPECT_EQ(h.session.container.read(selectedGoalIdProvider), std::optional<QString>("elsewhere"));
  select("g2");
  EXPECT_EQ(control->selector()->currentData().toString(), "g2");
  // Picking the none entry stores none, not the empty text.
  emit control->selector()->activated(0);
  h.settle();
  EXPECT_EQ(h.session.container.read(selectedGoalIdProvider), std::nullopt);
}

// Starts from a chosen goal, so the test also covers the switch back: once the list fails there is
// no selected goal to act on, and the create button returns although the id was set.
TEST_F(ControlFixture, AFailedListShowsItsMessageAndOffersCreation) {
  select("g1");
  ASSERT_TRUE(control->actionsButton()->isVisible());
  h.goals->failList = true;
  // The failure flag acts on the next load only, so the list has to be invalidated to fetch again.
  h.session.container.invalidate(currentProjectGoalsProvider);
  h.settle();
  auto* failed = control->findChild<QLabel*>("llm_goal_failed");
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(failed->isVisible());
  EXPECT_EQ(failed->toolTip(), "public failure");
  EXPECT_FALSE(control->selector()->isVisible());
  EXPECT_TRUE(control->createButton()->isVisible());
  EXPECT_FALSE(control->actionsButton()->isVisible());
}

TEST_F(ControlFixture, CancellingTheCompletionDialogSendsNothing) {
  select("g1");
  // The task is kept in a variable while the flow waits at its dialog; settling afterwards lets it
  // run to its end.
  auto flow = handleGoalAction(control, goalOf("g1", GoalRuntimeStatus::active), GoalAction::complete);
  auto* dialog = waitDialog<GoalCompletionDialog>();
  ASSERT_NE(dialog, nullptr);
  // Closes the dialog without a stored result, so the flow returns before it reaches the gateway
  // and the choice stays on g1.
  dialog->reject();
  h.settle();
  EXPECT_TRUE(h.goals->calls.isEmpty());
  EXPECT_FALSE(h.lastFeedback());
  EXPECT_EQ(h.session.container.read(selectedGoalIdProvider), std::optional<QString>("g1"));
}

// These actions need no dialog, so one settle carries the flow from the call to the message.
// Resume is run on an active goal, which the menu would not offer, because handleGoalAction()
// leaves that check to its caller.
TEST_F(ControlFixture, StatusChangesCarryTheShownGoalAndEndTheChoiceWhenFinal) {
  struct Case {
    GoalAction action;
    GoalRuntimeStatus status;
    bool clears;
  } const cases[] = {{GoalAction::pause, GoalRuntimeStatus::paused, false},
                     {GoalAction::resume, GoalRuntimeStatus::active, false},
                     {GoalAction::cancel, GoalRuntimeStatus::cancelled, true}};
  for (const auto& c : cases) {
    // Chosen anew in each pass, because a final status clears the choice, and the recorded calls
    // are emptied so that index 0 belongs to the current case.
    select("g1");
    h.goals->calls.clear();
    auto flow = handleGoalAction(control, goalOf("g1", GoalRuntimeStatus::active), c.action);
    h.settle();
    ASSERT_EQ(h.goals->calls.size(), 1);
    EXPECT_EQ(h.goals->calls[0].status, c.status);
    EXPECT_EQ(h.goals->calls[0].current.version, 4);
    // Only the complete action carries a completion.
    EXPECT_FALSE(h.goals->calls[0].completion);
    EXPECT_EQ(h.session.container.read(selectedGoalIdProvider).has_value(), !c.clears);
    ASSERT_TRUE(h.lastFeedback());
    EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success);
  }
  // The last case, cancel, cleared the choice, so it is set again to show that a failing call
  // keeps it.
  select("g1");
  h.goals->fail = true;
  auto flow = handleGoalAction(control, goalOf("g1", GoalRuntimeStatus::active), GoalAction::cancel);
  h.settle();
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_EQ(h.lastFeedback()->message, "public failure");
  // changeGoal() returned none, so the flow ended before the step that clears the choice.
  EXPECT_EQ(h.session.container.read(selectedGoalIdProvider), std::optional<QString>("g1"));
}

TEST_F(ControlFixture, CompletingSendsTheCompletionAndClearsTheChoice) {
  select("g1");
  auto goal = goalOf("g1", GoalRuntimeStatus::active);
  // Prefills the summary field. The goal has no criteria, so this text alone satisfies
  // canSubmit(); with a blank summary submit() would return and no call would be recorded.
  goal.progressSummary = "Shipped";
  auto flow = handleGoalAction(control, goal, GoalAction::complete);
  auto* dialog = waitDialog<GoalCompletionDialog>();
  ASSERT_NE(dialog, nullptr);
  dialog->submit();
  h.settle();
  ASSERT_EQ(h.goals->calls.size(), 1);
  EXPECT_EQ(h.goals->calls[0].status, GoalRuntimeStatus::completed);
  ASSERT_TRUE(h.goals->calls[0].completion);
  EXPECT_EQ(h.goals->calls[0].completion->summary, "Shipped");
  // Completed is a final status, so the choice ends with it just as it does for cancel.
  EXPECT_EQ(h.session.container.read(selectedGoalIdProvider), std::nullopt);
}

// The dialog returns no deadline; the update itself sends the goal's current one again.
TEST_F(ControlFixture, EditingAwayTheDeadlineSendsNone) {
  auto goal = goalOf("g1", GoalRuntimeStatus::active);
  goal.deadlineAt = QDateTime(QDate(2031, 1, 1), QTime(0, 0), Qt::UTC);
  // Two criteria show how ids are matched: when only the text "Second" is left, it stands in the
  // first line and takes the id c1, although it was c2 that carried that text.
  goal.criteria = {GoalRuntimeCriterion{.criterionId = "c1", .description = "First"},
                   GoalRuntimeCriterion{.criterionId = "c2", .description = "Second"}};
  auto flow = showEditGoalFlow(control, goal);
  auto* dialog = waitDialog<GoalEditorDialog>();
  ASSERT_NE(dialog, nullptr);
  dialog->clearDeadline();
  dialog->criteriaField()->setPlainText("Second");
  // Travels as an argument of its own and not in the definition, so it is checked on the call
  // below.
  dialog->unattendedSwitch()->setChecked(true);
  dialog->submit();
  h.settle();
  ASSERT_EQ(h.goals->calls.size(), 1);
  const auto& call = h.goals->calls[0];
  EXPECT_EQ(call.kind, "update");
  EXPECT_FALSE(call.definition.deadline);
  EXPECT_TRUE(call.unattended);
  ASSERT_EQ(call.definition.criteria.size(), 1);
  EXPECT_EQ(call.definition.criteria[0].criterionId, "c1");  // kept by position
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success);
}

// Follows the id from the gateway's answer into the provider. The fake's answer is prepared first,
// because the flow reads goalId from it and not from the editor.
TEST_F(ControlFixture, ANewGoalBecomesTheChosenOne) {
  h.goals->created = goalOf("g-new", GoalRuntimeStatus::active);
  auto flow = showCreateGoalFlow(control);
  auto* dialog = waitDialog<GoalEditorDialog>();
  ASSERT_NE(dialog, nullptr);
  dialog->objectiveField()->setText("Write the guide");
  dialog->submit();
  h.settle();
  ASSERT_EQ(h.goals->calls.size(), 1);
  EXPECT_EQ(h.goals->calls[0].kind, "create");
  // The id of the project the harness opened, which the flow looked up before showing the editor.
  EXPECT_EQ(h.goals->calls[0].projectId, "p1");
  EXPECT_EQ(h.goals->calls[0].definition.objective, "Write the guide");
  EXPECT_EQ(h.session.container.read(selectedGoalIdProvider), std::optional<QString>("g-new"));
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success);
}

}  // namespace
}  // namespace features::agent
