// The panel and its stateful tiles on the fake chat session and the fake clock: what they send,
// what they reload, and when they stop.

#include "core/async/frame.h"
#include "core/widgets/elided_text.h"
#include "features/agent/workbench/presentation/run_workspace/project_memory_review_section.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_approval_tile.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_connector_actions.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_panel.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_sub_agent_tile.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_demo.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_fixture.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/llm/connectors.pb.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::agent::run_workspace {
namespace {

using testing::RunWorkspaceHarness;
using namespace std::chrono_literals;

// The tests put records into a harness, create the real widget under its host, and click buttons
// found by object name. Clicks start asynchronous work, so settle() or advance() has to run before
// the results are checked; these are the calls recorded by the fakes, the load counters, the last
// feedback and the widgets themselves. Widgets get the host as parent, which owns them, so a test
// deletes one just where its disappearance matters. Most approval tests start from this pending
// record and change what they need. Ids appear in many object names with underscores, "ap-1" as
// ap_1.
RunApproval approval(const char* id, RunApprovalType type, const char* runId = "run-1") {
  RunApproval a;
  a.approvalId = QString::fromLatin1(id);
  a.projectId = QStringLiteral("p1");
  a.runId = QString::fromLatin1(runId);
  a.type = type;
  a.status = RunApprovalStatus::pending;
  a.title = QStringLiteral("Step");
  return a;
}

// The search covers all descendants, hidden ones included, and gives null when the key is unknown.
// Callers that click the result directly rely on the button being there.
QPushButton* button(QWidget& root, const QString& key) { return root.findChild<QPushButton*>(key); }
// Tiles keep buttons that do not apply hidden: what counts is whether the user can reach one.
bool offered(QWidget& root, const QString& key) {
  auto* found = button(root, key);
  // Visibility is taken relative to root, so the answer does not depend on whether root itself is
  // on screen.
  return found != nullptr && found->isVisibleTo(&root);
}

// Plugged into a fake as its failure, this makes the request throw, and the widget under test has
// to turn that into feedback.
[[noreturn]] void refuse() { throw std::runtime_error("refused"); }

TEST(RunWorkspacePanel, NothingToShowTakesNoSpace) {
  RunWorkspaceHarness h;
  auto* panel = new RunWorkspacePanel(&h.host);
  h.host.show();
  h.settle();
  EXPECT_TRUE(panel->isEmpty());
  // The size hint matters as well as the flag: a layout would otherwise still reserve room for an
  // empty panel.
  EXPECT_EQ(panel->sizeHint(), QSize(0, 0));
}

TEST(RunWorkspacePanel, OnePendingApprovalShowsHeaderMetricsAndTile) {
  RunWorkspaceHarness h;
  // The second record is already approved. It must get no tile and must not be counted, which is
  // why the header says 1 and not 2.
  h.data->workspace.approvals = {approval("ap-1", RunApprovalType::agentStep),
                                 [] {
                                   RunApproval done = approval("ap-0", RunApprovalType::agentStep);
                                   done.status = RunApprovalStatus::approved;
                                   return done;
                                 }()};
  auto* panel = new RunWorkspacePanel(&h.host);
  h.host.show();
  h.settle();
  ASSERT_FALSE(panel->isEmpty());
  EXPECT_NE(panel->findChild<RunWorkspaceApprovalTile*>(QStringLiteral("llm_run_approval_ap_1")), nullptr);
  EXPECT_EQ(panel->findChild<RunWorkspaceApprovalTile*>(QStringLiteral("llm_run_approval_ap_0")), nullptr);
  QStringList chips;
  // The header metrics are elided texts, so their full text is read from the widgets, not from
  // what fits on screen.
  for (auto* text : panel->findChildren<core::widgets::ElidedText*>()) chips.append(text->text());
  EXPECT_TRUE(chips.contains(QStringLiteral("待处理 1")));
  EXPECT_TRUE(chips.contains(QStringLiteral("工具 0")));

  auto* collapse = panel->findChild<QToolButton*>(QStringLiteral("llm-run-workspace-collapse"));
  ASSERT_NE(collapse, nullptr);
  collapse->click();
  h.settle();
  // Collapsing hides the content but keeps the widget, and the status dot remains as the sign of
  // the run.
  EXPECT_FALSE(panel->findChild<QWidget*>(QStringLiteral("llm-run-workspace-content"))->isVisibleTo(panel));
  EXPECT_TRUE(panel->findChild<StatusDot*>()->isVisibleTo(panel));

  // A panel shown again after the last one went starts expanded.
  delete panel;
  // The old panel has to be gone before the new one is made; with both alive, the check below
  // would say nothing about what happens after the last one went.
  h.settle();
  auto* again = new RunWorkspacePanel(&h.host);
  again->show();
  h.settle();
  EXPECT_TRUE(again->findChild<QWidget*>(QStringLiteral("llm-run-workspace-content"))->isVisibleTo(again));
}

// A running run reloads on every event: the sections whose record stayed are the same widgets, the
// tool calls keep their tiles, and the focused control and the scroll position stay.
TEST(RunWorkspacePanel, AReloadKeepsTheSectionsTheFocusAndTheScroll) {
  RunWorkspaceHarness h;
  // The demo records are dated from the fake clock, so their times agree with what the panel takes
  // as now.
  testing::fillDemoRun(*h.data, h.session.clock.now());
  auto* panel = new RunWorkspacePanel(&h.host);
  // The panel is kept small on purpose: the content has to overflow, or there is no scroll
  // position to keep. The assert on the bar's maximum guards this.
  h.host.resize(560, 420);
  panel->resize(560, 420);
  h.host.show();
  // A widget reports focus just while its window is the active one, so without this line the focus
  // checks would fail for the wrong reason.
  QApplication::setActiveWindow(&h.host);
  h.follow();
  auto* details = panel->findChild<QToolButton*>(QStringLiteral("llm_run_technical_details"));
  ASSERT_NE(details, nullptr);
  // The tool call tiles are counted with the technical details opened.
  details->click();
  h.settle();
  // A QPointer turns null when its widget is destroyed. A plain pointer would dangle, and a new
  // widget at the same address could pass for the old one.
  QPointer<QWidget> plan = panel->findChild<QWidget*>(QStringLiteral("llm_run_plan_graph"));
  ASSERT_TRUE(plan);
  QList<QPointer<RunWorkspaceTile>> tiles;
  for (auto* t : details->parentWidget()->findChildren<RunWorkspaceTile*>()) tiles.append(t);
  ASSERT_EQ(tiles.size(), h.data->workspace.toolCalls.size());
  auto* bar = panel->findChild<QScrollArea*>(QStringLiteral("llm-run-workspace-content"))->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // Half way down, a jump to either end would be noticed.
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();
  QPointer<QToolButton> focused = details;
  focused->setFocus();
  ASSERT_TRUE(focused->hasFocus());

  // The reload mixes an addition and a change: a copy with a new id is appended, and the first
  // call, whose id stays, gets another status.
  RunToolCall next = h.data->workspace.toolCalls.first();
  next.toolCallId = QStringLiteral("call-new");
  next.status = RunToolCallStatus::running;
  h.data->workspace.toolCalls.append(next);
  h.data->workspace.toolCalls.first().status = RunToolCallStatus::completed;
  h.reload();
  ASSERT_TRUE(focused && plan);
  EXPECT_TRUE(focused->hasFocus());
  EXPECT_EQ(bar->value(), position);
  EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("llm_run_plan_graph")), plan.data());
  for (const auto& tile : tiles) EXPECT_FALSE(tile.isNull());
  // One more tile than before, with all the old ones still alive, means the new call was added and
  // nothing was built again.
  EXPECT_EQ(details->parentWidget()->findChildren<RunWorkspaceTile*>().size(), tiles.size() + 1);
}

