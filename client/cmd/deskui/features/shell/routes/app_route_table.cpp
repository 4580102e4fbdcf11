/*
 * Holds the one list of the app's routes and builds the router from it. Each row ties a navigation
 * branch to a path, a route name and a telemetry id; buildAppRouterConfig() files a route for it
 * under its branch, with the page supplied for that name or else a placeholder. AppRouter then
 * creates the router from this configuration and starts the tracking of visits. The not-found page
 * needs the router that is still being configured, so the two meet through a shared cell that is
 * filled afterwards.
 */
#include "features/shell/routes/app_route_table.h"

#include "features/shell/domain/navigation_items.h"
#include "features/shell/domain/shell_text.h"
#include "features/shell/routes/not_found_page.h"
#include "features/shell/routes/placeholder_page.h"

#include <QPointer>

namespace features::shell {

namespace c = vantrel::common;
using core::router::Route;
using core::router::RouteState;

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// first column indexes both config.branches and the navigation items, so it must stay below
// kShellBranchCount and follow the order of those items. The name is the key for looking up a
// supplied page and for the placeholder's arguments: a name changed only here silently brings the
// placeholder back. Routes join their branch in table order.
const std::vector<AppRouteEntry>& appRouteTable() {
  static const std::vector<AppRouteEntry> table{
      {0, QStringLiteral("/"), QStringLiteral("home"), c::TELEMETRY_ROUTE_ID_HOME},
      {1, QStringLiteral("/file-index"), QStringLiteral("file-index"), c::TELEMETRY_ROUTE_ID_FILE_INDEX},
      {2, QStringLiteral("/image-tools"), QStringLiteral("image-tools"), c::TELEMETRY_ROUTE_ID_IMAGE_TOOLS},
      {3, QStringLiteral("/document-tools"), QStringLiteral("document-tools"), c::TELEMETRY_ROUTE_ID_DOCUMENT_TOOLS},
      {4, QStringLiteral("/video-tools"), QStringLiteral("video-tools"), c::TELEMETRY_ROUTE_ID_VIDEO_TOOLS},
      {5, QStringLiteral("/convert"), QStringLiteral("convert"), c::TELEMETRY_ROUTE_ID_CONVERT},
      {6, QStringLiteral("/llm"), QStringLiteral("llm"), c::TELEMETRY_ROUTE_ID_LLM},
      {7, QStringLiteral("/knowledge-base"), QStringLiteral("knowledge-base"), c::TELEMETRY_ROUTE_ID_KNOWLEDGE_BASE},
      {8, QStringLiteral("/task-monitor"), QStringLiteral("task-monitor"), c::TELEMETRY_ROUTE_ID_TASK_MONITOR},
      {8, QStringLiteral("/file-processor"), QStringLiteral("file-processor"), c::TELEMETRY_ROUTE_ID_FILE_PROCESSOR},
      {9, QStringLiteral("/lan-sharing"), QStringLiteral("lan-sharing"), c::TELEMETRY_ROUTE_ID_LAN_SHARING},
      {10, QStringLiteral("/meeting"), QStringLiteral("meeting"), c::TELEMETRY_ROUTE_ID_MEETING},
      {11, QStringLiteral("/voice-production"), QStringLiteral("voice-production"),
       c::TELEMETRY_ROUTE_ID_VOICE_PRODUCTION},
      {12, QStringLiteral("/translation"), QStringLiteral("translation"), c::TELEMETRY_ROUTE_ID_TRANSLATION},
      {13, QStringLiteral("/text-analysis"), QStringLiteral("text-analysis"), c::TELEMETRY_ROUTE_ID_TEXT_ANALYSIS},
      {13, QStringLiteral("/text-analysis/classifier"), QStringLiteral("classifier"), c::TELEMETRY_ROUTE_ID_CLASSIFIER},
      {14, QStringLiteral("/environment"), QStringLiteral("environment"), c::TELEMETRY_ROUTE_ID_ENVIRONMENT},
      {14, QStringLiteral("/environment/gpu"), QStringLiteral("env-gpu"), c::TELEMETRY_ROUTE_ID_ENV_GPU},
      {14, QStringLiteral("/environment/cpu"), QStringLiteral("env-cpu"), c::TELEMETRY_ROUTE_ID_ENV_CPU},
      {14, QStringLiteral("/environment/memory"), QStringLiteral("env-memory"), c::TELEMETRY_ROUTE_ID_ENV_MEMORY},
      {14, QStringLiteral("/environment/disk"), QStringLiteral("env-disk"), c::TELEMETRY_ROUTE_ID_ENV_DISK},
      {14, QStringLiteral("/environment/os"), QStringLiteral("env-os"), c::TELEMETRY_ROUTE_ID_ENV_OS},
      {15, QStringLiteral("/settings"), QStringLiteral("settings"), c::TELEMETRY_ROUTE_ID_SETTINGS},
      {15, QStringLiteral("/settings/support"), QStringLiteral("support"), c::TELEMETRY_ROUTE_ID_SUPPORT},
      {15, QStringLiteral("/settings/profile"), QStringLiteral("profile-edit"), c::TELEMETRY_ROUTE_ID_PROFILE_EDIT},
      {15, QStringLiteral("/settings/spaces"), QStringLiteral("space-management"),
       c::TELEMETRY_ROUTE_ID_SPACE_MANAGEMENT},
      // Both persona pages record NOT_FOUND: they have no id of their own.
      {15, QStringLiteral("/settings/persona"), QStringLiteral("persona"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {15, QStringLiteral("/settings/self-profile"), QStringLiteral("self-profile"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {15, QStringLiteral("/auth/required"), QStringLiteral("auth-required"), c::TELEMETRY_ROUTE_ID_AUTH_REQUIRED},
  };
  return table;
}

TaskMonitorRouteArguments taskMonitorArguments(const RouteState& state) {
  TaskMonitorRouteArguments args;
  args.knowledgeBaseId = state.queryParameter(u"knowledgeBaseId");
  // An absent parameter compares unequal to the string, so it gives tab 0 like an unknown value
  // does: ?view=terminal opens tab 1, ?view=Terminal tab 0.
  args.initialTabIndex = state.queryParameter(u"view") == QStringLiteral("terminal") ? 1 : 0;
  return args;
}

// No value means the parameter was absent, which lets the caller leave the prompt out altogether.
std::optional<QString> llmPromptArgument(const RouteState& state) { return state.queryParameter(u"prompt"); }

// Absent parameters become empty strings, so the page can't tell a missing one from an empty one.
AuthRequiredRouteArguments authRequiredArguments(const RouteState& state) {
  return {state.queryParameter(u"returnTo").value_or(QString()),
          state.queryParameter(u"featureName").value_or(QString())};
}

namespace {

QString branchTitle(int branch) {
  // Kept as a local copy because item below refers into it until the text has been made.
  const auto items = getNavigationItems();
  const auto& item = items.at(static_cast<size_t>(branch));
  return shellText(item.labelKey, item.label);
}

// The page of one route until the real page exists: the branch title, the route name for
// pages below the branch root, and the arguments the real page takes.
QWidget* placeholderFor(const AppRouteEntry& entry, const RouteState& state) {
  QString title = branchTitle(entry.branch);
  // With /settings as the root of branch 15, /settings shows the bare branch title and
  // /settings/support adds " · support" to it. The name is appended as it stands in the table,
  // untranslated.
  if (entry.path != shellBranchRoutes().at(entry.branch)) {
    title += QStringLiteral(" · ") + entry.name;
  }
  // Stays empty for routes without a case below. The keys are the argument names shown on the
  // placeholder.
  QHash<QString, QString> args;
  if (entry.name == QLatin1String("llm")) {
    if (const auto prompt = llmPromptArgument(state)) {
      args.insert(QStringLiteral("prompt"), *prompt);
    }
  } else if (entry.name == QLatin1String("task-monitor")) {
    const auto monitor = taskMonitorArguments(state);
    args.insert(QStringLiteral("initialTabIndex"), QString::number(monitor.initialTabIndex));
    // Left out when the query has none, while initialTabIndex is always given.
    if (monitor.knowledgeBaseId) {
      args.insert(QStringLiteral("knowledgeBaseId"), *monitor.knowledgeBaseId);
    }
  } else if (entry.name == QLatin1String("file-processor")) {
    // Fixed, not read from the query: /file-processor?view=terminal still gets 0, although it
    // shares its branch with the task monitor.
    args.insert(QStringLiteral("initialTabIndex"), QStringLiteral("0"));
  } else if (entry.name == QLatin1String("text-analysis")) {
    args.insert(QStringLiteral("initialTab"), QStringLiteral("resources"));
  } else if (entry.name == QLatin1String("classifier")) {
    args.insert(QStringLiteral("initialTab"), QStringLiteral("classifier"));
  } else if (entry.name == QLatin1String("support")) {
    // count() converts nothing, so the constant has to be in seconds for the key's name to hold.
    args.insert(QStringLiteral("refreshIntervalSeconds"), QString::number(kSupportCaseRefreshInterval.count()));
  } else if (entry.name == QLatin1String("auth-required")) {
    const auto auth = authRequiredArguments(state);
    // Both entries are added even when empty, unlike the optional prompt above.
    args.insert(QStringLiteral("returnTo"), auth.returnTo);
    args.insert(QStringLiteral("featureName"), auth.featureName);
  }
  // Created without a parent, so whoever calls the builder has to take ownership.
  return new PlaceholderPage(entry.name, title, args);
}

}  // namespace

// routerCell may be null or still empty at this point: it is stored here and read only when a
// not-found page is built.
core::router::RouterConfig buildAppRouterConfig(const AppRouterDependencies& dependencies,
                                                std::shared_ptr<QPointer<core::router::Router>> routerCell) {
  core::router::RouterConfig config;
  // Sized up front because the loop writes by index, which doesn't grow the list.
  config.branches.resize(kShellBranchCount);
  for (const auto& entry : appRouteTable()) {
    core::router::PageBuilder builder;
    // An entry whose builder is empty counts as no entry, so the route gets its placeholder
    // instead of a call to an empty function.
    if (const auto page = dependencies.pages.find(entry.name); page != dependencies.pages.end() && page->second) {
      builder = page->second;
    } else {
      // Captures the row by value, so the builder doesn't depend on the loop variable, which is
      // gone by the time a page is opened.
      builder = [entry](const RouteState& state) { return placeholderFor(entry, state); };
    }
    config.branches[entry.branch].routes.push_back(Route{
        .path = entry.path,
        .name = entry.name,
        .builder = std::move(builder),
    });
  }
  config.shellBuilder = dependencies.shellBuilder;
  // Copied so that the redirect doesn't refer to dependencies, which the AppRouter constructor
  // holds only as a parameter and which ends with it.
  const RouteGuardInputs guard = dependencies.guard;
  config.redirect = [guard](core::router::Location location) {
    return AppRoutePermissionGuard::redirectFor(std::move(location), guard);
  };
  // The captured shared_ptr keeps the cell alive as long as the configuration. The QPointer inside
  // turns null when the router is destroyed, so the page gets either a live router or nullptr.
  config.notFoundBuilder = [routerCell](const core::router::Location& location) -> QWidget* {
    return new NotFoundPage(location, routerCell ? routerCell->data() : nullptr);
  };
  config.initialLocation = QStringLiteral("/");
  config.redirectLimit = 5;
  return config;
}

AppRouter::AppRouter(AppRouterDependencies dependencies, QObject* parent)
    : QObject(parent), tracker_(dependencies.recordRouteVisit) {
  // The order breaks a circle: the configuration needs the router and the router needs the
  // configuration. The cell goes in empty and is filled once the router exists; a not-found page
  // built before that would get nullptr.
  auto cell = std::make_shared<QPointer<core::router::Router>>();
  router_ = std::make_unique<core::router::Router>(buildAppRouterConfig(dependencies, cell));
  *cell = router_.get();
  trackRouteVisits(*router_, tracker_);
}

AppRouter::~AppRouter() = default;

void AppRouter::refresh() { router_->refresh(); }

}  // namespace features::shell
