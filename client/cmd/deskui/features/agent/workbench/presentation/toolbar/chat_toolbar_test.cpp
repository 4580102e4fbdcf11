// The toolbar, its menu and the chat dialogs on the fake chat session: what each action sends,
// when it sends nothing, and what the user is told.

#include "core/async/frame.h"
#include "features/agent/domain/session/message_list.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/domain/session/thread_query_providers.h"
#include "features/agent/workbench/presentation/chat_dialogs/chat_settings_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/diagnostic_export_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/project_memory_history_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/thread_breadcrumb.h"
#include "features/agent/workbench/presentation/project_files/chat_project_files.h"
#include "features/agent/workbench/presentation/toolbar/llm_chat_toolbar.h"
#include "features/agent/workbench/presentation/toolbar/testing/toolbar_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>

#include "core/async/completer.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::ToolbarHarness;

// Meets what a reviewer candidate needs besides an Ollama preset and a model name: active,
// validation passed and run on the local device. The id doubles as the name, so expected labels
// can be read off the id.
ProviderDetail provider(const QString& id, const QString& preset, const QString& model = {}) {
  ProviderDetail p;
  p.providerId = id;
  p.presetId = preset;
  p.name = id;
  p.modelName = model;
  p.isActive = true;
  p.validationReport.status = ProviderValidationStatus::passed;
  p.processingBoundary = DataProcessingBoundary::localDevice;
  return p;
}

TEST(ChatToolbarMenu, PermissionProfileSendsOnlyAChange) {
  ToolbarHarness h;
  h.openThread();
  LLMToolbarMenu menu(&h.host);
  // No profile on the thread: standard is shown as chosen, and picking it again sends nothing.
  menu.configureThreadPermissionProfile();
  // The action lists threads and profiles asynchronously before it shows anything, so the dialog
  // can be looked up only once the pending work has run.
  h.spin();
  auto* dialog = h.dialog("llm_permission_profile_dialog");
  ASSERT_NE(dialog, nullptr);
  // The number that ends the object name is the option's place from zero: 1 is standard here, and
  // 3 further down is the configured "team" profile, behind the built-in ones.
  auto* standard = dialog->findChild<QRadioButton*>("llm_permission_profile_dialog_1");
  ASSERT_NE(standard, nullptr);
  EXPECT_TRUE(standard->isChecked());
  standard->click();
  h.spin();
  EXPECT_TRUE(h.services.sent.isEmpty());
  EXPECT_FALSE(h.lastFeedback().has_value());

  // A configured profile no longer listed leaves nothing chosen; any pick is sent with the version.
  h.services.threads[0].permissionProfile = ToolbarPermissionProfileRef{BuiltInPermissionProfile::unspecified, "gone"};
  h.services.profiles = {{"team", "Team rules", 4, {}}};
  menu.configureThreadPermissionProfile();
  h.spin();
  dialog = h.dialog("llm_permission_profile_dialog");
  ASSERT_NE(dialog, nullptr);
  for (auto* radio : dialog->findChildren<QRadioButton*>()) EXPECT_FALSE(radio->isChecked());
  dialog->findChild<QRadioButton*>("llm_permission_profile_dialog_3")->click();
  h.spin();
  ASSERT_EQ(h.services.sent.size(), 1);
  EXPECT_EQ(h.services.sent[0].text, "team");
  // The version travels as expectedVersion beside the chosen profile, so a change is tied to the
  // thread state the menu read.
  EXPECT_EQ(h.services.sent[0].version, 7);
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success);
}

TEST(ChatToolbarMenu, ToolApprovalAndMemoryFailuresAreReported) {
  ToolbarHarness h;
  h.openThread();
  h.services.threads[0].toolApprovalPolicy = ThreadToolApprovalPolicy::readOnly;
  LLMToolbarMenu menu(&h.host);
  menu.configureThreadToolApproval();
  h.spin();
  // Option numbers lie one below the wire numbers: readOnly is 3 on the wire and option 2 here, so
  // this click picks the policy the thread already has.
  h.dialog("llm_tool_approval_dialog")->findChild<QRadioButton*>("llm_tool_approval_dialog_2")->click();
  h.spin();
  EXPECT_TRUE(h.services.sent.isEmpty()) << "the thread's own policy was picked";

  h.services.mutationFailure = [] { throw testing::FakeFailure("refused"); };
  menu.configureThreadMemory();
  h.spin();
  // Unspecified memory counts as enabled: the dialog offers to turn it off.
  ASSERT_TRUE(h.press("llm_thread_memory_confirm"));
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  // The message is the action's own fixed text; the failure's "refused" does not appear in it,
  // unlike in the settings dialog, which quotes the failure.
  EXPECT_EQ(h.lastFeedback()->message, QString::fromUtf8("无法更改任务记忆"));
}

