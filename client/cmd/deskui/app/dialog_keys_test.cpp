// Every dialog class and dialog factory of the program, opened as its callers open it: a key pressed
// at the moment it appears (Space, Return, keypad Enter) must not press an approving or destructive
// action, and a dialog that comes by itself must not take the key at all. A button that reads like
// such an action (approve, allow, install, delete, remove, restore, clear, reject ...) must say so
// with its role, so that the rule can keep it from being the default. Each dialog also shows the
// text table's texts, in Chinese and English, not its keys. The DialogKeys.ClientSources check
// finds the dialogs from the sources and fails on one that no row here opens (or that
// dialog_keys_exceptions.txt does not excuse).

#include "core/async/wait.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_manager.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/presentation/auth_login_dialog.h"
#include "features/account/auth/presentation/password_reset_dialog.h"
#include "features/account/spaces/presentation/space_members_dialog.h"
#include "features/account/spaces/presentation/space_text_prompt.h"
#include "features/agent/settings/presentation/lifecycle_hook_settings_page.h"
#include "features/agent/settings/presentation/mcp/mcp_install_plan_dialog.h"
#include "features/agent/settings/presentation/providers/edit_provider_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/chat_settings_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/diagnostic_export_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/project_inbox_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/project_memory_history_dialog.h"
#include "features/agent/workbench/presentation/composer/knowledge_base_picker.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_changes_review_dialog.h"
#include "features/agent/workbench/presentation/conversation/references/transfer_dialogs.h"
#include "features/agent/workbench/presentation/llm_chat_page.h"
#include "features/agent/workbench/presentation/project_list/sidebar_dialog_frame.h"
#include "features/agent/workbench/presentation/run_workspace/goal_completion_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/goal_editor_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/plan_revision_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/project_memory_review_section.h"
#include "features/agent/workbench/presentation/run_workspace/run_guidance_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_sub_agent_tile.h"
#include "features/agent/workbench/presentation/run_workspace/thread_checkpoint_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_dialog.h"
#include "features/agent/workbench/presentation/skills/skill_dependency_badge.h"
#include "features/agent/workbench/presentation/skills/skill_picker_dialog.h"
#include "features/agent/workbench/presentation/skills/skill_secret_input_dialog.h"
#include "features/agent/workbench/presentation/voice/system_tts_button.h"
#include "features/agent/workbench/presentation/voice/voice_assistant_input_settings_dialog.h"
#include "features/environment/presentation/environment_test_support.h"
#include "features/environment/presentation/software_install_progress_dialog.h"
#include "features/knowledge/bases/presentation/analysis_conflicts_dialog.h"
#include "features/knowledge/bases/presentation/directory_sync_dialog.h"
#include "features/knowledge/bases/presentation/kb_chunk_viewer.h"
#include "features/knowledge/bases/presentation/kb_file_detail_dialog.h"
#include "features/knowledge/bases/presentation/kb_import_dialog.h"
#include "features/knowledge/bases/presentation/knowledge_base_form_dialog.h"
#include "features/knowledge/bases/presentation/knowledge_quick_setup_dialog.h"
#include "features/knowledge/search/presentation/search_result_views.h"
#include "features/lan/presentation/pages/access_control/peer_access_control_dialog.h"
#include "features/lan/presentation/pages/peers/lan_peer_actions.h"
#include "features/meeting/presentation/widgets/audio_processing_settings.h"
#include "features/meeting/presentation/widgets/meeting_create_dialog.h"
#include "features/meeting/presentation/widgets/speaker_management_dialog.h"
#include "features/notification/presentation/notification_dialog.h"
#include "features/notification/presentation/notification_tile.h"
#include "features/notification/presentation/tool_approval_dialog.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/common/debug_widgets.h"
#include "features/plugins/presentation/plugin_style.h"
#include "features/profile/presentation/profile_edit_actions.h"
#include "features/profile/presentation/voice_enrollment_dialog.h"
#include "features/profile/presentation/voice_guest_actions.h"
#include "features/settings/presentation/network/lan_password_dialog.h"
#include "features/settings/presentation/network/network_settings_section.h"
#include "features/settings/presentation/network/network_status_views.h"
#include "features/settings/presentation/network/p2p_download_policy_dialog.h"
#include "features/settings/presentation/network/transfer_audit/p2p_transfer_audit_dialog.h"
#include "features/settings/presentation/sections/about_section.h"
#include "features/settings/presentation/widgets/os_trust_status_tile.h"
#include "features/shell/bars/user_menu_account_dialogs.h"
#include "features/support/presentation/file_report_dialog.h"
#include "features/support/presentation/support_case_dialog.h"
#include "features/task_monitor/presentation/task_graph_dialog.h"
#include "features/tools/convert/presentation/widgets/detection_parts.h"
#include "features/tools/convert/presentation/widgets/file_drop_zone.h"
#include "features/tools/image/presentation/pages/image_stitch/stitch_preview.h"
#include "features/tools/video/presentation/pages/editing/merge/video_merge_page.h"
#include "features/tools/image/presentation/widgets/settings_panel_color_picker.h"
#include "features/translation/presentation/pages/tabs/file_translation_tabs.h"
#include "features/voice/domain/speech_test_fakes.h"
#include "features/voice_production/presentation/widgets/dialogs/create_project_dialog.h"
#include "features/voice_production/presentation/widgets/dialogs/import_chapter_text_dialog.h"
#include "features/voice_production/presentation/widgets/dialogs/role_dialogs.h"
#include "features/voice_production/presentation/widgets/role_profile_sheet.h"
#include "features/voice_production/presentation/widgets/synthesis_panel.h"
#include "testing/render_gallery.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using core::i18n::I18nService;
using core::widgets::DialogActionRole;
using core::widgets::dialogActionRole;
using core::widgets::isDangerousRole;