TEST(RunWorkspacePanel, ApprovalTileKeepsItsStateAcrossReloads) {
  RunWorkspaceHarness h;
  RunApproval a = approval("ap-1", RunApprovalType::userInput);
  UserQuestionItem q;
  q.questionId = QStringLiteral("q1");
  q.question = QStringLiteral("Which folder?");
  q.inputKind = UserInputKind::text;
  a.questions = {q};
  h.data->workspace.approvals = {a};
  auto* panel = new RunWorkspacePanel(&h.host);
  h.host.show();
  h.settle();
  auto* tile = panel->findChild<RunWorkspaceApprovalTile*>();
  auto* field = panel->findChild<QPlainTextEdit*>(QStringLiteral("llm_run_approval_answer_q1"));
  ASSERT_NE(field, nullptr);
  // The draft exists just in the field. If the reload replaced the tile, the text would be gone
  // without having been sent.
  field->setPlainText(QStringLiteral("reports"));
  h.reload();
  EXPECT_EQ(panel->findChild<RunWorkspaceApprovalTile*>(), tile);
  EXPECT_EQ(panel->findChild<QPlainTextEdit*>(QStringLiteral("llm_run_approval_answer_q1"))->toPlainText(),
            QStringLiteral("reports"));
}

TEST(RunWorkspacePanel, ConnectorLoadFailureShowsItsCard) {
  RunWorkspaceHarness h;
  // Nothing else is there to show, so the failure alone has to make the panel non-empty; otherwise
  // the user would see no sign of it.
  h.data->connectorsFail = true;
  auto* panel = new RunWorkspacePanel(&h.host);
  h.host.show();
  h.settle();
  EXPECT_FALSE(panel->isEmpty());
  EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("connector-actions-load-failed")), nullptr);
}

// A harness with one question tile whose countdown has already begun: created 10 s ago with a
// limit of 30 s, so 20 s are left. The status can be changed for the cases that must not count
// down. The host owns the tile.
struct CountdownCase : RunWorkspaceHarness {
  RunWorkspaceApprovalTile* tile = nullptr;
  explicit CountdownCase(RunApprovalStatus status = RunApprovalStatus::pending) {
    RunApproval a = approval("ap-q", RunApprovalType::userInput);
    a.status = status;
    a.description = QStringLiteral("Pick one");
    a.createdAt = session.clock.now().addMSecs(-10000);
    a.autoResolveAfter = 30000ms;
    tile = new RunWorkspaceApprovalTile(a, &host);
    follow();
  }
};

TEST(RunWorkspaceApprovalTile, CountdownRunsOnTheClockAndReloadsOnceAtExpiry) {
  CountdownCase h;
  h.host.show();
  h.settle();
  EXPECT_TRUE(h.tile->tile()->subtitleText().endsWith(QStringLiteral("in 20s"))) << h.tile->tile()->subtitleText().toStdString();
  ASSERT_NE(button(h.host, QStringLiteral("llm_run_approval_ap_q_answer")), nullptr);
  // The count is taken after the first loads, so the later checks measure just what the expiry
  // adds.
  const int before = h.loads("workspace");
  // 0.8 s remain and the text says 1s: the remainder is rounded up, so it does not read zero while
  // an answer is still possible.
  h.advance(19200ms);  // 29.2 s after creation
  EXPECT_TRUE(h.tile->tile()->subtitleText().endsWith(QStringLiteral("in 1s")));
  // This reaches exactly 30 s. The text changes, the answer button goes, the timer stops and the
  // workspace is loaded once more.
  h.advance(800ms);
  EXPECT_TRUE(h.tile->tile()->subtitleText().endsWith(QStringLiteral("Continuing without an answer…")));
  EXPECT_EQ(button(h.host, QStringLiteral("llm_run_approval_ap_q_answer")), nullptr);
  EXPECT_FALSE(h.tile->countdownRunning());
  EXPECT_EQ(h.loads("workspace"), before + 1);
  EXPECT_EQ(h.loads("runs"), 2);
  // Time passing after the expiry must not load again, or a tile left open would keep asking.
  h.advance(5000ms);
  EXPECT_EQ(h.loads("workspace"), before + 1);
}

TEST(RunWorkspaceApprovalTile, NoTimerOffScreenOrWhenNotPending) {
  CountdownCase hidden;
  // The host has not been shown yet, so a pending tile alone does not start the timer.
  hidden.settle();
  EXPECT_FALSE(hidden.tile->countdownRunning());
  hidden.host.show();
  hidden.settle();
  EXPECT_TRUE(hidden.tile->countdownRunning());
  // No settle follows: hiding has to stop the timer at once.
  hidden.tile->hide();
  EXPECT_FALSE(hidden.tile->countdownRunning());

  // An approval being processed is on screen but no longer open: no countdown and no buttons, so
  // it cannot be decided twice.
  CountdownCase approving(RunApprovalStatus::approving);
  approving.host.show();
  approving.settle();
  EXPECT_FALSE(approving.tile->countdownRunning());
  EXPECT_TRUE(approving.tile->tile()->findChildren<QPushButton*>().isEmpty());
}

