/*
 * Opens the chat page in a harness of fakes and checks what it shows, focuses or records. The
 * usual order is to fill the fakes and providers, open the page at a pixel size, act through a
 * click, a provider write or a page method, call settle so that pending updates reach the widgets,
 * and then assert. Widgets are looked up by object name under the host. Dialogs are top-level
 * windows, so the helpers search the application for them, and tests close what they opened so
 * that a later lookup doesn't meet an old dialog.
 */
#include "core/access/permission_blocked_view.h"
#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/widgets/feature_guide_card.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/chat_dialogs/thread_breadcrumb.h"
#include "features/agent/workbench/presentation/chat_page/testing/chat_page_fixture.h"
#include "features/agent/workbench/presentation/chat_page_factory.h"
#include "features/agent/workbench/presentation/chat_page_parts.h"
#include "features/agent/workbench/presentation/composer/chat_input.h"
#include "features/agent/workbench/presentation/llm_chat_page.h"
#include "features/agent/workbench/presentation/run_workspace/run_guidance_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_openers.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_panel.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_demo.h"
#include "features/agent/workbench/presentation/toolbar/chat_toolbar_part.h"
#include "features/agent/workbench/presentation/toolbar/llm_chat_toolbar.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <tuple>

namespace features::agent {
namespace {

using run_workspace::RunWorkspacePanel;
using testing::ChatPageHarness;
using testing::projectNamed;

// The one configured provider for the new-project flow; its id must come back in the created
// project.
ProviderDetail provider() {
  ProviderDetail p;
  p.providerId = QStringLiteral("local-llm");
  p.name = QStringLiteral("Local");
  return p;
}

// Returns the first visible top-level dialog, or null when there is none. An empty name matches
// any dialog, so a caller that gives no name has to make sure no other dialog is still open.
QDialog* visibleDialog(const QString& name = {}) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(w);
    if (dialog && dialog->isVisible() && (name.isEmpty() || dialog->objectName() == name)) return dialog;
  }
  return nullptr;
}

// Rejects every visible dialog, which takes the cancel path of its flow, then runs the event loop
// once so that queued reactions to the closing are handled before the test goes on.
void closeDialogs() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
  }
  QApplication::processEvents();
}

// True when at least one run panel under the host would be visible if the host were shown.
// isVisibleTo looks at hidden ancestors up to the host, so a panel that exists inside a hidden
// container counts as not shown.
bool panelShown(ChatPageHarness& h) {
  for (auto* panel : h.host.findChildren<RunWorkspacePanel*>()) {
    if (panel->isVisibleTo(&h.host)) return true;
  }
  return false;
}

// A prompt given at opening becomes the composer's text as it is, and no prompt leaves the
// composer empty. A new harness for each case keeps the first draft from reaching the second.
TEST(ChatPage, PromptPrefillsTheComposer) {
  struct Case {
    std::optional<QString> prompt;
    QString text;
  } const cases[] = {{QStringLiteral("整理本周的会议纪要"), QStringLiteral("整理本周的会议纪要")}, {std::nullopt, QString()}};
  for (const auto& c : cases) {
    ChatPageHarness h;
    auto& page = h.open(1200, 800, c.prompt);
    ASSERT_NE(page.composer(), nullptr);
    EXPECT_EQ(page.composer()->textField()->toPlainText(), c.text);
  }
}