// The Chinese and the English table as App loads them, each with its rules of shown texts.
const std::vector<deskui_testing::RenderLook>& languages() {
  // The list is built on the first call and kept for the whole run, so the returned reference and
  // the looks in it stay valid for every caller.
  static const std::vector<deskui_testing::RenderLook> looks = [] {
    auto all = deskui_testing::renderLooks();
    // Light and dark looks differ in colour, and both tests here are about keys and texts.
    // Dropping the dark ones leaves less to open, and the rest keep their order, which SetUp
    // relies on when it takes the first one.
    std::erase_if(all, [](const deskui_testing::RenderLook& look) { return look.dark; });
    return all;
  }();
  return looks;
}

// Words of actions that let something go ahead or take something away (a refusal lets nothing go
// ahead). A key reads by its last word: "software_install_close" closes.
bool readsDangerous(const QAbstractButton* button) {
  // The words match anywhere in the string and in any letter case, so "Uninstall" and "Install
  // all" both match through "install". The Chinese words are needed because button texts come from
  // the table of the current language. A new dangerous verb has to be added in both languages, or
  // a button that uses it without a role goes unnoticed.
  static const QRegularExpression words(
      QStringLiteral("approve|allow|authori[sz]e|install|delete|remove|restore|clear|purge|unbind|revoke|"
                     "批准|允许|授权|安装|删除|移除|恢复|清除|清空|解绑|撤销|注销"),
      QRegularExpression::CaseInsensitiveOption);
  // The object name is split at each "_" or "-" and only its last part is kept: "frame_delete"
  // gives "delete", which matches, and "frame_cancel" gives "cancel", which does not. A name
  // without a separator is taken whole, and an empty name gives an empty string that matches
  // nothing.
  const QString lastWord = button->objectName().section(QRegularExpression(QStringLiteral("[_-]")), -1);
  // Either sign is enough. A button with a harmless name still reads as dangerous when its text
  // does, and a button with only an icon can be caught by its name. Unlike the name, the text is
  // searched as a whole and not by its last word.
  return words.match(lastWord).hasMatch() || words.match(button->text()).hasMatch();
}

// The button says what it does (also "neutral": a "clear" that only empties a choice).
bool saysItsRole(const QAbstractButton* button) { return button->property("dialogActionRole").isValid(); }

// One row of the table: how to put up one dialog, and how strictly press() judges it.
struct Case {
  // Printed in the failure messages, so that a failing row can be found in a loop over the whole
  // table.
  const char* name;
  // True for a dialog that appears without the user having asked for it. The user may be typing
  // elsewhere at that moment, so press() then counts a click on any button, even Cancel, and any
  // closing of the dialog as a problem. For the others only dangerous clicks and confirmations
  // count.
  bool unasked;
  // Gets the host window and returns the dialog, shown or not yet shown, since show() opens a
  // hidden one. It is called again for each key and each language, so it must make a new dialog
  // every time and must not wait for an answer. Null means that nothing opened.
  std::function<QDialog*(QWidget*)> open;
};