TEST(RunWorkspaceApprovalTile, AutoApprovalCoversLaterStepsOfTheSameRunOnly) {
  RunWorkspaceHarness h;
  auto* first = new RunWorkspaceApprovalTile(approval("a1", RunApprovalType::agentStep), &h.host);
  h.host.show();
  h.settle();
  // This click does two things: it approves a1 and remembers the choice for run-1.
  button(h.host, QStringLiteral("llm_run_approval_a1_auto_approve"))->click();
  h.settle();
  ASSERT_EQ(h.resolver->calls.size(), 1);
  EXPECT_EQ(h.resolver->calls.first().decision, RunApprovalDecision::approve);
  EXPECT_EQ(h.lastFeedback()->message, QStringLiteral("已通过"));
  // Without the first tile, the choice can take effect just from where it is kept outside the
  // tile, under the run's id.
  delete first;

  // Of these three, a2 alone qualifies. a3 is in the same run but asks about data processing, and
  // a4 is an agent step of another run.
  auto* later = new RunWorkspaceApprovalTile(approval("a2", RunApprovalType::agentStep), &h.host);
  auto* data = new RunWorkspaceApprovalTile(approval("a3", RunApprovalType::dataProcessing), &h.host);
  auto* other = new RunWorkspaceApprovalTile(approval("a4", RunApprovalType::agentStep, "run-2"), &h.host);
  // A child created after its parent was shown stays hidden until it is shown itself.
  for (QWidget* w : {static_cast<QWidget*>(later), static_cast<QWidget*>(data), static_cast<QWidget*>(other)}) w->show();
  h.settle();
  // The second round leaves time for an approval of a3 or a4 that should not be sent, so that it
  // would still be counted.
  h.settle();
  ASSERT_EQ(h.resolver->calls.size(), 2);
  EXPECT_EQ(h.resolver->calls.at(1).approvalId, QStringLiteral("a2"));
}

TEST(RunWorkspaceApprovalTile, FailedAutomaticApprovalWaitsForANewRecord) {
  RunWorkspaceHarness h;
  // Automatic approval is switched on before the tile exists, so the tile acts as soon as it is
  // shown, without a click.
  h.session.container.read(runAutoApprovalProvider(QStringLiteral("run-1")).notifier()).setState(true);
  h.resolver->failure = refuse;
  RunApproval a = approval("a1", RunApprovalType::agentStep);
  auto* tile = new RunWorkspaceApprovalTile(a, &h.host);
  h.host.show();
  // Five separate seconds give a retry on a timer or a repaint every chance to happen. One call
  // must remain one, or a refusal would be repeated without end.
  for (int i = 0; i < 5; ++i) h.advance(1000ms);
  ASSERT_EQ(h.resolver->calls.size(), 1);
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  // The failure has to release the tile; a busy one would keep the user from deciding by hand.
  EXPECT_FALSE(tile->isBusy());
  tile->setApproval(a);  // the same record again
  h.settle();
  EXPECT_EQ(h.resolver->calls.size(), 1);
  // A changed record allows one more automatic attempt. It is refused as well, but the fake counts
  // attempts, so the total becomes 2.
  a.description = QStringLiteral("updated");
  tile->setApproval(a);
  h.settle();
  EXPECT_EQ(h.resolver->calls.size(), 2);
}

// The action id stands both in the related artifact and in the details, and the expected connector
// calls below name it. The details are filled by position, so the order of these values has to
// follow the struct.
RunApproval connectorApproval() {
  RunApproval a = approval("ap-c", RunApprovalType::connectorAction);
  a.relatedArtifactId = QStringLiteral("act-1");
  vantrel::facade::llm::ConnectorActionTarget target;
  target.set_resource_id("inbox");
  // The target is passed as serialised bytes; deterministic serialisation gives the same bytes for
  // the same message.
  a.connectorAction = RunConnectorActionApprovalDetails{QStringLiteral("act-1"), QByteArray(32, 'a'), QStringLiteral("mail"),
                                                         2, 5, {protocol::common::deterministicBytes(target)}, 3,
                                                         QByteArray(32, 'c'), 4, QByteArray(32, 'p')};
  return a;
}

TEST(RunWorkspaceApprovalTile, ConnectorDecisionsDriveTheBoundAction) {
  // The approval decision and the action go together: rejecting also cancels the action, approving
  // starts it and passes the approval's id along.
  struct Case {
    const char* button;
    RunApprovalDecision decision;
    const char* connectorCall;
  } const cases[] = {{"llm_run_approval_ap_c_reject", RunApprovalDecision::reject, "cancel:act-1"},
                     {"llm_run_approval_ap_c_approve", RunApprovalDecision::approve, "start:act-1:ap-c"}};
  for (const auto& c : cases) {
    // A new harness for each row, so the recorded calls of one decision do not mix with the
    // other's.
    RunWorkspaceHarness h;
    h.follow();
    new RunWorkspaceApprovalTile(connectorApproval(), &h.host);
    h.host.show();
    h.settle();
    // Showing the tile may load connectors already, so the one reload is measured from here.
    const int connectorLoads = h.loads("connectors");
    button(h.host, QString::fromLatin1(c.button))->click();
    h.settle();
    ASSERT_EQ(h.resolver->calls.size(), 1) << c.button;
    EXPECT_EQ(h.resolver->calls.first().decision, c.decision);
    // Comparing the whole list also rules out a second call, such as a start after a cancel.
    EXPECT_EQ(h.connectors.calls, QStringList{QString::fromLatin1(c.connectorCall)});
    EXPECT_EQ(h.loads("connectors"), connectorLoads + 1);
  }
}

