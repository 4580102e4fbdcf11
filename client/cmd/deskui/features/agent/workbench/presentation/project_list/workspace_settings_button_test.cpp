// The AI workspace button and its dialog on fake settings: the tooltip per state, saving the
// trimmed text, a failed save that keeps the dialog, a failed read that opens none, and the
// picker's start folder.

#include "core/async/frame.h"
#include "features/agent/workbench/presentation/project_list/testing/sidebar_fixture.h"
#include "features/agent/workbench/presentation/project_list/workspace_settings_button.h"

#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"

#include <grpcpp/support/status.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using core::feedback::AppFeedbackSeverity;

struct FakeSettings {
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

  WorkspaceSettingsServices services() {
    return {.getSetting = core::async::bindFrame(
                [](auto* self, QString) -> QCoro::Task<std::optional<QString>> {
                  ++self->reads;
                  if (self->readFailure) std::rethrow_exception(self->readFailure);
                  const auto value = self->stored;
                  co_return value;
                },
                this),
            .setSetting = core::async::bindFrame(
                [](auto* self, QString, QString value) -> QCoro::Task<void> {
                  self->saves.append(value);
                  if (self->saveSucceeds) {
                    self->stored = value;
                    co_return;
                  }
                  if (self->saveFailure) std::rethrow_exception(self->saveFailure);
                  throw core::services::commonPublicFailureFromError(nullptr);
                },
                this),
            .pickDirectory =
                [this](QWidget*, QString initial) {
                  pickerStarts.append(initial);
                  return picked;
                },
            .openDirectory = [this](QString path) { opened.append(path); }};
  }
};

struct Workspace {
  FakeSettings settings;
  testing::SidebarHarness h;
  core::state::ProviderContainer scope{h.session.container,
                                       {workspaceSettingsServicesProvider.overrideWith(
                                           [this](core::state::Ref&) { return settings.services(); })}};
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
  field->setPlainText(QStringLiteral("  /data/new  "));
  dialog->findChild<QPushButton*>("llm_workspace_dialog_confirm")->click();
  w.h.spin();
  EXPECT_EQ(w.settings.saves, QStringList{"/data/new"});
  ASSERT_EQ(testing::SidebarHarness::dialog("llm_workspace_dialog"), dialog);
  EXPECT_EQ(field->toPlainText(), "  /data/new  ");
  EXPECT_EQ(w.messages(AppFeedbackSeverity::error).size(), 1);

  // Spaces only store the empty value: the default workspace.
  w.settings.saveSucceeds = true;
  field->setPlainText(QStringLiteral("   "));
  dialog->findChild<QPushButton*>("llm_workspace_dialog_confirm")->click();
  w.h.spin();
  EXPECT_EQ(w.settings.saves.last(), "");
  EXPECT_EQ(testing::SidebarHarness::dialog("llm_workspace_dialog"), nullptr);
  EXPECT_EQ(w.messages(AppFeedbackSeverity::success).size(), 1);
  EXPECT_EQ(w.button->button()->toolTip(), QStringLiteral("配置 AI 工作区"));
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
    field->setPlainText(QStringLiteral("/data/new"));
    dialog->findChild<QPushButton*>("llm_workspace_dialog_confirm")->click();
    w.h.spin();
    ASSERT_EQ(testing::SidebarHarness::dialog("llm_workspace_dialog"), dialog);
    EXPECT_EQ(field->toPlainText(), "/data/new");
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