// At 1400 px with a run present, both the sidebar and the run workspace fit beside the
// conversation. The button that opens the sheet must then be absent, since the same panel is
// already on the page.
TEST(ChatPage, WideRunIsDockedAndOffersNoSheet) {
  ChatPageHarness h;
  run_workspace::testing::fillDemoRun(*h.data, h.session.clock.now());
  auto& page = h.open(1400, 900);
  EXPECT_TRUE(page.layoutDecision().sidebarDocked);
  EXPECT_TRUE(page.layoutDecision().dockRunWorkspace);
  EXPECT_TRUE(panelShown(h));
  EXPECT_EQ(h.find(QStringLiteral("llm_open_run_workspace")), nullptr);
  auto* guide = h.find<core::widgets::FeatureGuideCard>(QStringLiteral("llm_workspace_guide"));
  // Both outcomes are accepted, a card that was not built and one that was built but hidden,
  // because the user sees the same thing.
  EXPECT_TRUE(guide == nullptr || !guide->isVisibleTo(&h.host));
  // The sidebar toggle hides and shows the docked sidebar.
  auto* dock = h.find(QStringLiteral("llm_sidebar_dock"));
  ASSERT_NE(dock, nullptr);
  EXPECT_TRUE(dock->isVisibleTo(&h.host));
  h.find<QToolButton>(QStringLiteral("llm_sidebar_toggle"))->click();
  h.settle();
  EXPECT_FALSE(dock->isVisibleTo(&h.host));
  h.find<QToolButton>(QStringLiteral("llm_sidebar_toggle"))->click();
  h.settle();
  EXPECT_TRUE(dock->isVisibleTo(&h.host));
}

// 1000 px with the app's sidebar expanded leaves the page under 900: the toggle shows the list in the
// drawer instead of doing nothing.
TEST(ChatPage, ANarrowPageInAWideWindowShowsTheListInTheDrawer) {
  ChatPageHarness h;
  auto& page = h.open(1000, 660);
  // What the app's expanded sidebar leaves of a 1000 px window.
  page.setMaximumWidth(760);
  h.settle();
  // Guards the setup: the host is still 1000 px wide, so the checks below mean something only if
  // the page itself has dropped under 900.
  ASSERT_LT(page.width(), 900);
  EXPECT_FALSE(page.layoutDecision().sidebarDocked);
  h.find<QToolButton>(QStringLiteral("llm_sidebar_toggle"))->click();
  h.settle();
  ASSERT_TRUE(page.isDrawerOpen());
  auto* panel = h.find(QStringLiteral("llm_sidebar_drawer_panel"));
  // Zero width would be an open drawer with nothing to see, and more than the page width would cut
  // the list off.
  EXPECT_GT(panel->width(), 0);
  EXPECT_LE(panel->width(), page.width());
}

// Walks one page through the narrow layout and back to the wide one: drawer opened and closed by
// key, sheet opened and closed, then a resize that docks everything again. The steps share one
// page on purpose, so state left by the drawer or the sheet would show up after the widening.
TEST(ChatPage, NarrowPageUsesTheDrawerAndTheSheet) {
  ChatPageHarness h;
  run_workspace::testing::fillDemoRun(*h.data, h.session.clock.now());
  auto& page = h.open(800, 700);
  EXPECT_FALSE(page.layoutDecision().sidebarDocked);
  EXPECT_FALSE(panelShown(h));
  auto* toggle = h.find<QToolButton>(QStringLiteral("llm_sidebar_toggle"));
  ASSERT_NE(toggle, nullptr);
  toggle->click();
  h.settle();
  ASSERT_TRUE(page.isDrawerOpen());
  EXPECT_EQ(h.find(QStringLiteral("llm_sidebar_drawer_panel"))->width(), 240);
  auto* drawer = h.find(QStringLiteral("llm_sidebar_drawer"));
  // Escape is sent straight to the drawer widget, so the test doesn't depend on which widget has
  // the keyboard focus at that moment.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(drawer, &escape);
  h.settle();
  EXPECT_FALSE(page.isDrawerOpen());
  // Closing the drawer has to hand the focus back to the button that opened it, or a keyboard user
  // would lose their place.
  EXPECT_EQ(page.sidebarTrigger(), QPointer<QWidget>(h.find(QStringLiteral("llm_sidebar_toggle"))).data());
  EXPECT_TRUE(page.sidebarTrigger()->hasFocus() || QApplication::focusWidget() == page.sidebarTrigger());

  // The run workspace opens in the sheet at 88 % of the height.
  auto* open = h.find<QToolButton>(QStringLiteral("llm_open_run_workspace"));
  ASSERT_NE(open, nullptr);
  open->click();
  h.settle();
  ASSERT_NE(page.runWorkspaceSheet(), nullptr);
  // 88 % of the 700 px page height: 700 * 0.88 = 616.
  EXPECT_EQ(page.runWorkspaceSheet()->height(), 616);
  // It lies over the page alone, never over the rest of the window.
  EXPECT_TRUE(QRect(page.mapToGlobal(QPoint(0, 0)), page.size()).contains(page.runWorkspaceSheet()->geometry()));
  EXPECT_NE(page.runWorkspaceSheet()->findChild<RunWorkspacePanel*>(), nullptr);
  // The sheet is closed before the window is widened, so the panel found afterwards is the docked
  // one.
  page.runWorkspaceSheet()->close();
  h.settle();

  // Widening the window drops the drawer and docks the sidebar and the run workspace.
  h.resize(1500, 900);
  EXPECT_TRUE(page.layoutDecision().sidebarDocked);
  EXPECT_TRUE(panelShown(h));
  EXPECT_EQ(h.find(QStringLiteral("llm_open_run_workspace")), nullptr);
}