TEST(ChatToolbarMenu, CompactingSendsTheThreadVersionAndReportsEitherOutcome) {
  ToolbarHarness h;
  h.openThread();
  LLMToolbarMenu menu(&h.host);
  // Compacting asks no question first: one call is enough for the request to go out, and the
  // outcome is told afterwards.
  menu.compactHistory();
  h.spin();
  ASSERT_EQ(h.services.sent.size(), 1);
  EXPECT_EQ(h.services.sent[0].what, "compact");
  EXPECT_EQ(h.services.sent[0].version, 7);
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success);

  h.services.mutationFailure = [] { throw testing::FakeFailure("refused"); };
  menu.compactHistory();
  h.spin();
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
}

TEST(ChatToolbarMenu, ActionsOnAThreadNotListedEndSilently) {
  ToolbarHarness h;
  h.openThread();
  // The open thread is absent from the listing, which holds just a child. Each action looks the
  // thread up there for its version and settings, finds none and ends before it opens a dialog or
  // sends anything.
  h.services.threads = {ToolbarThread{.threadId = "child", .version = 1}};
  LLMToolbarMenu menu(&h.host);
  menu.configureThreadPermissionProfile();
  menu.configureThreadToolApproval();
  menu.configureThreadMemory();
  menu.compactHistory();
  h.spin();
  EXPECT_EQ(h.dialog(), nullptr);
  EXPECT_TRUE(h.services.sent.isEmpty());
  EXPECT_FALSE(h.lastFeedback().has_value());
}

TEST(ChatToolbarMenu, ClearAsksFirst) {
  ToolbarHarness h;
  h.openThread({}, {testing::question("m1", "hello"), testing::answer("m2", "hi")});
  ASSERT_EQ(h.session.messages().size(), 2);
  LLMToolbarMenu menu(&h.host);
  menu.dispatch("clear");
  h.spin();
  auto* confirm = h.dialog();
  ASSERT_NE(confirm, nullptr);
  // Rejecting ends this attempt, so the second dispatch has to ask anew; the messages go only
  // after its confirm button is pressed.
  confirm->reject();
  h.spin();
  EXPECT_EQ(h.session.messages().size(), 2);

  menu.dispatch("clear");
  h.spin();
  ASSERT_TRUE(h.press("llm_clear_messages_confirm"));
  EXPECT_TRUE(h.session.messages().isEmpty());
}

TEST(ChatToolbarMenu, RemoteControlWithoutARunOnlyInforms) {
  ToolbarHarness h;
  h.openThread();
  bool opened = false;
  LLMToolbarMenu menu(&h.host);
  // The opener records that it was called, so the flag shows that the menu stopped before opening
  // anything. The feedback is info rather than an error, as having no run to control is an
  // ordinary state.
  menu.setOpeners({.remoteControl = core::async::bindFrame(
                       [](auto* opened, QWidget*, RemotePairingScope) -> QCoro::Task<> {
                         *opened = true;
                         co_return;
                       },
                       &opened)});
  menu.dispatch("remote_control");
  h.spin();
  EXPECT_FALSE(opened);
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::info);
}

TEST(DiagnosticExport, DefaultsAndTheConfirmGate) {
  ToolbarHarness h;
  DiagnosticExportDialog dialog(&h.host);
  EXPECT_TRUE(dialog.visibleMessages()->isChecked());
  EXPECT_TRUE(dialog.executionState()->isChecked());
  EXPECT_FALSE(dialog.internalTrace()->isChecked());
  // The internal trace starts unchecked and must be chosen. Confirm needs at least one part: with
  // both default parts off it is disabled, and the trace alone enables it again.
  dialog.visibleMessages()->setChecked(false);
  dialog.executionState()->setChecked(false);
  EXPECT_FALSE(dialog.confirmButton()->isEnabled());
  dialog.internalTrace()->setChecked(true);
  EXPECT_TRUE(dialog.confirmButton()->isEnabled());
}

ChatProject settingsProject() {
  ChatProject p;
  p.id = "p1";
  p.threadId = "t1";
  p.title = "Quarterly";
  p.systemPrompt = "old prompt";
  return p;
}

