// The AI workspace button and its dialog on fake settings: the tooltip per state, saving the
// trimmed text, a failed save that keeps the dialog, a failed read that opens none, and the
// picker's start folder.

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "features/agent/workbench/presentation/project_list/testing/sidebar_fixture.h"
#include "features/agent/workbench/presentation/project_list/workspace_settings_button.h"

#include "core/services/user_setting_store.h"

#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"

#include <grpcpp/support/status.h>

#include <QPlainTextEdit>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <unistd.h>

#include "testing/dialog_hold.h"

namespace features::agent {
namespace {

using core::feedback::AppFeedbackSeverity;

struct FakeSettings final : core::services::UserSettingsAccess {
  std::optional<QString> stored;
  std::exception_ptr readFailure;
  int reads = 0;
  bool saveSucceeds = true;
  // Set: a save fails with it (else an unsuccessful save fails as a refusal without a cause).
  std::exception_ptr saveFailure;
  QList<QString> saves;
  QList<QString> pickerStarts;
  std::optional<QString> picked;
  QList<QString> opened;
  // While set, saves wait for it.
  std::shared_ptr<core::async::Completer<void>> hold;

  QCoro::Task<std::optional<QString>> getSetting(QString) override {
    ++reads;
    if (readFailure) std::rethrow_exception(readFailure);
    const auto value = stored;
    co_return value;
  }
  QCoro::Task<void> storeSetting(QString, QString value) override {
    saves.append(value);
    if (auto gate = hold) co_await gate->wait();
    if (saveSucceeds) {
      stored = value;
      co_return;
    }
    if (saveFailure) std::rethrow_exception(saveFailure);
    throw core::services::commonPublicFailureFromError(nullptr);
  }
  WorkspaceSettingsServices services() {
    return {.pickDirectory =
                [this](QWidget*, QString initial) {
                  pickerStarts.append(initial);
                  return picked;
                },
            .openDirectory = [this](QString path) { opened.append(path); }};
  }
  // Not owned: the fixture keeps it.
  std::shared_ptr<core::services::UserSettingsAccess> access() {
    return std::shared_ptr<core::services::UserSettingsAccess>(std::shared_ptr<void>(), this);
  }
};

struct Workspace {
  // A root that can be written: the dialog tries the folder before it stores it.
  QTemporaryDir folders;
  QString newRoot = folders.filePath(QStringLiteral("new"));
  FakeSettings settings;
  testing::SidebarHarness h;
  core::state::ProviderContainer scope{h.session.container,
                                       {workspaceSettingsServicesProvider.overrideWith(
                                            [this](core::state::Ref&) { return settings.services(); }),
                                        core::services::userSettingsAccessProvider.overrideWithValue(settings.access())}};
  QWidget host;
  WorkspaceSettingsButton* button = nullptr;

  Workspace() {
    core::state::attachScope(host, scope);
    auto* column = new QVBoxLayout(&host);
    button = new WorkspaceSettingsButton(&host);
    column->addWidget(button);
    host.show();
  }
  QDialog* openDialog() {
    button->button()->click();
    h.spin();
    return testing::SidebarHarness::dialog("llm_workspace_dialog");
  }
  // Presses 保存 and waits until the folder was tried: a save went out or something was said.
  void confirm(QDialog* dialog) {
    const auto saves = settings.saves.size();
    const auto said = h.feedback.size();
    dialog->findChild<QPushButton*>("llm_workspace_dialog_confirm")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings.saves.size() > saves || h.feedback.size() > said; }, 5000));
    h.spin();
  }
  QStringList messages(AppFeedbackSeverity severity) {
    QStringList out;
    // The scope's feedback notifier is the parent's: the harness records it.
    return h.messages(severity);
  }
};