// The files panel and the run workspace compete for the same side of the page, and the files panel
// wins even while a run exists. Closing it gives the place back to the run.
TEST(ChatPage, FilesPanelReplacesTheRunWorkspace) {
  ChatPageHarness h;
  run_workspace::testing::fillDemoRun(*h.data, h.session.clock.now());
  // Set before the page is opened, so the first layout already has to choose between the two
  // panels.
  h.session.container.read(chatProjectFilesVisibleProvider.notifier()).setState(true);
  auto& page = h.open(1400, 900);
  EXPECT_EQ(page.layoutDecision().sidePanel, ChatSidePanel::files);
  EXPECT_FALSE(panelShown(h));
  EXPECT_EQ(h.find(QStringLiteral("llm_open_run_workspace")), nullptr);
  auto* guide = h.find<core::widgets::FeatureGuideCard>(QStringLiteral("llm_workspace_guide"));
  ASSERT_NE(guide, nullptr);
  // With the run panel off the page the how-to card is shown, although the run data is there;
  // compare the wide docked case, where the card must not be visible.
  EXPECT_TRUE(guide->isVisibleTo(&h.host));
  ASSERT_NE(h.find(QStringLiteral("llm_session_files_panel")), nullptr);
  h.find<QToolButton>(QStringLiteral("llm_session_files_close"))->click();
  h.settle();
  // The close button has to write the shared provider, not just hide the widget; otherwise the
  // state would still say the panel is open.
  EXPECT_FALSE(h.session.container.read(chatProjectFilesVisibleProvider));
  EXPECT_TRUE(panelShown(h));
}

// Guards against rebuilding widgets when only their data changed. A rebuilt composer would lose
// the draft, the cursor and the focus, and rebuilt bars or rows would lose focus as well.
TEST(ChatPage, ARenameAndTheFilesPanelKeepTheBarsTheRowsAndTheDraft) {
  ChatPageHarness h;
  const ChatProject project = projectNamed(QStringLiteral("p1"), QStringLiteral("Notes"));
  h.seedProjects({project});
  auto& page = h.open(1400, 900);
  h.session.container.read(currentProjectProvider.notifier()).setProject(project);
  h.settle();
  // QPointer becomes null when its widget is deleted, so a bar or row that was thrown away is
  // noticed without touching freed memory.
  QPointer<QWidget> toolbar = h.find(QStringLiteral("llm_chat_toolbar"));
  QPointer<QWidget> crumb = h.find(QStringLiteral("llm_thread_breadcrumb"));
  QPointer<QWidget> row = h.find(QStringLiteral("llm_sidebar_project_p1"));
  ASSERT_TRUE(toolbar && crumb && row);
  // Qt reports a focus widget only for the active window, so without this the focus checks further
  // down could not hold.
  QApplication::setActiveWindow(&h.host);
  QPointer<QWidget> field = page.composer()->textField();
  field->setFocus();
  page.composer()->textField()->setPlainText(QStringLiteral("half a sentence"));

  ChatProject renamed = project;
  renamed.title = QStringLiteral("Meeting notes");
  // The list and the current project hold separate values, so a rename is written to both. The
  // sidebar row and the toolbar title are then checked for the new title.
  h.session.container.read(projectListProvider.notifier()).upsertProject(renamed);
  h.session.container.read(currentProjectProvider.notifier()).setProject(renamed);
  h.settle();
  ASSERT_TRUE(toolbar && crumb && row);
  // A live old widget is not enough, since a second one could have been built next to it; the
  // lookup by name must still lead to the same object.
  EXPECT_EQ(h.find(QStringLiteral("llm_chat_toolbar")), toolbar.data());
  EXPECT_EQ(h.find<QLabel>(QStringLiteral("llm_chat_toolbar_title"))->text(), renamed.title);
  EXPECT_EQ(h.find(QStringLiteral("llm_thread_breadcrumb")), crumb.data());
  EXPECT_EQ(h.find<QPushButton>(QStringLiteral("llm_sidebar_project_p1")), row.data());
  EXPECT_EQ(static_cast<QPushButton*>(row.data())->text(), renamed.title);

  // The conversation moves beside the files panel: the draft keeps its text and the focus.
  h.session.container.read(chatProjectFilesVisibleProvider.notifier()).setState(true);
  h.settle();
  ASSERT_EQ(page.layoutDecision().sidePanel, ChatSidePanel::files);
  // Null here would mean the text field was destroyed while the conversation changed its place,
  // even if a new field had been given the same text.
  ASSERT_TRUE(field);
  EXPECT_EQ(page.composer()->textField()->toPlainText(), QStringLiteral("half a sentence"));
  EXPECT_EQ(QApplication::focusWidget(), field.data());
}