TEST(ChatSettings, ARefusedSaveKeepsTheOldValuesAndTheDialog) {
  ToolbarHarness h;
  h.openThread(settingsProject());
  h.session.container.read(projectListProvider.notifier()).upsertProject(settingsProject());
  // Taken before the save: a refused one must leave exactly this value, since the dialog applies
  // its values only once the save has been accepted.
  const auto before = currentProjectValue(h.session.container.read(currentProjectProvider));
  h.services.saveAnswer = [](const QString&, const ChatSettingsUpdate&) -> std::optional<ChatProject> {
    throw testing::FakeFailure("quota exceeded");
  };
  // open() returns at once and the dialog then lives through several spins. The test keeps the
  // pointer because it still asks isVisible() after the dialog has closed, and deletes it at the
  // end.
  auto* dialog = new ChatSettingsDialog(&h.host, settingsProject());
  dialog->open();
  h.spin();
  dialog->findChild<QPlainTextEdit*>("llm_system_prompt_field")->setPlainText("new prompt");
  dialog->save();
  h.spin();
  // The request did go out once; what fails is the answer. The dialog then stays open and leaves
  // its saving state, so the user can try again with the text already typed.
  ASSERT_EQ(h.services.settingsSaves.size(), 1);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isSaving());
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_TRUE(h.lastFeedback()->message.contains("quota exceeded"));
  EXPECT_EQ(currentProjectValue(h.session.container.read(currentProjectProvider)), before);

  // Accepted without a copy back: the held values are applied and the thread on screen stays.
  h.services.saveAnswer = {};
  // The same dialog is saved again without typing anew, which shows that "new prompt" was held
  // through the refusal.
  dialog->save();
  h.spin();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success);
  const auto saved = currentProjectValue(h.session.container.read(currentProjectProvider));
  EXPECT_EQ(saved->systemPrompt, "new prompt");
  // ChatSettingsUpdate carries no thread id, so the value must come from the project already on
  // screen.
  EXPECT_EQ(saved->threadId, "t1");
  delete dialog;
}

TEST(ChatSettings, RangeViolationsWarnOnceAndSendNothing) {
  ToolbarHarness h;
  h.openThread();
  auto project = settingsProject();
  // These two are not clamped when the dialog opens, as an excessive temperature is, so they reach
  // the check at saving.
  project.settings.topP = 1.5;
  project.agentConfig.maxSteps = 60;
  ChatSettingsDialog dialog(&h.host, project);
  dialog.save();
  h.spin();
  EXPECT_TRUE(h.services.settingsSaves.isEmpty());
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::warning);
  // Both violations share one warning, joined in the order of chatSettingsRangeErrors, Top-P
  // before the steps.
  EXPECT_EQ(h.lastFeedback()->message, QString::fromUtf8("Top-P 需在 0 ~ 1 之间；智能体最大步数需在 1 ~ 50 之间"));
}

// A stored retention none of the choices holds is shown as itself and saved unchanged, as a token
// count is; a list stands below its label when the dialog is narrow.
TEST(ChatSettings, ARetentionOffTheListIsShownAsStoredAndNarrowListsStandBelowTheirLabels) {
  ToolbarHarness h;
  h.openThread();
  // Each pair is the stored retention and the one held after clamping to 1 to 365 days: 60 stays,
  // 0 rises to 1 and 400 falls to 365.
  for (const auto& [stored, held] : {std::pair{60, 60}, std::pair{0, 1}, std::pair{400, 365}}) {
    auto project = settingsProject();
    project.settings.candidateMemoryTtlDays = stored;
    ChatSettingsDialog dialog(&h.host, project);
    auto* ttl = dialog.findChild<QComboBox*>("llm_settings_candidate_memory_ttl");
    ASSERT_NE(ttl, nullptr);
    // 365 is one of the list's own choices and reads plainly; 60 and 1 are not, so each is shown
    // with the custom label around its number.
    const QString expected = held == 365 ? QStringLiteral("365") : QString::fromUtf8("自定义 (%1)").arg(held);
    EXPECT_EQ(ttl->currentText(), expected) << stored;
    EXPECT_EQ(ttl->currentData().toInt(), held) << stored;
    dialog.save();
    h.spin();
    ASSERT_FALSE(h.services.settingsSaves.isEmpty());
    // The harness is shared by all three rounds and its saves pile up, so last() is this round's.
    EXPECT_EQ(h.services.settingsSaves.last().second.settings.candidateMemoryTtlDays, held) << stored;
  }

  ChatSettingsDialog dialog(&h.host, settingsProject());
  dialog.show();
  h.spin();
  auto* setting = dialog.findChild<QWidget*>("llm_settings_candidate_memory_ttl_setting");
  auto* list = dialog.findChild<QComboBox*>("llm_settings_candidate_memory_ttl");
  ASSERT_NE(setting, nullptr);
  ASSERT_TRUE(setting->isVisible());
  // The setting as its column gives it: wide, then narrow.
  setting->setFixedWidth(700);
  h.spin();
  // Positions are relative to the list's parent. At 700 the list starts beyond 300, to the right
  // of its label; at 420 it starts near the left edge and more than 20 down, on a line below.
  EXPECT_GT(list->geometry().left(), 300);
  setting->setFixedWidth(420);
  h.spin();
  EXPECT_LT(list->geometry().left(), 20);
  EXPECT_GT(list->geometry().top(), 20);
  dialog.close();
}