TEST(RunWorkspaceApprovalTile, SecretAnswersLeaveOnlyInTheRequest) {
  RunWorkspaceHarness h;
  RunApproval a = approval("ap-s", RunApprovalType::userInput);
  a.mcpElicitation = MCPElicitationContext{MCPElicitationMode::form, QStringLiteral("vault"), {}, {}};
  UserQuestionItem secret;
  secret.questionId = QStringLiteral("token");
  secret.question = QStringLiteral("API token");
  // The secret kind decides the widget: a one-line password field in place of the plain text
  // editor other text questions get.
  secret.inputKind = UserInputKind::secret;
  secret.constraints.required = true;
  a.questions = {secret};
  auto* tile = new RunWorkspaceApprovalTile(a, &h.host);
  h.host.show();
  h.settle();
  auto* field = tile->findChild<QLineEdit*>(QStringLiteral("llm_run_approval_answer_token"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);

  h.resolver->failure = refuse;
  // The spaces are part of the value. Secrets are not trimmed, unlike the guidance and correction
  // texts, since a space can belong to a password.
  field->setText(QStringLiteral(" s3cret "));
  button(h.host, QStringLiteral("llm_run_approval_ap_s_answer"))->click();
  h.settle();
  EXPECT_EQ(field->text(), QStringLiteral(" s3cret "));  // a failed send can be sent again unchanged
  // The error message is shown on screen, so it must not quote what was typed.
  EXPECT_FALSE(h.lastFeedback()->message.contains(QStringLiteral("s3cret")));

  h.resolver->failure = nullptr;
  button(h.host, QStringLiteral("llm_run_approval_ap_s_answer"))->click();
  h.settle();
  ASSERT_EQ(h.resolver->calls.size(), 2);
  // The fake has recorded both attempts, so the second is the last. std::get throws for any other
  // value type, which also proves that the answer was sent as a secret and not as ordinary text.
  EXPECT_EQ(std::get<RunSecretInputValue>(h.resolver->calls.last().answers.first().value).text, QStringLiteral(" s3cret "));
  // After a success the field is emptied, so the secret does not stay in the widget.
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_EQ(h.lastFeedback()->message, QStringLiteral("回答已提交"));
}

TEST(RunWorkspaceApprovalTile, QuestionFieldsByKind) {
  RunWorkspaceHarness h;
  RunApproval a = approval("ap-k", RunApprovalType::userInput);
  UserQuestionItem yesNo;
  yesNo.questionId = QStringLiteral("ok");
  yesNo.inputKind = UserInputKind::boolean;
  // The yes/no question brings an option of its own, which is offered beside Yes and No and does
  // not replace them.
  yesNo.options = {{QStringLiteral("Maybe")}};
  UserQuestionItem pick;
  pick.questionId = QStringLiteral("pick");
  pick.inputKind = UserInputKind::singleSelect;
  pick.options = {{QStringLiteral("A")}, {QStringLiteral("B")}};
  a.questions = {yesNo, pick};
  a.mcpElicitation = MCPElicitationContext{MCPElicitationMode::form, QStringLiteral("s"), {}, {}};
  auto* tile = new RunWorkspaceApprovalTile(a, &h.host);
  h.host.show();
  h.settle();
  QStringList chips;
  for (auto* b : tile->findChildren<QPushButton*>()) {
    // Being checkable tells the answer chips from the ordinary buttons of the tile, such as the
    // one that submits.
    if (b->isCheckable()) chips.append(b->accessibleName());
  }
  EXPECT_EQ(chips.size(), 5);  // one option and Yes and No, then A and B
  EXPECT_TRUE(chips.contains(QStringLiteral("Yes")));
  EXPECT_TRUE(tile->findChildren<QPlainTextEdit*>().isEmpty());
  EXPECT_TRUE(tile->findChildren<QLineEdit*>().isEmpty());

  // The chip is looked up again each time, so a click that rebuilt the tile could not leave an old
  // pointer behind. The cast gives both returns the same type, which the lambda needs.
  auto chip = [tile](const QString& name) {
    for (auto* b : tile->findChildren<QPushButton*>()) {
      if (b->isCheckable() && b->accessibleName() == name && b->isVisible()) return b;
    }
    return static_cast<QPushButton*>(nullptr);
  };
  // A is chosen first and then replaced by B: a single choice has to drop the earlier one.
  chip(QStringLiteral("A"))->click();
  h.settle();
  chip(QStringLiteral("B"))->click();
  h.settle();
  chip(QStringLiteral("No"))->click();
  h.settle();
  EXPECT_TRUE(chip(QStringLiteral("B"))->isChecked());
  EXPECT_FALSE(chip(QStringLiteral("A"))->isChecked());
  button(h.host, QStringLiteral("llm_run_approval_ap_k_answer"))->click();
  h.settle();
  ASSERT_EQ(h.resolver->calls.size(), 1);
  const auto& answers = h.resolver->calls.first().answers;
  ASSERT_EQ(answers.size(), 2);
  // The answers come in the order of the questions, not of the clicks: the boolean one was
  // answered last and still stands first.
  EXPECT_FALSE(std::get<RunBooleanInputValue>(answers.at(0).value).value);
  EXPECT_EQ(std::get<RunTextInputValue>(answers.at(1).value).text, QStringLiteral("B"));
  EXPECT_EQ(h.resolver->calls.first().decision, RunApprovalDecision::answer);
}

TEST(RunWorkspaceApprovalTile, ChoosingAChipAndANewRecordKeepTheFieldBeingTyped) {
  RunWorkspaceHarness h;
  RunApproval a = approval("ap-f", RunApprovalType::userInput);
  UserQuestionItem pick;
  pick.questionId = QStringLiteral("pick");
  pick.inputKind = UserInputKind::singleSelect;
  pick.options = {{QStringLiteral("A")}, {QStringLiteral("B")}};
  UserQuestionItem why;
  why.questionId = QStringLiteral("why");
  why.question = QStringLiteral("Why?");
  why.inputKind = UserInputKind::text;
  a.questions = {pick, why};
  auto* tile = new RunWorkspaceApprovalTile(a, &h.host);
  h.host.show();
  // Keyboard focus is given just to a widget in the active window, and the test is about focus.
  QApplication::setActiveWindow(&h.host);
  h.settle();
  QPointer<QPlainTextEdit> field = tile->findChild<QPlainTextEdit*>(QStringLiteral("llm_run_approval_answer_why"));
  ASSERT_NE(field, nullptr);
  QPointer<QPushButton> chipA;
  for (auto* b : tile->findChildren<QPushButton*>()) {
    if (b->isCheckable() && b->accessibleName() == QStringLiteral("A")) chipA = b;
  }
  ASSERT_NE(chipA, nullptr);
  field->setFocus();
  field->setPlainText(QStringLiteral("Because"));

  // click() from code does not move the focus. If the field loses it here, the tile has rebuilt or
  // refocused something.
  chipA->click();
  h.settle();
  // Both pointers still being set shows that choosing a chip updates the questions in place.
  ASSERT_TRUE(chipA && field);
  EXPECT_TRUE(chipA->isChecked());
  EXPECT_EQ(QApplication::focusWidget(), field.data());

  // A newer record rebuilds the questions; the typed text and the focus come along.
  a.questions[1].question = QStringLiteral("Why now?");
  // The id and the kind stay the same and just the wording changes, so the answer typed so far
  // still belongs to this question.
  tile->setApproval(a);
  h.settle();
  // The pointer is still set, so it is the same editor that was carried over, not a new one with
  // the text copied.
  ASSERT_TRUE(field);
  EXPECT_EQ(field->toPlainText(), QStringLiteral("Because"));
  EXPECT_EQ(QApplication::focusWidget(), field.data());
}

TEST(RunWorkspaceApprovalTile, MissingAnswerWarnsAndSendsNothing) {
  RunWorkspaceHarness h;
  RunApproval a = approval("ap-m", RunApprovalType::userInput);
  UserQuestionItem q;
  q.questionId = QStringLiteral("q");
  q.inputKind = UserInputKind::text;
  a.questions = {q};
  new RunWorkspaceApprovalTile(a, &h.host);
  h.host.show();
  h.settle();
  button(h.host, QStringLiteral("llm_run_approval_ap_m_answer"))->click();
  h.settle();
  // The check happens before anything is sent, and the user gets a warning, not the error a
  // refused request gives.
  EXPECT_TRUE(h.resolver->calls.isEmpty());
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::warning);
}