// The toolbar and breadcrumb of the app in place of the plain ones.
ChatPageParts appBars() {
  ChatPageParts parts;
  parts.toolbar = [](const ChatToolbarInputs& in, QWidget* parent) -> QWidget* {
    auto* toolbar = new LLMChatToolbar(parent);
    showToolbarInputs(*toolbar, in);
    return toolbar;
  };
  // Goes with the factory above: the factory builds the bar once, and this refreshes the existing
  // one when its inputs change, which is what lets the same toolbar survive a rename.
  parts.updateToolbar = updateToolbarPart;
  parts.breadcrumb = [](const ChatBreadcrumbInputs& in, QWidget* parent) -> QWidget* {
    auto* crumb = new ThreadBreadcrumb(parent);
    crumb->setProject(in.project);
    return crumb;
  };
  parts.updateBreadcrumb = updateBreadcrumbPart;
  return parts;
}

// The same promise as for the plain bars, now with the app's own toolbar and breadcrumb, and
// through two more changes: another thread in the same project, and a resize that undocks the
// sidebar. The field focused at the start must still have the focus at the end.
TEST(ChatPage, TheAppBarsStayThroughARenameAThreadAndADockingChange) {
  ChatPageHarness h;
  run_workspace::testing::fillDemoRun(*h.data, h.session.clock.now());
  ChatProject project = projectNamed(QStringLiteral("p1"), QStringLiteral("Notes"));
  project.threadId = QStringLiteral("t1");
  h.seedProjects({project});
  auto& page = h.open(1400, 900, std::nullopt, appBars());
  h.session.container.read(currentProjectProvider.notifier()).setProject(project);
  h.settle();
  QPointer<LLMChatToolbar> toolbar = h.host.findChild<LLMChatToolbar*>();
  QPointer<ThreadBreadcrumb> crumb = h.host.findChild<ThreadBreadcrumb*>();
  ASSERT_TRUE(toolbar && crumb);
  QApplication::setActiveWindow(&h.host);
  QPointer<QWidget> field = page.composer()->textField();
  field->setFocus();
  page.composer()->textField()->setPlainText(QStringLiteral("half a sentence"));

  ChatProject renamed = project;
  renamed.title = QStringLiteral("Meeting notes");
  h.session.container.read(projectListProvider.notifier()).upsertProject(renamed);
  h.session.container.read(currentProjectProvider.notifier()).setProject(renamed);
  h.settle();
  ASSERT_TRUE(toolbar && crumb);
  EXPECT_EQ(h.host.findChild<LLMChatToolbar*>(), toolbar.data());
  // The title is read through its accessible name, so the check covers what a screen reader is
  // told.
  EXPECT_EQ(toolbar->titleLabel()->accessibleName(), renamed.title);
  EXPECT_EQ(h.host.findChild<ThreadBreadcrumb*>(), crumb.data());
  EXPECT_EQ(QApplication::focusWidget(), field.data());

  // Only the thread changes here; project id and title stay, so the breadcrumb has to take the new
  // thread without being replaced.
  renamed.threadId = QStringLiteral("t2");
  h.session.container.read(currentProjectProvider.notifier()).setProject(renamed);
  h.settle();
  EXPECT_EQ(h.host.findChild<ThreadBreadcrumb*>(), crumb.data());
  EXPECT_EQ(QApplication::focusWidget(), field.data());

  // Narrow: the sidebar goes into the drawer and the run workspace into the sheet, on the same bar.
  auto* open = toolbar->findChild<QToolButton*>(QStringLiteral("llm_open_run_workspace"));
  ASSERT_NE(open, nullptr);
  // This toolbar keeps the button and hides it while the run workspace is docked, so the test
  // checks visibility where the plain toolbar's tests check for a missing widget.
  EXPECT_FALSE(open->isVisibleTo(&h.host));
  h.resize(800, 700);
  ASSERT_FALSE(page.layoutDecision().sidebarDocked);
  ASSERT_TRUE(toolbar);
  EXPECT_EQ(h.host.findChild<LLMChatToolbar*>(), toolbar.data());
  EXPECT_TRUE(open->isVisibleTo(&h.host));
  // After the resize the page must know this toolbar's own toggle as the sidebar trigger, though
  // its object name differs from the one in the plain toolbar.
  EXPECT_EQ(page.sidebarTrigger(), toolbar->findChild<QToolButton*>(QStringLiteral("llm_task_sidebar_toggle")));
  EXPECT_EQ(page.composer()->textField()->toPlainText(), QStringLiteral("half a sentence"));
  EXPECT_EQ(QApplication::focusWidget(), field.data());
}