TEST(ChatSettings, AnIncompatibleReviewerIsNeverSaved) {
  // Both spellings of the preset qualify, so the selector has three rows: the one for no reviewer
  // and these two.
  auto bad = provider("local-bad", "ollama", "tiny");
  auto good = provider("local-good", "Ollama", "m1");
  ToolbarHarness h({llmProviderListProvider.overrideWithValue(QList<ProviderDetail>{bad, good})});
  h.openThread();
  h.services.reviewer = {{"local-bad", ReviewerCompatibility::incompatibleOutput},
                         {"local-good", ReviewerCompatibility::compatible}};
  ChatSettingsDialog dialog(&h.host, settingsProject());
  EXPECT_EQ(dialog.reviewerSelector()->count(), 3);
  dialog.chooseReviewer("local-bad");
  h.spin();
  EXPECT_EQ(dialog.reviewerStatus(), ReviewerCompatibility::incompatibleOutput);
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::warning);
  dialog.save();
  h.spin();
  EXPECT_TRUE(h.services.settingsSaves.isEmpty());
  // The id is there twice: once from choosing it and once from saving. Save asks again rather than
  // rely on the earlier answer, and a bad one stops it before anything is sent.
  EXPECT_EQ(h.services.reviewerChecks, QStringList({"local-bad", "local-bad"}));

  dialog.chooseReviewer("local-good");
  h.spin();
  dialog.save();
  h.spin();
  ASSERT_EQ(h.services.settingsSaves.size(), 1);
  EXPECT_EQ(h.services.settingsSaves[0].second.approvalReviewer,
            (ApprovalReviewerConfig{ApprovalReviewerMode::loopbackOllama, "local-good"}));
}

TEST(ChatSettings, ReviewerChoicesFollowAProviderListThatArrivesLater) {
  auto arrival = std::make_shared<core::async::Completer<void>>();
  // The completer is passed as a parameter because a coroutine keeps its parameters in its frame.
  // A lambda's captures stay in the lambda object, which may be gone when the coroutine resumes
  // after co_await.
  ToolbarHarness h({llmProviderListProvider.overrideWith(core::async::bindFrame(
      [](auto arrival, core::state::Ref&) -> QCoro::Task<QList<ProviderDetail>> {
        co_await arrival->future();
        co_return QList<ProviderDetail>{provider("local-good", "Ollama", "m1")};
      },
      arrival))});
  h.openThread();
  ChatSettingsDialog dialog(&h.host, settingsProject());
  // Just the row for no reviewer while the list is pending. The dialog must keep watching the
  // provider after it is built, or the row for "local-good" would not appear.
  EXPECT_EQ(dialog.reviewerSelector()->count(), 1);
  arrival->complete();
  h.spin();
  ASSERT_EQ(dialog.reviewerSelector()->count(), 2);
  EXPECT_EQ(dialog.reviewerSelector()->itemData(1).toString(), "local-good");
}

TEST(ChatSettings, AStoredReviewerNoLongerListedIsCheckedSilently) {
  ToolbarHarness h;
  h.openThread();
  auto project = settingsProject();
  project.approvalReviewer = {ApprovalReviewerMode::loopbackOllama, "removed"};
  ChatSettingsDialog dialog(&h.host, project);
  // The stored id gets a row of its own although no listed provider has it, so the selector can
  // show it as chosen instead of falling back to no reviewer.
  ASSERT_EQ(dialog.reviewerSelector()->count(), 2);
  EXPECT_EQ(dialog.reviewerSelector()->currentIndex(), 1);
  h.spin();
  EXPECT_EQ(h.services.reviewerChecks, QStringList({"removed"}));
  // The check ran without a choice being made, and its answer is kept as the status alone. The
  // warning is for a reviewer the user has just picked.
  EXPECT_EQ(dialog.reviewerStatus(), ReviewerCompatibility::unavailable);
  EXPECT_FALSE(h.lastFeedback().has_value());
}

