#pragma once

// What the chat page shows at a size: the drawer or the docked task sidebar, whether the run
// workspace is shown and where, and the how-to card. Pure rules on the two widths (the window's
// and the page's own) and the run state, so the page and its tests decide alike.

#include "core/state/async_value.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/models/execution_route.h"
#include "features/agent/domain/models/project_memory.h"
#include "features/agent/domain/models/run_workspace.h"
#include "features/agent/domain/session/execution_route_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace features::agent {

inline constexpr double kChatPageSidebarBreakpoint = 900;
inline constexpr double kChatPageMinPrimaryWidth = 520;
inline constexpr double kChatPageSidePanelFactor = 0.28;
inline constexpr double kChatPageSidePanelMin = 300;
inline constexpr double kChatPageSidePanelMax = 420;
inline constexpr int kChatPageStackedPanelMaxHeight = 180;
inline constexpr double kChatPageGuideExpandedFrom = 760;
inline constexpr double kChatPageSheetHeightFactor = 0.88;

// What the run state says about the run workspace; a view without a value counts as idle.
struct ChatWorkspaceSignals final {
  bool hasActivity = false;
  bool loading = false;
  bool failed = false;
  bool routeActivity = false;

  [[nodiscard]] bool any() const { return hasActivity || loading || failed || routeActivity; }
  bool operator==(const ChatWorkspaceSignals&) const = default;
};

[[nodiscard]] ChatWorkspaceSignals chatWorkspaceSignals(const std::optional<QString>& currentRunId,
                                                        const core::state::AsyncValue<RunWorkspace>& workspace,
                                                        const core::state::AsyncValue<ProjectConceptGraph>& graph,
                                                        const core::state::AsyncValue<RunCostSummary>& cost,
                                                        const std::optional<ExecutionRouteViewState>& routes);

// Shown routes, or a phase that is still working or failed; a ready state without routes is idle.
[[nodiscard]] bool hasExecutionRouteWorkspaceActivity(const std::optional<ExecutionRouteViewState>& routes);

struct ChatPageLayoutInputs final {
  double windowWidth = 0;
  double windowHeight = 0;
  double pageWidth = 0;
  bool taskSidebarVisible = true;
  bool guideDismissed = false;
  bool filesPanelVisible = false;
  ChatWorkspaceSignals workspace;
};

enum class ChatSidePanel { none, files, runWorkspace };

struct ChatPageLayout final {
  bool hasDrawer = false;
  int drawerWidth = 0;
  bool sidebarDocked = false;
  int sidebarWidth = 0;
  bool showRunWorkspace = false;
  bool showGuide = false;
  bool guideInitiallyExpanded = false;
  // The width left to the conversation column (and its side panel).
  int columnWidth = 0;
  bool dockRunWorkspace = false;
  // A side panel fits beside the column; otherwise it goes below the conversation.
  bool sidePanelBeside = false;
  ChatSidePanel sidePanel = ChatSidePanel::none;
  // The toolbar offers to open the run workspace in a sheet.
  bool offerRunWorkspaceSheet = false;

  bool operator==(const ChatPageLayout&) const = default;
};

[[nodiscard]] ChatPageLayout decideChatPageLayout(const ChatPageLayoutInputs& in);

// What the sidebar toggle does at these widths.
enum class ChatSidebarToggle { flipDocked, openDrawer };
[[nodiscard]] ChatSidebarToggle chatSidebarToggleAction(double windowWidth, double pageWidth);

// The new-task button works only on a loaded list that is not being reloaded.
[[nodiscard]] bool chatNewTaskEnabled(const core::state::AsyncValue<QList<ChatProject>>& projects);

// A workspace folder as the project for it names it: the normalised path and its last segment.
struct ChatWorkspaceFolder final {
  QString path;
  QString title;
  bool operator==(const ChatWorkspaceFolder&) const = default;
};
[[nodiscard]] std::optional<ChatWorkspaceFolder> chatWorkspaceFolder(const QString& picked);

// A row of the workspace dialog: the folder's last segment, else the project's title.
[[nodiscard]] QString chatWorkspaceRowLabel(const ChatProject& project);

}  // namespace features::agent