// Two pages side by side, each made with its own toolbar and sidebar.
TEST(ChatPage, EachPagePlacesThePartsItWasMadeWith) {
  // Makes parts whose widgets carry the given name, for example "first" gives first_toolbar and
  // first_sidebar. The name and the helper are captured by value because the page calls these
  // factories after this lambda has returned.
  const auto marked = [](const QString& name) {
    const auto label = [name](const char* part, QWidget* parent) -> QWidget* {
      auto* widget = new QLabel(name, parent);
      widget->setObjectName(name + QLatin1String(part));
      return widget;
    };
    ChatPageParts parts;
    parts.toolbar = [label](const ChatToolbarInputs&, QWidget* parent) { return label("_toolbar", parent); };
    parts.taskSidebar = [label](const ChatTaskSidebarInputs&, QWidget* parent) { return label("_sidebar", parent); };
    return parts;
  };
  ChatPageHarness h;
  QWidget* first = &h.open(1400, 900, std::nullopt, marked(QStringLiteral("first")));
  // The second page is made through the factory directly, under the same host and with its own
  // page id, so both pages are alive at once.
  QWidget* second = makeChatPage(marked(QStringLiteral("second")), std::nullopt, QStringLiteral("page-2"), &h.host);
  h.host.layout()->addWidget(second);
  h.settle();
  // findChild searches only below the page it is called on. For the first page, first_toolbar must
  // be found and second_toolbar must not; the second page is checked the other way round.
  for (const auto& [page, own, other] : {std::tuple{first, "first", "second"}, std::tuple{second, "second", "first"}}) {
    SCOPED_TRACE(own);
    for (const char* part : {"_toolbar", "_sidebar"}) {
      EXPECT_NE(page->findChild<QWidget*>(QLatin1String(own) + QLatin1String(part)), nullptr) << part;
      EXPECT_EQ(page->findChild<QWidget*>(QLatin1String(other) + QLatin1String(part)), nullptr) << part;
    }
  }
}