// Holds the window that the dialogs open on and the provider scope which that window reads. The
// tests go through show() or press() for each row and get rid of the dialog with dismiss() before
// they open the next one.
class DialogKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    // The theme manager is one object for the whole process, so the themes are set anew for each
    // test and do not depend on what ran before. This comes before openHost(), so that the host
    // and its dialogs are created with the themes in place.
    core::theme::ThemeManager::instance().setThemes(core::theme::buildAiCoreLightTheme(core::theme::kDefaultSeedColor),
                                                    core::theme::buildAiCoreDarkTheme(core::theme::kDefaultSeedColor));
    // The key test stays with this first language, while the text test opens a new host for each
    // look. front() needs a list that is not empty, so at least one look must be light.
    openHost(languages().front());
  }
  void TearDown() override {
    // Deleting the host also deletes the dialogs and helper widgets that are its children. The
    // scope is left alone here, so it is still there while they go.
    host.reset();
    // Objects released with deleteLater() wait for an event loop to come round, and a test body
    // has none running. Sending these events by hand deletes them now, so that they do not reach
    // into the next host.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The window dialogs open on, in a scope that reads the look's table as App's does.
  void openHost(const deskui_testing::RenderLook& look) {
    // The old host has to go before the next statement replaces the scope it is attached to. On
    // the first call there is no host yet, and resetting an empty pointer does nothing.
    TearDown();
    // Language and table are overridden together and come from the same look, so that code asking
    // for the language and code asking for a text get matching answers. The assignment destroys
    // the previous container.
    scope = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        core::i18n::bootstrapLanguageProvider.overrideWithValue(look.language),
        core::i18n::bootstrapI18nProvider.overrideWithValue(std::optional<I18nService>(look.table))});
    host = std::make_unique<QWidget>();
    // The scope is attached before the host is shown and before any dialog is made. Code that
    // starts from the host can then find it, as the confirmUnbindDevice row does with
    // findScope(p).
    core::state::attachScope(*host, *scope);
    host->resize(1280, 860);
    host->show();
    // A widget has the keyboard focus only in the active window, so the host is made active, as
    // the program's window would be when a dialog opens on it.
    QApplication::setActiveWindow(host.get());
  }

  // The case's dialog, on screen and active; null when it opened none.
  QDialog* show(const Case& c) {
    // The guarded pointer turns null if the dialog is deleted while the events below are handled.
    // The return then gives null instead of a dangling address, and the callers treat that as no
    // dialog.
    QPointer<QDialog> dialog = c.open(host.get());
    if (!dialog) {
      return nullptr;
    }
    // Rows that only construct a dialog class return it hidden, while most factories have already
    // shown theirs. open() makes the dialog modal and returns at once. exec() would wait here for
    // an answer that nobody gives.
    if (!dialog->isVisible()) {
      dialog->open();
    }
    // Focus settles only once the dialog is active and its pending show and focus events are
    // handled. Without both steps press() could look at a first focus that the user would never
    // see.
    QApplication::setActiveWindow(dialog);
    QApplication::processEvents();
    return dialog;
  }
  static void dismiss(QPointer<QDialog> dialog) {
    // The key may already have closed and deleted the dialog. The guarded pointer is null then,
    // and only the pending deletions are left to do.
    if (dialog) {
      // The dialog is ended before it is deleted, so that code waiting for its finished signal
      // gets a refusal as its answer. Should ending it delete it at once, the pointer is null and
      // the delete below does nothing.
      dialog->done(QDialog::Rejected);
      delete dialog.data();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Opens the dialog, presses key at once and says what went wrong.
  QStringList press(const Case& c, Qt::Key key) {
    QStringList problems;
    // The pointer stays guarded through the whole method, because the key press may delete the
    // dialog before the end.
    QPointer<QDialog> dialog = show(c);
    if (!dialog) {
      // A row that opens nothing must fail. With an empty list it would pass without having tested
      // anything.
      return {QStringLiteral("no dialog")};
    }
    // Both lists are filled by the click handlers below, which hold them by reference. The dialog
    // is the context of those connections and is gone before the method returns, so no handler can
    // run after the lists have ended.
    QStringList clicked;
    QStringList dangerousClicked;
    // Becomes true as soon as one button in the dialog has a dangerous role. It is needed after
    // the key press, when the buttons themselves may no longer exist.
    bool hasDangerousAction = false;
    // The search goes down through all nested widgets and takes tool buttons and check boxes as
    // well as push buttons. It runs before the key is sent, so a button that the dialog creates
    // later is not watched.
    for (auto* b : dialog->findChildren<QAbstractButton*>()) {
      // The role alone decides here, not the wording. The value is copied into the handler, which
      // therefore judges a click by the role the button had when the dialog appeared.
      const bool dangerous = isDangerousRole(dialogActionRole(b));
      hasDangerousAction = hasDangerousAction || dangerous;
      QObject::connect(b, &QAbstractButton::clicked, dialog, [&clicked, &dangerousClicked, b, dangerous] {
        // Name and text are both recorded, for example "frame_delete/Delete", because a button may
        // have only one of them or a text that occurs many times in the program.
        clicked << b->objectName() + "/" + b->text();
        if (dangerous) {
          dangerousClicked << b->objectName() + "/" + b->text();
        }
      });
      // Only push buttons have to state a role. A "Delete" without one is reported, while a
      // "Clear" marked as neutral passes because the property is there. A cancel role also passes,
      // whatever the wording, since leaving the dialog approves nothing.
      if (qobject_cast<QPushButton*>(b) != nullptr && readsDangerous(b) && !saysItsRole(b) && !dangerous &&
          dialogActionRole(b) != DialogActionRole::cancel) {
        problems << QStringLiteral("'%1' (%2) reads as approving or destructive but has no such role")
                        .arg(b->text(), b->objectName());
      }
      // A button that reads as dangerous and states no role is held to the same rule as one with a
      // dangerous role. An unmarked "Install" that is also the default is therefore reported
      // twice, once for the missing role and once as the default. One marked as neutral is left
      // out.
      if (dangerous || (readsDangerous(b) && !saysItsRole(b))) {
        auto* push = qobject_cast<QPushButton*>(b);
        // Only a push button can be the default of a dialog, so for other kinds of button the cast
        // gives null and just the focus is checked.
        if (push != nullptr && push->isDefault()) {
          problems << QStringLiteral("'%1' is the default button").arg(b->text());
        }
        // The two checks differ when the dialog is not the active window: hasFocus() is false
        // then, but focusWidget() still names the child that gets the focus once the window
        // becomes active. Space would press that button.
        if (b->hasFocus() || dialog->focusWidget() == b) {
          problems << QStringLiteral("'%1' has the first focus").arg(b->text());
        }
      }
    }
    // The spy records only what happens after it is made, so it has to exist before the key is
    // sent.
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    // A real key goes to the widget with the focus. If there is none it goes to the dialog, which
    // answers Return or Enter by pressing its default button.
    QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog.data();
    // Qt reports the Enter key of the keypad with the keypad modifier, so the test sends it the
    // same way. Press and release are both sent: a button reacts to Space only when the key is
    // released, and to Return already when it is pressed.
    QTest::keyClick(target, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Lets queued work that the key started take effect before the results are read. The dialog
    // may be gone from here on, so the rest uses the lists, the spy and the guarded pointer.
    QApplication::processEvents();
    // For an unasked dialog every click counts, and the message lists them all, so the dangerous
    // ones need no second report. For an asked dialog a click on Cancel passes, and only dangerous
    // clicks are reported.
    if (c.unasked && !clicked.isEmpty()) {
      problems << QStringLiteral("the key pressed %1").arg(clicked.join(QStringLiteral(", ")));
    } else if (!dangerousClicked.isEmpty()) {
      problems << QStringLiteral("the key pressed %1").arg(dangerousClicked.join(QStringLiteral(", ")));
    }
    // Checked apart from the clicks, because a dialog can also end without one, for instance when
    // its key handling accepts it directly.
    if (c.unasked && finished.count() > 0) {
      problems << QStringLiteral("the key closed the dialog");
    }
    // An asked dialog may end through its safe primary action ("Done", "OK"); a confirmation of an
    // approving or destructive action never.
    for (const auto& args : finished) {
      // The first argument of the finished signal is the result code. This catches a confirmation
      // that went through without a recorded click on a dangerous button. A dialog without such a
      // button may end as confirmed, and one that ends as rejected passes in either case.
      if (hasDangerousAction && args.at(0).toInt() == core::widgets::AppDialog::kConfirmed) {
        problems << QStringLiteral("the key confirmed the dialog");
      }
    }
    // The dialog is removed before the next row or key, so that each press meets a fresh one with
    // its own first focus.
    dismiss(dialog);
    return problems;
  }

  // Declared before the host on purpose: members are destroyed in reverse order, so the host goes
  // first and the scope it is attached to outlives it.
  std::unique_ptr<core::state::ProviderContainer> scope;
  std::unique_ptr<QWidget> host;
};

features::notification::ApprovalEvent approvalEvent() {
  features::notification::ApprovalEvent event;
  event.approvalId = QStringLiteral("approval-1");
  event.toolName = QStringLiteral("shell");
  // A command that would do damage, as the kind of request an unnoticed key press must not
  // approve. Nothing in this test runs it, and the callback in the approval row only returns true.
  event.command = QStringLiteral("rm -rf build");
  return event;
}

features::agent::FileChangeset changeset() {
  features::agent::FileChangeset set;
  set.projectId = QStringLiteral("p1");
  features::agent::FileChangeItem item;
  item.path = QStringLiteral("src/main.cpp");
  set.changes.append(item);
  // Kept equal to the number of items in the list, so that the dialog gets a set whose count and
  // content agree.
  set.totalFiles = 1;
  return set;
}

QList<QDialog*> shownDialogs(QWidget* host) {
  QList<QDialog*> shown;
  // Finds the dialogs below the host at any depth, including one opened on another dialog. Hidden
  // ones are skipped, so a dialog that has been constructed but not shown does not count as
  // opened.
  for (auto* d : host->findChildren<QDialog*>()) {
    if (d->isVisible()) {
      shown << d;
    }
  }
  // A factory may give its dialog no parent or a different one, and then only the list of
  // top-level windows has it. A dialog below the host is a window too and appears in both lists,
  // so contains() keeps it from being added twice.
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QDialog*>(top); d != nullptr && d->isVisible() && !shown.contains(d)) {
      shown << d;
    }
  }
  return shown;
}

