/*
 * Runs the repair flow and the installation progress dialog against a fake gateway and checks what
 * they ask of it and what the user sees. Flow carries a whole repair: the test sets the gateway's
 * answers, starts the flow, presses buttons in whichever dialog is newest, then reads the recorded
 * requests and the feedback. Dialog opens the progress dialog alone and feeds it events through
 * the same fake. Answers have to be set before the start, and settle() has to follow whatever
 * resumes a waiting flow or ends a stream, because the outcome is only reached once pending work
 * has run.
 */
#include "features/environment/presentation/software_repair_flow.h"

#include "core/services/public_failure.h"
#include "features/environment/presentation/environment_test_support.h"
#include "features/environment/presentation/software_install_flow_helpers.h"
#include "features/environment/presentation/software_install_progress_dialog.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <QProgressBar>

namespace features::environment {
namespace {

using testing::clickButton;
using testing::FakeSoftwareGateway;
using testing::FeedbackLog;
using testing::settle;
using testing::shownDialog;

// The title doubles as the step id. An empty registry type marks a step that asks for no registry
// check, and the description matters for the userAction steps, whose text the flow shows as its
// message.
SoftwareInstallStep step(QString title, SoftwareInstallStepKind kind, QString command, QStringList args = {},
                         QString registry = {}, QString description = {}) {
  SoftwareInstallStep s;
  // Copied before the title is moved on the next line; in the other order the id would come from a
  // moved-from string.
  s.stepId = title;
  s.title = std::move(title);
  s.kind = kind;
  s.command = std::move(command);
  s.args = std::move(args);
  s.registryType = std::move(registry);
  s.description = std::move(description);
  return s;
}

// Each endpoint made here is of the npm type, also where a plan has pip steps; the tests tell
// endpoints apart by name, address and the mirror flag.
SoftwareRegistryEndpoint endpoint(QString name, QString url, bool mirror) {
  return {protocolNumberOf(SoftwareRegistryType::npm), std::move(name), std::move(url), mirror, false};
}

// The session of a flow's scope, which a test ends.
const core::state::StateProvider<std::optional<core::state::SessionScope>> flowSession(
    [](core::state::Ref&) { return std::optional(core::state::SessionScope{1}); });
// Watches instead of reading once, so that setting flowSession to nullopt reaches the scope
// provider as a sign-out while a flow is running.
std::optional<core::state::SessionScope> followFlowSession(core::state::Ref& ref) { return ref.watch(flowSession); }

// A repair flow with its window and its fake service. The member order counts: the container's
// override needs the gateway, and the feedback log needs the container. Destruction goes the other
// way, so the task goes first, then the host widget, and the container outlives both.
struct Flow {
  std::shared_ptr<FakeSoftwareGateway> gateway = std::make_shared<FakeSoftwareGateway>();
  core::state::ProviderContainer container{{
      softwareEnvironmentGatewayProvider.overrideWithValue(std::shared_ptr<SoftwareEnvironmentGateway>(gateway)),
      core::state::sessionScopeProvider.overrideWith(followFlowSession),
  }};
  FeedbackLog feedback{container};
  std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
  int finished = 0;
  std::optional<QCoro::Task<void>> running;