TEST(ChatPage, GuideShowsUntilDismissedOrARunAppears) {
  ChatPageHarness h;
  // A route that is ready with no run data leaves the run workspace with nothing to show, which is
  // when the card appears.
  h.data->routes = ExecutionRouteViewState{.phase = ExecutionRoutePhase::ready};
  auto& page = h.open(1400, 900);
  auto* guide = h.find<core::widgets::FeatureGuideCard>(QStringLiteral("llm_workspace_guide"));
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(guide->isVisibleTo(&h.host));
  EXPECT_TRUE(guide->isExpanded());
  // A route that is loading shows the run workspace and hides the card.
  h.data->routes = ExecutionRouteViewState{.phase = ExecutionRoutePhase::loading};
  // The fake's routes are a plain field, so changing them notifies nobody. Invalidating the
  // provider makes it read the new value.
  h.session.container.invalidate(currentExecutionRouteStateProvider);
  h.settle();
  EXPECT_TRUE(page.layoutDecision().showRunWorkspace);
  EXPECT_FALSE(guide->isVisibleTo(&h.host));
}

// The text of the failure decides the outcome: UNAUTHENTICATED, with or without a detail after it,
// and UNAVAILABLE block the whole page, while an ordinary failure such as "disk full" leaves it
// usable.
TEST(ChatPage, AccessFailureBlocksThePageAndRetryReloads) {
  struct Case {
    const char* failure;
    bool blocks;
  } const cases[] = {{"UNAUTHENTICATED: sign in", true}, {"UNAVAILABLE", true}, {"disk full", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure);
    ChatPageHarness h;
    h.seedProjects({projectNamed("p1", "Launch")});
    (void)h.session.container.read(chatSessionGatewaysProvider);
    h.projects->listFailure = QString::fromUtf8(c.failure);
    auto& page = h.open(1200, 800);
    EXPECT_EQ(page.isBlocked(), c.blocks);
    if (!c.blocks) continue;
    auto* view = h.find<core::access::PermissionBlockedView>(QStringLiteral("llm_access_block"));
    ASSERT_NE(view, nullptr);
    // The failure is lifted before the click, so the reload started by the retry button can
    // succeed and has to remove the block.
    h.projects->listFailure.reset();
    view->retryButton()->click();
    h.settle();
    EXPECT_FALSE(page.isBlocked());
  }
}

// The conversation is read again each time the node agent is back with a process that said whose
// account it holds (the connection back after an outage, or a new process's return told), and
// not while a new process is connected but has yet to say.
TEST(ChatPage, RecoversOnlyWhenTheNodeAgentIsBackWithTheAccount) {
  ChatPageHarness h;
  h.open(1200, 800);
  auto& connected = h.session.container.read(testing::testNodeAgentConnectedProvider.notifier());
  // The count is a running total. The opening true adds nothing because no outage came before it,
  // two falses in a row are one outage, and each true after a false adds one: 1 at the fourth
  // step, 2 at the sixth.
  struct Step {
    bool connected;
    int recoveries;
  } const steps[] = {{true, 0}, {false, 0}, {false, 0}, {true, 1}, {false, 1}, {true, 2}};
  for (const auto& step : steps) {
    connected.setState(step.connected);
    h.settle();
    EXPECT_EQ(h.page->recoveries, step.recoveries);
  }
  // A failed recovery is only logged; the page stays.
  h.page->recoveryFails = true;
  connected.setState(false);
  h.settle();
  connected.setState(true);
  h.settle();
  // The counter goes up on the attempt, so the failed recovery still takes it from 2 to 3.
  EXPECT_EQ(h.page->recoveries, 3);
  EXPECT_NE(h.view, nullptr);
}

