// Every dialog class of the program, opened as its callers open it: a key pressed at the moment it
// appears (Space, Return, keypad Enter) must not press an approving or destructive action, and a
// dialog that comes by itself must not take the key at all. A button that reads like such an action
// (approve, allow, install, delete, remove, restore, clear, reject ...) must say so with its role,
// so that the rule can keep it from being the default.

#include "core/debug/mcp_debug_keys.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_manager.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/responsive_dialog.h"
#include "features/convert_tools/presentation/widgets/detection_parts.h"
#include "features/convert_tools/presentation/widgets/file_drop_zone.h"
#include "features/environment/presentation/environment_test_support.h"
#include "features/environment/presentation/software_install_progress_dialog.h"
#include "features/image_tools/presentation/pages/image_stitch/stitch_preview.h"
#include "features/identity/presentation/voice_enrollment_dialog.h"
#include "features/llm/presentation/chat_dialogs/chat_settings_dialog.h"
#include "features/llm/presentation/chat_dialogs/diagnostic_export_dialog.h"
#include "features/llm/presentation/chat_dialogs/project_inbox_dialog.h"
#include "features/llm/presentation/chat_dialogs/project_memory_history_dialog.h"
#include "features/llm/presentation/composer/knowledge_base_picker.h"
#include "features/llm/presentation/conversation/file_changes/file_changes_review_dialog.h"
#include "features/llm/presentation/conversation/references/transfer_dialogs.h"
#include "features/llm/presentation/run_workspace/goal_completion_dialog.h"
#include "features/llm/presentation/run_workspace/goal_editor_dialog.h"
#include "features/llm/presentation/run_workspace/run_guidance_dialog.h"
#include "features/llm/presentation/run_workspace/thread_checkpoint_dialog.h"
#include "features/llm/presentation/run_workspace/thread_collaboration_dialog.h"
#include "features/llm/presentation/skills/skill_dependency_badge.h"
#include "features/llm/presentation/skills/skill_picker_dialog.h"
#include "features/llm/presentation/skills/skill_secret_input_dialog.h"
#include "features/llm/presentation/toolbar/mcp_install_plan_dialog.h"
#include "features/llm/presentation/voice/system_tts_button.h"
#include "features/meeting/presentation/widgets/meeting_create_dialog.h"
#include "features/meeting/presentation/widgets/speaker_management_dialog.h"
#include "features/notification/presentation/notification_dialog.h"
#include "features/notification/presentation/tool_approval_dialog.h"
#include "features/support/presentation/file_report_dialog.h"
#include "features/translation/presentation/pages/tabs/file_translation_tabs.h"
#include "features/voice_production/presentation/widgets/dialogs/create_project_dialog.h"
#include "features/voice_production/presentation/widgets/dialogs/import_chapter_text_dialog.h"
#include "features/voice_production/presentation/widgets/dialogs/role_dialogs.h"
#include "features/voice_production/presentation/widgets/role_profile_sheet.h"
#include "features/voice_production/presentation/widgets/synthesis_panel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using core::widgets::DialogActionRole;
using core::widgets::dialogActionRole;
using core::widgets::isDangerousRole;

// Words of actions that let something go ahead or take something away (a refusal lets nothing go
// ahead). A key reads by its last word: "software_install_close" closes.
bool readsDangerous(const QAbstractButton* button) {
  static const QRegularExpression words(
      QStringLiteral("approve|allow|authori[sz]e|install|delete|remove|restore|clear|purge|unbind|revoke|"
                     "批准|允许|授权|安装|删除|移除|恢复|清除|清空|解绑|撤销|注销"),
      QRegularExpression::CaseInsensitiveOption);
  const QString lastWord = button->objectName().section(QRegularExpression(QStringLiteral("[_-]")), -1);
  return words.match(lastWord).hasMatch() || words.match(button->text()).hasMatch();
}

// The button says what it does (also "neutral": a "clear" that only empties a choice).
bool saysItsRole(const QAbstractButton* button) { return button->property("dialogActionRole").isValid(); }

struct Case {
  const char* name;
  bool unasked;
  std::function<QDialog*(QWidget*)> open;
};

class DialogKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    core::theme::ThemeManager::instance().setThemes(core::theme::buildAiCoreLightTheme(core::theme::kDefaultSeedColor),
                                                    core::theme::buildAiCoreDarkTheme(core::theme::kDefaultSeedColor));
    host = std::make_unique<QWidget>();
    core::state::attachScope(*host, scope);
    host->resize(1280, 860);
    host->show();
    QApplication::setActiveWindow(host.get());
  }
  void TearDown() override {
    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Opens the dialog, presses key at once and says what went wrong.
  QStringList press(const Case& c, Qt::Key key) {
    QStringList problems;
    QPointer<QDialog> dialog = c.open(host.get());
    if (!dialog) {
      return {QStringLiteral("no dialog")};
    }
    if (!dialog->isVisible()) {
      dialog->open();
    }
    QApplication::setActiveWindow(dialog);
    QApplication::processEvents();
    QStringList clicked;
    QStringList dangerousClicked;
    bool hasDangerousAction = false;
    for (auto* b : dialog->findChildren<QAbstractButton*>()) {
      const bool dangerous = isDangerousRole(dialogActionRole(b));
      hasDangerousAction = hasDangerousAction || dangerous;
      QObject::connect(b, &QAbstractButton::clicked, dialog, [&clicked, &dangerousClicked, b, dangerous] {
        clicked << b->objectName() + "/" + b->text();
        if (dangerous) {
          dangerousClicked << b->objectName() + "/" + b->text();
        }
      });
      if (qobject_cast<QPushButton*>(b) != nullptr && readsDangerous(b) && !saysItsRole(b) && !dangerous &&
          dialogActionRole(b) != DialogActionRole::cancel) {
        problems << QStringLiteral("'%1' (%2) reads as approving or destructive but has no such role")
                        .arg(b->text(), b->objectName());
      }
      if (dangerous || (readsDangerous(b) && !saysItsRole(b))) {
        auto* push = qobject_cast<QPushButton*>(b);
        if (push != nullptr && push->isDefault()) {
          problems << QStringLiteral("'%1' is the default button").arg(b->text());
        }
        if (b->hasFocus() || dialog->focusWidget() == b) {
          problems << QStringLiteral("'%1' has the first focus").arg(b->text());
        }
      }
    }
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog.data();
    QTest::keyClick(target, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QApplication::processEvents();
    if (c.unasked && !clicked.isEmpty()) {
      problems << QStringLiteral("the key pressed %1").arg(clicked.join(QStringLiteral(", ")));
    } else if (!dangerousClicked.isEmpty()) {
      problems << QStringLiteral("the key pressed %1").arg(dangerousClicked.join(QStringLiteral(", ")));
    }
    if (c.unasked && finished.count() > 0) {
      problems << QStringLiteral("the key closed the dialog");
    }
    // An asked dialog may end through its safe primary action ("Done", "OK"); a confirmation of an
    // approving or destructive action never.
    for (const auto& args : finished) {
      if (hasDangerousAction && args.at(0).toInt() == core::widgets::AppDialog::kConfirmed) {
        problems << QStringLiteral("the key confirmed the dialog");
      }
    }
    if (dialog) {
      dialog->done(QDialog::Rejected);
      delete dialog.data();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return problems;
  }

  core::state::ProviderContainer scope;
  std::unique_ptr<QWidget> host;
};

features::notification::pb::ApprovalEvent approvalEvent() {
  features::notification::pb::ApprovalEvent event;
  event.set_approval_id("approval-1");
  event.set_tool_name("shell");
  event.set_command("rm -rf build");
  return event;
}

features::llm::FileChangeset changeset() {
  features::llm::FileChangeset set;
  set.projectId = QStringLiteral("p1");
  features::llm::FileChangeItem item;
  item.path = QStringLiteral("src/main.cpp");
  set.changes.append(item);
  set.totalFiles = 1;
  return set;
}

TEST_F(DialogKeys, AKeyPressedAsADialogOpensPressesNothingHarmful) {
  using namespace features;  // NOLINT: the table names a class of every feature
  const Case cases[] = {
      {"ToolApprovalDialog", true,
       [](QWidget* p) -> QDialog* {
         return new notification::ToolApprovalDialog(p, approvalEvent(), [](QString, bool, bool, QString) -> QCoro::Task<bool> {
           co_return true;
         });
       }},
      {"TransferApprovalDialog", true,
       [](QWidget* p) -> QDialog* {
         return new llm::conversation::TransferApprovalDialog(QStringLiteral("report.pdf"), {}, p);
       }},
      {"NotificationDialog", false, [](QWidget* p) -> QDialog* { return new notification::NotificationDialog(p, {}); }},
      {"LawfulUseDialog", false,
       [](QWidget* p) -> QDialog* { return new llm::conversation::LawfulUseDialog(QStringLiteral("report.pdf"), p); }},
      {"FileChangesReviewDialog", false,
       [](QWidget* p) -> QDialog* { return new llm::conversation::FileChangesReviewDialog(changeset(), p); }},
      {"SoftwareInstallProgressDialog", false,
       [](QWidget* p) -> QDialog* {
         return new environment::SoftwareInstallProgressDialog(p, std::make_shared<environment::testing::FakeSoftwareGateway>(),
                                                               {.componentIds = {QStringLiteral("python")}});
       }},
      {"VoiceEnrollmentDialog", false,
       [](QWidget* p) -> QDialog* {
         return identity::VoiceEnrollmentDialog::open(p, core::services::ProfileIdentityScope{},
                                                      identity::VoiceIdentitySubjectKind::owner);
       }},
      {"SkillSecretInputDialog", false,
       [](QWidget* p) -> QDialog* {
         llm::SkillSecretInputRequirement requirement;
         requirement.skillTitle = QStringLiteral("Deploy");
         requirement.key = QStringLiteral("token");
         requirement.environmentName = QStringLiteral("TOKEN");
         return new llm::SkillSecretInputDialog(p, {requirement});
       }},
      {"SkillDependencyInspectionDialog", false,
       [](QWidget* p) -> QDialog* {
         return new llm::SkillDependencyInspectionDialog(p, {}, [](llm::SkillDependencyStatus) -> QCoro::Task<bool> {
           co_return false;
         });
       }},
      {"SkillPickerDialog", false, [](QWidget* p) -> QDialog* { return new llm::SkillPickerDialog(p, QStringLiteral("p1")); }},
      {"DiagnosticExportDialog", false, [](QWidget* p) -> QDialog* { return new llm::DiagnosticExportDialog(p); }},
      {"ProjectInboxDialog", false, [](QWidget* p) -> QDialog* { return new llm::ProjectInboxDialog(p, {}); }},
      {"ChatSettingsDialog", false, [](QWidget* p) -> QDialog* { return new llm::ChatSettingsDialog(p, {}); }},
      {"ProjectMemoryHistoryDialog", false,
       [](QWidget* p) -> QDialog* { return new llm::ProjectMemoryHistoryDialog(p, QStringLiteral("p1")); }},
      {"KnowledgeBasePickerDialog", false,
       [](QWidget* p) -> QDialog* { return new llm::KnowledgeBasePickerDialog(p, {}, {}); }},
      {"SystemTTSModelDownloadDialog", false,
       [](QWidget* p) -> QDialog* { return new llm::SystemTTSModelDownloadDialog(p, {}); }},
      {"MCPInstallPlanDialog", false,
       [](QWidget* p) -> QDialog* {
         llm::MCPServerInstallPlan plan;
         plan.marketId = QStringLiteral("fs");
         plan.displayName = QStringLiteral("Files");
         return new llm::MCPInstallPlanDialog(p, plan);
       }},
      {"GoalCompletionDialog", false, [](QWidget* p) -> QDialog* { return new llm::GoalCompletionDialog(p, {}); }},
      {"GoalEditorDialog", false, [](QWidget* p) -> QDialog* { return new llm::GoalEditorDialog(p, std::nullopt); }},
      {"ThreadCheckpointDialog", false, [](QWidget* p) -> QDialog* { return new llm::ThreadCheckpointDialog(p, {}); }},
      {"RunGuidanceDialog", false, [](QWidget* p) -> QDialog* { return new llm::RunGuidanceDialog(p); }},
      {"ThreadCollaborationDialog", false,
       [](QWidget* p) -> QDialog* { return new llm::ThreadCollaborationDialog(p, {}); }},
      {"FileReportDialog", false,
       [](QWidget* p) -> QDialog* {
         return new support::FileReportDialog(p, QStringLiteral("t1"), {QStringLiteral("peer-1")}, std::nullopt, nullptr);
       }},
      {"MeetingCreateDialog", false, [](QWidget* p) -> QDialog* { return new meeting::MeetingCreateDialog(p); }},
      {"SpeakerManagementDialog", false,
       [](QWidget* p) -> QDialog* { return new meeting::SpeakerManagementDialog(p, QStringLiteral("m1")); }},
      {"RegisterSpeakerDialog", false,
       [](QWidget* p) -> QDialog* { return new meeting::RegisterSpeakerDialog(p, QStringLiteral("m1"), {}); }},
      {"TranslationFileSavedDialog", false,
       [](QWidget* p) -> QDialog* {
         return translation::showTranslationFileSavedDialog(p, QStringLiteral("/home/u/notes_translated.md"));
       }},
      {"StitchFullscreenPreviewDialog", false,
       [](QWidget* p) -> QDialog* {
         return new image_tools::StitchFullscreenPreviewDialog(
             p, {.images = {{.path = QStringLiteral("/none.png"), .name = QStringLiteral("none.png"), .width = 4, .height = 3}}},
             nullptr);
       }},
      {"CreateProjectDialog", false, [](QWidget* p) -> QDialog* { return new voice_production::CreateProjectDialog(p); }},
      {"AddRoleDialog", false,
       [](QWidget* p) -> QDialog* { return new voice_production::AddRoleDialog(p, QStringLiteral("p1"), QStringLiteral("Lin")); }},
      {"AutoDetectRolesDialog", false,
       [](QWidget* p) -> QDialog* {
         return new voice_production::AutoDetectRolesDialog(p, QStringLiteral("p1"), QStringLiteral("c1"), std::nullopt, {});
       }},
      {"ImportRolesDialog", false,
       [](QWidget* p) -> QDialog* { return new voice_production::ImportRolesDialog(p, QStringLiteral("p1"), {}); }},
      {"RoleProfileSheet", false,
       [](QWidget* p) -> QDialog* {
         return new voice_production::RoleProfileSheet(p, QStringLiteral("p1"), voice_production::RoleInfo{QStringLiteral("Lin")});
       }},
      {"ImportChapterTextDialog", false,
       [](QWidget* p) -> QDialog* {
         return new voice_production::ImportChapterTextDialog(p, QStringLiteral("p1"), QStringLiteral("c1"), {});
       }},
      {"AnnotateConfigDialog", false,
       [](QWidget* p) -> QDialog* { return new voice_production::AnnotateConfigDialog(p, {}); }},
      {"AppDialog::info", false,
       [](QWidget* p) -> QDialog* { return core::widgets::AppDialog::info(p, QStringLiteral("t"), QStringLiteral("m")); }},
      {"AppDialog::confirm", false,
       [](QWidget* p) -> QDialog* {
         return core::widgets::AppDialog::confirm(p, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("Install"));
       }},
      {"AppDialog::confirmDanger", false,
       [](QWidget* p) -> QDialog* { return core::widgets::AppDialog::confirmDanger(p, QStringLiteral("t"), QStringLiteral("m")); }},
      {"AppDialog::confirmNamedDanger", false,
       [](QWidget* p) -> QDialog* {
         return core::widgets::AppDialog::confirmNamedDanger(p, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("n"),
                                                             QStringLiteral("name"), QStringLiteral("name_field"));
       }},
      {"SupportedFormatsDialog", false,
       [](QWidget* p) -> QDialog* {
         return new convert_tools::SupportedFormatsDialog(p, {{"PNG", "JPEG"}, {"MP4"}}, {QStringLiteral("图片"), QStringLiteral("视频")});
       }},
      {"DetectionFixPreviewDialog", false,
       [](QWidget* p) -> QDialog* {
         return new convert_tools::DetectionFixPreviewDialog(p, {{QStringLiteral("/d/a.png"), QStringLiteral("/d/a (1).jpg"), true}});
       }},
      {"DetectionConfigDialog", false, [](QWidget* p) -> QDialog* { return new convert_tools::DetectionConfigDialog(p, true); }},
  };
  for (const auto& c : cases) {
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
      const QStringList problems = press(c, key);
      EXPECT_TRUE(problems.isEmpty()) << c.name << " key " << key << ":\n  "
                                      << problems.join(QStringLiteral("\n  ")).toStdString();
    }
  }
}

}  // namespace