  // The scope is attached before a flow can start on the host, since the flow finds its gateway
  // and session through the widget it is given.
  Flow() {
    core::state::attachScope(*host, container);
    host->resize(900, 700);
    host->show();
  }
  ~Flow() {
    // Dialogs can be left open by a test that stops halfway. Each is deleted at once and not left
    // to a deferred delete, so the next shownDialog() finds the one beneath it and the loop comes
    // to an end.
    for (auto* dialog = shownDialog(); dialog != nullptr; dialog = shownDialog()) {
      dialog->close();
      delete dialog;
    }
  }
  // Starts the repair and lets it run to its first wait, which is an open dialog, a gate the test
  // holds, or the end. The task is kept in running, so it lives as long as the fixture and done()
  // can ask for its state.
  void start(QStringList ids) {
    running.emplace(runSoftwareRepair(host.get(), std::move(ids), [this] { ++finished; }));
    settle();
  }
  // False before start() as well, so a flow that was not started does not pass for a finished one.
  [[nodiscard]] bool done() const { return running && running->isReady(); }
  // Presses a button of the newest dialog.
  bool press(const QString& label) {
    auto* dialog = shownDialog();
    // False when there is no dialog or the button cannot be clicked, which lets ASSERT_TRUE end
    // the test there and not at a later, less telling check.
    if (dialog == nullptr || !clickButton(dialog, label)) {
      return false;
    }
    settle();
    return true;
  }
  // Null when no dialog is open and also when the newest one is of another kind, such as a
  // confirmation.
  SoftwareInstallProgressDialog* progress() { return qobject_cast<SoftwareInstallProgressDialog*>(shownDialog()); }
};

// Only the second step names a registry, so a repair with this plan makes one registry check
// before it asks for confirmation. The dialog tests use that same step, at index 1, for its title
// and command line.
const QList<SoftwareInstallStep> kNpmPlan = {
    step("Check npm", SoftwareInstallStepKind::verify, "npm", {"--version"}),
    step("Install Mermaid CLI", SoftwareInstallStepKind::npmGlobalPackage, "npm",
         {"install", "-g", "@mermaid-js/mermaid-cli"}, "npm"),
};

// Each case ends before the first dialog: the task is done right after start(), with one message
// of the expected severity as the last feedback, and neither a registry check nor an installation
// was requested.
TEST(SoftwareRepairFlow, StopsBeforeInstallingWhereThePlanSaysSo) {
  struct Case {
    const char* name;
    QStringList ids;
    SoftwareInstallPlan plan;
    const char* message;
    core::feedback::AppFeedbackSeverity severity;
  };
  using core::feedback::AppFeedbackSeverity;
  // A plan reads as accepted flag, steps, error message. A rejected plan shows its own error and
  // falls back to a general text without one. A single userAction step is enough to stop the
  // repair even beside a runnable one, and the message is then the description of the first such
  // step, here "Install the driver by hand" and not the empty one of the step after it.
  const Case cases[] = {
      {"no ids", {}, {true, {}, {}}, "当前没有需要安装或修复的软件", AppFeedbackSeverity::info},
      {"rejected plan", {"nodejs"}, {false, {}, {}}, "无法生成修复计划", AppFeedbackSeverity::error},
      {"rejected with reason", {"nodejs"}, {false, {}, "no package manager"}, "no package manager",
       AppFeedbackSeverity::error},
      {"user action among runnable steps",
       {"nodejs"},
       {true,
        {step("Install", SoftwareInstallStepKind::systemPackage, "apt-get", {"install", "nodejs"}),
         step("Driver", SoftwareInstallStepKind::userAction, "", {}, {}, "Install the driver by hand"),
         step("Other", SoftwareInstallStepKind::userAction, "", {}, {}, "")},
        {}},
       "Install the driver by hand",
       AppFeedbackSeverity::warning},
      {"user action without a description",
       {"nodejs"},
       {true, {step("Driver", SoftwareInstallStepKind::userAction, "")}, {}},
       "该组件需要按官方指引手动处理",
       AppFeedbackSeverity::warning},
      {"only skipped steps",
       {"nodejs"},
       {true, {step("Skip", SoftwareInstallStepKind::skip, "true")}, {}},
       "当前组件已经就绪",
       AppFeedbackSeverity::info},
  };
  for (const auto& c : cases) {
    Flow f;
    f.gateway->plan = c.plan;
    f.start(c.ids);
    EXPECT_TRUE(f.done()) << c.name;
    ASSERT_FALSE(f.feedback.events.empty()) << c.name;
    EXPECT_EQ(f.feedback.last(), QString::fromUtf8(c.message)) << c.name;
    EXPECT_EQ(f.feedback.events.back().severity, c.severity) << c.name;
    // Without ids the flow stops before it asks for a plan, so the request count is 0 there and 1
    // in the other cases.
    EXPECT_EQ(f.gateway->planRequests.size(), c.ids.isEmpty() ? 0 : 1) << c.name;
    EXPECT_TRUE(f.gateway->checks.isEmpty()) << c.name;
    EXPECT_TRUE(f.gateway->installs.isEmpty()) << c.name;
  }
}

// The gateway is asked to install the component ids as they were given, not the commands shown:
// "ffprobe" is passed on although no step of the plan mentions it.
TEST(SoftwareRepairFlow, ConfirmedCommandsRunInTheDialogWithTheGivenIds) {
  Flow f;
  f.gateway->plan = {true,
                     {step("Update", SoftwareInstallStepKind::systemPackage, "apt-get", {"update"}),
                      step("Skip", SoftwareInstallStepKind::skip, "true"),
                      step("Verify", SoftwareInstallStepKind::verify, "ffmpeg")},
                     {}};
  f.start({"ffmpeg", "ffprobe"});
  // No registry type in the plan: no check.
  EXPECT_TRUE(f.gateway->checks.isEmpty());
  auto* confirm = shownDialog();
  ASSERT_NE(confirm, nullptr);
  // The skipped step is not offered; a step without arguments keeps the blank after its command.
  EXPECT_EQ(planMessage(runnableSteps(f.gateway->plan.steps)), (QString::fromUtf8("本地处理服务将执行以下安装步骤：\n\n"
                                                            "- Update: apt-get update\n"
                                                            "- Verify: ffmpeg \n\n"
                                                            "安装会修改本机开发环境，请确认后继续。")));
  ASSERT_TRUE(f.press(QString::fromUtf8("开始修复")));
  // The same press that closes the confirmation starts the installation, so the progress dialog is
  // already the newest one and the request has been recorded.
  ASSERT_NE(f.progress(), nullptr);
  ASSERT_EQ(f.gateway->installs.size(), 1);
  EXPECT_EQ(f.gateway->installs[0].first, (QStringList{"ffmpeg", "ffprobe"}));
  // The second part of the request holds the registry overrides, which stay empty because no
  // mirror was chosen.
  EXPECT_TRUE(f.gateway->installs[0].second.isEmpty());
  // The fake's stream has sent nothing yet, and the flow stays open as long as its progress dialog
  // does.
  EXPECT_FALSE(f.done());
}

// There are two places to cancel: the offer to try mirrors after a failed registry check, and the
// confirmation of the commands. Both end the task without feedback and without an installation.
TEST(SoftwareRepairFlow, CancellingAConfirmationStopsSilently) {
  Flow f;
  f.gateway->plan = {true, kNpmPlan, {}};
  // The unreachable official registry is what brings up the mirror offer as the first dialog. The
  // second flow leaves this answer unset and gets to the command confirmation directly.
  f.gateway->official = {{{endpoint("npmjs", "https://registry.npmjs.org/", false), false, "timeout"}}, true};
  f.start({"mermaid-cli"});
  ASSERT_TRUE(f.press(QString::fromUtf8("取消")));  // no mirrors
  EXPECT_TRUE(f.done());
  EXPECT_EQ(f.gateway->checks.size(), 1);
  EXPECT_TRUE(f.feedback.events.empty());
  EXPECT_TRUE(f.gateway->installs.isEmpty());

  Flow g;
  g.gateway->plan = {true, kNpmPlan, {}};
  g.start({"mermaid-cli"});
  ASSERT_TRUE(g.press(QString::fromUtf8("取消")));  // the commands
  EXPECT_TRUE(g.done());
  EXPECT_TRUE(g.gateway->installs.isEmpty());
  EXPECT_TRUE(g.feedback.events.empty());
}

// Follows the whole registry path: official check, mirror check, the choice between saving the
// mirrors and using them once, then the installation with them.
TEST(SoftwareRepairFlow, RegistriesAreCheckedOnceEachThenMirrorsOfferedAndKept) {
  // Four steps name registries as pip, npm, pip and "PIP". The check asks for pip and npm only, in
  // the order of first appearance: the repeated pip is folded into the first, and the upper-case
  // spelling adds no entry.
  const QList<SoftwareInstallStep> plan = {
      step("pip a", SoftwareInstallStepKind::pipPackage, "pip", {"install", "a"}, "pip"),
      step("npm b", SoftwareInstallStepKind::npmGlobalPackage, "npm", {"i", "-g", "b"}, "npm"),
      step("pip c", SoftwareInstallStepKind::pipPackage, "pip", {"install", "c"}, "pip"),
      step("odd", SoftwareInstallStepKind::pipPackage, "pip", {}, "PIP"),
  };
  const auto mirrorNpm = endpoint("npmmirror", "https://registry.npmmirror.com/", true);
  // Reachable but without an address. It must turn up neither among the saved endpoints nor among
  // the overrides, which both come down to the npm mirror alone.
  const auto mirrorBlank = endpoint("blank", "", true);
  for (const bool keep : {true, false}) {
    Flow f;
    f.gateway->plan = {true, plan, {}};
    f.gateway->official = {{{endpoint("npmjs", "https://registry.npmjs.org/", false), false, {}}}, true};
    f.gateway->mirror = {{{mirrorNpm, true, {}}, {mirrorBlank, true, {}}}, false};
    // Saving is made to fail in both rounds, but only the round that presses the save button gets
    // to see it.
    f.gateway->saveResult = {false, {}};
    f.start({"a", "b"});
    ASSERT_EQ(f.gateway->checks.size(), 1);
    EXPECT_EQ(f.gateway->checks[0].first, (QList<SoftwareRegistryType>{SoftwareRegistryType::pip, SoftwareRegistryType::npm}));
    // The second part of a check request tells which registries are meant: false for the official
    // ones, true for the mirrors.
    EXPECT_FALSE(f.gateway->checks[0].second);
    ASSERT_TRUE(f.press(QString::fromUtf8("切换镜像检测")));
    ASSERT_EQ(f.gateway->checks.size(), 2);
    EXPECT_TRUE(f.gateway->checks[1].second);
    ASSERT_TRUE(f.press(keep ? QString::fromUtf8("保存") : QString::fromUtf8("仅本次使用")));
    if (keep) {
      ASSERT_EQ(f.gateway->saves.size(), 1);
      EXPECT_EQ(f.gateway->saves[0], QList<SoftwareRegistryEndpoint>{mirrorNpm});
      // A failed save still installs with the mirrors, this once.
      EXPECT_EQ(f.feedback.last(), QString::fromUtf8("镜像配置保存失败"));
    } else {
      EXPECT_TRUE(f.gateway->saves.isEmpty());
    }
    ASSERT_TRUE(f.press(QString::fromUtf8("开始修复")));
    ASSERT_EQ(f.gateway->installs.size(), 1);
    // Holds in both rounds, since the choice only decides whether the mirrors are stored and not
    // whether this installation uses them.
    EXPECT_EQ(f.gateway->installs[0].second, QList<SoftwareRegistryEndpoint>{mirrorNpm});
  }
}

// An unreachable mirror ends the flow with its reason, and so does a service that cannot be asked
// for a plan at all.
TEST(SoftwareRepairFlow, UnreachableMirrorsAndAMissingServiceEndTheFlowWithTheirMessage) {
  Flow f;
  f.gateway->plan = {true, kNpmPlan, {}};
  f.gateway->official = {{{endpoint("npmjs", "https://registry.npmjs.org/", false), false, {}}}, true};
  // One reachable mirror does not save the check while others fail. The message lists the two
  // failed endpoints, the second with the general reason because it has no error text, and leaves
  // out "fine".
  f.gateway->mirror = {{{endpoint("npmmirror", "https://m/", true), false, "timeout"},
                        {endpoint("other", "https://o/", true), false, {}},
                        {endpoint("fine", "https://f/", true), true, {}}},
                       true};
  f.start({"mermaid-cli"});
  ASSERT_TRUE(f.press(QString::fromUtf8("切换镜像检测")));
  EXPECT_TRUE(f.done());
  EXPECT_EQ(f.feedback.last(), QString::fromUtf8("npmmirror: timeout\nother: 连接失败"));
  EXPECT_TRUE(f.gateway->installs.isEmpty());

  Flow g;
  g.gateway->planThrows = true;
  g.start({"nodejs"});
  EXPECT_TRUE(g.done());
  EXPECT_EQ(g.feedback.last(), QString::fromUtf8("无法连接本地处理服务，请稍后重试"));
}

// The task outlives the view it was started from, so after each wait it has to find out whether
// the view still exists before it touches it.
TEST(SoftwareRepairFlow, ClosingTheCallingViewWhileThePlanLoadsStopsWithoutAMessage) {
  Flow f;
  // Holds the plan back until complete() is called, which leaves room to delete the view while the
  // flow is waiting.
  f.gateway->planGate = std::make_shared<core::async::Completer<>>();
  auto* view = new QWidget(f.host.get());
  core::state::attachScope(*view, f.container);
  auto task = runSoftwareRepair(view, {"nodejs"}, [] {});
  settle();
  delete view;
  f.gateway->planGate->complete();
  settle();
  EXPECT_TRUE(task.isReady());
  EXPECT_TRUE(f.feedback.events.empty());
}

// An answer that comes after the sign-out, or after the user left the page, opens nothing and
// runs nothing; a confirmation open at the sign-out goes with the session.
TEST(SoftwareRepairFlow, WhatAnswersAfterTheSessionOrThePageEndedOpensAndRunsNothing) {
  // Crosses two waits, the plan and the registry check, with two ways to end, the sign-out and
  // leaving the page. The flow has to check for both after each wait.
  struct Case {
    const char* name;
    bool waitsOnTheRegistry;  // else on the plan
    bool leavesThePage;       // else signs out
  };
  const Case cases[] = {
      {"plan after the sign-out", false, false},
      {"registry check after the sign-out", true, false},
      {"plan after the page was left", false, true},
      {"registry check after the page was left", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Flow f;
    auto* page = new QWidget(f.host.get());
    f.gateway->plan = {true, kNpmPlan, {}};
    // The registry answers as reachable, so a flow that failed to stop would go on to the command
    // confirmation and be caught by the shownDialog() check below.
    f.gateway->official = {{{endpoint("npmjs", "https://registry.npmjs.org/", false), true, {}}}, false};
    auto gate = std::make_shared<core::async::Completer<>>();
    (c.waitsOnTheRegistry ? f.gateway->checkGate : f.gateway->planGate) = gate;
    page->show();
    auto task = runSoftwareRepair(page, {"mermaid-cli"}, [] {});
    settle();
    // Proves that the flow is waiting where the case wants it: held at the plan it has made no
    // check, held at the registry it has made exactly one.
    ASSERT_EQ(f.gateway->checks.size(), c.waitsOnTheRegistry ? 1 : 0);
    if (c.leavesThePage) {
      // Hiding the page is enough to count as leaving it; the widget and its scope still exist,
      // unlike in the test that deletes the view.
      page->hide();
    } else {
      f.container.read(flowSession.notifier()).setState(std::nullopt);
    }
    gate->complete();
    settle();
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(shownDialog(), nullptr);
    EXPECT_TRUE(f.gateway->installs.isEmpty());
    EXPECT_TRUE(f.feedback.events.empty());
  }

  // Here the sign-out comes while the confirmation is open. The dialog has to close without a
  // button press, and the waiting task has to end as if it had been cancelled.
  Flow f;
  f.gateway->plan = {true, kNpmPlan, {}};
  f.start({"mermaid-cli"});
  ASSERT_NE(shownDialog(), nullptr);
  f.container.read(flowSession.notifier()).setState(std::nullopt);
  settle();
  EXPECT_EQ(shownDialog(), nullptr) << "the confirmation stayed over the signed-out window";
  EXPECT_TRUE(f.done());
  EXPECT_TRUE(f.gateway->installs.isEmpty());
}

// Fills only the fields that the events have in common. Step, result, error message and success
// keep their defaults until a test sets them.
SoftwareInstallEvent event(SoftwareInstallEventType type, qint64 index, qint64 total, QString message = {}) {
  SoftwareInstallEvent e;
  e.type = type;
  e.stepIndex = index;
  e.totalSteps = total;
  e.message = std::move(message);
  return e;
}

// The progress dialog on its own, opened without a repair flow. The host has no scope attached and
// no texts are passed, so the built-in fallback texts appear and the expected strings are the
// Chinese ones.
struct Dialog {
  std::shared_ptr<FakeSoftwareGateway> gateway = std::make_shared<FakeSoftwareGateway>();
  QWidget host;
  int finished = 0;
  int retried = 0;
  SoftwareInstallProgressDialog* dialog = nullptr;

  Dialog() {
    host.resize(900, 700);
    host.show();
    dialog = new SoftwareInstallProgressDialog(&host, gateway,
                                               {.componentIds = {"mermaid-cli"},
                                                .registryOverrides = {},
                                                .onFinished = [this] { ++finished; },
                                                .onRetry = [this] { ++retried; },
                                                .texts = std::nullopt});
    // Constructing the dialog already starts the installation; open() only shows it. A test can
    // send events as soon as the fixture exists.
    dialog->open();
    settle();
  }
  // Runs before the members go, so the dialog is deleted while its host still exists. A test that
  // deletes the dialog itself must set the pointer to null, which makes this a no-op.
  ~Dialog() { delete dialog; }
};

TEST(SoftwareInstallProgressDialog, EventsDriveTheStatusTheProgressAndTheLog) {
  Dialog d;
  ASSERT_EQ(d.gateway->installs.size(), 1);
  EXPECT_EQ(d.gateway->installs[0].first, QStringList{"mermaid-cli"});
  EXPECT_EQ(d.dialog->statusText(), QString::fromUtf8("准备安装"));
  // No event has told the number of steps, so there is no fraction and the bar is indeterminate.
  EXPECT_FALSE(d.dialog->progress());
  EXPECT_FALSE(d.dialog->closeButton()->isEnabled());

  d.gateway->send(event(SoftwareInstallEventType::started, 0, 2, "Installing"));
  auto started = event(SoftwareInstallEventType::stepStarted, 1, 2, "Step one");
  started.step = kNpmPlan[1];
  d.gateway->send(started);
  EXPECT_EQ(d.dialog->currentStep(), 1);
  // Step 1 of 2 gives 0.5: a step counts towards the bar when it starts, not when it succeeds.
  EXPECT_DOUBLE_EQ(*d.dialog->progress(), 0.5);
  auto ok = event(SoftwareInstallEventType::stepSucceeded, 1, 2);
  ok.result = {"installed", "added 1 package", {}};
  d.gateway->send(ok);
  // No step and no count: the bar stays where the step put it, and turns indeterminate.
  d.gateway->send(event(SoftwareInstallEventType::unspecified, 0, 2, ""));
  EXPECT_EQ(d.dialog->currentStep(), 1);
  auto failed = event(SoftwareInstallEventType::stepFailed, 2, 2);
  failed.errorMessage = "exit 1";
  failed.result = {"", "", "EACCES"};
  d.gateway->send(failed);
  // A total of 0 takes the fraction away again, while the step reached so far is kept for the next
  // event that brings a total.
  d.gateway->send(event(SoftwareInstallEventType::unspecified, 0, 0, "note"));
  EXPECT_FALSE(d.dialog->progress());
  EXPECT_EQ(d.dialog->statusText(), "note");
  // A failed step alone does not finish the installation; only the completion event, an error or
  // the end of the stream does.
  EXPECT_EQ(d.finished, 0);
  auto done = event(SoftwareInstallEventType::completed, 0, 2);
  done.success = false;
  d.gateway->send(done);

  // A started step gives two entries, its title and its indented command. Output follows a result
  // line only when there is some, and the empty entry comes from the unspecified event with the
  // empty message.
  EXPECT_EQ(d.dialog->logLines(), (QStringList{"START: Installing", "[1/2] Install Mermaid CLI",
                                               "  npm install -g @mermaid-js/mermaid-cli", "OK: installed",
                                               "added 1 package", "", "FAILED: exit 1", "EACCES", "note",
                                               "COMPLETED WITH ERROR"}));
  EXPECT_TRUE(d.dialog->finished());
  EXPECT_FALSE(d.dialog->succeeded());
  EXPECT_EQ(d.dialog->statusIcon(), "error_outline");
  // The completion event carries index 0, yet the step goes to the total of 2: completion fills
  // the bar even after a failure.
  EXPECT_EQ(d.dialog->currentStep(), 2);
  EXPECT_TRUE(d.dialog->closeButton()->isEnabled());
  // The fixture does pass onRetry, but a reported failure offers no retry; only an interrupted
  // installation does.
  EXPECT_FALSE(d.dialog->retryButton()->isVisible());
  EXPECT_EQ(d.finished, 1);
  // The end after the completion event changes nothing.
  d.gateway->end();
  settle();
  EXPECT_EQ(d.finished, 1);
  EXPECT_FALSE(d.dialog->interrupted());
}

// Three endings, each on a fresh dialog: a completion event, an error that follows one, and a
// stream that just stops.
TEST(SoftwareInstallProgressDialog, HowTheInstallationEnds) {
  {
    Dialog d;  // the completion event's success decides
    auto done = event(SoftwareInstallEventType::completed, 0, 3);
    done.success = true;
    d.gateway->send(done);
    EXPECT_TRUE(d.dialog->succeeded());
    EXPECT_EQ(d.dialog->statusIcon(), "check_circle");
    EXPECT_EQ(d.dialog->logLines().last(), "COMPLETED");
    // The event says step 0 of 3, and completion raises the step to 3, so the fraction is 3 / 3.
    EXPECT_DOUBLE_EQ(*d.dialog->progress(), 1.0);
  }
  {
    Dialog d;  // a stream error has the last word, also after the completion event
    auto done = event(SoftwareInstallEventType::completed, 0, 1);
    done.success = true;
    d.gateway->send(done);
    d.gateway->fail(std::make_exception_ptr(std::runtime_error("socket closed")));
    settle();
    EXPECT_TRUE(d.dialog->finished());
    EXPECT_FALSE(d.dialog->succeeded());
    EXPECT_EQ(d.dialog->statusText(), QString::fromUtf8("安装失败"));
    EXPECT_TRUE(d.dialog->logLines().last().startsWith("ERROR: "));
    // The public message, not the transport's own text.
    EXPECT_FALSE(d.dialog->logLines().last().contains("socket closed"));
    // Once for the completion event and once more for the error that reversed it, so that a caller
    // who took the success for final hears of the change.
    EXPECT_EQ(d.finished, 2);
    EXPECT_FALSE(d.dialog->retryButton()->isVisible());
  }
  {
    Dialog d;  // the stream ends without a completion event and without an error: interrupted
    d.gateway->send(event(SoftwareInstallEventType::started, 0, 2, "Installing"));
    d.gateway->end();
    settle();
    EXPECT_TRUE(d.dialog->finished());
    EXPECT_FALSE(d.dialog->succeeded());
    EXPECT_TRUE(d.dialog->interrupted());
    EXPECT_EQ(d.dialog->statusIcon(), "warning");
    EXPECT_EQ(d.dialog->logLines().last(), "INTERRUPTED");
    EXPECT_EQ(d.finished, 1);
    EXPECT_TRUE(d.dialog->closeButton()->isEnabled());
    ASSERT_TRUE(d.dialog->retryButton()->isVisible());
    // The click closes the dialog first and posts the callback, which is why retried is only read
    // after settle().
    d.dialog->retryButton()->click();
    settle();
    EXPECT_EQ(d.retried, 1);
    EXPECT_FALSE(d.dialog->isVisible());
  }
}

// A stream that repeats, goes back or never ends: the first completion stands, a step told again
// does not move the bar back, and the log keeps its newest lines (each entry capped) and says so.
TEST(SoftwareInstallProgressDialog, TheFirstOutcomeStandsAndTheLogStaysBounded) {
  {
    Dialog d;
    // Step 2 followed by step 1 leaves the dialog at 2, the higher of the two.
    d.gateway->send(event(SoftwareInstallEventType::stepStarted, 2, 3, "two"));
    d.gateway->send(event(SoftwareInstallEventType::stepStarted, 1, 3, "one again"));
    EXPECT_EQ(d.dialog->currentStep(), 2);
    auto done = event(SoftwareInstallEventType::completed, 0, 3);
    done.success = true;
    d.gateway->send(done);
    auto late = event(SoftwareInstallEventType::completed, 0, 3);
    late.success = false;
    d.gateway->send(late);
    // Comes after the outcome and is dropped whole: no log entry, so "COMPLETED" stays the last
    // line.
    d.gateway->send(event(SoftwareInstallEventType::stepFailed, 3, 3));
    EXPECT_TRUE(d.dialog->succeeded());
    EXPECT_EQ(d.dialog->logLines().last(), "COMPLETED");
    EXPECT_EQ(d.finished, 1);
  }
  {
    Dialog d;
    constexpr qsizetype cap = SoftwareInstallProgressDialog::kLogLineCap;
    EXPECT_FALSE(d.dialog->logCapNote()->isVisibleTo(d.dialog));
    // The loop writes cap + 100 entries numbered from 0, and the succeeded step adds two more, its
    // result line and its output. Of cap + 102 entries the oldest 102 go, 0 to 101, so the first
    // one left reads 102.
    for (qsizetype i = 0; i < cap + 100; ++i) {
      d.gateway->send(event(SoftwareInstallEventType::unspecified, 0, 0, QString::number(i)));
    }
    auto ok = event(SoftwareInstallEventType::stepSucceeded, 1, 1);
    ok.result = {"installed", QString(3 * SoftwareInstallProgressDialog::kLogEntryChars, u'x') + "tail", {}};
    d.gateway->send(ok);
    ASSERT_EQ(d.dialog->logLines().size(), cap);
    EXPECT_EQ(d.dialog->logLines().first(), QString::number(102));
    EXPECT_TRUE(d.dialog->logLines().last().endsWith("tail"));
    // The long output is cut from the front to its last kLogEntryChars characters, and the
    // ellipsis put before them accounts for the one extra.
    EXPECT_LE(d.dialog->logLines().last().size(), SoftwareInstallProgressDialog::kLogEntryChars + 1);
    // The view has a limit of its own, counted in text blocks, and has to stay within the cap just
    // like the list behind it.
    EXPECT_LE(d.dialog->findChild<QPlainTextEdit*>("software_install_log")->blockCount(), cap);
    EXPECT_TRUE(d.dialog->logCapNote()->isVisibleTo(d.dialog));
    EXPECT_FALSE(d.dialog->finished());
  }
}

// Closing the dialog does not cancel the stream. The gateway is held separately because the test
// goes on sending after the dialog is gone, and the handlers must then do nothing, onFinished
// included.
TEST(SoftwareInstallProgressDialog, ClosedDialogLeavesTheInstallationRunningAndIgnoresLaterEvents) {
  auto d = std::make_unique<Dialog>();
  auto gateway = d->gateway;
  delete d->dialog;
  d->dialog = nullptr;
  settle();
  EXPECT_FALSE(gateway->streamCancelled);
  gateway->send(event(SoftwareInstallEventType::started, 0, 1, "late"));
  gateway->end();
  settle();
  EXPECT_EQ(d->finished, 0);
}

}  // namespace
}  // namespace features::environment