// With a provider configured, the flow asks for a folder and creates the project from it. Without
// one, it shows a dialog that leads to the settings, and the folder picker must not be reached.
TEST(ChatPage, NewProjectPicksAFolderOrOffersTheSettings) {
  {
    ChatPageHarness h;
    h.page->providers = {provider()};
    auto& page = h.open(1200, 800);
    QStringList titles;
    // The coroutine lambda captures nothing and gets its state as parameters. Parameters live in
    // the coroutine frame, while captures live in the closure object and would dangle if that went
    // away while the coroutine was suspended.
    page.setDirectoryPicker(core::async::bindFrame(
        [](auto* titles, QWidget*, QString title) -> QCoro::Task<std::optional<QString>> {
          titles->append(title);
          co_return QStringLiteral("/home/me/site/");
        },
        &titles));
    (void)page.createProject();
    h.settle();
    EXPECT_EQ(titles, QStringList{QStringLiteral("选择工作目录")});
    ASSERT_EQ(h.projects->created.size(), 1);
    // The picked "/home/me/site/" ends in a slash. The title is the last folder name, "site", and
    // the stored path drops the slash.
    EXPECT_EQ(h.projects->created[0].title, QStringLiteral("site"));
    EXPECT_EQ(h.projects->created[0].workspacePath, QStringLiteral("/home/me/site"));
    EXPECT_EQ(h.projects->created[0].providerId, QStringLiteral("local-llm"));
  }
  // No provider is set in these two passes: the first accepts the offer to open the settings, the
  // second turns it down.
  for (const bool confirm : {true, false}) {
    ChatPageHarness h;
    auto& page = h.open(1200, 800);
    QStringList routes;
    bool picked = false;
    page.setRouteOpener([&routes](QWidget*, const QString& name) { routes.append(name); });
    page.setDirectoryPicker(core::async::bindFrame(
        [](auto* picked, QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
          *picked = true;
          co_return std::nullopt;
        },
        &picked));
    // The new-task button on an empty list runs the new-project flow.
    (void)page.createTask();
    h.settle();
    auto* dialog = visibleDialog();
    ASSERT_NE(dialog, nullptr);
    if (confirm) {
      for (auto* button : dialog->findChildren<QPushButton*>()) {
        // The button is found by its text. If none matches, nothing is clicked, the routes stay
        // empty and the check below fails.
        if (button->text() == QStringLiteral("llm.no_provider.go_settings")) button->click();
      }
    } else {
      dialog->reject();
    }
    h.settle();
    closeDialogs();
    EXPECT_FALSE(picked);
    EXPECT_EQ(routes, confirm ? QStringList{QStringLiteral("settings")} : QStringList{});
  }
}