TEST(WorkspaceSettings, WithoutARootTheButtonInvitesConfigurationAndOffersNoOpen) {
  Workspace w;
  w.h.spin();
  EXPECT_EQ(w.button->button()->toolTip(), QStringLiteral("配置 AI 工作区"));
  auto* dialog = w.openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QPushButton*>("llm_workspace_open_current"), nullptr);
  EXPECT_TRUE(dialog->findChild<QPlainTextEdit*>("llm_workspace_path")->toPlainText().isEmpty());
  dialog->reject();
  w.h.spin();
  EXPECT_TRUE(w.settings.saves.isEmpty());
}

TEST(WorkspaceSettings, SavingTrimsReloadsAndAFailedSaveKeepsTheDialog) {
  Workspace w;
  w.settings.stored = QStringLiteral("/data/agent");
  w.h.spin();
  EXPECT_EQ(w.button->button()->toolTip(), QStringLiteral("AI 工作区：/data/agent"));
  auto* dialog = w.openDialog();
  ASSERT_NE(dialog, nullptr);
  auto* field = dialog->findChild<QPlainTextEdit*>("llm_workspace_path");
  // The picker starts in the typed folder; "open current" keeps to the root that was loaded.
  w.settings.picked = QStringLiteral("/data/other");
  dialog->findChild<QPushButton*>("llm_workspace_choose")->click();
  EXPECT_EQ(w.settings.pickerStarts, QStringList{"/data/agent"});
  EXPECT_EQ(field->toPlainText(), "/data/other");
  dialog->findChild<QPushButton*>("llm_workspace_open_current")->click();
  EXPECT_EQ(w.settings.opened, QStringList{"/data/agent"});

  w.settings.saveSucceeds = false;
  field->setPlainText(QStringLiteral("  ") + w.newRoot + QStringLiteral("  "));
  w.confirm(dialog);
  EXPECT_EQ(w.settings.saves, QStringList{w.newRoot});
  ASSERT_EQ(testing::SidebarHarness::dialog("llm_workspace_dialog"), dialog);
  EXPECT_EQ(field->toPlainText(), QStringLiteral("  ") + w.newRoot + QStringLiteral("  "));
  EXPECT_EQ(w.messages(AppFeedbackSeverity::error).size(), 1);

  // Spaces only store the empty value: the default workspace.
  w.settings.saveSucceeds = true;
  field->setPlainText(QStringLiteral("   "));
  w.confirm(dialog);
  EXPECT_EQ(w.settings.saves.last(), "");
  EXPECT_EQ(testing::SidebarHarness::dialog("llm_workspace_dialog"), nullptr);
  EXPECT_EQ(w.messages(AppFeedbackSeverity::success).size(), 1);
  EXPECT_EQ(w.button->button()->toolTip(), QStringLiteral("配置 AI 工作区"));
}

// 保存 with the node agent held: Escape, a click outside and the window's close leave the dialog;
// the button it opened from then goes (the dialog stays above the window) and the answer comes. A
// kept root closes the dialog and is read again all the same; a failed one keeps the text typed.
TEST(WorkspaceSettings, ADialogWhoseButtonWentDuringItsHeldSaveTakesTheAnswerSafely) {
  for (const bool failed : {false, true}) {
    SCOPED_TRACE(failed ? "failed" : "kept");
    Workspace w;
    w.settings.stored = QStringLiteral("/data/agent");
    w.h.spin();
    QPointer<QDialog> dialog = w.openDialog();
    ASSERT_TRUE(dialog);
    auto* field = dialog->findChild<QPlainTextEdit*>("llm_workspace_path");
    field->setPlainText(w.newRoot);
    w.settings.hold = std::make_shared<core::async::Completer<void>>();
    w.settings.saveSucceeds = !failed;
    w.confirm(dialog);
    ASSERT_EQ(w.settings.saves, QStringList{w.newRoot});
    EXPECT_EQ(deskui_testing::dismissalsThatEnded(dialog), QStringList());
    ASSERT_TRUE(dialog);
    const int readsBefore = w.settings.reads;

    delete w.button;
    w.button = nullptr;
    w.h.spin();
    ASSERT_TRUE(dialog) << "the dialog stays above the window";
    w.settings.hold->complete();
    w.h.spin();
    EXPECT_EQ(w.settings.saves.size(), 1);
    if (failed) {
      ASSERT_TRUE(dialog);
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_EQ(field->toPlainText(), w.newRoot);
      EXPECT_TRUE(dialog->findChild<QPushButton*>("llm_workspace_dialog_confirm")->isEnabled());
      dialog->reject();
      w.h.spin();
    } else {
      const auto root = core::async::blockingWait(w.scope.read(llmWorkspaceRootProvider.future()));
      EXPECT_EQ(root.value_or(QString()), w.newRoot);
      EXPECT_EQ(w.settings.reads, readsBefore + 1) << "the stored root is read again";
    }
    EXPECT_FALSE(dialog && dialog->isVisible());
  }
}

