/*
 * Checks the layout rules on literal inputs, without creating a page or any other widget. The
 * larger tests run a table of cases through one function, and a failure is reported with the
 * case's name or input. The width and guide tests go through decideChatPageLayout with ready-made
 * signals, while the signal tests build those flags from async values, so the two halves are
 * checked apart. The tests share no state and can run in any order.
 */
#include "features/agent/workbench/presentation/chat_page/chat_page_layout.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using core::state::AsyncValue;

// One flag is enough to stand for a run worth showing, because any() accepts each of the four.
ChatWorkspaceSignals active() { return ChatWorkspaceSignals{.hasActivity = true}; }

TEST(ChatPageLayout, WidthsDecideDrawerSidebarAndSidePanel) {
  // The rows fill these fields by position, so a new field or a changed order has to be carried
  // through every row. Inputs that a row leaves out keep their defaults: sidebar wanted, files
  // panel closed, workspace idle.
  struct Case {
    const char* name;
    ChatPageLayoutInputs in;
    bool hasDrawer;
    int drawerWidth;
    bool sidebarDocked;
    int sidebarWidth;
    bool dockRunWorkspace;
    bool offerSheet;
    ChatSidePanel panel;
  } const cases[] = {
      // 26 % of 1400 is 364, clamped to 320; the column keeps 1079 and its panel 302.
      {"wide with sidebar", {.windowWidth = 1400, .windowHeight = 900, .pageWidth = 1400, .workspace = active()},
       false, 0, true, 320, true, false, ChatSidePanel::runWorkspace},
      // 28 % of 1000 is 280, clamped to 300; 520 + 300 fits in 1000.
      {"1000 without sidebar",
       {.windowWidth = 1000, .windowHeight = 800, .pageWidth = 1000, .taskSidebarVisible = false, .workspace = active()},
       false, 0, false, 0, true, false, ChatSidePanel::runWorkspace},
      // The docked sidebar leaves 739: below 900 the panel goes to the sheet.
      {"1000 with sidebar", {.windowWidth = 1000, .windowHeight = 800, .pageWidth = 1000, .workspace = active()},
       false, 0, true, 260, false, true, ChatSidePanel::none},
      {"narrow window", {.windowWidth = 800, .windowHeight = 800, .pageWidth = 800, .workspace = active()},
       true, 240, false, 0, false, true, ChatSidePanel::none},
      // The app's sidebar expanded leaves the page narrow: the drawer holds the list, as wide as the page allows.
      {"wide window, narrow page", {.windowWidth = 1200, .windowHeight = 800, .pageWidth = 800, .workspace = active()},
       true, 240, false, 0, false, true, ChatSidePanel::none},
      {"files panel wins",
       {.windowWidth = 1400, .windowHeight = 900, .pageWidth = 1400, .filesPanelVisible = true, .workspace = active()},
       false, 0, true, 320, false, false, ChatSidePanel::files},
      {"idle", {.windowWidth = 1400, .windowHeight = 900, .pageWidth = 1400}, false, 0, true, 320, false, false,
       ChatSidePanel::none},
      {"exactly 900", {.windowWidth = 900, .windowHeight = 900, .pageWidth = 900}, false, 0, true, 240, false, false,
       ChatSidePanel::none},
  };
  // The rows at a page width of 800 expect 240 because 26 % would be 208, below the smallest list
  // width. The idle row has the same sizes as the first one, so only the missing activity keeps
  // its panel away.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = decideChatPageLayout(c.in);
    // EXPECT rather than ASSERT, so one run reports each field that differs and goes on to the
    // next case.
    EXPECT_EQ(out.hasDrawer, c.hasDrawer);
    EXPECT_EQ(out.drawerWidth, c.drawerWidth);
    EXPECT_EQ(out.sidebarDocked, c.sidebarDocked);
    // A width stays 0 while its sidebar or drawer is absent, so the rows pin the unused value too.
    EXPECT_EQ(out.sidebarWidth, c.sidebarWidth);
    EXPECT_EQ(out.dockRunWorkspace, c.dockRunWorkspace);
    // With a shown run workspace either docking or the sheet is expected, not both; the files and
    // idle rows expect neither.
    EXPECT_EQ(out.offerRunWorkspaceSheet, c.offerSheet);
    EXPECT_EQ(out.sidePanel, c.panel);
  }
}

