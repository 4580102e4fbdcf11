/*
 * Turns one table of routes into the router's configuration and owns the router built from it.
 * Each entry has a shell branch, a path, a name and a telemetry id, and the name is what ties it
 * to a page: buildAppRouterConfig looks it up in the caller's pages, then in tablePages, then in
 * the document tools, and falls back to a placeholder. Page builders have to exist before the
 * router does, so those that navigate share a cell holding a QPointer to it, which the AppRouter
 * constructor fills once the router is made. Arguments travel as query parameters, read from the
 * RouteState when a page is built.
 */
#include "app/app_route_table.h"

#include "app/chat_page_wiring.h"
#include "app/not_found_page.h"
#include "app/text_analysis_wiring.h"
#include "core/async/frame.h"
#include "core/i18n/i18n_providers.h"
#include "core/widgets/build_failure_view.h"
#include "core/widgets/placeholder_page.h"
#include "features/account/auth/presentation/auth_required_page.h"
#include "features/account/auth/presentation/auth_required_widget.h"
#include "features/account/spaces/presentation/space_management_page.h"
#include "features/agent/settings/presentation/connector_settings_page.h"
#include "features/agent/settings/presentation/lifecycle_hook_settings_page.h"
#include "features/agent/settings/presentation/mcp/mcp_settings_page.h"
#include "features/agent/settings/presentation/providers/model_provider_settings_page.h"
#include "features/agent/settings/presentation/remote_control_settings_page.h"
#include "features/agent/workbench/presentation/chat_page_factory.h"
#include "features/environment/presentation/environment_pages.h"
#include "features/knowledge/bases/domain/knowledge_quick_setup.h"
#include "features/knowledge/bases/presentation/knowledge_index_page.h"
#include "features/knowledge/search/presentation/search_page.h"
#include "features/lan/presentation/lan_routes.h"
#include "features/lan/presentation/pages/peers/lan_peers_page.h"
#include "features/meeting/presentation/meeting_page_factory.h"
#include "features/plugins/presentation/plugin_manager_page.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_market_page.h"
#include "features/plugins/presentation/plugin_operation_notifier.h"
#include "features/plugins/presentation/plugin_settings_page.h"
#include "features/profile/presentation/capability_permission_page.h"
#include "features/profile/presentation/guest_detail_page.h"
#include "features/profile/presentation/persona_page.h"
#include "features/profile/presentation/profile_edit_page.h"
#include "features/profile/presentation/self_profile_page.h"
#include "features/profile/presentation/voice_guest_settings_page.h"
#include "features/settings/presentation/settings_page.h"
#include "features/shell/domain/navigation_items.h"
#include "features/shell/domain/shell_text.h"
#include "features/support/presentation/support_page.h"
#include "features/task_monitor/presentation/task_monitor_page.h"
#include "features/text_analysis/presentation/text_analysis_page_factory.h"
#include "features/tools/convert/presentation/convert_page.h"
#include "features/tools/convert/presentation/convert_tool_routes.h"
#include "features/tools/convert/presentation/pages/node_agent/convert_tool_page.h"
#include "features/tools/document/presentation/document_tool_routes.h"
#include "features/tools/document/presentation/document_tools_page.h"
#include "features/tools/document/presentation/pages/single_file_tool_page.h"
#include "features/tools/image/presentation/pages/image_tool_routes.h"
#include "features/tools/image/presentation/pages/image_tools_page.h"
#include "features/tools/video/presentation/pages/video_tool_router.h"
#include "features/tools/video/presentation/pages/video_tools_page.h"
#include "features/translation/presentation/translation_page.h"
#include "features/voice_production/presentation/pages/voice_production_page.h"
#include "features/voice_production/presentation/voice_production_routes.h"

#include <QPointer>