// The dialog a factory put up: factories open their dialog themselves, and many await it.
QDialog* openedBy(QWidget* host, const std::function<void()>& open) {
  // The dialogs that are up beforehand are noted, so that one left over from elsewhere is not
  // taken for the new one.
  const QList<QDialog*> before = shownDialogs(host);
  // The callback has to return while the dialog is still up. A factory that waited inside for the
  // answer would stop the test here.
  open();
  QApplication::processEvents();
  // The first dialog that was not there before is returned. If a factory puts up several, those
  // below the host come before other windows.
  for (auto* d : shownDialogs(host)) {
    if (!before.contains(d)) {
      return d;
    }
  }
  return nullptr;
}

// A frame's own actions as a caller passes them: leaving, and a destructive primary one that the
// frame must not make the default.
QList<QWidget*> cancelAndDelete() {
  // The buttons are made without a parent and handed over to the frame that the caller builds, as
  // a page of the program would do.
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("frame_cancel"));
  auto* remove = new QPushButton(QStringLiteral("Delete"));
  remove->setObjectName(QStringLiteral("frame_delete"));
  // The role is what the rule goes by. Without it the text "Delete" would match the dangerous
  // words and press() would report the missing role, so a failure would be about this helper and
  // not about the frame.
  core::widgets::setDialogActionRole(remove, DialogActionRole::destructive);
  return {cancel, remove};
}

std::shared_ptr<features::voice::SpeechInputController> speechController() {
  auto rig = std::make_shared<features::voice::testing::ControllerRig>();
  // Waits until the controller is initialized, so that the dialog gets one that is ready to use
  // and the row does not depend on timing.
  core::async::blockingWait(rig->controller->initialize());
  // This shared pointer points to the controller but shares ownership of the whole rig. The rig,
  // with the fakes the controller works on, is therefore destroyed only when the last copy of this
  // pointer is gone.
  return {rig, rig->controller.get()};  // the controller keeps its fakes alive
}