TEST(ChatToolbar, ProviderChoiceFollowsTheStoredProject) {
  ToolbarHarness h({llmProviderListProvider.overrideWithValue(QList<ProviderDetail>{provider("a", "openai", "gpt"), provider("b", "deepseek")})});
  LLMChatToolbar toolbar(&h.host);
  toolbar.resize(875, 56);
  toolbar.show();
  h.spin();
  EXPECT_TRUE(toolbar.isCompact());
  // No project: the placeholder is shown and a pick does nothing.
  auto* selector = toolbar.providerSelector();
  ASSERT_TRUE(selector->isVisibleTo(&toolbar));
  // Row 0 is the placeholder and the two providers follow, so a provider's row is its place in the
  // list plus one.
  EXPECT_EQ(selector->count(), 3);
  EXPECT_EQ(selector->currentIndex(), 0);
  EXPECT_EQ(selector->itemText(1), "a (gpt)");
  EXPECT_EQ(selector->itemText(2), "b");
  // The signal is raised by hand because activated stands for a pick by the user; setting the
  // index from code does not emit it. With no project to store the choice, the selector goes back
  // to row 0.
  emit selector->activated(2);
  h.spin();
  EXPECT_EQ(selector->currentIndex(), 0);
  // Other updates leave the entries alone, so an open list stays open; the title names the selector.
  int refills = 0;
  // Filling the list anew has to remove its rows first, so counting removals catches a refill even
  // when the entries come out the same.
  QObject::connect(selector->model(), &QAbstractItemModel::rowsRemoved, &toolbar, [&refills] { ++refills; });
  toolbar.setSidebarShown(true);
  h.spin();
  EXPECT_EQ(refills, 0);
  EXPECT_EQ(selector->count(), 3);
  auto* named = QAccessible::queryAccessibleInterface(selector);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->text(QAccessible::Name), QString::fromUtf8("模型"));
  toolbar.resize(876, 56);
  h.spin();
  EXPECT_FALSE(toolbar.isCompact());
}

// The list arrives after the toolbar is shown (as it does after sign-in): the selector then shows the
// project's model whole inside the action strip, and only a name too long for it is cut, with the
// whole name as its tooltip.
TEST(ChatToolbar, TheSelectorShowsTheModelWholeOnceTheListArrives) {
  const QString longName = QStringLiteral("A provider whose name goes on and on well past any toolbar");
  struct Case {
    QString name;
    bool hiddenWhileArriving;  // the list comes while the chat page is not on screen
  };
  for (const auto& [name, hidden] : {Case{QStringLiteral("Local Ollama"), false}, Case{longName, false},
                                     Case{QStringLiteral("Local Ollama"), true}}) {
    auto arrival = std::make_shared<core::async::Completer<void>>();
    ToolbarHarness h({llmProviderListProvider.overrideWith(core::async::bindFrame(
        [](auto arrival, auto name, core::state::Ref&) -> QCoro::Task<QList<ProviderDetail>> {
          co_await arrival->future();
          ProviderDetail local = provider("local", "ollama", "qwen2.5:7b");
          local.name = name;
          co_return QList<ProviderDetail>{local};
        },
        arrival, name))});
    ChatProject project;
    project.providerId = "local";
    h.openThread(project);
    h.host.resize(1180, 700);
    LLMChatToolbar toolbar(&h.host);
    toolbar.resize(1180, 56);
    // show() on a child of a hidden window marks it as shown without putting it on screen. The
    // list then arrives before the toolbar has been displayed, and the selector's size has to come
    // right once the host appears.
    if (hidden) h.host.hide();
    toolbar.show();
    h.spin();
    arrival->complete();
    h.spin();
    if (hidden) {
      h.host.show();
      h.spin();
    }
    auto* selector = toolbar.providerSelector();
    ASSERT_TRUE(selector->isVisibleTo(&toolbar)) << name.toStdString();
    const QString label = name + QStringLiteral(" (qwen2.5:7b)");
    EXPECT_EQ(selector->currentText(), label);
    // Inside the strip's viewport, not behind its edge.
    const QRect shown = QRect(selector->mapTo(toolbar.actionsViewport()->viewport(), QPoint(0, 0)), selector->size());
    EXPECT_TRUE(toolbar.actionsViewport()->viewport()->rect().contains(shown)) << name.toStdString();
    EXPECT_GE(selector->width(), 180);
    if (name == longName) {
      EXPECT_EQ(selector->toolTip(), label);
    } else {
      // The text width is the least the selector needs; the frame and arrow come on top. The
      // tooltip stays empty when the label can be read in full, and holds the whole label when it
      // was cut.
      EXPECT_GE(selector->width(), selector->fontMetrics().horizontalAdvance(label)) << selector->width();
      EXPECT_TRUE(selector->toolTip().isEmpty()) << selector->toolTip().toStdString();
    }
  }
}