// A new thread goes to the current project when that is in the list; otherwise the user is asked.
// A current project that isn't in the list counts as none, and a cancelled choice creates no
// thread.
TEST(ChatPage, NewTaskUsesTheCurrentOrTheChosenProject) {
  const QList<ChatProject> list{projectNamed("p1", "Launch", "/work/launch"), projectNamed("p2", "Notes")};
  // Taking the last case: the current id "gone" matches neither p1 nor p2, so the chooser is asked
  // once, row 0 is picked, and one thread is created.
  struct Case {
    const char* name;
    std::optional<QString> currentId;
    std::optional<int> choice;  // the row the user picks; none cancels
    int asked;
    int created;
  } const cases[] = {{"current project", QStringLiteral("p2"), std::nullopt, 0, 1},
                     {"chosen project", std::nullopt, 1, 1, 1},
                     {"cancelled", std::nullopt, std::nullopt, 1, 0},
                     {"current not in list", QStringLiteral("gone"), 0, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChatPageHarness h;
    h.seedProjects(list);
    auto& page = h.open(1200, 800);
    std::optional<ChatProject> current;
    // Ids other than "gone" map to list[1], which fits because the only other id in the cases is
    // p2.
    if (c.currentId) current = c.currentId == QStringLiteral("gone") ? projectNamed("gone", "Gone") : list[1];
    h.session.container.read(currentProjectProvider.notifier()).setProject(current);
    h.settle();
    int asked = 0;
    QStringList offered;
    page.setWorkspaceChooser(core::async::bindFrame(
        [](auto* offered, auto* asked, auto choice, QWidget*,
           QList<ChatProject> projects) -> QCoro::Task<std::optional<ChatProject>> {
          ++*asked;
          for (const auto& p : projects) offered->append(p.id);
          if (!choice) co_return std::nullopt;
          co_return projects.at(*choice);
        },
        &offered, &asked, c.choice));
    (void)page.createTask();
    h.settle();
    EXPECT_EQ(asked, c.asked);
    // The offered rows are compared only if the chooser ran; with a current project in the list it
    // isn't called and the list stays empty.
    if (asked) EXPECT_EQ(offered, (QStringList{"p1", "p2"}));
    EXPECT_EQ(h.session.fakes.threads->createdThreads, c.created);
  }
}

TEST(ChatPage, WorkspaceDialogRowsAndChoice) {
  ChatPageHarness h;
  h.open(1200, 800);
  // The first id has a slash and the first path has spaces and a trailing slash, to test how the
  // dialog makes object names and row labels from untidy values.
  const QList<ChatProject> list{projectNamed("p/1", "Launch", " /work/launch/ "), projectNamed("p2", "Notes")};
  for (const bool cancel : {false, true}) {
    // The outer optional tells whether the dialog has finished, the inner one whether a project
    // was chosen. An empty inner value means cancelled, which a single optional could not tell
    // from still waiting.
    std::optional<std::optional<ChatProject>> result;
    auto run = core::async::bindFrame(
        [](auto* list, auto* h, auto* result) -> QCoro::Task<> {
          *result = co_await chooseChatWorkspace(&h->host, *list);
        },
        &list, &h, &result);
    (void)run();
    h.settle();
    auto* dialog = visibleDialog(QStringLiteral("llm_new_task_workspace_dialog"));
    ASSERT_NE(dialog, nullptr);
    // The id "p/1" has to go through the same slug function to find the button, while "p2" can be
    // written out as it is.
    auto* first = dialog->findChild<QPushButton*>(QStringLiteral("llm_new_task_workspace_") +
                                                  core::debug::MCPDebugKeys::slug(QStringLiteral("p/1")));
    auto* second = dialog->findChild<QPushButton*>(QStringLiteral("llm_new_task_workspace_p2"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The row is named after the last folder of the cleaned path, so " /work/launch/ " reads
    // "launch" and not the title "Launch". The second project is given no path here and is named
    // by its title.
    EXPECT_EQ(first->accessibleName(), QStringLiteral("launch"));
    EXPECT_EQ(second->accessibleName(), QStringLiteral("Notes"));
    EXPECT_GE(second->minimumHeight(), 48);
    if (cancel) {
      dialog->findChild<QPushButton*>(QStringLiteral("llm_new_task_workspace_cancel"))->click();
    } else {
      second->click();
    }
    h.settle();
    ASSERT_TRUE(result.has_value());
    if (cancel) {
      EXPECT_FALSE(result->has_value());
    } else {
      ASSERT_TRUE(result->has_value());
      EXPECT_EQ((*result)->id, QStringLiteral("p2"));
    }
  }
}

// Checks that the page connects the panel's buttons to working dialogs: the openers must be filled
// in, and clicking the buttons must bring up the guidance dialog and then the plan history.
TEST(ChatPage, PanelButtonsOpenTheRunDialogs) {
  ChatPageHarness h;
  run_workspace::testing::fillDemoRun(*h.data, h.session.clock.now());
  h.open(1400, 900);
  auto* panel = h.host.findChild<RunWorkspacePanel*>();
  ASSERT_NE(panel, nullptr);
  const RunWorkspaceOpeners openers = runWorkspaceDialogOpeners();
  ASSERT_TRUE(openers.openRunGuidance);
  ASSERT_TRUE(openers.openPlanRevision);
  ASSERT_TRUE(openers.openGoalEditor);
  auto* correct = panel->findChild<QPushButton*>(QStringLiteral("llm_run_plan_correct"));
  ASSERT_NE(correct, nullptr);
  correct->click();
  h.settle();
  bool guidance = false;
  // Looks for the dialog by type, since any other visible dialog would not prove that the right
  // opener ran.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<RunGuidanceDialog*>(w) && w->isVisible()) guidance = true;
  }
  EXPECT_TRUE(guidance);
  // The guidance dialog must be gone before the history button is clicked, because the lookup
  // without a name below returns the first visible dialog it meets.
  closeDialogs();
  auto* history = panel->findChild<QPushButton*>(QStringLiteral("llm_run_plan_history"));
  ASSERT_NE(history, nullptr);
  history->click();
  h.settle();
  auto* dialog = visibleDialog();
  ASSERT_NE(dialog, nullptr);
  // The panel's button has this same object name. Searching below the dialog keeps that button
  // from satisfying the check.
  EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("llm_run_plan_history")), nullptr);
  closeDialogs();
}

}  // namespace
}  // namespace features::agent