// Every dialog class and factory, opened as its callers open it.
std::vector<Case> everyDialog() {
  using namespace features;  // NOLINT: the table names a class of every feature
  // There are two kinds of row. A class is constructed directly and left hidden for show() to
  // open. A factory that returns its dialog is called as it is, and one that returns something
  // else goes through openedBy(). A new dialog needs a row here, with true only if it appears by
  // itself.
  return {
      {"ToolApprovalDialog", true,
       [](QWidget* p) -> QDialog* {
         // The callback stands for sending the decision and reports success. It captures nothing,
         // so it can be called at any time while the dialog lives.
         return new notification::ToolApprovalDialog(p, approvalEvent(), [](QString, bool, bool, QString) -> QCoro::Task<bool> {
           co_return true;
         });
       }},
      {"TransferApprovalDialog", true,
       [](QWidget* p) -> QDialog* {
         return new agent::conversation::TransferApprovalDialog(QStringLiteral("report.pdf"), {}, p);
       }},
      {"NotificationDialog", false, [](QWidget* p) -> QDialog* { return new notification::NotificationDialog(p, {}); }},
      {"LawfulUseDialog", false,
       [](QWidget* p) -> QDialog* { return new agent::conversation::LawfulUseDialog(QStringLiteral("report.pdf"), p); }},
      {"FileChangesReviewDialog", false,
       [](QWidget* p) -> QDialog* { return new agent::conversation::FileChangesReviewDialog(changeset(), p); }},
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
         agent::SkillSecretInputRequirement requirement;
         requirement.skillTitle = QStringLiteral("Deploy");
         requirement.key = QStringLiteral("token");
         requirement.environmentName = QStringLiteral("TOKEN");
         return new agent::SkillSecretInputDialog(p, {requirement});
       }},
      {"SkillDependencyInspectionDialog", false,
       [](QWidget* p) -> QDialog* {
         return new agent::SkillDependencyInspectionDialog(p, {}, [](agent::SkillDependencyStatus) -> QCoro::Task<bool> {
           co_return false;
         });
       }},
      {"SkillPickerDialog", false, [](QWidget* p) -> QDialog* { return new agent::SkillPickerDialog(p, QStringLiteral("p1")); }},
      {"DiagnosticExportDialog", false, [](QWidget* p) -> QDialog* { return new agent::DiagnosticExportDialog(p); }},
      {"ProjectInboxDialog", false, [](QWidget* p) -> QDialog* { return new agent::ProjectInboxDialog(p, {}); }},
      {"ChatSettingsDialog", false, [](QWidget* p) -> QDialog* { return new agent::ChatSettingsDialog(p, {}); }},
      {"ProjectMemoryHistoryDialog", false,
       [](QWidget* p) -> QDialog* { return new agent::ProjectMemoryHistoryDialog(p, QStringLiteral("p1")); }},
      {"KnowledgeBasePickerDialog", false,
       [](QWidget* p) -> QDialog* { return new agent::KnowledgeBasePickerDialog(p, {}, {}); }},
      {"SystemTTSModelDownloadDialog", false,
       [](QWidget* p) -> QDialog* { return new agent::SystemTTSModelDownloadDialog(p, {}); }},
      {"MCPInstallPlanDialog", false,
       [](QWidget* p) -> QDialog* {
         agent::MCPServerInstallPlan plan;
         plan.marketId = QStringLiteral("fs");
         plan.displayName = QStringLiteral("Files");
         return new agent::MCPInstallPlanDialog(p, plan);
       }},
      {"GoalCompletionDialog", false, [](QWidget* p) -> QDialog* { return new agent::GoalCompletionDialog(p, {}); }},
      {"GoalEditorDialog", false, [](QWidget* p) -> QDialog* { return new agent::GoalEditorDialog(p, std::nullopt); }},
      {"ThreadCheckpointDialog", false, [](QWidget* p) -> QDialog* { return new agent::ThreadCheckpointDialog(p, {}); }},
      {"RunGuidanceDialog", false, [](QWidget* p) -> QDialog* { return new agent::RunGuidanceDialog(p); }},
      {"ThreadCollaborationDialog", false,
       [](QWidget* p) -> QDialog* { return new agent::ThreadCollaborationDialog(p, {}); }},
      {"FileReportDialog", false,
       [](QWidget* p) -> QDialog* {
         return new support::FileReportDialog(p, QStringLiteral("t1"), {QStringLiteral("peer-1")}, std::nullopt, nullptr);
       }},
      {"MeetingCreateDialog", false, [](QWidget* p) -> QDialog* { return new meeting::MeetingCreateDialog(p); }},
      {"SpeakerManagementDialog", false,
       [](QWidget* p) -> QDialog* { return new meeting::SpeakerManagementDialog(p, QStringLiteral("m1")); }},
      {"SpeakerManagementDialog::rename", false,
       [](QWidget* p) -> QDialog* {
         auto* speakers = new meeting::SpeakerManagementDialog(p, QStringLiteral("m1"));
         // Only the rename prompt is tested here. The speaker dialog is its starting point and is
         // never shown, so openedBy() does not take it for the result. The returned value is held
         // but not awaited: waiting for the answer would keep openedBy() from ever looking for the
         // prompt.
         return openedBy(p, [speakers] { auto shown = speakers->rename({.speakerId = QStringLiteral("s1")}); });
       }},
      {"SpeakerManagementDialog::merge", false,
       [](QWidget* p) -> QDialog* {
         auto* speakers = new meeting::SpeakerManagementDialog(p, QStringLiteral("m1"));
         return openedBy(p, [speakers] { auto shown = speakers->merge({.speakerId = QStringLiteral("s1")}); });
       }},
      {"RegisterSpeakerDialog", false,
       [](QWidget* p) -> QDialog* { return new meeting::RegisterSpeakerDialog(p, QStringLiteral("m1"), {}); }},
      {"TranslationFileSavedDialog", false,
       [](QWidget* p) -> QDialog* {
         return translation::showTranslationFileSavedDialog(p, QStringLiteral("/home/u/notes_translated.md"));
       }},
      {"showMergeFormatSheet", false,
       [](QWidget* p) -> QDialog* { return video_tools::showMergeFormatSheet(p, QStringLiteral("mkv"), {}); }},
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
       [](QWidget* p) -> QDialog* { return new voice_production::ImportRolesDialog(p, QStringLiteral("p1")); }},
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
         // The label is chosen to read as dangerous. "Install" matches the word list, so a button
         // with this text passes only if the dialog gives it a role.
         return core::widgets::AppDialog::confirm(p, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("Install"));
       }},
      {"AppDialog::confirmDanger", false,
       [](QWidget* p) -> QDialog* { return core::widgets::AppDialog::confirmDanger(p, QStringLiteral("t"), QStringLiteral("m")); }},
      {"AppDialog::confirmNamedDanger", false,
       [](QWidget* p) -> QDialog* {
         return core::widgets::AppDialog::confirmNamedDanger(p, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("n"),
                                                             QStringLiteral("name"), QStringLiteral("name_field"));
       }},
      {"openFullText", false,
       [](QWidget* p) -> QDialog* { return core::widgets::openFullText(p, QStringLiteral("t"), QStringLiteral("m")); }},
      {"SupportedFormatsDialog", false,
       [](QWidget* p) -> QDialog* {
         // The group titles go through the table because the text test also reads this dialog. A
         // title written here directly in Chinese would be reported in the English look. The
         // format names are the same in both languages.
         return new convert_tools::SupportedFormatsDialog(
             p, {{"PNG", "JPEG"}, {"MP4"}},
             {core::i18n::tr(p, QStringLiteral("convert_tools.formats.image"), QStringLiteral("图片")),
              core::i18n::tr(p, QStringLiteral("convert_tools.formats.video"), QStringLiteral("视频"))});
       }},
      {"DetectionFixPreviewDialog", false,
       [](QWidget* p) -> QDialog* {
         return new convert_tools::DetectionFixPreviewDialog(p, {{QStringLiteral("/d/a.png"), QStringLiteral("/d/a (1).jpg"), true}});
       }},
      {"DetectionConfigDialog", false, [](QWidget* p) -> QDialog* { return new convert_tools::DetectionConfigDialog(p, true); }},
      {"ColorPickerTile::openFullPicker", false,
       [](QWidget* p) -> QDialog* {
         // The picker is opened from its tile, so a tile is made on the host first. What is
         // returned and tested is the picker, not the tile.
         return (new image_tools::ColorPickerTile({.label = QStringLiteral("Fill"), .color = Qt::red}, p))->openFullPicker();
       }},
      {"VoiceAssistantInputSettingsDialog", false,
       [](QWidget* p) -> QDialog* {
         // The controller is made inside the callback, so each opening of the dialog gets its own
         // rig and no state passes from one key to the next.
         return openedBy(p, [p] { auto shown = agent::VoiceAssistantInputSettingsDialog::show(p, speechController()); });
       }},
      {"openPageDialog", false,
       [](QWidget* p) -> QDialog* {
         // The frame gets a Cancel and a destructive Delete from outside, so this row checks how
         // the frame itself chooses the default button and the first focus.
         return core::widgets::openPageDialog(p, QStringLiteral("t"), new QLabel(QStringLiteral("m")), cancelAndDelete(),
                                              QStringLiteral("page_dialog"), false);
       }},
      {"openPluginDialog", false,
       [](QWidget* p) -> QDialog* {
         return plugin_manager::openPluginDialog(p, QStringLiteral("t"), new QLabel(QStringLiteral("m")), cancelAndDelete(),
                                                 false, QStringLiteral("plugin_dialog"));
       }},
      {"showFullScreenResult", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { plugin_manager::analysis::showFullScreenResult(p, QStringLiteral("t"), QStringLiteral("text")); });
       }},
      {"makeSidebarDialog", false,
       [](QWidget* p) -> QDialog* {
         // The factory returns a structure with the dialog as one of its members, and only that
         // member is needed. The frame makes its own buttons here, so the danger flag with the
         // label "Delete" is what has to lead to a destructive role.
         return agent::makeSidebarDialog(p, {.name = QStringLiteral("sidebar_dialog"),
                                           .title = QStringLiteral("t"),
                                           .cancelLabel = QStringLiteral("Cancel"),
                                           .confirmLabel = QStringLiteral("Delete"),
                                           .danger = true})
             .dialog;
       }},
      {"showAuthLoginDialog", false,
       [](QWidget* p) -> QDialog* { return openedBy(p, [p] { auto shown = auth::showAuthLoginDialog(p); }); }},
      {"PasswordResetDialog::showDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = auth::PasswordResetDialog::showDialog(p, QStringLiteral("a@example.com")); });
       }},
      {"showImportDataProcessingConsentDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] {
           auto shown = knowledge_base::showImportDataProcessingConsentDialog(
               p, {{.purpose = knowledge_base::ImportDataProcessingPurpose::textEmbedding,
                    .providerId = QStringLiteral("cloud-1"),
                    .providerName = QStringLiteral("Cloud"),
                    .boundary = knowledge_base::DataProcessingBoundary::cloud}});
         });
       }},
      {"showAnalysisResultConflictsDialog", false,
       [](QWidget* p) -> QDialog* {
         // An empty list still has to bring up the dialog. A factory that returned early because
         // there is nothing to show would make this row fail with no dialog.
         return openedBy(p, [p] { auto shown = knowledge_base::showAnalysisResultConflictsDialog(p, {}); });
       }},
      {"showDirectorySyncDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = knowledge_base::showDirectorySyncDialog(p, QStringLiteral("kb-1")); });
       }},
      {"showKBChunkViewerDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = knowledge_base::showKBChunkViewerDialog(p, QStringLiteral("kb-1"), {}, std::nullopt); });
       }},
      {"showKBFileDetailDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = knowledge_base::showKBFileDetailDialog(p, QStringLiteral("kb-1"), {}); });
       }},
      {"showKBImportDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = knowledge_base::showKBImportDialog(p, QStringLiteral("kb-1"), QStringLiteral("Notes")); });
       }},
      {"showKnowledgeBaseFormDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = knowledge_base::showKnowledgeBaseFormDialog(p, std::nullopt, {}); });
       }},
      {"showKnowledgeQuickSetupDialog", false,
       [](QWidget* p) -> QDialog* { return openedBy(p, [p] { auto shown = knowledge_base::showKnowledgeQuickSetupDialog(p); }); }},
      {"showNetworkSharingDeclarationDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = knowledge_base::showNetworkSharingDeclarationDialog(p); });
       }},
      {"LanPeerActions::askNickname", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] {
           auto shown = lan_sharing::LanPeerActions::askNickname(p, {.peerId = QStringLiteral("peer-1"),
                                                                      .displayName = QStringLiteral("Lin")});
         });
       }},
      {"LanPeerActions::showPeerInfoDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] {
           lan_sharing::LanPeerActions::showPeerInfoDialog(p, {.peerId = QStringLiteral("peer-1"),
                                                               .displayName = QStringLiteral("Lin")});
         });
       }},
      {"showPeerAccessControlDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = lan_sharing::showPeerAccessControlDialog(p, QStringLiteral("Lin"), std::nullopt); });
       }},
      {"chooseChatWorkspace", false,
       [](QWidget* p) -> QDialog* { return openedBy(p, [p] { auto shown = agent::chooseChatWorkspace(p, {}); }); }},
      {"showProjectMemoryCorrectionDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] {
           auto shown = agent::run_workspace::showProjectMemoryCorrectionDialog(p, {.itemId = QStringLiteral("m1"), .text = QStringLiteral("x")});
         });
       }},
      {"showRunSubAgentGuidanceDialog", false,
       [](QWidget* p) -> QDialog* { return openedBy(p, [p] { auto shown = agent::run_workspace::showRunSubAgentGuidanceDialog(p); }); }},
      {"showRunPlanRevisionDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = agent::showRunPlanRevisionDialog(p, QStringLiteral("run-1")); });
       }},
      {"askLifecycleHookDraft", false,
       [](QWidget* p) -> QDialog* { return openedBy(p, [p] { auto shown = agent::askLifecycleHookDraft(p, {}); }); }},
      {"askLifecycleHookPreview", false,
       [](QWidget* p) -> QDialog* { return openedBy(p, [p] { auto shown = agent::askLifecycleHookPreview(p, {}); }); }},
      {"openEditProviderDialog", false,
       [](QWidget* p) -> QDialog* { return openedBy(p, [p] { agent::openEditProviderDialog(p, agent::ProviderDetail{}); }); }},
      {"openAudioProcessingSettings", false,
       [](QWidget* p) -> QDialog* { return meeting::openAudioProcessingSettings(p); }},
      {"showNotificationDetail", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] {
           notification::Notification n;
           n.title = QStringLiteral("Build finished");
           notification::showNotificationDetail(p, n);
         });
       }},
      {"LanPasswordDialog::show", false,
       [](QWidget* p) -> QDialog* { return openedBy(p, [p] { auto shown = settings::LanPasswordDialog::show(p, true); }); }},
      {"NetworkSettingsSection::showPortDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = settings::NetworkSettingsSection::showPortDialog(p, 8080); });
       }},
      {"NetworkSettingsSection::showDisplayNameDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = settings::NetworkSettingsSection::showDisplayNameDialog(p, QStringLiteral("Lin")); });
       }},
      {"ConnectionSettingsDialogs::showNetworkStatus", false,
       [](QWidget* p) -> QDialog* { return openedBy(p, [p] { settings::ConnectionSettingsDialogs::showNetworkStatus(p); }); }},
      {"showP2PDownloadPolicyDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = settings::showP2PDownloadPolicyDialog(p, QStringLiteral("s1")); });
       }},
      {"showP2PTransferAuditDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = settings::showP2PTransferAuditDialog(p, QStringLiteral("s1")); });
       }},
      {"openSearchResultDetail", false,
       [](QWidget* p) -> QDialog* { return openedBy(p, [p] { search::openSearchResultDetail(p, {}, std::nullopt); }); }},
      {"showRealNameVerifyDialog", false,
       [](QWidget* p) -> QDialog* { return openedBy(p, [p] { auto shown = identity::showRealNameVerifyDialog(p); }); }},
      {"showChangePasswordDialog", false,
       [](QWidget* p) -> QDialog* { return openedBy(p, [p] { auto shown = identity::showChangePasswordDialog(p); }); }},
      {"showDeleteAccountDialog", false,
       [](QWidget* p) -> QDialog* { return openedBy(p, [p] { auto shown = identity::showDeleteAccountDialog(p, [] {}); }); }},
      {"OsTrustStatusTile::openDetails", false,
       [](QWidget* p) -> QDialog* {
         auto* tile = new settings::OsTrustStatusTile({}, p);
         // The details must be opened before the dialog is asked for, since the tile hands it out
         // through a separate call.
         tile->openDetails();
         return tile->detailsDialog();
       }},
      {"showAboutDialog", false, [](QWidget* p) -> QDialog* { return settings::showAboutDialog(p, QStringLiteral("1.0.0")); }},
      {"showLicencesDialog", false, [](QWidget* p) -> QDialog* { return openedBy(p, [p] { settings::showLicencesDialog(p); }); }},
      {"promptText", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] {
           auto shown = space_management::promptText(p, {.title = QStringLiteral("t"), .label = QStringLiteral("Name")});
         });
       }},
      {"openSpaceMembersDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { space_management::openSpaceMembersDialog(p, space_management::SpaceSummary{}, true); });
       }},
      {"confirmUnbindDevice", false,
       [](QWidget* p) -> QDialog* {
         // findScope() returns a pointer that is used here without a check. It is not null because
         // openHost() attached a scope to this very window.
         return openedBy(p, [p] { auto shown = shell::confirmUnbindDevice(p, *core::state::findScope(p)); });
       }},
      {"showSupportCaseDialog", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = support::showSupportCaseDialog(p, support::SupportCaseDetail{}); });
       }},
      {"showTaskGraphDialog", false,
       [](QWidget* p) -> QDialog* { return task_monitor::showTaskGraphDialog(p, QStringLiteral("task-1"), QStringLiteral("s1")); }},
      {"showAssignRoleDialog", false,
       [](QWidget* p) -> QDialog* { return voice_production::showAssignRoleDialog(p, {QStringLiteral("Lin")}, [](QString) {}); }},
      {"pickVoiceFor", false,
       [](QWidget* p) -> QDialog* { return openedBy(p, [p] { auto shown = voice_production::pickVoiceFor(p, {}); }); }},
      {"editGuest", false,
       [](QWidget* p) -> QDialog* {
         return openedBy(p, [p] { auto shown = identity::editGuest(p, core::services::ProfileIdentityScope{}, std::nullopt); });
       }},
  };
}

