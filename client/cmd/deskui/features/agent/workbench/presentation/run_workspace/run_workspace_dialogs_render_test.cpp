// Renders the goal control, the goal editor and completion dialogs, run guidance, the plan's
// revision history, the checkpoint dialog with a restore preview and the collaboration dialog
// with its activity offscreen on the fake chat session, in Simplified Chinese and English, light
// and dark, to PNG files under the build tree (run_workspace_dialog_renders/). Each render is
// checked for content and for what a screen reader meets.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "features/agent/workbench/presentation/run_workspace/goal_completion_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/goal_composer_control.h"
#include "features/agent/workbench/presentation/run_workspace/goal_editor_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/plan_revision_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/run_guidance_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_dialogs_fixture.h"
#include "features/agent/workbench/presentation/run_workspace/thread_checkpoint_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_activity.h"
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_dialog.h"
#include "testing/accessibility_walk.h"
#include "testing/render_gallery.h"
#include "testing/scoped_render_host.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimeZone>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace features::agent {
namespace {

using Panel = deskui_testing::RenderPanel;

// The dialog may be null, which is the case for a control placed directly in the host.
void save(QWidget& host, const QString& name, QWidget* dialog, const deskui_testing::AccessibilityRules& rules) {
  deskui_testing::saveRender(host, dialog, QStringLiteral(RUN_WORKSPACE_DIALOG_RENDER_DIR), name, rules);
}

// The goal used by the control, the editor and the completion dialog. Its id must stay the one the
// goal_control shot selects. One criterion is satisfied with evidence and one is pending, so the
// dialogs have both cases to draw.
GoalRuntime demoGoal() {
  GoalRuntime goal;
  goal.goalId = "g-launch";
  goal.objective = "Prepare the spring product launch brief";
  goal.status = GoalRuntimeStatus::active;
  goal.version = 3;
  goal.progressSummary = "Draft brief written; pricing table reviewed with finance.";
  goal.priority = GoalRuntimePriority::high;
  goal.budget = {.maxTokens = 200000, .maxCredits = 50, .maxDurationSeconds = 3600, .maxRuns = 8,
                 .maxConsecutiveNoProgressRuns = 2};
  // A fixed date in UTC keeps the deadline independent of the day and time zone of the test run.
  goal.deadlineAt = QDateTime(QDate(2027, 3, 20), QTime(0, 0), Qt::UTC);
  goal.permissionProfile = {GoalPermissionProfileKind::standard, {}};
  goal.constraints = {{"k1", GoalRuntimeConstraintKind::privacy, "No customer names in the brief", true}};
  GoalRuntimeCriterion built{.criterionId = "c-build", .description = "All sources cited",
                             .verification = GoalCriterionVerification::system,
                             .status = GoalCriterionRuntimeStatus::satisfied,
                             .evidenceSummary = "12 citations checked by the run", .runIds = {"run-41"}};
  GoalRuntimeCriterion review{.criterionId = "c-review", .description = "Marketing lead approved the draft",
                              .verification = GoalCriterionVerification::user,
                              .status = GoalCriterionRuntimeStatus::pending};
  goal.criteria = {built, review};
  return goal;
}

// The project the dialogs are shown for: the one the harness opens.
ChatProject demoProject() {
  // The thread id ties the dialogs to the seeded data: the checkpoints, the collaboration threads
  // and the messages all refer to "t1".
  ChatProject project;
  project.id = "p1";
  project.threadId = "t1";
  return project;
}

// Fills the harness fakes with related records. It runs before the project is opened, so whatever
// loads on opening already finds them.
void seed(testing::DialogHarness& h) {
  h.goals->goals = {demoGoal()};
  h.checkpoints.threads = {{"t1", 6, "cp-2"}};
  ThreadCheckpointRecord cp1{.checkpointId = "cp-1", .threadId = "t1", .sourceStartOffset = 0, .sourceEndOffset = 40,
                             .sourceHistoryRevision = 3, .inputTokens = 18210, .outputTokens = 940,
                             .taskContext = "Planning the launch brief: audience, pricing and timeline agreed.",
                             .trigger = ThreadCheckpointTrigger::automatic, .status = ThreadCheckpointStatus::completed};
  // Copied from cp1 and then changed, so the token counts and the history revision are shared. The
  // ranges join up: cp1 covers 0 to 40 and cp2 goes on from 40 to 72.
  ThreadCheckpointRecord cp2 = cp1;
  cp2.checkpointId = "cp-2";
  cp2.parentCheckpointId = "cp-1";
  cp2.sourceStartOffset = 40;
  cp2.sourceEndOffset = 72;
  cp2.trigger = ThreadCheckpointTrigger::manual;
  cp2.taskContext = "Drafting sections two and three of the brief.";
  // The failed case: a failure code and no task context, with the range still that of cp1.
  ThreadCheckpointRecord cp3 = cp1;
  cp3.checkpointId = "cp-3";
  cp3.status = ThreadCheckpointStatus::failed;
  cp3.trigger = ThreadCheckpointTrigger::recovery;
  cp3.failureCode = 14;
  cp3.taskContext.clear();
  // The order matters: the checkpoint_preview shot takes index 1 and expects cp1, the checkpoint
  // the prepared preview describes.
  h.checkpoints.checkpoints = {cp2, cp1, cp3};
  // The numbers agree with cp1: 90 messages in total less the 40 it covers leave 50 after it. The
  // thread version 6 matches the thread seeded above, while the history revision has moved from 3
  // to 4. The changed model and the blocked state with two blockers bring out the warnings of the
  // preview.
  h.checkpoints.preview = {.checkpoint = cp1, .threadVersion = 6, .historyRevision = 4, .totalMessageCount = 90,
                           .messagesAfterCheckpoint = 50, .modelContextWindow = 128000, .preparedHistoryLimit = 96000,
                           .recentHistoryTarget = 24, .currentProviderId = "local-llm", .currentModelName = "qwen2.5-14b",
                           .modelChangedSinceCheckpoint = true,
                           .permissionLabel = "AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD",
                           .eligibility = ThreadCheckpointEligibility::blocked, .blockers = {2, 4}};
  // The opened thread, an agent thread whose parent it is, and an unrelated thread. The
  // collaboration shot picks "t2" as its target, so that id must stay in this list.
  h.collaboration.threads = {{.threadId = "t1", .title = "Launch brief"},
                             {.threadId = "t2", .title = "Pricing research", .isAgent = true, .parentThreadId = "t1"},
                             {.threadId = "t3", .title = "Press kit"}};
  // The three messages differ in direction, kind and state: a consumed delegation sent from "t1",
  // an unread result and a read blocked message that needs attention, both sent to it.
  CollaborationMessage out{.messageId = "m1", .sourceThreadId = "t1", .targetThreadId = "t2",
                           .kind = AgentMessageKind::delegation, .status = AgentMessageDeliveryStatus::consumed,
                           .content = "Collect competitor prices for the three tiers.",
                           .executionStatus = AgentMessageExecutionStatus::completed, .activitySequence = 4};
  CollaborationMessage in{.messageId = "m2", .sourceThreadId = "t2", .targetThreadId = "t1",
                          .kind = AgentMessageKind::result, .status = AgentMessageDeliveryStatus::delivered,
                          .content = "Prices collected: see the table in the shared notes.",
                          .needsAttention = false, .activitySequence = 7,
                          .readStatus = AgentMessageReadStatus::unread};
  CollaborationMessage blocked{.messageId = "m3", .sourceThreadId = "t3", .targetThreadId = "t1",
                               .kind = AgentMessageKind::blocked, .status = AgentMessageDeliveryStatus::delivered,
                               .content = "Need the approved logo files.", .needsAttention = true,
                               .activitySequence = 9, .readStatus = AgentMessageReadStatus::read};
  // Listed by falling activity sequence: 9, 7, 4. Three messages of a total of five, with a next
  // page token, leave two still to be loaded.
  h.collaboration.pages[""] = {.messages = {blocked, in, out}, .nextPageToken = "more", .totalCount = 5};
}

// Served by a provider override instead of a fake. The two revisions differ in source, author and
// reconciliation state, and only the second has a reconciliation summary.
const QList<RunPlanRevisionSummary> kRevisions{
    {.revision = 1, .source = RunPlanRevisionSource::initialPlanning, .authorKind = RunPlanRevisionAuthorKind::currentAgent,
     .rationale = "Outline the brief in four sections.",
     .reconciliation = {.status = RunPlanReconciliationStatus::recovered}},
    {.revision = 2, .source = RunPlanRevisionSource::userGuidance, .authorKind = RunPlanRevisionAuthorKind::user,
     .rationale = "Drop the survey; use last year's numbers.",
     .reconciliation = {.status = RunPlanReconciliationStatus::current,
                        .summary = "Two steps replaced, one step kept."}}};

// Draws each shot once per look, each time with a new harness and host, so nothing a dialog
// changes reaches the next picture.
TEST(RunWorkspaceDialogsRender, EveryDialogInBothLanguagesAndThemes) {
  for (const auto& look : deskui_testing::renderLooks()) {
    // The default locale belongs to the whole process and applies to each QLocale created without
    // arguments from here on; the end of the test sets it back.
    QLocale::setDefault(look.locale);
    const auto& rules = look.rules;
    const QString& suffix = look.suffix;
    using Drive = std::function<QWidget*(QWidget& host, testing::DialogHarness& h)>;
    // A drive puts its subject on the host and returns the dialog to capture, or null when the
    // subject is part of the host itself.
    struct Shot {
      const char* name;
      Drive drive;
    } const shots[] = {
        {"goal_control",
         [](QWidget& host, testing::DialogHarness& h) -> QWidget* {
           // An unchecked cast: it relies on the layout of the render host being a vertical box.
           auto* column = static_cast<QVBoxLayout*>(host.layout());
           auto* none = new GoalComposerControl(false, &host);
           column->addWidget(none);
           // Selected after the control was built without a goal, so the picture also depends on
           // the control following the selection.
           h.session.container.read(selectedGoalIdProvider.notifier()).setState(QString("g-launch"));
           return nullptr;
         }},
        {"goal_editor_create",
         [](QWidget& host, testing::DialogHarness&) -> QWidget* {
           // Without a goal the editor opens for a new one; the next shot passes the demo goal to
           // edit.
           auto* dialog = new GoalEditorDialog(&host, std::nullopt);
           dialog->open();
           return dialog;
         }},
        {"goal_editor_edit",
         [](QWidget& host, testing::DialogHarness&) -> QWidget* {
           auto* dialog = new GoalEditorDialog(&host, demoGoal());
           dialog->open();
           return dialog;
         }},
        {"goal_completion",
         [](QWidget& host, testing::DialogHarness&) -> QWidget* {
           auto* dialog = new GoalCompletionDialog(&host, demoGoal());
           dialog->open();
           return dialog;
         }},
        {"run_guidance",
         [](QWidget& host, testing::DialogHarness&) -> QWidget* {
           auto* dialog = new RunGuidanceDialog(&host);
           dialog->setSameMachine(true);
           // Fills in text, an open attachment panel, one attachment and a mode through the
           // dialog's own methods, so no file picker is involved.
           dialog->textField()->setPlainText("Use last year's pricing table instead of the survey.");
           dialog->toggleAttachmentPanel();
           dialog->appendAttachments({PendingChatAttachment{"pricing-2026.xlsx", "/data/pricing-2026.xlsx", 48213,
                                                            "application/vnd.ms-excel"}});
           dialog->setMode(RunGuidanceRuntimeMode::afterCurrentStep);
           dialog->open();
           return dialog;
         }},
        {"plan_revisions",
         [](QWidget& host, testing::DialogHarness&) -> QWidget* {
           // The flow is a coroutine that would finish only with the dialog, so it is not awaited;
           // it keeps running after this task object goes. The dialog is looked up at once, which
           // requires the flow to create it before it first suspends.
           auto flow = showRunPlanRevisionDialog(&host, "run-41");
           (void)flow;
           return host.findChild<QDialog*>("llm_run_plan_history_dialog");
         }},
        {"checkpoints",
         [](QWidget& host, testing::DialogHarness& h) -> QWidget* {
           auto flow = ThreadCheckpointDialog::show(&host, demoProject());
           (void)flow;
           // Lets the event loop run until the dialog is up with its seeded checkpoints, before it
           // is looked up.
           h.settle();
           return host.findChild<ThreadCheckpointDialog*>();
         }},
        {"checkpoint_preview",
         [](QWidget& host, testing::DialogHarness& h) -> QWidget* {
           auto flow = ThreadCheckpointDialog::show(&host, demoProject());
           (void)flow;
           h.settle();
           auto* dialog = host.findChild<ThreadCheckpointDialog*>();
           // The preview is opened from the checkpoint dialog and found among its children, so the
           // outer dialog has to exist and be settled first. The second settle lets the fake's
           // prepared preview arrive.
           auto preview = dialog->preview(h.checkpoints.checkpoints[1]);
           (void)preview;
           h.settle();
           return dialog->findChild<QDialog*>("llm_checkpoint_preview_dialog");
         }},
        {"collaboration",
         [](QWidget& host, testing::DialogHarness& h) -> QWidget* {
           auto flow = ThreadCollaborationDialog::show(&host, demoProject());
           (void)flow;
           h.settle();
           auto* dialog = host.findChild<ThreadCollaborationDialog*>();
           // Done after settling, when the seeded threads and messages have had time to load; the
           // target is chosen by thread id.
           dialog->activity()->setExpanded(true);
           dialog->chooseTarget("t2");
           dialog->messageField()->setPlainText("Please add the enterprise tier to the table.");
           return dialog;
         }},
    };
    for (const auto& shot : shots) {
      // The override covers "run-41" only, the run the plan_revisions shot asks for; the two ids
      // must stay the same.
      testing::DialogHarness h({runPlanRevisionHistoryProvider("run-41").overrideWithValue(kRevisions)});
      seed(h);
      h.openProject();
      // Declared after the harness and so destroyed before it: the widgets go while the container
      // they read from still exists.
      deskui_testing::ScopedRenderHost<Panel> render(h.session.container, look, 24);
      auto& host = render.host;
      auto* column = render.column;
      host.resize(1100, 780);
      // The host is shown at a fixed size before the drive runs, so dialogs open over a visible
      // parent and the pictures have equal dimensions.
      host.show();
      h.settle();
      QWidget* dialog = shot.drive(host, h);
      // Added after the drive, so a control the shot put in the column stays at the top instead of
      // being spread over the height.
      column->addStretch(1);
      h.settle();
      save(host, QString::fromLatin1(shot.name) + QLatin1Char('_') + suffix, dialog, rules);
      // deleteLater acts only when the event loop runs, hence the settle after it. For the
      // checkpoint preview this removes just the inner dialog; the outer one goes with the host.
      if (dialog) dialog->deleteLater();
      h.settle();
    }
  }
  // Leaves the C locale as the default, so later tests in the process do not inherit the last
  // look.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::agent
