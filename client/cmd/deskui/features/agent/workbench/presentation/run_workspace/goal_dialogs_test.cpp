// The goal editor's criteria, constraint, budget and deadline rules and the completion dialog's
// confirmation rules.

#include "features/agent/workbench/presentation/run_workspace/goal_completion_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/goal_editor_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_dialogs_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QValidator>
#include <QToolButton>

#include <gtest/gtest.h>

#include <climits>

namespace features::agent {
namespace {

// Builds a criterion that is already satisfied and has evidence, so a test can tell whether the
// code under test keeps, drops or requires those two values. Tests that need a pending or
// evidence-free criterion overwrite the fields afterwards.
GoalRuntimeCriterion criterion(const QString& id, const QString& description,
                               GoalCriterionVerification verification = GoalCriterionVerification::user) {
  GoalRuntimeCriterion c;
  c.criterionId = id;
  c.description = description;
  c.verification = verification;
  c.status = GoalCriterionRuntimeStatus::satisfied;
  c.evidenceSummary = "evidence of " + id;
  return c;
}

// Identity follows the index of a non-blank line, not its text. Deleting "Tests pass" from the
// three lines moves "Docs updated" to index 0, so it takes id-a, and id-c drops out because only
// two lines remain.
TEST(GoalEditorRules, CriteriaKeepTheirIdentityByPosition) {
  auto verified = criterion("id-a", "Tests pass", GoalCriterionVerification::system);
  // Given a value so that the comparison at the end of the test cannot pass merely because both
  // verifiers are empty.
  verified.systemVerifier = GoalSystemVerifierRuntime{.requireRunCompleted = true};
  const QList<GoalRuntimeCriterion> existing{verified, criterion("id-b", "Docs updated"),
                                             criterion("id-c", "Release notes")};
  // Each case pairs the editor text with the ids expected in output order; an empty id marks a
  // line beyond the three existing criteria. In the padded case the blank and tab-only lines are
  // dropped before counting, so "Ship it" is the third line and takes id-c.
  struct Case {
    const char* name;
    QString text;
    QStringList ids;
  } const cases[] = {
      {"first line deleted", "Docs updated\nRelease notes", {"id-a", "id-b"}},
      {"last line deleted", "Tests pass\nDocs updated", {"id-a", "id-b"}},
      {"padded and blank lines", "  Tests pass  \n\n\t\n Release notes \nShip it", {"id-a", "id-b", "id-c"}},
      {"a fourth line", "a\nb\nc\nd", {"id-a", "id-b", "id-c", ""}},
      {"reordered", "Release notes\nTests pass", {"id-a", "id-b"}},
      {"reworded", "Tests pass on CI", {"id-a"}},
      {"empty", "  \n ", {}},
  };
  for (const auto& c : cases) {
    const auto out = goalEditorCriteria(c.text, existing);
    QStringList ids;
    for (qsizetype i = 0; i < out.size(); ++i) {
      const auto& item = out[i];
      // Collected rather than compared one by one, so the list comparison after the loop also
      // catches a missing or surplus criterion.
      ids.append(item.criterionId);
      // Status and evidence are the node agent's to set again; nothing of a kept one is carried.
      EXPECT_EQ(item.status, GoalCriterionRuntimeStatus::pending) << c.name;
      EXPECT_TRUE(item.evidenceSummary.isEmpty()) << c.name;
      EXPECT_TRUE(item.runIds.isEmpty() && item.artifactIds.isEmpty()) << c.name;
      // Compares against the same line splitter the function uses, which ties output index i to
      // the i-th trimmed, non-blank line.
      EXPECT_EQ(item.description, goalEditorLines(c.text)[i]) << c.name;
      // Only the "a fourth line" case gets here: its "d" has no existing criterion at index 3, so
      // it falls back to user verification with no system verifier.
      if (item.criterionId.isEmpty()) {
        EXPECT_EQ(item.verification, GoalCriterionVerification::user) << c.name;
        EXPECT_FALSE(item.systemVerifier) << c.name;
      }
    }
    EXPECT_EQ(ids, c.ids) << c.name;
  }
  // A reworded system-verified criterion stays the one the system checks.
  const auto kept = goalEditorCriteria("Tests pass on CI", existing);
  EXPECT_EQ(kept[0].verification, GoalCriterionVerification::system);
  EXPECT_EQ(kept[0].systemVerifier, verified.systemVerifier);
}

// Kind and mandatory flag come from the two arguments and override what the existing constraints
// held: privacy and cost, both mandatory, turn into time and optional. Only the ids survive, again
// by index.
TEST(GoalEditorRules, ConstraintsTakeTheOneKindAndFlagAndKeepIdsByPosition) {
  const QList<GoalRuntimeConstraint> existing{{"k1", GoalRuntimeConstraintKind::privacy, "No uploads", true},
                                              {"k2", GoalRuntimeConstraintKind::cost, "Under 10 credits", true}};
  const auto out =
      goalEditorConstraints("Under 10 credits\n new one \nthird", existing, GoalRuntimeConstraintKind::time, false);
  ASSERT_EQ(out.size(), 3);
  // This text belonged to k2 before the edit; as the first line it now goes out under k1.
  EXPECT_EQ(out[0], (GoalRuntimeConstraint{"k1", GoalRuntimeConstraintKind::time, "Under 10 credits", false}));
  EXPECT_EQ(out[1], (GoalRuntimeConstraint{"k2", GoalRuntimeConstraintKind::time, "new one", false}));
  // The third line has no existing constraint at its index, so its id stays empty.
  EXPECT_EQ(out[2], (GoalRuntimeConstraint{"", GoalRuntimeConstraintKind::time, "third", false}));
}

// Text that is not a whole number from 0 to the given maximum yields 0. The two overflow cases
// fail differently: 9223372036854775808 is one more than a qint64 holds and does not parse, while
// 2147483648 parses but exceeds the INT_MAX passed as the limit.
TEST(GoalEditorRules, BudgetTextsBecomeNonNegativeLimits) {
  struct Case {
    QString text;
    qint64 max;
    qint64 expected;
  } const cases[] = {
      {"0", LLONG_MAX, 0},          {" 42 ", LLONG_MAX, 42},      {"", LLONG_MAX, 0},
      {"-5", LLONG_MAX, 0},         {"12abc", LLONG_MAX, 0},      {"9223372036854775807", LLONG_MAX, LLONG_MAX},
      {"9223372036854775808", LLONG_MAX, 0}, {"2147483647", INT_MAX, INT_MAX}, {"2147483648", INT_MAX, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(goalBudgetValue(c.text, c.max), c.expected) << c.text.toStdString();
}

TEST(GoalEditorRules, TheDatePickerOffersTodayToTenYearsAheadAndStartsTomorrow) {
  // Built in local time but passed on as UTC, so the expected days hold only if the function
  // converts back to local time before taking dates. At 22:30 the UTC date may already be the next
  // day in zones west of UTC.
  const QDateTime now(QDate(2026, 12, 15), QTime(22, 30), Qt::LocalTime);
  const auto fresh = goalDeadlinePickerRange(now.toUTC(), std::nullopt);
  // The fields are start, first and last: tomorrow, today, and the day 3650 days on.
  EXPECT_EQ(fresh, (GoalDeadlinePickerRange{QDate(2026, 12, 16), QDate(2026, 12, 15), now.addDays(3650).date()}));
  // A deadline already past starts the picker there; the picker itself keeps to the days it offers.
  const QDateTime past(QDate(2026, 11, 1), QTime(0, 0), Qt::LocalTime);
  EXPECT_EQ(goalDeadlinePickerRange(now.toUTC(), past.toUTC()).start, QDate(2026, 11, 1));
}

// Without a goal the dialog opens on its defaults, and the objective alone decides whether it can
// be submitted.
TEST(GoalEditorDialog, CreateModeWithOnlyAnObjective) {
  testing::DialogHarness h;
  GoalEditorDialog dialog(&h.host, std::nullopt);
  // The unattended check box is created only when an existing goal is edited, so callers must
  // expect null here.
  EXPECT_EQ(dialog.unattendedSwitch(), nullptr);
  EXPECT_TRUE(dialog.mandatorySwitch()->isChecked());
  EXPECT_FALSE(dialog.submitButton()->isEnabled());
  // Whitespace is trimmed before the emptiness test, so a space and a tab do not count as an
  // objective.
  dialog.objectiveField()->setText(" \t ");
  EXPECT_FALSE(dialog.submitButton()->isEnabled());
  // The dialog is never shown in this test, so isVisible would be false whatever the button's own
  // state. isVisibleTo asks whether it would show along with the dialog.
  EXPECT_FALSE(dialog.clearDeadlineButton()->isVisibleTo(&dialog));
  dialog.objectiveField()->setText("  Ship the beta  ");
  ASSERT_TRUE(dialog.submitButton()->isEnabled());
  // An emptied budget field reads as 0, so the budget still equals a default-constructed one
  // below.
  dialog.budgetField(GoalEditorDialog::maxRuns)->clear();
  dialog.submit();
  const auto result = dialog.takeResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->objective, "Ship the beta");
  EXPECT_TRUE(result->criteria.isEmpty());
  EXPECT_TRUE(result->constraints.isEmpty());
  EXPECT_EQ(result->budget, GoalRuntimeBudget{});
  EXPECT_EQ(result->priority, GoalRuntimePriority::normal);
  EXPECT_EQ(result->permissionProfile, (GoalPermissionProfile{GoalPermissionProfileKind::standard, {}}));
  EXPECT_FALSE(result->deadline);
  EXPECT_FALSE(result->unattendedContinuationEnabled);
  // Typed text leaves only in the result.
  EXPECT_TRUE(dialog.objectiveField()->text().isEmpty());
}

// Loads a goal whose priority, constraint kind and permission profile have no entry in the
// drop-downs, then checks that saving returns them as they were. The same run covers clearing the
// deadline and shortening the criteria.
TEST(GoalEditorDialog, EditModeReturnsValuesNoEntryShowsAndClearsTheDeadline) {
  testing::DialogHarness h;
  GoalRuntime goal;
  goal.goalId = "g1";
  goal.objective = "Migrate the database";
  goal.criteria = {criterion("c1", "Schema applied"), criterion("c2", "Data verified")};
  goal.constraints = {{"k1", GoalRuntimeConstraintKind::unspecified, "Keep backups", false}};
  goal.priority = GoalRuntimePriority::unspecified;
  // The editor has no field for the profile id, so "profile-7" can reach the result only by being
  // taken from the goal.
  goal.permissionProfile = {GoalPermissionProfileKind::configured, "profile-7"};
  goal.budget = {.maxTokens = 5000, .maxRuns = 3};
  goal.unattendedContinuationEnabled = true;
  goal.deadlineAt = QDateTime(QDate(2031, 5, 1), QTime(8, 0), Qt::UTC);
  GoalEditorDialog dialog(&h.host, goal);
  EXPECT_EQ(dialog.criteriaField()->toPlainText(), "Schema applied\nData verified");
  EXPECT_EQ(dialog.budgetField(GoalEditorDialog::maxTokens)->text(), "5000");
  EXPECT_EQ(dialog.budgetField(GoalEditorDialog::maxRuns)->text(), "3");
  // Off because the goal's only constraint is optional; a new goal starts with it on.
  EXPECT_FALSE(dialog.mandatorySwitch()->isChecked());
  ASSERT_NE(dialog.unattendedSwitch(), nullptr);
  EXPECT_TRUE(dialog.unattendedSwitch()->isChecked());
  for (QComboBox* box : {dialog.priorityBox(), dialog.constraintKindBox(), dialog.permissionBox()}) {
    // Index -1 is a blank combo box: the value is kept aside instead of being replaced by the
    // first entry.
    EXPECT_EQ(box->currentIndex(), -1);
  }
  EXPECT_TRUE(dialog.clearDeadlineButton()->isVisibleTo(&dialog));
  EXPECT_NE(dialog.deadlineLabel()->text(), "未设置");
  // Budget fields take digits only.
  const QValidator* digits = dialog.budgetField(GoalEditorDialog::maxCredits)->validator();
  ASSERT_NE(digits, nullptr);
  // Taken by value because QValidator::validate needs a modifiable string and position.
  for (QString typed : {QStringLiteral("12a"), QStringLiteral("-1"), QStringLiteral("1.5")}) {
    int pos = 0;
    // Invalid makes a line edit refuse the keystroke, whereas Intermediate would still let the
    // character in.
    EXPECT_EQ(digits->validate(typed, pos), QValidator::Invalid) << typed.toStdString();
  }
  // The note stays hidden while the dialog still has a deadline of its own and appears only once
  // that is cleared.
  EXPECT_FALSE(dialog.deadlineKeptNote()->isVisibleTo(&dialog));
  dialog.clearDeadline();
  EXPECT_FALSE(dialog.clearDeadlineButton()->isVisibleTo(&dialog));
  // The update keeps the goal's deadline, and the dialog says so.
  ASSERT_TRUE(dialog.deadlineKeptNote()->isVisibleTo(&dialog));
  // Formats the date the way the dialog does, in local time, so the check holds in time zones
  // where 08:00 UTC falls on another day.
  EXPECT_TRUE(dialog.deadlineKeptNote()->text().contains(
      QLocale().toString(goal.deadlineAt->toLocalTime().date(), QStringLiteral("ddd MMM d"))));
  // Leaves one line with the text of the second criterion; it becomes the first line and so takes
  // the first id, c1.
  dialog.criteriaField()->setPlainText("Data verified");
  dialog.submit();
  const auto result = dialog.takeResult();
  ASSERT_TRUE(result);
  // The result carries no deadline after clearing; keeping the old one is left to whoever applies
  // the update.
  EXPECT_FALSE(result->deadline);
  EXPECT_EQ(result->priority, GoalRuntimePriority::unspecified);
  EXPECT_EQ(result->permissionProfile, goal.permissionProfile);
  ASSERT_EQ(result->constraints.size(), 1);
  EXPECT_EQ(result->constraints[0].kind, GoalRuntimeConstraintKind::unspecified);
  ASSERT_EQ(result->criteria.size(), 1);
  EXPECT_EQ(result->criteria[0].criterionId, "c1");  // by position
  EXPECT_TRUE(result->unattendedContinuationEnabled);
}

// Picks a leap day and converts it back from UTC. East of UTC, local midnight on 29 February is
// still 28 February in UTC, so comparing the UTC date directly would fail there.
TEST(GoalEditorDialog, APickedDayIsTheStartOfThatLocalDay) {
  testing::DialogHarness h;
  GoalEditorDialog dialog(&h.host, std::nullopt);
  dialog.setDeadlineDay(QDate(2032, 2, 29));
  ASSERT_TRUE(dialog.deadline());
  EXPECT_EQ(dialog.deadline()->timeSpec(), Qt::UTC);
  const QDateTime local = dialog.deadline()->toLocalTime();
  EXPECT_EQ(local.date(), QDate(2032, 2, 29));
  EXPECT_EQ(local.time(), QTime(0, 0));
  EXPECT_TRUE(dialog.clearDeadlineButton()->isVisibleTo(&dialog));
}

// Starts with one system-verified criterion that has evidence and one that is pending without any.
// The submit button needs a tick and non-blank evidence for both, and is checked again after each
// change.
TEST(GoalCompletionDialog, EveryCriterionNeedsATickAndItsOwnEvidence) {
  testing::DialogHarness h;
  GoalRuntime goal;
  goal.goalId = "g1";
  goal.progressSummary = "Most of it is done";
  auto system = criterion("c1", "Build is green", GoalCriterionVerification::system);
  system.artifactIds = {"a1"};
  system.runIds = {"r1"};
  auto pendingSystem = criterion("c2", "Coverage above 80%", GoalCriterionVerification::system);
  pendingSystem.status = GoalCriterionRuntimeStatus::pending;
  pendingSystem.evidenceSummary.clear();
  goal.criteria = {system, pendingSystem};
  GoalCompletionDialog dialog(&h.host, goal);
  EXPECT_EQ(dialog.summaryField()->toPlainText(), "Most of it is done");
  // Evidence that came with a satisfied system check cannot be edited, while the pending
  // criterion's field is open for the user to fill in.
  EXPECT_TRUE(dialog.evidenceFields()[0]->isReadOnly());
  EXPECT_FALSE(dialog.evidenceFields()[1]->isReadOnly());
  EXPECT_FALSE(dialog.submitButton()->isEnabled());
  dialog.confirmations()[0]->setChecked(true);
  dialog.confirmations()[1]->setChecked(true);
  EXPECT_FALSE(dialog.submitButton()->isEnabled()) << "the second criterion has no evidence";
  // Spaces alone do not count as evidence.
  dialog.evidenceFields()[1]->setPlainText("   ");
  EXPECT_FALSE(dialog.submitButton()->isEnabled());
  dialog.evidenceFields()[1]->setPlainText("  coverage report 83%  ");
  EXPECT_TRUE(dialog.submitButton()->isEnabled());
  // Taking a tick back disables the button again, so the rule is re-evaluated on unticking too.
  dialog.confirmations()[0]->setChecked(false);
  EXPECT_FALSE(dialog.submitButton()->isEnabled());
  dialog.confirmations()[0]->setChecked(true);
  dialog.summaryField()->setPlainText("  All done  ");
  dialog.submit();
  const auto result = dialog.takeResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->summary, "All done");
  ASSERT_EQ(result->criteria.size(), 2);
  // The criterion the system had satisfied keeps its verification, artifact ids and run ids.
  EXPECT_EQ(result->criteria[0].verification, GoalCriterionVerification::system);
  EXPECT_EQ(result->criteria[0].artifactIds, QStringList{"a1"});
  EXPECT_EQ(result->criteria[0].runIds, QStringList{"r1"});
  // This one came in as system-verified but goes out as user-verified, since its evidence was
  // typed by the user.
  EXPECT_EQ(result->criteria[1].verification, GoalCriterionVerification::user);
  EXPECT_EQ(result->criteria[1].evidenceSummary, "coverage report 83%");
  EXPECT_EQ(result->criteria[1].description, "Coverage above 80%");
}

// The criterion says satisfied but has no evidence, and a tick alone does not make it submittable.
TEST(GoalCompletionDialog, ASystemVerifiedCriterionWithoutEvidenceCannotBeCompleted) {
  testing::DialogHarness h;
  GoalRuntime goal;
  goal.progressSummary = "Done";
  auto system = criterion("c1", "Build is green", GoalCriterionVerification::system);
  system.evidenceSummary.clear();
  goal.criteria = {system};
  GoalCompletionDialog dialog(&h.host, goal);
  dialog.confirmations()[0]->setChecked(true);
  EXPECT_FALSE(dialog.submitButton()->isEnabled());
  // With no criteria there is nothing to tick, so only the summary matters: a single space blocks
  // submission and real text allows it.
  GoalRuntime none;
  none.progressSummary = " ";
  GoalCompletionDialog empty(&h.host, none);
  EXPECT_FALSE(empty.submitButton()->isEnabled());
  empty.summaryField()->setPlainText("Nothing to verify");
  EXPECT_TRUE(empty.submitButton()->isEnabled());
}

}  // namespace
}  // namespace features::agent
