// Renders the task sidebar (with pinned, project and recent sections, a pending reconciliation
// and a failed task list) and its dialogs (task rename, project rename, deletion choice, purge
// report, task manager, purge choice) offscreen in Simplified Chinese and English, light and
// dark, to PNG files under the build tree (project_list_renders/).

#include "core/i18n/i18n_providers.h"
#include "core/services/user_setting_store.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "core/widgets/responsive_dialog.h"
#include "features/agent/workbench/presentation/project_list/project_deletion_dialogs.h"
#include "features/agent/workbench/presentation/project_list/project_list.h"
#include "features/agent/workbench/presentation/project_list/sidebar_task_actions.h"
#include "features/agent/workbench/presentation/project_list/testing/sidebar_fixture.h"
#include "features/agent/workbench/presentation/project_list/workspace_settings_button.h"
#include "features/agent/workbench/presentation/thread_lifecycle/thread_lifecycle_dialog.h"
#include "testing/accessibility_walk.h"
#include "testing/render_gallery.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace features::agent {
namespace {

using testing::sidebarProject;
using testing::task;

using Panel = deskui_testing::RenderPanel;

// The node agent's settings as the pictures show them: a workspace root that is set.
class ShownWorkspaceRoot final : public core::services::UserSettingsAccess {
 public:
  // Answers with the same path whatever key is asked for, so the workspace dialog has a root to
  // show.
  QCoro::Task<std::optional<QString>> getSetting(QString) override {
    co_return std::optional<QString>(QStringLiteral("/home/ana/agent-workspace"));
  }
  // Discards the value, so a picture cannot depend on something stored earlier.
  QCoro::Task<void> storeSetting(QString, QString) override { co_return; }
};

// PROJECT_LIST_RENDER_DIR must be defined by the build as a string literal, since QStringLiteral
// accepts nothing else.
void save(QWidget& host, const QString& name, QWidget* dialog, const deskui_testing::AccessibilityRules& rules) {
  deskui_testing::saveRender(host, dialog, QStringLiteral(PROJECT_LIST_RENDER_DIR), name, rules);
}

// Takes the thread by value and returns the changed copy, so calls can be nested inside the
// project table below.
ChatThread status(ChatThread t, ThreadRunStatus s, int unread = 0, bool pinned = false) {
  t.status = s;
  t.unreadCollaborationCount = unread;
  t.isPinned = pinned;
  if (pinned) t.pinnedAt = QDateTime::fromSecsSinceEpoch(1'800'000'000);
  // The time comes from the length of the thread id and not from the clock, so it is the same on
  // every run. The id q3 has two characters and gives 1'799'000'120; charts and review have six
  // each and share 1'799'000'360.
  t.updatedAt = QDateTime::fromSecsSinceEpoch(1'799'000'000 + t.threadId.size() * 60);
  return t;
}

TEST(ProjectListRender, SidebarAndDialogsInBothLanguagesAndThemes) {
  for (const auto& look : deskui_testing::renderLooks()) {
    // Sets the default for the whole process, so that code which formats with a default QLocale
    // follows the language of this look.
    QLocale::setDefault(look.locale);
    const auto& table = look.table;
    const auto& rules = look.rules;
    const auto& theme = look.theme;
    const QString& suffix = look.suffix;
    auto reports = sidebarProject("reports", "Quarterly reports", "/home/ana/reports");
    reports.workspace.ownership = WorkspaceOwnership::managed;
    reports.workspace.gitEnabled = true;
    reports.workspace.gitState = WorkspaceGitState::dirty;
    reports.workspace.currentBranch = "main";
    reports.workspace.changedFiles = 3;
    // This project has no tasks and its task list is made to fail further down, which brings the
    // error row into the pictures.
    auto site = sidebarProject("site", "Company website");
    site.messageCount = 12;
    const QList<std::pair<ChatProject, QList<ChatThread>>> projects{
        {reports,
         {status(task("reports", "q3", "Summarise the Q3 figures"), ThreadRunStatus::active, 0, true),
          status(task("reports", "charts", "Draw the revenue charts"), ThreadRunStatus::waitingUser, 2),
          status(task("reports", "review", "Review the board memo before Friday's meeting"), ThreadRunStatus::failed)}},
        {site, {}},
        {sidebarProject("notes", "Research notes", "/home/ana/notes/"),
         {status(task("notes", "interviews", "Interview themes"), ThreadRunStatus::completed)}}};
    // One picture: the file name and the step that opens its dialog. A null result means that the
    // caller should look for an open dialog itself.
    struct Shot {
      const char* name;
      std::function<QWidget*(QWidget& host, testing::SidebarHarness& h)> drive;
    } const shots[] = {
        {"sidebar", [](QWidget&, testing::SidebarHarness&) -> QWidget* { return nullptr; }},
        {"dialog_task_rename",
         [](QWidget& host, testing::SidebarHarness&) -> QWidget* {
           showTaskRenameDialog(&host, QStringLiteral("Summarise the Q3 figures"));
           // The dialog is looked up by object name, as the result of the call above is not used.
           return testing::SidebarHarness::dialog("llm_thread_rename");
         }},
        {"dialog_project_rename",
         [&](QWidget& host, testing::SidebarHarness&) -> QWidget* { return showProjectRenameDialog(&host, reports); }},
        {"dialog_delete_files",
         [&](QWidget& host, testing::SidebarHarness&) -> QWidget* {
           return ProjectDeletionDispositionDialog::open(&host, reports);
         }},
        {"dialog_purge_report",
         [](QWidget& host, testing::SidebarHarness&) -> QWidget* {
           return ProjectPurgeResultDialog::open(
               &host, ProjectPurgeReport{.status = ProjectPurgeStatus::partial,
                                         .projectId = "reports",
                                         .resources = {{.kind = 1, .outcome = 2}, {.kind = 5, .outcome = 6}},
                                         .blockers = {{.kind = 1, .count = 1}},
                                         .retryRequired = true});
         }},
        {"dialog_task_manager",
         [&](QWidget& host, testing::SidebarHarness& h) -> QWidget* {
           auto archived = task("reports", "old", "Last year's figures");
           archived.lifecycle = ThreadLifecycle::archived;
           archived.messageCount = 9;
           // Gives the task manager the same tasks that the sidebar shows for the first project.
           h.lifecycle->byFilter[0] = projects[0].second;
           // The dereference needs a current project, which h.load sets up by being given the id
           // reports.
           return ThreadLifecycleDialog::open(&host, *currentProjectValue(h.session.container.read(currentProjectProvider)));
         }},
        {"dialog_workspace",
         [](QWidget& host, testing::SidebarHarness&) -> QWidget* {
           showLLMWorkspaceDialog(&host);
           // Null is returned although a dialog was opened; the search after drive finds it.
           return nullptr;
         }},
        {"dialog_purge",
         [](QWidget& host, testing::SidebarHarness&) -> QWidget* {
           auto gone = task("reports", "old", "Last year's figures");
           gone.lifecycle = ThreadLifecycle::deleted;
           return ThreadPurgeDialog::open(&host, gone);
         }},
    };
    for (const auto& shot : shots) {
      // A new harness for each picture, so that what one dialog changes does not show up in the
      // next.
      testing::SidebarHarness h;
      h.load(projects, "reports");
      // Set before the widgets are created, so that the first load of this task list already
      // fails.
      h.session.fakes.threads->userThreadFailures = {"site"};
      // A pending entry gives the banner above the list something to show.
      h.session.container.read(threadLifecyclePendingReconciliationsProvider.notifier())
          .put({.thread = task("notes", "interviews", "Interview themes"),
                .action = ThreadLifecycleAction::archive,
                .committedSequence = 1});
      // Layers the language, settings and folder services over the harness container. The widgets
      // read through this scope and get everything else from the harness.
      core::state::ProviderContainer scope(
          h.session.container,
          {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(table)),
           core::services::userSettingsAccessProvider.overrideWithValue(std::make_shared<ShownWorkspaceRoot>()),
           workspaceSettingsServicesProvider.overrideWithValue(WorkspaceSettingsServices{
               .pickDirectory = [](QWidget*, QString) { return std::optional<QString>(); },
               .openDirectory = [](QString) {}})});
      // Declared after h and scope, so it is destroyed before them and its widgets are gone before
      // the containers they read from.
      Panel host;
      // Theme and scope are attached before the sidebar is added, so its widgets find both when
      // they first update.
      core::theme::ThemeScope::set(&host, theme);
      core::state::attachScope(host, scope);
      auto* row = new QHBoxLayout(&host);
      row->setContentsMargins(0, 0, 0, 0);
      // Created without a parent; the layout of host adopts it below, as stack does with the
      // header and the list.
      auto* column = new QWidget;
      // The sidebar takes 300 of the 960 pixels, and the stretch leaves the rest of the host
      // empty.
      column->setFixedWidth(300);
      auto* stack = new QVBoxLayout(column);
      stack->setContentsMargins(0, 0, 0, 0);
      stack->addWidget(new TaskSidebarHeader([] {}, [] {}));
      stack->addWidget(new ProjectList([] {}), 1);
      row->addWidget(column);
      row->addStretch(1);
      host.resize(960, 720);
      host.show();
      // Lets the pending loads and updates run, so that drive starts from a filled sidebar.
      h.spin();
      QWidget* dialog = shot.drive(host, h);
      // Runs the event loop again, so that an opened dialog can load and lay itself out before it
      // is saved.
      h.spin();
      // Covers the steps that return null. For the plain sidebar no dialog has been opened.
      if (dialog == nullptr) dialog = testing::SidebarHarness::dialog({});
      // The suffix of the look keeps the files apart, so the same shot is saved once per language
      // and theme.
      save(host, QString::fromLatin1(shot.name) + QLatin1Char('_') + suffix, dialog, rules);
      // deleteLater needs the event loop, so the spin that follows removes the dialog while host
      // and the containers still exist.
      if (dialog) dialog->deleteLater();
      h.spin();
    }
  }
}

}  // namespace
}  // namespace features::agent