TEST(ChatToolbar, WithoutProvidersTheButtonLeadsToSettings) {
  ToolbarHarness h;
  LLMChatToolbar toolbar(&h.host);
  int opened = 0;
  toolbar.setOpenSettingsRoute([&opened] { ++opened; });
  toolbar.show();
  h.spin();
  ASSERT_TRUE(toolbar.noProviderButton()->isVisibleTo(&toolbar));
  EXPECT_FALSE(toolbar.providerSelector()->isVisibleTo(&toolbar));
  toolbar.noProviderButton()->click();
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(toolbar.saveButton()->isEnabled());
}

// The fake thread gateway with an ancestry of its own.
class AncestryThreads final : public ChatThreadGateway {
 public:
  // Calls other than getThreadAncestry are handed on, so pages and threads set on the shared fake
  // are still what the session reads.
  explicit AncestryThreads(std::shared_ptr<ChatThreadGateway> inner) : inner_(std::move(inner)) {}
  // Root first and the thread itself last, under that thread's id. An id without an entry gives an
  // empty list.
  QHash<QString, QList<ChatThread>> ancestry;
  QStringList asked;

  QCoro::Task<StoredMessagePage> listMessages(QString t, std::optional<QString> p) override {
    co_return co_await inner_->listMessages(t, p);
  }
  QCoro::Task<> rateMessage(QString m, int r, QString t) override { co_await inner_->rateMessage(m, r, t); }
  QCoro::Task<bool> clearThreadMessages(qint64 v, QString r, QString t) override {
    co_return co_await inner_->clearThreadMessages(v, r, t);
  }
  QCoro::Task<QList<ChatThread>> listUserThreads(QString p) override { co_return co_await inner_->listUserThreads(p); }
  QCoro::Task<QList<ChatThread>> listThreadTree(QString p) override { co_return co_await inner_->listThreadTree(p); }
  QCoro::Task<QList<ChatThread>> getThreadAncestry(QString threadId) override {
    asked.append(threadId);
    co_return QList<ChatThread>(ancestry.value(threadId));
  }
  QCoro::Task<ChatThread> createUserThread(QString p, QString r, QString t) override {
    co_return co_await inner_->createUserThread(p, r, t);
  }
  QCoro::Task<ChatThread> renameThread(QString t, qint64 v, QString n) override {
    co_return co_await inner_->renameThread(t, v, n);
  }
  QCoro::Task<ChatThread> forkThread(QString r, QString s, QString m, QString t) override {
    co_return co_await inner_->forkThread(r, s, m, t);
  }
  QCoro::Task<ChatThread> mutateThreadLifecycle(ThreadLifecycleAction a, qint64 v, QString r, QString t) override {
    co_return co_await inner_->mutateThreadLifecycle(a, v, r, t);
  }

 private:
  std::shared_ptr<ChatThreadGateway> inner_;
};

