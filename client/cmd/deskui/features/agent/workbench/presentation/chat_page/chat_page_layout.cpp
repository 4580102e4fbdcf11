/*
 * Derives what the chat page shows from plain values, without keeping state or touching a widget.
 * chatWorkspaceSignals condenses the run's views into four flags, which reach decideChatPageLayout
 * in its inputs, next to the sizes and the user's panel choices. The order in there matters: the
 * sidebar's width sets the column's width, which decides whether a panel fits beside the
 * conversation. The folder, toggle and new-task rules stand on their own.
 */
#include "features/agent/workbench/presentation/chat_page/chat_page_layout.h"

#include "core/layout/app_layout_constraints.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace features::agent {

using core::layout::AppLayoutConstraints;

bool hasExecutionRouteWorkspaceActivity(const std::optional<ExecutionRouteViewState>& routes) {
  if (!routes) return false;
  // Routes count in any phase, so the phase matters only for an empty list.
  if (!routes->routes.isEmpty()) return true;
  switch (routes->phase) {
    case ExecutionRoutePhase::loading:
    case ExecutionRoutePhase::reconciling:
    case ExecutionRoutePhase::failed:
      return true;
    case ExecutionRoutePhase::ready:
      return false;
  }
  return false;
}

ChatWorkspaceSignals chatWorkspaceSignals(const std::optional<QString>& currentRunId,
                                          const core::state::AsyncValue<RunWorkspace>& workspace,
                                          const core::state::AsyncValue<ProjectConceptGraph>& graph,
                                          const core::state::AsyncValue<RunCostSummary>& cost,
                                          const std::optional<ExecutionRouteViewState>& routes) {
  ChatWorkspaceSignals out;
  const auto& w = workspace.valueOrNone();
  const auto& g = graph.valueOrNone();
  const auto& c = cost.valueOrNone();
  // Activity does not ask for a current run, unlike loading and failed below: a graph left with
  // nodes still shows the workspace.
  out.hasActivity = (w && w->hasActivity()) || (g && (!g->nodes.isEmpty() || !g->edges.isEmpty())) ||
                    (c && c->hasActivity());
  const bool hasRun = currentRunId.has_value() && !currentRunId->isEmpty();
  // A cost summary that is still loading does not count here, though one that failed does count
  // below.
  out.loading = hasRun && (workspace.isLoading() || graph.isLoading());
  out.failed = hasRun && (workspace.hasError() || graph.hasError() || cost.hasError());
  out.routeActivity = hasExecutionRouteWorkspaceActivity(routes);
  return out;
}

ChatPageLayout decideChatPageLayout(const ChatPageLayoutInputs& in) {
  ChatPageLayout out;
  // A page narrower than the breakpoint in a wide window (the app's sidebar expanded) docks no
  // sidebar either: the drawer holds it there too, as wide as the page allows, so that the toggle
  // always shows the list.
  out.hasDrawer = in.windowWidth < kChatPageSidebarBreakpoint || in.pageWidth < kChatPageSidebarBreakpoint;
  // The smaller width sets the drawer: a window of 1200 with a page of 800 gets the drawer for
  // 800, which is 240.
  if (out.hasDrawer) {
    out.drawerWidth = static_cast<int>(
        std::lround(AppLayoutConstraints::listSidePanelWidth(std::min(in.windowWidth, in.pageWidth))));
  }
  // At exactly 900 the sidebar docks and the drawer is gone, since one check uses >= and the other
  // <. Both must use the same breakpoint, or some width would offer neither.
  out.sidebarDocked = in.taskSidebarVisible && in.pageWidth >= kChatPageSidebarBreakpoint;
  if (out.sidebarDocked) out.sidebarWidth = static_cast<int>(std::lround(AppLayoutConstraints::listSidePanelWidth(in.pageWidth)));
  // The files panel displaces the run workspace, which makes room for the guide again even during
  // a run.
  out.showRunWorkspace = !in.filesPanelVisible && in.workspace.any();
  out.showGuide = !out.showRunWorkspace && !in.guideDismissed;
  out.guideInitiallyExpanded = in.windowWidth >= kChatPageGuideExpandedFrom && in.windowHeight >= kChatPageGuideExpandedFrom;
  // The docked sidebar's dividing line takes one pixel of its own.
  out.columnWidth = std::max(0, static_cast<int>(in.pageWidth) - (out.sidebarDocked ? out.sidebarWidth + 1 : 0));
  // Measured on the column, not the page. A page of 1000 with a docked sidebar of 260 leaves 739,
  // less than the 300 + 520 needed; without the sidebar the panel fits.
  out.sidePanelBeside = AppLayoutConstraints::canUseAdaptiveSidePanel(
      out.columnWidth, kChatPageSidePanelFactor, kChatPageSidePanelMin, kChatPageSidePanelMax, kChatPageMinPrimaryWidth);
  out.dockRunWorkspace = out.showRunWorkspace && out.sidePanelBeside;
  // Files are chosen even where nothing fits beside the column, whereas the run workspace then
  // leaves sidePanel at none and is offered as a sheet.
  if (in.filesPanelVisible) {
    out.sidePanel = ChatSidePanel::files;
  } else if (out.dockRunWorkspace) {
    out.sidePanel = ChatSidePanel::runWorkspace;
  }
  out.offerRunWorkspaceSheet = out.showRunWorkspace && !out.dockRunWorkspace;
  return out;
}

// The window's width is ignored. The page's width is tested just as for docking, so the toggle
// does not flip a sidebar that could not be docked.
ChatSidebarToggle chatSidebarToggleAction(double, double pageWidth) {
  return pageWidth >= kChatPageSidebarBreakpoint ? ChatSidebarToggle::flipDocked : ChatSidebarToggle::openDrawer;
}

bool chatNewTaskEnabled(const core::state::AsyncValue<QList<ChatProject>>& projects) {
  // A value alone is not enough, as a list can hold its earlier value during a reload. A loaded
  // empty list passes.
  return projects.hasValue() && !projects.isLoading() && !projects.hasError();
}

namespace {

QString normalisedPath(const QString& path) {
  const QString trimmed = path.trimmed();
  if (trimmed.isEmpty()) return {};
  return QDir::cleanPath(QDir::fromNativeSeparators(trimmed));
}

QString lastSegment(const QString& normalised) {
  // Empty parts are skipped, so "/data/q3" gives "q3" and "/" gives an empty string.
  return normalised.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
}

}  // namespace

std::optional<ChatWorkspaceFolder> chatWorkspaceFolder(const QString& picked) {
  const QString path = normalisedPath(picked);
  if (path.isEmpty()) return std::nullopt;
  QString title = lastSegment(path);
  // A drive or the root has no last segment: the path itself names it.
  if (title.isEmpty()) title = path;
  return ChatWorkspaceFolder{.path = path, .title = title};
}

QString chatWorkspaceRowLabel(const ChatProject& project) {
  // For the root the title is used, where chatWorkspaceFolder falls back to the path itself.
  const QString segment = lastSegment(normalisedPath(project.workspace.path));
  return segment.isEmpty() ? project.title : segment;
}

}  // namespace features::agent