TEST(RunWorkspaceApprovalTile, AuthenticationLinkOnlyWhenSafeAndNamed) {
  struct Case {
    const char* url;
    bool offered;
  } const cases[] = {{"https://login.example.com/oauth", true}, {"http://login.example.com/oauth", false}};
  for (const auto& c : cases) {
    RunWorkspaceHarness h;
    RunApproval a = approval("ap-u", RunApprovalType::userInput);
    a.mcpElicitation =
        MCPElicitationContext{MCPElicitationMode::urlAuthentication, QStringLiteral("drive"), {}, QString::fromLatin1(c.url)};
    new RunWorkspaceApprovalTile(a, &h.host);
    h.host.show();
    h.settle();
    QPushButton* open = button(h.host, QStringLiteral("llm_run_approval_ap_u_authenticate"));
    // Here the button is not created at all, so the test is for null and not for hidden.
    EXPECT_EQ(open != nullptr, c.offered) << c.url;
    if (!open) continue;
    // The button names the host, so the user can see where the link leads before opening it.
    EXPECT_TRUE(open->text().contains(QStringLiteral("login.example.com")));
    // The system refuses to open the link. The attempt is still recorded, and the user must be
    // told, because otherwise nothing visible would happen.
    h.data->openSucceeds = false;
    open->click();
    h.settle();
    EXPECT_EQ(h.data->openedUrls, QStringList{QString::fromLatin1(c.url)});
    EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  }
}