TEST(ThreadBreadcrumbView, ShownFromTwoThreadsAndEveryEntrySelects) {
  testing::FakeChatGateways fakes;
  auto threads = std::make_shared<AncestryThreads>(fakes.threads);
  ChatThread root{.threadId = "root", .projectId = "p1", .isUserThread = true, .title = "Plan", .version = 1};
  ChatThread child{.threadId = "t1", .projectId = "p1", .parentThreadId = "root", .title = "", .version = 7};
  threads->ancestry.insert("t1", {root, child});
  threads->ancestry.insert("solo", {root});
  // The threads gateway is exchanged before the harness is built, because the override has to be
  // in place when the session first reads it.
  auto gateways = fakes.gateways();
  gateways.threads = threads;
  fakes.threads->userThreads.insert("p1", {root, child});
  fakes.threads->pages.insert("t1", {StoredMessagePage{}});
  // "root" needs a page too, since clicking its entry makes it the open thread.
  fakes.threads->pages.insert("root", {StoredMessagePage{}});
  ToolbarHarness h({chatSessionGatewaysProvider.overrideWithValue(gateways)});
  h.session.open("p1", "t1");
  ThreadBreadcrumb crumb(&h.host);
  auto project = settingsProject();
  crumb.setProject(project);
  crumb.show();
  h.spin();
  ASSERT_TRUE(crumb.isVisible());
  EXPECT_EQ(crumb.entryCount(), 2);
  // The current thread's own entry, titled empty, still selects.
  auto* own = crumb.findChild<QToolButton*>("llm_thread_breadcrumb_t1");
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->text().isEmpty());
  auto* up = crumb.findChild<QToolButton*>("llm_thread_breadcrumb_root");
  ASSERT_NE(up, nullptr);
  h.session.container.read(projectListProvider.notifier()).upsertProject(settingsProject());
  up->click();
  h.spin();
  const auto selected = currentProjectValue(h.session.container.read(currentProjectProvider));
  ASSERT_TRUE(selected.has_value());
  EXPECT_EQ(selected->threadId, "root");

  project.threadId = "solo";
  crumb.setProject(project);
  h.spin();
  EXPECT_FALSE(crumb.isVisible());
  project.threadId.clear();
  // The earlier requests are wiped so that the empty list below proves a project without a thread
  // asks for no ancestry.
  threads->asked.clear();
  crumb.setProject(project);
  h.spin();
  EXPECT_FALSE(crumb.isVisible());
  EXPECT_TRUE(threads->asked.isEmpty());
}

TEST(ThreadBreadcrumbView, ANewTitleKeepsTheEntriesAndTheFocusedOne) {
  testing::FakeChatGateways fakes;
  auto threads = std::make_shared<AncestryThreads>(fakes.threads);
  ChatThread root{.threadId = "root", .projectId = "p1", .isUserThread = true, .title = "Plan", .version = 1};
  ChatThread child{.threadId = "t1", .projectId = "p1", .parentThreadId = "root", .title = "Step", .version = 7};
  threads->ancestry.insert("t1", {root, child});
  auto gateways = fakes.gateways();
  gateways.threads = threads;
  fakes.threads->userThreads.insert("p1", {root, child});
  fakes.threads->pages.insert("t1", {StoredMessagePage{}});
  ToolbarHarness h({chatSessionGatewaysProvider.overrideWithValue(gateways)});
  h.session.open("p1", "t1");
  ThreadBreadcrumb crumb(&h.host);
  crumb.setProject(settingsProject());
  crumb.show();
  h.spin();
  // QPointer turns null when its widget is deleted, so checking both after the update shows the
  // entries were altered in place rather than built anew.
  QPointer<QToolButton> up = crumb.findChild<QToolButton*>("llm_thread_breadcrumb_root");
  QPointer<QToolButton> own = crumb.findChild<QToolButton*>("llm_thread_breadcrumb_t1");
  ASSERT_TRUE(up && own);
  // Focus is reported only for the active window, so without this focusWidget() would not give the
  // button.
  QApplication::setActiveWindow(&h.host);
  own->setFocus();

  root.title = "Plan B";
  threads->ancestry.insert("t1", {root, child});
  // Changing the fake's data tells nobody; invalidating the provider makes the breadcrumb read the
  // ancestry again.
  h.session.container.invalidate(threadAncestryProvider("t1"));
  h.spin();
  ASSERT_TRUE(up && own);
  EXPECT_EQ(crumb.findChild<QToolButton*>("llm_thread_breadcrumb_root"), up.data());
  EXPECT_EQ(up->text(), "Plan B");
  EXPECT_EQ(QApplication::focusWidget(), own.data());
}

TEST(SessionFiles, ButtonFollowsTheFilesAndAProgramAsksFirst) {
  ToolbarHarness h;
  auto withFile = testing::answer("m2", "done");
  ArtifactInfo script;
  script.artifactId = "a1";
  script.title = "deploy.sh";
  script.path = "out/deploy.sh";
  script.sizeBytes = 300;
  withFile = withFile.copyWith({.artifacts = QList<ArtifactInfo>{script}});
  h.openThread({}, {testing::question("m1", "make it"), withFile});
  ChatProjectFilesButton button(false, &h.host);
  button.show();
  h.spin();
  EXPECT_EQ(button.fileCount(), 1);
  EXPECT_TRUE(button.button()->isEnabled());
  EXPECT_EQ(button.button()->text(), "1");

  // The resolved path is what would be opened. Rejecting the question ends the matter, so the test
  // starts no program.
  h.services.resolved.insert("a1", "/tmp/corvane-none/deploy.sh");
  openSessionFile(&h.host, script);
  h.spin();
  auto* ask = h.dialog();
  ASSERT_NE(ask, nullptr) << "a script is opened only after the user agreed";
  ask->reject();
  h.spin();

  h.session.list().clearMessages();
  // The panel is switched on with no files left. The button answers by turning the flag off again,
  // so the panel cannot stay open while its button is disabled.
  h.session.container.read(chatProjectFilesVisibleProvider.notifier()).setState(true);
  h.spin();
  EXPECT_FALSE(button.button()->isEnabled());
  EXPECT_FALSE(h.session.container.read(chatProjectFilesVisibleProvider));
}