// A save that fails says its cause and what became of the root: past its deadline the outcome is
// unknown and said so with its own id, never an internal failure's; the dialog stays open with the
// text as typed and nothing claims the root changed.
TEST(WorkspaceSettings, AFailedSaveSaysItsCauseAndKeepsTheDialog) {
  vantrel::client::common::Error refused;
  refused.set_code(vantrel::client::common::ERROR_CODE_INVALID_FORMAT);
  const struct {
    const char* name;
    std::exception_ptr failure;
    const char* id;
    const char* dataLine;
  } cases[] = {
      {"unavailable", std::make_exception_ptr(core::services::grpcPublicFailureFromError(
                          grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"))),
       "VT-4001", "数据状态："},
      {"past its deadline", std::make_exception_ptr(core::services::grpcPublicFailureFromError(
                                grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "late"))),
       "VT-4003", "无法确认操作是否已经完成"},
      {"bad answer", std::make_exception_ptr(core::services::commonPublicFailureFromError(refused)), "VT-1002",
       "数据状态："},
      {"answer without the value", nullptr, "VT-2000", "数据状态："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w;
    w.settings.stored = QStringLiteral("/data/agent");
    w.settings.saveSucceeds = false;
    w.settings.saveFailure = c.failure;
    w.h.spin();
    auto* dialog = w.openDialog();
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QPlainTextEdit*>("llm_workspace_path");
    field->setPlainText(w.newRoot);
    w.confirm(dialog);
    ASSERT_EQ(testing::SidebarHarness::dialog("llm_workspace_dialog"), dialog);
    EXPECT_EQ(field->toPlainText(), w.newRoot);
    const auto errors = w.messages(AppFeedbackSeverity::error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("AI 工作区保存失败："))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QString::fromLatin1(c.id))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.dataLine))) << errors[0].toStdString();
    EXPECT_TRUE(w.messages(AppFeedbackSeverity::success).isEmpty());
    EXPECT_EQ(w.button->button()->toolTip(), QStringLiteral("AI 工作区：/data/agent"));
    dialog->reject();
    w.h.spin();
  }
}