TEST(ChatPageLayout, GuideShowsWhileTheRunWorkspaceDoesNot) {
  // Both results are listed because they are not opposites: a dismissed guide on an idle page
  // leaves both false.
  struct Case {
    const char* name;
    bool files;
    bool dismissed;
    ChatWorkspaceSignals workspace;
    bool showRunWorkspace;
    bool showGuide;
  } const cases[] = {
      {"idle", false, false, {}, false, true},
      {"loading run", false, false, {.loading = true}, true, false},
      {"route activity", false, false, {.routeActivity = true}, true, false},
      {"failed run", false, false, {.failed = true}, true, false},
      {"files panel over activity", true, false, active(), false, true},
      {"dismissed", true, true, active(), false, false},
      {"dismissed and idle", false, true, {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The size is the same for each case and large enough to dock, so the differences come from
    // the flags alone.
    const auto out = decideChatPageLayout({.windowWidth = 1400, .windowHeight = 900, .pageWidth = 1400,
                                           .guideDismissed = c.dismissed, .filesPanelVisible = c.files,
                                           .workspace = c.workspace});
    EXPECT_EQ(out.showRunWorkspace, c.showRunWorkspace);
    EXPECT_EQ(out.showGuide, c.showGuide);
  }
  // Expanded at first only in a window of at least 760 by 760.
  EXPECT_TRUE(decideChatPageLayout({.windowWidth = 760, .windowHeight = 760, .pageWidth = 760}).guideInitiallyExpanded);
  // One pixel short in height is enough to keep the guide folded, however wide the window is.
  EXPECT_FALSE(decideChatPageLayout({.windowWidth = 1400, .windowHeight = 759, .pageWidth = 1400}).guideInitiallyExpanded);
  // The same for the width, with a height well above the limit.
  EXPECT_FALSE(decideChatPageLayout({.windowWidth = 759, .windowHeight = 900, .pageWidth = 759}).guideInitiallyExpanded);
}

TEST(ChatPageLayout, WorkspaceSignalsFromTheRunViews) {
  // Loaded but empty views, the neutral arguments for the calls below; each call swaps in the one
  // view it is about.
  const auto idle = AsyncValue<RunWorkspace>::data(RunWorkspace{});
  const auto noGraph = AsyncValue<ProjectConceptGraph>::data(ProjectConceptGraph{});
  const auto noCost = AsyncValue<RunCostSummary>::data(RunCostSummary{});
  const auto failure = std::make_exception_ptr(std::runtime_error("read failed"));
  const std::optional<QString> run = QStringLiteral("run-1");

  // Comparing with a default value checks all four flags at once.
  EXPECT_EQ(chatWorkspaceSignals(std::nullopt, idle, noGraph, noCost, std::nullopt), ChatWorkspaceSignals{});
  // Loading and failures count only with a current run.
  EXPECT_TRUE(chatWorkspaceSignals(run, AsyncValue<RunWorkspace>::loading(), noGraph, noCost, std::nullopt).loading);
  // any() is the stronger check here: without a run, the loading view must not raise another flag
  // either.
  EXPECT_FALSE(chatWorkspaceSignals(std::nullopt, AsyncValue<RunWorkspace>::loading(), noGraph, noCost, std::nullopt).any());
  // A failed cost summary is enough, even though the workspace and the graph loaded well.
  EXPECT_TRUE(chatWorkspaceSignals(run, idle, noGraph, AsyncValue<RunCostSummary>::error(failure), std::nullopt).failed);
  EXPECT_FALSE(chatWorkspaceSignals(std::nullopt, idle, noGraph, AsyncValue<RunCostSummary>::error(failure), std::nullopt).any());
  // A concept graph with a single node is activity.
  ProjectConceptGraph graph;
  // No edge is added and no run is passed, so the node alone must raise the flag.
  graph.nodes.append(ProjectConceptNode{});
  EXPECT_TRUE(chatWorkspaceSignals(std::nullopt, idle, AsyncValue<ProjectConceptGraph>::data(graph), noCost, std::nullopt)
                  .hasActivity);
}

TEST(ChatPageLayout, RouteActivityByPhase) {
  // Builds a state from a phase and a number of default routes; only the emptiness of the list
  // matters to the function under test. The result is wrapped in an optional because that is the
  // parameter's type.
  const auto state = [](ExecutionRoutePhase phase, int routes) {
    ExecutionRouteViewState s;
    s.phase = phase;
    for (int i = 0; i < routes; ++i) s.routes.append(ExecutionRouteReceiptView{});
    return std::optional<ExecutionRouteViewState>(s);
  };
  EXPECT_FALSE(hasExecutionRouteWorkspaceActivity(std::nullopt));
  EXPECT_FALSE(hasExecutionRouteWorkspaceActivity(state(ExecutionRoutePhase::ready, 0)));
  // The same phase with one route flips the result, which shows that the list is looked at before
  // the phase.
  EXPECT_TRUE(hasExecutionRouteWorkspaceActivity(state(ExecutionRoutePhase::ready, 1)));
  // With no routes the answer can come only from the phase.
  for (const auto phase : {ExecutionRoutePhase::loading, ExecutionRoutePhase::reconciling, ExecutionRoutePhase::failed}) {
    EXPECT_TRUE(hasExecutionRouteWorkspaceActivity(state(phase, 0)));
  }
}

TEST(ChatPageLayout, SidebarToggleByWidths) {
  EXPECT_EQ(chatSidebarToggleAction(1000, 1000), ChatSidebarToggle::flipDocked);
  EXPECT_EQ(chatSidebarToggleAction(800, 800), ChatSidebarToggle::openDrawer);
  // The window alone would allow docking at 1200; the page of 800 decides for the drawer.
  EXPECT_EQ(chatSidebarToggleAction(1200, 800), ChatSidebarToggle::openDrawer);
}

TEST(ChatPageLayout, NewTaskNeedsASettledList) {
  const QList<ChatProject> one{ChatProject{}};
  EXPECT_TRUE(chatNewTaskEnabled(AsyncValue<QList<ChatProject>>::data(one)));
  // An empty list is still a loaded one, so the first task can be created.
  EXPECT_TRUE(chatNewTaskEnabled(AsyncValue<QList<ChatProject>>::data({})));
  EXPECT_FALSE(chatNewTaskEnabled(AsyncValue<QList<ChatProject>>::loading()));
  EXPECT_FALSE(chatNewTaskEnabled(
      AsyncValue<QList<ChatProject>>::error(std::make_exception_ptr(std::runtime_error("x")))));
  // A reload that follows a loaded list: the button must stay off although a list was there
  // before.
  EXPECT_FALSE(chatNewTaskEnabled(
      AsyncValue<QList<ChatProject>>::loading().copyWithPrevious(AsyncValue<QList<ChatProject>>::data(one), true)));
}

TEST(ChatPageLayout, WorkspaceFoldersAndRowLabels) {
  // An absent expected value stands for a blank pick, which names no folder.
  struct Folder {
    const char* picked;
    std::optional<ChatWorkspaceFolder> expected;
  } const folders[] = {
      {"/home/me/site/", ChatWorkspaceFolder{"/home/me/site", "site"}},
      {"  /srv/report  ", ChatWorkspaceFolder{"/srv/report", "report"}},
      {"/home/me/../me/notes", ChatWorkspaceFolder{"/home/me/notes", "notes"}},
      {"/", ChatWorkspaceFolder{"/", "/"}},
      {"   ", std::nullopt},
  };
  // Compares path and title together. For "/home/me/../me/notes" the path is first resolved to
  // "/home/me/notes", and the title is then cut from that result.
  for (const auto& f : folders) EXPECT_EQ(chatWorkspaceFolder(QString::fromUtf8(f.picked)), f.expected) << f.picked;

  ChatProject project;
  // The title shares no word with the folder names, so each label shows which source it came from.
  project.title = QStringLiteral("Quarterly report");
  const struct {
    const char* path;
    const char* label;
  } rows[] = {{"", "Quarterly report"}, {"/data/q3", "q3"}, {"  /data/q3/  ", "q3"}, {"/", "Quarterly report"}};
  // One project serves all rows and only its path changes. "  /data/q3/  " is trimmed and loses
  // its last slash before "q3" is taken; the empty path and "/" yield no segment and fall back to
  // the title.
  for (const auto& r : rows) {
    project.workspace.path = QString::fromUtf8(r.path);
    EXPECT_EQ(chatWorkspaceRowLabel(project), QString::fromUtf8(r.label)) << r.path;
  }
}

}  // namespace
}  // namespace features::agent