TEST(RunWorkspaceSubAgentTile, RetryRepeatsTheRequestIdAndSuccessRenewsIt) {
  RunWorkspaceHarness h;
  RunSubAgent agent{QStringLiteral("sa-1"), QStringLiteral("run-1"), QStringLiteral("reviewer"), QStringLiteral("Check"),
                    RunSubAgentStatus::running};
  // The second argument is the version sent with guidance. At 0 the agent can be interrupted but
  // not guided.
  auto* tile = new RunWorkspaceSubAgentTile(agent, 0, &h.host);
  h.host.show();
  h.settle();
  EXPECT_FALSE(offered(h.host, QStringLiteral("llm_guide_sub_agent_sa_1")));  // version 0: no guidance
  // Three presses: refused, accepted, accepted. The fake records refused ones too. The first two
  // carry the same id, so the receiver can recognise the retry as the same request; the third is a
  // new request and needs a new id.
  h.subAgents->failure = refuse;
  button(h.host, QStringLiteral("llm_interrupt_sub_agent_sa_1"))->click();
  h.settle();
  h.subAgents->failure = nullptr;
  button(h.host, QStringLiteral("llm_interrupt_sub_agent_sa_1"))->click();
  h.settle();
  button(h.host, QStringLiteral("llm_interrupt_sub_agent_sa_1"))->click();
  h.settle();
  ASSERT_EQ(h.subAgents->interrupts.size(), 3);
  EXPECT_EQ(h.subAgents->interrupts.at(0), h.subAgents->interrupts.at(1));
  EXPECT_NE(h.subAgents->interrupts.at(1), h.subAgents->interrupts.at(2));

  tile->setSubAgent(agent, 7);
  // The prompt stands in for the dialog. No value means that the user closed it, and then nothing
  // may be sent.
  tile->setGuidancePrompt([](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
  h.settle();
  button(h.host, QStringLiteral("llm_guide_sub_agent_sa_1"))->click();
  h.settle();
  EXPECT_TRUE(h.subAgents->guidance.isEmpty());
  tile->setGuidancePrompt([](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Focus"); });
  button(h.host, QStringLiteral("llm_guide_sub_agent_sa_1"))->click();
  h.settle();
  ASSERT_EQ(h.subAgents->guidance.size(), 1);
  // The recorded request ends with the text and the version the tile had when it was sent, 7.
  EXPECT_TRUE(h.subAgents->guidance.first().endsWith(QStringLiteral(":Focus:7")));

  agent.status = RunSubAgentStatus::completed;
  tile->setSubAgent(agent, 7);
  h.settle();
  // The buttons of a finished agent are still there but hidden, so visibility is checked, not
  // existence.
  for (auto* b : tile->tile()->findChildren<QPushButton*>()) EXPECT_FALSE(b->isVisibleTo(&h.host)) << b->objectName().toStdString();
}

TEST(RunWorkspaceSubAgentTile, ProgressAndStatusKeepTheButtonsAndTheFocus) {
  RunWorkspaceHarness h;
  RunSubAgent agent{QStringLiteral("sa-1"), QStringLiteral("run-1"), QStringLiteral("reviewer"), QStringLiteral("Check"),
                    RunSubAgentStatus::running};
  auto* tile = new RunWorkspaceSubAgentTile(agent, 7, &h.host);
  h.host.show();
  QApplication::setActiveWindow(&h.host);
  h.settle();
  QPointer<QPushButton> guide = button(h.host, QStringLiteral("llm_guide_sub_agent_sa_1"));
  QPointer<QPushButton> stop = button(h.host, QStringLiteral("llm_interrupt_sub_agent_sa_1"));
  ASSERT_TRUE(guide && stop);
  // The focus is put on a button that has to survive the updates; rebuilding the row would lose it
  // and could swallow a key press.
  stop->setFocus();

  agent.lastActivity = QStringLiteral("Reading the second file");
  tile->setSubAgent(agent, 8);
  h.settle();
  // The latest activity becomes the subtitle, so progress changes the text but not the buttons.
  EXPECT_EQ(tile->tile()->subtitleText(), agent.lastActivity);
  EXPECT_EQ(button(h.host, QStringLiteral("llm_interrupt_sub_agent_sa_1")), stop.data());
  EXPECT_EQ(QApplication::focusWidget(), stop.data());

  // Done: nothing to offer; running again: the same buttons come back.
  agent.status = RunSubAgentStatus::completed;
  tile->setSubAgent(agent, 8);
  h.settle();
  EXPECT_FALSE(offered(h.host, QStringLiteral("llm_guide_sub_agent_sa_1")));
  EXPECT_FALSE(offered(h.host, QStringLiteral("llm_interrupt_sub_agent_sa_1")));
  agent.status = RunSubAgentStatus::running;
  tile->setSubAgent(agent, 8);
  h.settle();
  // Hidden buttons must not have been deleted in between; the pointers are checked before the same
  // widgets are expected back.
  ASSERT_TRUE(guide && stop);
  EXPECT_TRUE(offered(h.host, QStringLiteral("llm_guide_sub_agent_sa_1")));
  EXPECT_TRUE(offered(h.host, QStringLiteral("llm_interrupt_sub_agent_sa_1")));
  EXPECT_EQ(button(h.host, QStringLiteral("llm_guide_sub_agent_sa_1")), guide.data());
}

// Opens a dialog through its opener, lets drive act on it, and answers what the opener gave.
template <class Open>
std::optional<QString> runDialog(RunWorkspaceHarness& h, const char* key, Open open,
                                 const std::function<void(QDialog&)>& drive) {
  h.host.show();
  // Two layers of optional: the outer one is empty while the opener has not finished, the inner
  // one when it finished without a text.
  std::optional<std::optional<QString>> result;
  // The coroutine gets pointers as parameters and captures nothing, because parameters live in its
  // frame while captures would go with the temporary lambda. Both point at locals of this
  // function, so the coroutine has to end before the function returns.
  auto task = core::async::bindFrame([](auto* open, auto* result) -> QCoro::Task<> { *result = co_await (*open)(); },
                                     &open, &result);
  (void)task();
  h.settle();
  QDialog* dialog = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // The name finds the right dialog among all top-level windows, and the visibility check skips
    // one that has been closed but not yet deleted.
    if (w->objectName() == QLatin1String(key) && w->isVisible()) dialog = qobject_cast<QDialog*>(w);
  }
  EXPECT_NE(dialog, nullptr) << key;
  if (dialog) drive(*dialog);
  h.settle();
  // No result means that the dialog did not accept the input and must still be open. Rejecting it
  // lets the waiting coroutine finish while its locals exist.
  if (!result) {
    EXPECT_TRUE(dialog && dialog->isVisible()) << key;
    if (dialog) dialog->reject();
    h.settle();
  }
  // Both layers become one, so the caller cannot tell a dialog that stayed open from one that
  // closed without a text.
  return result ? *result : std::nullopt;
}

TEST(RunWorkspaceDialogs, GuidanceIsTrimmedAndBlankSendsNothing) {
  struct Case {
    const char* typed;
    // Blank input gives no value and not an empty string; other text loses just the spaces around
    // it.
    std::optional<QString> result;
  } const cases[] = {{"   ", std::nullopt}, {"  Only the east region  ", QStringLiteral("Only the east region")}};
  for (const auto& c : cases) {
    RunWorkspaceHarness h;
    const auto result = runDialog(
        h, "llm_guide_sub_agent_dialog", [&h] { return showRunSubAgentGuidanceDialog(&h.host); },
        [&c](QDialog& d) {
          d.findChild<QPlainTextEdit*>(QStringLiteral("llm_guide_sub_agent_input"))->setPlainText(QString::fromLatin1(c.typed));
          d.findChild<QPushButton*>(QStringLiteral("llm_guide_sub_agent_submit"))->click();
        });
    EXPECT_EQ(result, c.result) << c.typed;
  }
}

TEST(RunWorkspaceDialogs, CorrectionNeedsANewText) {
  ProjectMemory memory;
  memory.itemId = QStringLiteral("m1");
  memory.text = QStringLiteral("Reports go to /share");
  struct Case {
    const char* typed;
    std::optional<QString> result;  // none: the dialog stayed open
  } const cases[] = {{"  Reports go to /share ", std::nullopt},
                     {"   ", std::nullopt},
                     {" Reports go to /archive ", QStringLiteral("Reports go to /archive")}};
  for (const auto& c : cases) {
    RunWorkspaceHarness h;
    const auto result = runDialog(
        h, "llm_project_memory_correction_dialog", [&h, &memory] { return showProjectMemoryCorrectionDialog(&h.host, memory); },
        [&c](QDialog& d) {
          auto* field = d.findChild<QPlainTextEdit*>(QStringLiteral("llm_project_memory_correction_text"));
          field->setPlainText(QString::fromLatin1(c.typed));
          d.findChild<QPushButton*>(QStringLiteral("llm_project_memory_correction_submit"))->click();
        });
    EXPECT_EQ(result, c.result) << c.typed;
  }
  RunWorkspaceHarness h;
  (void)runDialog(
      h, "llm_project_memory_correction_dialog", [&h, &memory] { return showProjectMemoryCorrectionDialog(&h.host, memory); },
      [](QDialog& d) {
        auto* field = d.findChild<QPlainTextEdit*>(QStringLiteral("llm_project_memory_correction_text"));
        // The limit applies to text set in one go as well: 5000 characters become 4096 at once,
        // without pressing submit. runDialog closes the dialog that is left open.
        field->setPlainText(QString(5000, QLatin1Char('x')));
        EXPECT_EQ(field->toPlainText().size(), 4096);
      });
}

TEST(ProjectMemoryReview, ChangesReloadCandidatesAndGraph) {
  RunWorkspaceHarness h;
  h.follow();
  ChatProject project;
  project.id = QStringLiteral("p1");
  // The project has to be chosen first, because its id goes with each request; it is the "p1" at
  // the end of the recorded calls.
  h.session.container.read(currentProjectProvider.notifier()).setProject(project);
  ProjectMemory memory;
  memory.itemId = QStringLiteral("m1");
  memory.text = QStringLiteral("Reports go to /share");
  auto* section = new ProjectMemoryReviewSection({memory}, &h.host);
  h.host.show();
  h.settle();
  // Both counts are taken after the first load, so the differences below belong to the button
  // alone.
  const int memories = h.loads("memories");
  const int graph = h.loads("graph");
  button(h.host, QStringLiteral("llm_project_memory_confirm_m1"))->click();
  h.settle();
  EXPECT_EQ(h.memory->calls, QStringList{QStringLiteral("confirm:m1:p1")});
  EXPECT_EQ(h.loads("memories"), memories + 1);
  EXPECT_EQ(h.loads("graph"), graph + 1);
  // A success is quiet: the reloaded list is the answer, and no message is shown.
  EXPECT_FALSE(h.lastFeedback().has_value());

  // The prompt replaces the correction dialog, and its text is sent as it comes back.
  section->setCorrectionPrompt([](QWidget*, const ProjectMemory&) -> QCoro::Task<std::optional<QString>> {
    co_return QStringLiteral("Reports go to /archive");
  });
  button(h.host, QStringLiteral("llm_project_memory_correct_m1"))->click();
  h.settle();
  EXPECT_EQ(h.memory->calls.last(), QStringLiteral("correct:m1:Reports go to /archive:p1"));

  h.memory->failure = refuse;
  button(h.host, QStringLiteral("llm_project_memory_revoke_m1"))->click();
  h.settle();
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  // Two reloads in all, for the confirmation and the correction. The refused revocation adds none,
  // since nothing has changed.
  EXPECT_EQ(h.loads("memories"), memories + 2);
  // The busy mark has to go after a failure too, or the card would stay locked.
  EXPECT_FALSE(section->busyMemory().has_value());
}

TEST(ProjectMemoryReview, WithoutAProjectNothingIsSent) {
  RunWorkspaceHarness h;
  ProjectMemory memory;
  memory.itemId = QStringLiteral("m1");
  new ProjectMemoryReviewSection({memory}, &h.host);
  h.host.show();
  h.settle();
  button(h.host, QStringLiteral("llm_project_memory_confirm_m1"))->click();
  h.settle();
  // With no project chosen, the click does nothing at all: no request without a project id, and no
  // message either.
  EXPECT_TRUE(h.memory->calls.isEmpty());
  EXPECT_FALSE(h.lastFeedback().has_value());
}

// A new candidate list keeps the cards whose item stayed: the focused button, the scroll and the
// card widgets survive, and the changed text and the new card show.
TEST(ProjectMemoryReview, ANewListKeepsTheCardsTheFocusAndTheScroll) {
  RunWorkspaceHarness h;
  QList<ProjectMemory> memories;
  // Six cards in an area 220 high, enough to need the scroll bar.
  for (const char* id : {"m1", "m2", "m3", "m4", "m5", "m6"}) {
    ProjectMemory m;
    m.itemId = QString::fromLatin1(id);
    m.text = QStringLiteral("Fact ") + m.itemId;
    m.evidenceText = QStringLiteral("Seen in run ") + m.itemId;
    memories.append(m);
  }
  auto* area = new QScrollArea(&h.host);
  area->setWidgetResizable(true);
  auto* section = new ProjectMemoryReviewSection(memories, area);
  // From here the scroll area owns the section, and the host owns the area.
  area->setWidget(section);
  area->resize(420, 220);
  h.host.show();
  QApplication::setActiveWindow(&h.host);
  h.settle();
  QPointer<QWidget> card = h.host.findChild<QWidget*>(QStringLiteral("llm_project_memory_card_m4"));
  QPointer<QPushButton> focused = button(h.host, QStringLiteral("llm_project_memory_revoke_m4"));
  ASSERT_TRUE(card && focused);
  auto* bar = area->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();
  focused->setFocus();
  ASSERT_TRUE(focused->hasFocus());

  // Index 3 is m4, the card with the focus, so its text changes while it is in use.
  memories[3].text = QStringLiteral("Fact m4, corrected");
  ProjectMemory added;
  added.itemId = QStringLiteral("m7");
  added.text = QStringLiteral("Fact m7");
  // The new card goes on top and pushes the others down, the harder case for keeping the order,
  // the focus and the scroll position.
  memories.prepend(added);
  section->setMemories(memories);
  h.settle();

  ASSERT_TRUE(card && focused);
  EXPECT_TRUE(focused->hasFocus());
  EXPECT_EQ(bar->value(), position);
  // The same widget is found under the same name, so the card was updated and not replaced.
  EXPECT_EQ(h.host.findChild<QWidget*>(QStringLiteral("llm_project_memory_card_m4")), card.data());
  QStringList texts;
  for (auto* label : card->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Fact m4, corrected"))) << texts.join(QLatin1Char('|')).toStdString();
  EXPECT_NE(button(h.host, QStringLiteral("llm_project_memory_confirm_m7")), nullptr);

  // The kept card's buttons act on the item it shows now.
  ChatProject project;
  project.id = QStringLiteral("p1");
  h.session.container.read(currentProjectProvider.notifier()).setProject(project);
  // Index 0 is now the added m7, so this removes m1 and moves m4 up by one.
  memories.removeAt(1);
  section->setMemories(memories);
  h.settle();
  button(h.host, QStringLiteral("llm_project_memory_revoke_m4"))->click();
  h.settle();
  // The request names m4 although its position has changed twice: the button goes by the item, not
  // by the index it was created with.
  EXPECT_EQ(h.memory->calls, QStringList{QStringLiteral("revoke:m4:p1")});
  EXPECT_EQ(h.host.findChild<QWidget*>(QStringLiteral("llm_project_memory_card_m1")), nullptr);
}

// Builds the serialised record the widget takes. Both state and approval matter, because a waiting
// action can be started just when it is approved. The approval id is derived from the action id,
// "a1" giving "ap-a1", which is how the expected calls can be read.
WireMessageCopy connectorRecord(const char* id, vantrel::facade::llm::ConnectorActionState state,
                                vantrel::facade::llm::ConnectorActionApprovalState approval) {
  vantrel::facade::llm::ConnectorActionAuditRecord record;
  record.mutable_action()->set_action_id(id);
  record.mutable_action()->set_approval_id(std::string("ap-") + id);
  record.mutable_action()->set_state(state);
  record.mutable_action()->set_action_sha256(std::string(32, 'x'));
  record.set_approval_state(approval);
  return {protocol::common::deterministicBytes(record)};
}

TEST(RunWorkspaceConnectorActions, StartAndCancelWithOneCallPerAction) {
  namespace pb = vantrel::facade::llm;
  RunWorkspaceHarness h;
  // a1 is waiting and approved, so it can be started; a2 has succeeded, and its approval no longer
  // offers anything.
  auto* section = new RunWorkspaceConnectorActions(
      {connectorRecord("a1", pb::CONNECTOR_ACTION_STATE_WAITING_APPROVAL, pb::CONNECTOR_ACTION_APPROVAL_STATE_APPROVED),
       connectorRecord("a2", pb::CONNECTOR_ACTION_STATE_SUCCEEDED, pb::CONNECTOR_ACTION_APPROVAL_STATE_APPROVED)},
      &h.host);
  h.host.show();
  h.settle();
  // One action that is still open is enough for the section to start expanded; the section below,
  // with a failed action alone, starts collapsed.
  EXPECT_TRUE(section->isExpanded());
  EXPECT_FALSE(offered(h.host, QStringLiteral("connector-action-start-a2")));
  button(h.host, QStringLiteral("connector-action-start-a1"))->click();
  h.settle();
  // The start carries both ids, the action's and its approval's, and there is just one call for
  // the click.
  EXPECT_EQ(h.connectors.calls, QStringList{QStringLiteral("start:a1:ap-a1")});
  h.connectors.failure = refuse;
  button(h.host, QStringLiteral("connector-action-cancel-a1"))->click();
  h.settle();
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  // The failed cancel must leave no action marked as in flight, or its buttons would stay blocked.
  EXPECT_TRUE(section->inFlight().isEmpty());

  // This one lives on the stack although it has a parent. It is declared after the harness, so it
  // is destroyed first and leaves the host, which then does not delete it a second time.
  RunWorkspaceConnectorActions terminalOnly(
      {connectorRecord("a3", pb::CONNECTOR_ACTION_STATE_FAILED, pb::CONNECTOR_ACTION_APPROVAL_STATE_APPROVED)}, &h.host);
  terminalOnly.show();
  h.settle();
  EXPECT_FALSE(terminalOnly.isExpanded());
}

// New records keep the cards of the actions that stayed: the focused button, the scroll and the
// card widgets survive, and a changed state, a new audit event and a new action show.
TEST(RunWorkspaceConnectorActions, NewRecordsKeepTheCardsTheFocusAndTheScroll) {
  namespace pb = vantrel::facade::llm;
  RunWorkspaceHarness h;
  // Parses the basic record back, adds events numbered from 1, and serialises it again, so records
  // differ in just the state and the number of events.
  const auto record = [](const char* id, pb::ConnectorActionState state, int events) {
    vantrel::facade::llm::ConnectorActionAuditRecord r;
    (void)r.ParseFromString(
        connectorRecord(id, state, pb::CONNECTOR_ACTION_APPROVAL_STATE_APPROVED).bytes.toStdString());
    for (int i = 1; i <= events; ++i) {
      auto* event = r.add_events();
      event->set_sequence(i);
      event->set_state(state);
    }
    return WireMessageCopy{protocol::common::deterministicBytes(r)};
  };
  QList<WireMessageCopy> records;
  for (const char* id : {"a1", "a2", "a3", "a4", "a5"}) records << record(id, pb::CONNECTOR_ACTION_STATE_WAITING_APPROVAL, 0);
  auto* area = new QScrollArea(&h.host);
  area->setWidgetResizable(true);
  auto* section = new RunWorkspaceConnectorActions(records, area);
  area->setWidget(section);
  area->resize(420, 220);
  h.host.show();
  QApplication::setActiveWindow(&h.host);
  h.settle();
  QPointer<QWidget> card = h.host.findChild<QWidget*>(QStringLiteral("connector-action-a3"));
  // a2 is watched as well as the focused a3, because its state changes to an ended one, and even
  // that must not replace the card.
  QPointer<QWidget> other = h.host.findChild<QWidget*>(QStringLiteral("connector-action-a2"));
  QPointer<QPushButton> focused = button(h.host, QStringLiteral("connector-action-start-a3"));
  ASSERT_TRUE(card && other && focused);
  auto* bar = area->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();
  focused->setFocus();
  ASSERT_TRUE(focused->hasFocus());

  // Three kinds of change in one update: a2 ends with two events, a3 keeps its state but gains
  // one, and a6 is new at the end.
  records[1] = record("a2", pb::CONNECTOR_ACTION_STATE_SUCCEEDED, 2);
  records[2] = record("a3", pb::CONNECTOR_ACTION_STATE_WAITING_APPROVAL, 1);
  records.append(record("a6", pb::CONNECTOR_ACTION_STATE_WAITING_APPROVAL, 0));
  section->setRecords(records);
  h.settle();

  ASSERT_TRUE(card && other && focused);
  EXPECT_TRUE(focused->hasFocus());
  EXPECT_EQ(bar->value(), position);
  EXPECT_EQ(h.host.findChild<QWidget*>(QStringLiteral("connector-action-a3")), card.data());
  EXPECT_EQ(h.host.findChild<QWidget*>(QStringLiteral("connector-action-a2")), other.data());
  // The kept card hides its start button once the action has succeeded.
  EXPECT_FALSE(offered(h.host, QStringLiteral("connector-action-start-a2")));
  const auto labelTexts = [](QWidget* w) {
    QStringList texts;
    for (auto* label : w->findChildren<QLabel*>()) texts << label->text();
    return texts;
  };
  // contains() on a string list compares whole entries, so a label reading exactly "2" is needed;
  // a 2 inside a longer text would not do.
  EXPECT_TRUE(labelTexts(other).contains(QStringLiteral("2"))) << labelTexts(other).join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(labelTexts(card).contains(QStringLiteral("1")));
  EXPECT_NE(button(h.host, QStringLiteral("connector-action-start-a6")), nullptr);
  // The kept card's button acts on the action it shows now.
  button(h.host, QStringLiteral("connector-action-start-a3"))->click();
  h.settle();
  // One call, with the ids of a3, shows that the button still belongs to the right action after
  // the update.
  EXPECT_EQ(h.connectors.calls, QStringList{QStringLiteral("start:a3:ap-a3")});
}

}  // namespace
}  // namespace features::agent::run_workspace