// A folder the tools could not write into is refused before anything is stored: a file made in it
// and removed again tells, whatever its permission bits say (root writes through them, a kernel
// file system still refuses). Its cause and its own next step are said, the dialog keeps the text,
// and the stored root stays.
TEST(WorkspaceSettings, AFolderThatCannotBeWrittenIsRefusedBeforeItIsStored) {
  QTemporaryDir scratch;
  QFile plain(scratch.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const QString locked = scratch.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(locked));
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QDir at(scratch.path());
  ASSERT_EQ(::symlink(qPrintable(at.filePath("b")), qPrintable(at.filePath("a"))), 0);
  ASSERT_EQ(::symlink(qPrintable(at.filePath("a")), qPrintable(at.filePath("b"))), 0);
  ASSERT_EQ(::symlink("/proc/no-such-place", qPrintable(at.filePath("dangling"))), 0);
  const struct {
    const char* name;
    QString root;
    QString named;  // the folder the message names
  } cases[] = {
      {"below a plain file", scratch.filePath(QStringLiteral("plain/agent")), scratch.filePath(QStringLiteral("plain"))},
      {"a link loop", at.filePath("a"), at.filePath("a")},
      {"below a link loop", at.filePath("a/agent"), at.filePath("a/agent")},
      {"a dangling link", at.filePath("dangling"), at.filePath("dangling")},
      {"takes no file", ::geteuid() == 0 ? QStringLiteral("/sys/kernel") : locked,
       ::geteuid() == 0 ? QStringLiteral("/sys/kernel") : locked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w;
    w.settings.stored = QStringLiteral("/data/agent");
    w.h.spin();
    auto* dialog = w.openDialog();
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QPlainTextEdit*>("llm_workspace_path");
    field->setPlainText(c.root);
    w.confirm(dialog);
    EXPECT_TRUE(w.settings.saves.isEmpty()) << "nothing reached the node agent";
    ASSERT_EQ(testing::SidebarHarness::dialog("llm_workspace_dialog"), dialog);
    EXPECT_EQ(field->toPlainText(), c.root);
    EXPECT_TRUE(dialog->findChild<QPushButton*>("llm_workspace_dialog_confirm")->isEnabled());
    const auto errors = w.messages(AppFeedbackSeverity::error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("AI 工作区未更新，这个文件夹不能用作工作区：无法写入文件夹：") + c.named);
    const auto& event = w.h.feedback.back();
    ASSERT_TRUE(event.errorGuidance && event.errorGuidance->localNextStep);
    EXPECT_EQ(*event.errorGuidance->localNextStep, core::feedback::LocalNextStep::chooseWritableFolder);
    EXPECT_FALSE(event.diagnosticId) << "a folder on this machine has no service id";
    EXPECT_TRUE(w.messages(AppFeedbackSeverity::success).isEmpty());
    EXPECT_EQ(w.button->button()->toolTip(), QStringLiteral("AI 工作区：/data/agent"));
    dialog->reject();
    w.h.spin();
  }
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(WorkspaceSettings, ARootThatCannotBeReadOpensNoDialogAndIsReadAgainOnTheNextPress) {
  vantrel::client::common::Error refused;
  refused.set_code(vantrel::client::common::ERROR_CODE_INTERNAL_ERROR);
  struct Case {
    const char* name;
    std::exception_ptr failure;
  };
  const Case cases[] = {
      {"unavailable", std::make_exception_ptr(core::services::grpcPublicFailureFromError(
                          grpc::Status(grpc::StatusCode::UNAVAILABLE, "down")))},
      {"past its deadline", std::make_exception_ptr(core::services::grpcPublicFailureFromError(
                                grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "late")))},
      {"bad answer", std::make_exception_ptr(core::services::commonPublicFailureFromError(refused))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w;
    w.settings.stored = QStringLiteral("/data/agent");
    w.settings.readFailure = c.failure;
    w.h.spin();
    EXPECT_EQ(w.button->button()->toolTip(), QStringLiteral("无法读取 AI 工作区，点按重试"));
    EXPECT_EQ(w.openDialog(), nullptr);
    EXPECT_EQ(w.messages(AppFeedbackSeverity::error).size(), 1);
    EXPECT_TRUE(w.messages(AppFeedbackSeverity::success).isEmpty());
    EXPECT_TRUE(w.settings.saves.isEmpty());
    EXPECT_EQ(w.settings.reads, 2);

    // Once it reads, the press opens the dialog on the stored root.
    w.settings.readFailure = nullptr;
    auto* dialog = w.openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QPlainTextEdit*>("llm_workspace_path")->toPlainText(), "/data/agent");
    dialog->reject();
    w.h.spin();
  }
}

}  // namespace
}  // namespace features::agent
