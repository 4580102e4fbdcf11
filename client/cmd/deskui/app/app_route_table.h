#pragma once

#include "core/router/route.h"
#include "core/state/container.h"
// router.h keeps QPointers of these types; they must be complete where it is included.
#include "core/router/navigation_shell.h"
#include "core/router/router.h"

#include <QWidget>
#include "app/route_permission_guard.h"
#include "app/telemetry_route_ids.h"
#include "features/text_analysis/presentation/text_analysis_page.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace app {

inline constexpr int kShellBranchCount = 16;

// One location of the program: its branch, path, route name and telemetry id.
struct AppRouteEntry final {
  int branch;
  QString path;
  QString name;
  TelemetryRouteId routeId;
};
// Every route in declaration order (within a branch, the order the router matches them).
[[nodiscard]] const std::vector<AppRouteEntry>& appRouteTable();

// Arguments the pages take from their locations.
struct TaskMonitorRouteArguments final {
  std::optional<QString> knowledgeBaseId;
  int initialTabIndex = 0;  // 1: the terminal view
  bool operator==(const TaskMonitorRouteArguments&) const = default;
};
[[nodiscard]] TaskMonitorRouteArguments taskMonitorArguments(const core::router::RouteState& state);
// The AI workbench's prompt: the "prompt" query parameter, none when absent.
[[nodiscard]] std::optional<QString> llmPromptArgument(const core::router::RouteState& state);
using TextAnalysisTab = features::text_analysis::TextAnalysisInitialTab;
// The review a text analysis location opens: its "review" parameter, the name the notification
// centre's review link writes.
[[nodiscard]] std::optional<QString> textAnalysisReviewArgument(const core::router::RouteState& state);
struct AuthRequiredRouteArguments final {
  QString returnTo;     // "" when absent
  QString featureName;  // "" when absent
};
[[nodiscard]] AuthRequiredRouteArguments authRequiredArguments(const core::router::RouteState& state);
inline constexpr std::chrono::seconds kSupportCaseRefreshInterval{30};

struct AppRouterDependencies final {
  RouteGuardInputs guard;
  // Records one route visit (the telemetry reporter's visitRoute). None: nothing is recorded.
  RouteTelemetryTracker::Recorder recordRouteVisit;
  // The frame around the branches; none: the branch container alone.
  core::router::ShellBuilder shellBuilder;
  // Replaces the page of a route, by route name (the home page, tests); the others open their own page.
  std::map<QString, core::router::PageBuilder> pages;
};

// What the pages of the table read from the root scope of the program: the knowledge base's
// engines through the plugin manager, the language resources an asset sync refreshes.
[[nodiscard]] std::vector<core::state::Override> routePageOverrides();

// The route table, the guard as redirect and the not-found page, for one router. The
// not-found page's "Back to Home" goes through routerCell once the router exists.
[[nodiscard]] core::router::RouterConfig buildAppRouterConfig(const AppRouterDependencies& dependencies,
                                                              std::shared_ptr<QPointer<core::router::Router>> routerCell);

// The program's one router with its visit tracking. refresh() re-runs the guard for the
// current location (the storage set-up status changed).
class AppRouter final : public QObject {
  Q_OBJECT

 public:
  explicit AppRouter(AppRouterDependencies dependencies, QObject* parent = nullptr);
  ~AppRouter() override;

  [[nodiscard]] core::router::Router& router() { return *router_; }
  [[nodiscard]] const RouteTelemetryTracker& tracker() const { return tracker_; }

 public slots:
  void refresh();

 private:
  RouteTelemetryTracker tracker_;
  std::unique_ptr<core::router::Router> router_;
};

}  // namespace app