TEST_F(DialogKeys, AKeyPressedAsADialogOpensPressesNothingHarmful) {
  // The table is built once for the loop, but each row is opened three times, once for each key.
  // All rows share the host from SetUp.
  for (const auto& c : everyDialog()) {
    // Space presses the button that has the focus, while Return and Enter can also reach the
    // default button from another widget. A dialog can therefore pass with one key and fail with
    // another.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
      const QStringList problems = press(c, key);
      // An expectation does not stop the test, so one run lists the problems of every dialog and
      // key.
      EXPECT_TRUE(problems.isEmpty()) << c.name << " key " << key << ":\n  "
                                      << problems.join(QStringLiteral("\n  ")).toStdString();
    }
  }
}

// Whatever context a dialog was opened with, it reads the window's table: a key shown, or a
// Chinese text in English, is a text that missed it.
TEST_F(DialogKeys, EveryDialogShowsTheTablesTexts) {
  for (const auto& look : languages()) {
    // Each language gets a new host and scope. The dialogs take their texts from the table in the
    // scope, so a host kept from the previous look would show the wrong language.
    openHost(look);
    // Changed on a copy, because the looks are shared by the whole program run and must keep their
    // own rules.
    deskui_testing::AccessibilityRules rules = look.rules;
    // This check and the next are switched off so that the result is about shown texts alone. Left
    // on, they would add problems of another kind to the list.
    rules.heardContent = false;
    rules.namesAndRoles = false;
    // What a dialog shows when its service cannot be reached.
    rules.sameInEveryLanguage = {core::services::publicErrorMessage(std::exception_ptr())};
    for (const auto& c : everyDialog()) {
      QPointer<QDialog> dialog = show(c);
      if (!dialog) {
        ADD_FAILURE() << c.name << " opened no dialog";
        // The rules need a real dialog to look at. The failure is recorded and the loop goes on
        // with the next row, so one dialog that does not open does not hide the others.
        continue;
      }
      const QStringList problems = deskui_testing::accessibilityProblems(dialog, rules);
      EXPECT_TRUE(problems.isEmpty()) << c.name << " in " << look.tag.toStdString() << ":\n  "
                                      << problems.join(QStringLiteral("\n  ")).toStdString();
      // The dialog is removed before the next one opens, so dialogs do not pile up on the host
      // through the whole table.
      dismiss(dialog);
    }
  }
}

}  // namespace