namespace app {

namespace c = vantrel::common;
using core::router::Route;
using core::router::RouteState;
using core::widgets::PlaceholderPage;
using features::shell::getNavigationItems;
using features::shell::shellBranchRoutes;
using features::shell::shellText;

// The first number of an entry is used three ways: as index into the configuration's branches,
// into the navigation items and into the shell's branch routes, so all of these must keep the same
// order. The name must equal the key of a page builder letter for letter; a mismatch does not
// fail, it shows a placeholder page. Within a branch, routes reach the router in the order listed
// here.
const std::vector<AppRouteEntry>& appRouteTable() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const std::vector<AppRouteEntry> table{
      {0, QStringLiteral("/"), QStringLiteral("home"), c::TELEMETRY_ROUTE_ID_HOME},
      {1, QStringLiteral("/file-index"), QStringLiteral("file-index"), c::TELEMETRY_ROUTE_ID_FILE_INDEX},
      {2, QStringLiteral("/image-tools"), QStringLiteral("image-tools"), c::TELEMETRY_ROUTE_ID_IMAGE_TOOLS},
      {2, QStringLiteral("/image-tools/tool"), QStringLiteral("image-tool"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {3, QStringLiteral("/document-tools"), QStringLiteral("document-tools"), c::TELEMETRY_ROUTE_ID_DOCUMENT_TOOLS},
      {3, QStringLiteral("/document-tools/tool"), QStringLiteral("document-tool"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      // The local document tools have no telemetry ids of their own.
      {3, QStringLiteral("/document-tools/merge-pdf"), QStringLiteral("merge_pdf"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {3, QStringLiteral("/document-tools/split-pdf"), QStringLiteral("split_pdf"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {3, QStringLiteral("/document-tools/extract-pdf-pages"), QStringLiteral("extract_pdf_pages"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {3, QStringLiteral("/document-tools/images-to-pdf"), QStringLiteral("images_to_pdf"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {3, QStringLiteral("/document-tools/md-editor"), QStringLiteral("md_editor"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {3, QStringLiteral("/document-tools/doc-stats"), QStringLiteral("doc_stats"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {3, QStringLiteral("/document-tools/file-hash"), QStringLiteral("file_hash"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {3, QStringLiteral("/document-tools/text-diff"), QStringLiteral("text_diff"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {3, QStringLiteral("/document-tools/text-transform"), QStringLiteral("text_transform"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {4, QStringLiteral("/video-tools"), QStringLiteral("video-tools"), c::TELEMETRY_ROUTE_ID_VIDEO_TOOLS},
      {4, QStringLiteral("/video-tools/tool"), QStringLiteral("video-tool"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {5, QStringLiteral("/convert"), QStringLiteral("convert"), c::TELEMETRY_ROUTE_ID_CONVERT},
      {5, QStringLiteral("/convert/tool"), QStringLiteral("convert-tool"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {6, QStringLiteral("/llm"), QStringLiteral("llm"), c::TELEMETRY_ROUTE_ID_LLM},
      {7, QStringLiteral("/knowledge-base"), QStringLiteral("knowledge-base"), c::TELEMETRY_ROUTE_ID_KNOWLEDGE_BASE},
      {8, QStringLiteral("/task-monitor"), QStringLiteral("task-monitor"), c::TELEMETRY_ROUTE_ID_TASK_MONITOR},
      {8, QStringLiteral("/file-processor"), QStringLiteral("file-processor"), c::TELEMETRY_ROUTE_ID_FILE_PROCESSOR},
      {9, QStringLiteral("/lan-sharing"), QStringLiteral("lan-sharing"), c::TELEMETRY_ROUTE_ID_LAN_SHARING},
      {9, QStringLiteral("/lan-sharing/browse"), QStringLiteral("lan-remote-browser"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {9, QStringLiteral("/lan-sharing/shares"), QStringLiteral("lan-local-shares"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {9, QStringLiteral("/lan-sharing/access-control"), QStringLiteral("lan-access-control"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {9, QStringLiteral("/lan-sharing/topology"), QStringLiteral("lan-topology"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {9, QStringLiteral("/lan-sharing/compute-audit"), QStringLiteral("lan-compute-audit"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {9, QStringLiteral("/lan-sharing/compute-audit/detail"), QStringLiteral("lan-compute-audit-detail"),
       c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {10, QStringLiteral("/meeting"), QStringLiteral("meeting"), c::TELEMETRY_ROUTE_ID_MEETING},
      {11, QStringLiteral("/voice-production"), QStringLiteral("voice-production"),
       c::TELEMETRY_ROUTE_ID_VOICE_PRODUCTION},
      {11, QStringLiteral("/voice-production/project"), QStringLiteral("voice-project"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {11, QStringLiteral("/voice-production/chapter"), QStringLiteral("voice-chapter"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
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
      {15, QStringLiteral("/settings/voice-guests"), QStringLiteral("voice-guests"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {15, QStringLiteral("/settings/voice-guests/guest"), QStringLiteral("voice-guest"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {15, QStringLiteral("/settings/voice-guests/capabilities"), QStringLiteral("voice-guest-capabilities"),
       c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {15, QStringLiteral("/settings/connectors"), QStringLiteral("connectors"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {15, QStringLiteral("/settings/lifecycle-hooks"), QStringLiteral("lifecycle-hooks"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {15, QStringLiteral("/settings/remote-control"), QStringLiteral("remote-control"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {15, QStringLiteral("/settings/model-providers"), QStringLiteral("model-providers"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {15, QStringLiteral("/settings/mcp"), QStringLiteral("mcp-settings"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      // The plugin pages have no id of their own either.
      {15, QStringLiteral("/settings/plugins"), QStringLiteral("plugin-manager"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {15, QStringLiteral("/settings/plugins/market"), QStringLiteral("plugin-market"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {15, QStringLiteral("/settings/plugins/plugin"), QStringLiteral("plugin-settings"), c::TELEMETRY_ROUTE_ID_NOT_FOUND},
      {15, QStringLiteral("/auth/required"), QStringLiteral("auth-required"), c::TELEMETRY_ROUTE_ID_AUTH_REQUIRED},
  };
  return table;
}

// For "/task-monitor?view=terminal" the tab index is 1; any other view, or none, gives 0, since an
// absent parameter never equals the text. The knowledge base id stays unset when it is not in the
// query.
TaskMonitorRouteArguments taskMonitorArguments(const RouteState& state) {
  TaskMonitorRouteArguments args;
  args.knowledgeBaseId = state.queryParameter(u"knowledgeBaseId");
  args.initialTabIndex = state.queryParameter(u"view") == QStringLiteral("terminal") ? 1 : 0;
  return args;
}

// An absent prompt is handed on as nullopt and not as an empty text, so the chat page can tell the
// two apart.
std::optional<QString> llmPromptArgument(const RouteState& state) { return state.queryParameter(u"prompt"); }

std::optional<QString> textAnalysisReviewArgument(const RouteState& state) { return state.queryParameter(u"review"); }

// The fields are filled by position and both are QString, so changing their order in the struct
// would swap them without a compile error. Either one is empty when the query lacks it.
AuthRequiredRouteArguments authRequiredArguments(const RouteState& state) {
  return {state.queryParameter(u"returnTo").value_or(QString()),
          state.queryParameter(u"featureName").value_or(QString())};
}

namespace {

// The branch number doubles as the position in the navigation items. The text is looked up at the
// call, so a placeholder keeps the title of the language in use when it was built.
QString branchTitle(int branch) {
  const auto items = getNavigationItems();
  const auto& item = items.at(static_cast<size_t>(branch));
  return shellText(item.labelKey, item.label);
}

// The page of a route whose page the program does not give (the home page until it is
// injected): the branch title, and the route name for pages below the branch root.
QWidget* placeholderFor(const AppRouteEntry& entry) {
  QString title = branchTitle(entry.branch);
  // If the branch root is "/settings", the entry "/settings/mcp" gets the branch title followed by
  // " · mcp-settings", while the root itself gets the bare title.
  if (entry.path != shellBranchRoutes().at(entry.branch)) {
    title += QStringLiteral(" · ") + entry.name;
  }
  return new PlaceholderPage(entry.name, title);
}

// The meeting page shows the account's sign-in prompt in its own body, so that a running
// recording stays stoppable above it.
features::meeting::MeetingPageParts meetingPageParts() {
  // The function captures nothing, so the parts can be kept in a route's builder and used for each
  // new meeting page.
  return {.signInPrompt = [](const QString& featureName, QWidget* parent) -> QWidget* {
    return new features::auth::AuthRequiredWidget(featureName, new QWidget, parent);
  }};
}

// The knowledge base quick set-up prepares its engines through the plugin manager's catalogue
// and operations; the two features meet only here.
core::state::Override knowledgeEngines() {
  namespace pm = features::plugin_manager;
  namespace kb = features::knowledge_base;
  using Plugins = std::shared_ptr<const kb::KnowledgeEnginePlugins>;
  // Replaces the provider's value with a set of functions that reach into the plugin manager.
  // Nothing is loaded or started while the set is made; the work begins when one of the functions
  // is called.
  return kb::knowledgeEnginePluginsProvider.overrideWith([](core::state::Ref& ref) -> Plugins {
    // The functions below outlive this call, so each takes its own copy of the Ref; capturing the
    // parameter by reference would leave them with a reference they cannot rely on. They are
    // mutable because read() is called on that captured copy.
    core::state::Ref owner = ref;
    kb::KnowledgeEnginePlugins plugins;
    // The provider is read at the call, not when this function is made, so the market list is not
    // requested until the quick set-up asks for it.
    plugins.market = [owner]() mutable { return owner.read(pm::marketPluginsProvider.future()); };
    plugins.installed = [owner]() mutable { return owner.read(pm::installedPluginsProvider.future()); };
    plugins.start = [owner](QString id) mutable {
      return owner.read(pm::pluginOperationProvider.notifier()).startPlugin(std::move(id));
    };
    // The function receives nothing but the plugin, so there is no device choice to pass on: the
    // preference is fixed to automatic and the last argument is left unset.
    plugins.install = [owner](pm::MarketPlugin plugin) mutable {
      return owner.read(pm::pluginOperationProvider.notifier())
          .installMarketPluginWithConfirmation(std::move(plugin), pm::PluginDevicePreference::automatic, std::nullopt);
    };
    // The set is const from here on, so everyone who reads the provider shares the same functions
    // and none can replace one.
    return std::make_shared<const kb::KnowledgeEnginePlugins>(std::move(plugins));
  });
}

// For pages that need nothing from the route. Page must be a QWidget with a default constructor.
// Each call makes a new page without a parent, so whoever calls the builder has to take ownership
// of it.
template <class Page>
core::router::PageBuilder plainPage() {
  return [](const RouteState&) -> QWidget* { return new Page; };
}

// The pages of the table by route name; the sign-in page navigates through routerCell.
// The voice guest pages open each other through the router of the shell.
features::identity::VoiceGuestNavigation voiceGuestNavigation(const std::shared_ptr<QPointer<core::router::Router>>& routerCell) {
  // Both functions hold a copy of the shared cell, not the router itself, so they can be made
  // before the router and can stay in a page after it is gone.
  return {.push =
              [routerCell](const QString& location) {
                // Two checks: the first for a call made without a cell, the second for a cell that
                // is still empty or whose router has been destroyed. In either case the request is
                // dropped silently.
                if (routerCell && *routerCell) {
                  (*routerCell)->push(location);
                }
              },
          .pop =
              [routerCell] {
                // The result of pop() is not looked at, so a guest page with nothing beneath it
                // gets no fallback location here, unlike the tool pages, which go to their hub.
                if (routerCell && *routerCell) {
                  (*routerCell)->pop();
                }
              }};
}

// The video hub's inline tools run on the document tools' single-file page.
features::video_tools::VideoToolPageMakers videoToolPageMakers(const std::shared_ptr<QPointer<core::router::Router>>& routerCell) {
  namespace dt = features::document_tools;
  // Translates the video feature's description of a tool into the document tools' own, field by
  // field, so neither feature has to know the other's types. A field added to either side must be
  // carried over here by hand.
  return {.singleFile = [routerCell](features::video_tools::VideoSingleFileTool tool) -> QWidget* {
    dt::SingleFileToolSpec spec;
    spec.title = tool.title;
    spec.description = tool.description;
    spec.icon = tool.icon;
    spec.acceptedExtensions = tool.acceptedExtensions;
    spec.actionLabel = tool.actionLabel;
    spec.outputExtension = tool.outputExtension;
    spec.optionsBuilder = tool.optionsBuilder;
    // The coroutine takes the process function as a parameter and captures nothing. Parameters
    // passed by value are copied into the coroutine's frame and last across co_await, whereas
    // captures live in the lambda object, which may be gone by the time the tool finishes.
    spec.onProcess = core::async::bindFrame(
        [](auto process, QString input, QString output) -> QCoro::Task<dt::SingleFileToolResult> {
          // The tool's own result type is copied member by member into the page's; success, path
          // and message all pass through unchanged, so a failure reaches the page as a result like
          // any other.
          const auto outcome = co_await process(input, output);
          co_return dt::SingleFileToolResult{outcome.success, outcome.outputPath, outcome.errorMessage};
        },
        tool.process);
    auto* page = new dt::SingleFileToolPage(std::move(spec));
    // The page is also the context object, so the connection ends with it.
    QObject::connect(page, &dt::DocumentToolPage::backRequested, page, [routerCell] {
      // When pop() answers false, the page was not left, for example after the tool was opened
      // directly by its location; the user is then taken to the video hub. The router is checked
      // first, as the cell may be empty.
      if (routerCell && *routerCell && !(*routerCell)->pop()) (*routerCell)->go(QStringLiteral("/video-tools"));
    });
    return page;
  },
          // The hub's format conversion is the conversion tools' generic page, with the hub's formats.
          .convert = [](features::video_tools::VideoConvertTool tool) -> QWidget* {
            // Two names differ between the sides: outputFormats becomes targetFormats, and
            // preselectedFormat becomes defaultFormat.
            return new features::convert_tools::ConvertToolPage({.title = tool.title,
                                                                 .description = tool.description,
                                                                 .icon = tool.icon,
                                                                 .acceptedExtensions = tool.acceptedExtensions,
                                                                 .targetFormats = tool.outputFormats,
                                                                 .defaultFormat = tool.preselectedFormat});
          }};
}

// Gives the builders for the table's entries by route name. The builders are made while the router
// does not exist yet, so those that need it capture the cell and look inside when they run. A key
// with no entry in appRouteTable is never looked up.
std::map<QString, core::router::PageBuilder> tablePages(const std::shared_ptr<QPointer<core::router::Router>>& routerCell) {
  namespace ta = features::text_analysis;
  // The LAN pages come first and the others are merged into them. std::map::merge keeps the
  // element already there, so if a name occurs twice, the LAN builder wins over voice
  // production's, and both win over the list below.
  auto pages = features::lan_sharing::lanSharingPageBuilders();
  pages.merge(features::voice_production::voiceProductionPageBuilders());
  pages.merge(std::map<QString, core::router::PageBuilder>{
      {QStringLiteral("file-index"), plainPage<features::search::SearchPage>()},
      {QStringLiteral("image-tools"), plainPage<features::image_tools::ImageToolsPage>()},
      {QStringLiteral("image-tool"),
       [](const RouteState& state) -> QWidget* {
         // A location without an id passes an empty one; what is shown for an empty or unknown id
         // is decided by buildImageToolPage.
         return features::image_tools::buildImageToolPage(state.queryParameter(u"id").value_or(QString()));
       }},
      {QStringLiteral("document-tools"), plainPage<features::document_tools::DocumentToolsPage>()},
      {QStringLiteral("video-tools"), plainPage<features::video_tools::VideoToolsPage>()},
      {QStringLiteral("video-tool"),
       [routerCell](const RouteState& state) -> QWidget* {
         // The page makers are created afresh for each host and share the router cell, which lets
         // the single-file pages made inside the host go back through the same router.
         return new features::video_tools::VideoToolHost(state.queryParameter(u"id").value_or(QString()),
                                                         videoToolPageMakers(routerCell));
       }},
      {QStringLiteral("convert"), plainPage<features::convert_tools::ConvertPage>()},
      {QStringLiteral("convert-tool"),
       [](const RouteState& state) -> QWidget* {
         const QString id = state.queryParameter(u"id").value_or(QString());
         // A null answer means there is no tool page for this id. It must not reach the router as
         // the page, so the placeholder is shown instead, with the id on it.
         if (QWidget* page = features::convert_tools::buildConvertToolPage(id)) return page;
         // The cast picks the overload of tr() that takes a widget; others take a provider scope,
         // and a bare nullptr would not say which is meant. The page is not built yet, so there is
         // no widget to pass.
         return new PlaceholderPage(QStringLiteral("convert-tool"),
                                    core::i18n::tr(static_cast<const QWidget*>(nullptr), QStringLiteral("nav.convert"),
                                                   QString::fromUtf8("格式转换")),
                                    {{QStringLiteral("id"), id}});
       }},
      {QStringLiteral("llm"),
       [parts = chatPageParts()](const RouteState& state) -> QWidget* {
         // The parts are made once, when the builder is created, and reused for each chat page;
         // the prompt and the page key are taken from the route each time.
         return features::agent::makeChatPage(parts, llmPromptArgument(state), state.pageKey);
       }},
      {QStringLiteral("knowledge-base"), plainPage<features::knowledge_base::KnowledgeIndexPage>()},
      {QStringLiteral("task-monitor"),
       [](const RouteState& state) -> QWidget* {
         const auto args = taskMonitorArguments(state);
         // The file-processor route below opens the same page but ignores its query:
         // "/file-processor?view=terminal" still starts on tab 0 with no knowledge base.
         return new features::task_monitor::TaskMonitorPage(args.knowledgeBaseId, args.initialTabIndex);
       }},
      {QStringLiteral("file-processor"),
       [](const RouteState&) -> QWidget* { return new features::task_monitor::TaskMonitorPage(std::nullopt, 0); }},
      {QStringLiteral("lan-sharing"), plainPage<features::lan_sharing::LanPeersPage>()},
      {QStringLiteral("meeting"),
       [parts = meetingPageParts()](const RouteState&) -> QWidget* { return features::meeting::makeMeetingPage(parts); }},
      {QStringLiteral("voice-production"), plainPage<features::voice_production::VoiceProductionPage>()},
      {QStringLiteral("translation"), plainPage<features::translation::TranslationPage>()},
      {QStringLiteral("text-analysis"),
       [parts = textAnalysisParts()](const RouteState& state) -> QWidget* {
         // This route and the classifier route build the same kind of page and both pass on the
         // review argument; they differ in the tab opened first. Each has its own parts, made when
         // its builder is created.
         return ta::makeTextAnalysisPage(parts, ta::TextAnalysisInitialTab::resources, textAnalysisReviewArgument(state));
       }},
      {QStringLiteral("classifier"),
       [parts = textAnalysisParts()](const RouteState& state) -> QWidget* {
         return ta::makeTextAnalysisPage(parts, ta::TextAnalysisInitialTab::classifier, textAnalysisReviewArgument(state));
       }},
      {QStringLiteral("environment"), plainPage<features::environment::EnvironmentPage>()},
      {QStringLiteral("env-gpu"), plainPage<features::environment::GpuEnvPage>()},
      {QStringLiteral("env-cpu"), plainPage<features::environment::CpuEnvPage>()},
      {QStringLiteral("env-memory"), plainPage<features::environment::MemoryEnvPage>()},
      {QStringLiteral("env-disk"), plainPage<features::environment::DiskEnvPage>()},
      {QStringLiteral("env-os"), plainPage<features::environment::OsEnvPage>()},
      {QStringLiteral("settings"),
       [routerCell](const RouteState&) -> QWidget* {
         // The settings page is given a function and not the router, so the lookup happens at each
         // navigation. A page built while the cell was empty can therefore still navigate later,
         // which does not hold for pages handed the raw pointer.
         return new features::settings::SettingsPage([routerCell](const QString& location) {
           if (routerCell && *routerCell) {
             (*routerCell)->push(location);
           }
         });
       }},
      {QStringLiteral("support"),
       [](const RouteState&) -> QWidget* {
         // duration_cast converts the interval to the unit the page expects; if that unit is
         // coarser, the fraction is cut off, not rounded.
         return new features::support::SupportPage(
             std::chrono::duration_cast<core::async::Duration>(kSupportCaseRefreshInterval));
       }},
      {QStringLiteral("profile-edit"), plainPage<features::identity::ProfileEditPage>()},
      {QStringLiteral("space-management"), plainPage<features::space_management::SpaceManagementPage>()},
      {QStringLiteral("persona"), plainPage<features::identity::PersonaPage>()},
      {QStringLiteral("self-profile"), plainPage<features::identity::SelfProfilePage>()},
      {QStringLiteral("voice-guests"),
       [routerCell](const RouteState&) -> QWidget* {
         return new features::identity::VoiceGuestSettingsPage(voiceGuestNavigation(routerCell));
       }},
      {QStringLiteral("voice-guest"),
       [routerCell](const RouteState& state) -> QWidget* {
         // A missing guestId becomes an empty string, so the page must cope with an id that names
         // no guest.
         return new features::identity::GuestDetailPage(state.queryParameter(u"guestId").value_or(QString()),
                                                        voiceGuestNavigation(routerCell));
       }},
      {QStringLiteral("voice-guest-capabilities"),
       [routerCell](const RouteState& state) -> QWidget* {
         return new features::identity::CapabilityPermissionPage(state.queryParameter(u"guestId").value_or(QString()),
                                                                 voiceGuestNavigation(routerCell));
       }},
      {QStringLiteral("connectors"), plainPage<features::agent::ConnectorSettingsPage>()},
      {QStringLiteral("lifecycle-hooks"), plainPage<features::agent::LifecycleHookSettingsPage>()},
      {QStringLiteral("model-providers"), plainPage<features::agent::ModelProviderSettingsPage>()},
      {QStringLiteral("mcp-settings"),
       [](const RouteState& state) -> QWidget* {
         // The comparison is exact: "experimental=true" switches it on, while "TRUE", "1" or no
         // parameter at all leaves it off.
         return new features::agent::MCPSettingsPage(state.queryParameter(u"experimental") == QStringLiteral("true"));
       }},

      {QStringLiteral("remote-control"), [](const RouteState& state) -> QWidget* {
         return new features::agent::RemoteControlSettingsPage(features::agent::remotePairingScopeOf(state));
       }},
      {QStringLiteral("plugin-manager"),
       [routerCell](const RouteState& state) -> QWidget* {
         // The router is read from the cell when the page is built. Reading it when the builder is
         // made would capture null, since the router comes later. The page gets a plain pointer,
         // null if there is no router at that moment.
         return new features::plugin_manager::PluginManagerPage(
             state.queryParameter(u"experimental") == QStringLiteral("true"), routerCell ? routerCell->data() : nullptr);
       }},
      {QStringLiteral("plugin-market"),
       [routerCell](const RouteState&) -> QWidget* {
         return new features::plugin_manager::PluginMarketPage(routerCell ? routerCell->data() : nullptr);
       }},
      {QStringLiteral("plugin-settings"),
       [routerCell](const RouteState& state) -> QWidget* {
         return new features::plugin_manager::PluginSettingsPage(state.queryParameter(u"pluginId").value_or(QString()),
                                                                 routerCell ? routerCell->data() : nullptr);
       }},
      {QStringLiteral("auth-required"),
       [routerCell](const RouteState& state) -> QWidget* {
         // The arguments are unpacked by the same function the table's other users can call, so
         // the parameter names are spelled in one place.
         const auto args = authRequiredArguments(state);
         return new features::auth::AuthRequiredPage(args.returnTo, args.featureName,
                                                     routerCell ? routerCell->data() : nullptr);
       }},
  });
  return pages;
}

}  // namespace

// Provider replacements that the route pages depend on. Building the router does not install them:
// they must be given to the provider scope the pages run under.
std::vector<core::state::Override> routePageOverrides() { return {knowledgeEngines(), textAnalysisVocabularyRefresh()}; }

// Nothing keeps a reference to the dependencies: what is needed later is copied into the
// configuration, so they may be destroyed after the call. The cell may still be empty here,
// because it is read when a builder, a back step or the not-found page runs.
core::router::RouterConfig buildAppRouterConfig(const AppRouterDependencies& dependencies,
                                                std::shared_ptr<QPointer<core::router::Router>> routerCell) {
  core::router::RouterConfig config;
  // The loop below indexes the branches without a bounds check, so they must exist beforehand. The
  // table uses 0 to 15, which needs a count of at least 16; an entry with a higher branch needs
  // the constant raised too.
  config.branches.resize(kShellBranchCount);
  const auto own = tablePages(routerCell);
  const auto documentTools = features::document_tools::documentToolPageBuilders([routerCell] {
    // The same back step as in the video tools, with the document hub as fallback: pop() first,
    // and go to the hub if it answers false.
    if (routerCell && *routerCell && !(*routerCell)->pop()) {
      (*routerCell)->go(QStringLiteral("/document-tools"));
    }
  });
  for (const auto& entry : appRouteTable()) {
    core::router::PageBuilder builder;
    // The caller's page comes first, so it can replace a built-in one. An entry whose function is
    // empty counts as not given and the search goes on. "home" shows the whole path: it has no
    // builder in tablePages, so without one from the caller it ends at the placeholder, provided
    // the LAN, voice production and document tool builders do not name it.
    if (const auto page = dependencies.pages.find(entry.name); page != dependencies.pages.end() && page->second) {
      builder = page->second;
    } else if (const auto ownPage = own.find(entry.name); ownPage != own.end()) {
      builder = ownPage->second;
    } else if (const auto tool = documentTools.find(entry.name); tool != documentTools.end()) {
      builder = tool->second;
    } else {
      // The entry is captured by value and the title is worked out when the page is opened, not
      // while the router is being set up.
      builder = [entry](const RouteState&) { return placeholderFor(entry); };
    }
    // The builder is moved into the route; it is declared anew for each entry, so the next one
    // does not start from a moved-from function.
    config.branches[entry.branch].routes.push_back(Route{
        .path = entry.path,
        .name = entry.name,
        .builder = std::move(builder),
        .transition = core::router::PageTransition::fade(150, 300),
    });
  }
  config.shellBuilder = dependencies.shellBuilder;
  // A copy, so that the redirect does not refer to the caller's dependencies once this function
  // has returned.
  const RouteGuardInputs guard = dependencies.guard;
  // The location is taken by value and moved on; the decision itself is made in
  // AppRoutePermissionGuard, and this lambda just supplies the inputs.
  config.redirect = [guard](core::router::Location location) {
    return AppRoutePermissionGuard::redirectFor(std::move(location), guard);
  };
  // Used for a location that matches no route, unlike the placeholder, which stands for a route
  // that is in the table but has no page.
  config.notFoundBuilder = [routerCell](const core::router::Location& location) -> QWidget* {
    return new NotFoundPage(location, routerCell ? routerCell->data() : nullptr);
  };
  config.buildFailureBuilder = core::widgets::buildFailurePage;
  config.initialLocation = QStringLiteral("/");
  config.redirectLimit = 5;
  return config;
}

// The order matters. The builders need a way to reach the router, and the router needs the
// builders, so the configuration is made around an empty cell and the cell is filled as soon as
// the router exists. A page built during the router's construction would find no router in it.
AppRouter::AppRouter(AppRouterDependencies dependencies, QObject* parent)
    : QObject(parent), tracker_(dependencies.recordRouteVisit) {
  // The cell is shared by the builders and by pages they made, and may outlive this object. It
  // does not own the router: router_ does, and the QPointer turns null when the router is
  // destroyed, so late calls do nothing.
  auto cell = std::make_shared<QPointer<core::router::Router>>();
  router_ = std::make_unique<core::router::Router>(buildAppRouterConfig(dependencies, cell));
  *cell = router_.get();
  // Visit tracking is attached last, to a finished router whose cell is already filled. It works
  // with the tracker_ member, which must therefore live as long as the router reports to it.
  trackRouteVisits(*router_, tracker_);
}

// Defined here, where the router's type is complete, as the unique_ptr needs that to delete it.
AppRouter::~AppRouter() = default;

void AppRouter::refresh() { router_->refresh(); }

}  // namespace app