TEST(MemoryHistory, ImportIsConfirmedAndRefusalsAreReported) {
  ToolbarHarness h;
  h.openThread();
  auto* dialog = new ProjectMemoryHistoryDialog(&h.host, "p1");
  dialog->open();
  h.spin();
  // An empty project still offers rebuild and import.
  EXPECT_NE(dialog->findChild<QWidget*>("llm_project_memory_history_empty"), nullptr);

  // Nothing picked: nothing happens.
  dialog->importBundle();
  h.spin();
  EXPECT_FALSE(h.lastFeedback().has_value());

  // Bytes the node agent will not preview: one error, no confirmation.
  h.services.pick = [] { return std::optional<QByteArray>("not a bundle"); };
  dialog->importBundle();
  h.spin();
  EXPECT_EQ(h.dialog("app_dialog"), nullptr);
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);

  // A preview is confirmed first; cancelling imports nothing, confirming imports the previewed plan.
  h.services.preview = [](const QByteArray& bytes) {
    // The preview keeps the picked bytes beside the plan, since the import is called with the
    // preview and not with the bundle again.
    return ProjectMemoryImportPreview{bytes, ProjectMemoryImportPlan{"plan", "bundle", 3, 2, 1, 30}};
  };
  dialog->importBundle();
  h.spin();
  auto* confirm = h.dialog();
  ASSERT_NE(confirm, nullptr);
  // The lookup without a name might return the history dialog itself, which is also open, so the
  // two are told apart before rejecting.
  ASSERT_NE(confirm, dialog);
  confirm->reject();
  h.spin();
  EXPECT_TRUE(h.services.imported.isEmpty());
  dialog->importBundle();
  h.spin();
  ASSERT_TRUE(h.press("llm_project_memory_import_confirm"));
  ASSERT_EQ(h.services.imported.size(), 1);
  EXPECT_EQ(h.services.imported[0].plan.planSha256, "plan");
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success);
  delete dialog;
}

TEST(MemoryHistory, ANewMemoryKeepsTheCardsAndTheFocusedButton) {
  // The provider gets a pointer to this list, so the test can change it and then have it read
  // again. Each read returns a copy, so a change shows only after the provider is invalidated.
  QList<ProjectMemory> memories{ProjectMemory{.itemId = "m1", .text = "First"}, ProjectMemory{.itemId = "m2", .text = "Second"}};
  ToolbarHarness h({projectMemoryHistoryProvider("p1").overrideWith(core::async::bindFrame(
      [](auto* memories, core::state::Ref&) -> QCoro::Task<QList<ProjectMemory>> {
        co_return QList<ProjectMemory>(*memories);
      },
      &memories))});
  h.openThread();
  auto* dialog = new ProjectMemoryHistoryDialog(&h.host, "p1");
  dialog->open();
  h.spin();
  QPointer<QWidget> card = dialog->findChild<QWidget*>("llm_project_memory_history_item_m2");
  QPointer<QPushButton> forget = dialog->findChild<QPushButton*>("llm_project_memory_forget_m2");
  ASSERT_TRUE(card && forget);
  QApplication::setActiveWindow(dialog);
  forget->setFocus();

  memories.prepend(ProjectMemory{.itemId = "m0", .text = "Newest"});
  // The new first entry moves "m2" from index 1 to 2. Cards therefore have to be matched by item
  // id; matched by place, the card of "m2" would receive another memory.
  memories[2].text = "Second, corrected";
  h.session.container.invalidate(projectMemoryHistoryProvider("p1"));
  h.spin();
  ASSERT_TRUE(card && forget);
  EXPECT_EQ(dialog->findChild<QWidget*>("llm_project_memory_history_item_m2"), card.data());
  EXPECT_EQ(QApplication::focusWidget(), forget.data());
  EXPECT_NE(dialog->findChild<QWidget*>("llm_project_memory_history_item_m0"), nullptr);
  delete dialog;
}

}  // namespace
}  // namespace features::agent
