/*
 * Exercises the route table, the permission guard and AppRouter at three levels: the guard alone
 * through redirect(), a whole router through the AppRouterTest fixture, and a router tied to a
 * provider container. GuardWorld holds the answers the guard gets, and its callbacks read them at
 * call time, so a test changes a field and then navigates or refreshes. Navigation is
 * asynchronous, so the tests wait for the router to settle before they look at its page, branch,
 * location or recorded visits. The remaining tests render pages into image files and check the
 * texts of the feature placeholder.
 */
#include "app/app_route_table.h"

#include "app/app_router_wiring.h"
#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/navigation_shell.h"
#include "core/state/consumer.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/feature_placeholder.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/placeholder_page.h"
#include "features/account/auth/presentation/auth_required_page.h"
#include "features/account/spaces/presentation/space_management_page.h"
#include "features/agent/workbench/presentation/llm_chat_page.h"
#include "features/knowledge/search/presentation/search_page.h"
#include "features/meeting/presentation/pages/meeting_page.h"
#include "features/shell/domain/navigation_items.h"
#include "features/storage_setup/presentation/storage_setup_readiness_providers.h"
#include "features/support/presentation/support_page.h"
#include "features/task_monitor/presentation/task_monitor_page.h"
#include "features/text_analysis/presentation/text_analysis_page.h"
#include "features/tools/convert/presentation/pages/node_agent/convert_tool_page.h"
#include "features/tools/video/presentation/pages/video_tool_router.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <stdexcept>

namespace app {
namespace {

namespace c = vantrel::common;
using core::router::Location;
using core::widgets::FeaturePlaceholder;
using core::widgets::PlaceholderPage;
using features::shell::shellBranchRoutes;

// What the guard is told; a value of none makes the read fail.
struct GuardWorld {
  std::optional<bool> storageReady = true;
  std::optional<bool> signedIn = false;
  // Raised before the failure check below, so a read that throws counts too. Tests use the count
  // to show that the guard stopped before it asked for the account.
  int signInReads = 0;
  // None by default, which gives the Chinese feature names in the expected locations;
  // RedirectTable puts an English table here for its last check.
  std::optional<core::i18n::I18nService> texts;

  // The callbacks keep a pointer to this object and read its fields when the guard calls them, so
  // a change made after inputs() still takes effect. The object must therefore stay where it is
  // and outlive every router that was given these inputs.
  RouteGuardInputs inputs() {
    return {
        .storageSetupReady = core::async::bindFrame(
            [](auto* self) -> QCoro::Task<bool> {
              if (!self->storageReady) {
                throw std::runtime_error("storage status unreadable");
              }
              co_return *self->storageReady;
            },
            this),
        .isSignedIn = core::async::bindFrame(
            [](auto* self) -> QCoro::Task<bool> {
              ++self->signInReads;
              if (!self->signedIn) {
                throw std::runtime_error("auth status unreadable");
              }
              co_return *self->signedIn;
            },
            this),
        .texts = [this] { return texts; },
    };
  }
};

// Runs the guard for one location and returns its answer. The task is started but not awaited,
// which works because the GuardWorld callbacks never suspend. Use it only with inputs that finish
// at once: the coroutine writes through pointers to this function's locals.
std::optional<QString> redirect(GuardWorld& world, const QString& location) {
  // Differs from both real outcomes, none and a location, so an answer that never arrived can't
  // pass for "no redirect".
  std::optional<QString> result = QStringLiteral("<pending>");
  core::async::bindFrame(
      [](auto* world, auto* location, auto* result) -> QCoro::Task<> {
        *result = co_await AppRoutePermissionGuard::redirectFor(Location::parse(*location), world->inputs());
      },
      &world, &location, &result)();
  return result;
}

// With storage ready and nobody signed in, a guarded path leads to /auth/required with the
// feature's name and the complete original location. Both are encoded as query values: a space
// becomes "+", and /llm?prompt=x travels as %2Fllm%3Fprompt%3Dx, so its own "?" and "=" aren't
// read as part of the outer query.
TEST(AppRouteGuard, RedirectTable) {
  GuardWorld guest;
  struct Case {
    const char* location;
    std::optional<QString> target;
  };
  const auto to = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };
  // The unguarded cases mark the edges of the rule. /llm/history is caught by the entry for /llm
  // but /llmx isn't, so a prefix counts only up to a slash. /text-analysis is open although its
  // classifier page isn't. /auth/required has to yield none, or a guest would be redirected from
  // the sign-in page to itself over and over.
  for (const Case& c : {
           Case{"/knowledge-base",
                to("/auth/required?featureName=%E7%9F%A5%E8%AF%86%E5%BA%93%E7%AE%A1%E7%90%86&returnTo=%2Fknowledge-base")},
           Case{"/llm?prompt=x", to("/auth/required?featureName=AI+%E5%B7%A5%E4%BD%9C%E5%8F%B0&returnTo=%2Fllm%3Fprompt%3Dx")},
           Case{"/lan-sharing", to("/auth/required?featureName=LAN+%E5%85%B1%E4%BA%AB&returnTo=%2Flan-sharing")},
           Case{"/voice-production",
                to("/auth/required?featureName=%E8%AF%AD%E9%9F%B3%E5%88%B6%E4%BD%9C&returnTo=%2Fvoice-production")},
           Case{"/translation",
                to("/auth/required?featureName=%E6%96%87%E6%9C%AC%E7%BF%BB%E8%AF%91&returnTo=%2Ftranslation")},
           Case{"/text-analysis/classifier",
                to("/auth/required?featureName=%E6%96%87%E6%9C%AC%E5%88%86%E7%B1%BB%E5%99%A8"
                   "&returnTo=%2Ftext-analysis%2Fclassifier")},
           // The account's own pages, the plugin pages below the manager included.
           Case{"/settings/support",
                to("/auth/required?featureName=%E5%B8%AE%E5%8A%A9%E4%B8%8E%E6%94%AF%E6%8C%81&returnTo=%2Fsettings%2Fsupport")},
           Case{"/settings/profile",
                to("/auth/required?featureName=%E4%B8%AA%E4%BA%BA%E8%B5%84%E6%96%99&returnTo=%2Fsettings%2Fprofile")},
           Case{"/settings/plugins/plugin?pluginId=text_embedding",
                to("/auth/required?featureName=%E6%8F%92%E4%BB%B6%E7%AE%A1%E7%90%86"
                   "&returnTo=%2Fsettings%2Fplugins%2Fplugin%3FpluginId%3Dtext_embedding")},
           Case{"/settings/voice-guests/guest?guestId=g1",
                to("/auth/required?featureName=%E8%AF%AD%E9%9F%B3%E8%AE%BF%E5%AE%A2"
                   "&returnTo=%2Fsettings%2Fvoice-guests%2Fguest%3FguestId%3Dg1")},
           // The prefix rule also guards locations that match no route.
           Case{"/llm/history", to("/auth/required?featureName=AI+%E5%B7%A5%E4%BD%9C%E5%8F%B0&returnTo=%2Fllm%2Fhistory")},
           Case{"/text-analysis", std::nullopt},
           Case{"/llmx", std::nullopt},
           Case{"/", std::nullopt},
           Case{"/settings", std::nullopt},
           Case{"/auth/required?featureName=x&returnTo=%2Fllm", std::nullopt},
       }) {
    EXPECT_EQ(redirect(guest, c.location), c.target) << c.location;
  }
  // The feature's name is read in the guest's language.
  guest.texts = core::i18n::I18nService({{"feature.lanShare.name", "LAN sharing"}}, core::i18n::LANGUAGE_EN_US);
  EXPECT_EQ(redirect(guest, "/lan-sharing"), to("/auth/required?featureName=LAN+sharing&returnTo=%2Flan-sharing"));
}

// The guard asks for the storage status first and for the account second, and it redirects only
// when storage is known to be ready and the user is known to be signed out. An incomplete or
// unreadable status lets the navigation through.
TEST(AppRouteGuard, StatusesThatCannotBeReadNeverBlock) {
  GuardWorld world;
  world.signedIn = true;
  EXPECT_EQ(redirect(world, "/llm"), std::nullopt);
  world.signedIn = std::nullopt;  // account status unreadable
  EXPECT_EQ(redirect(world, "/llm"), std::nullopt);
  // Two reads so far: the one that answered true and the one that threw.
  EXPECT_EQ(world.signInReads, 2);
  // From here on the account would answer "signed out", so a result of none can come only from the
  // storage status or from the path.
  world.signedIn = false;
  world.storageReady = false;
  EXPECT_EQ(redirect(world, "/llm"), std::nullopt);
  world.storageReady = std::nullopt;
  EXPECT_EQ(redirect(world, "/llm"), std::nullopt);
  // Storage is ready again and the user is signed out, the state in which /llm would redirect;
  // none now shows that /image-tools carries no requirement.
  world.storageReady = true;
  EXPECT_EQ(redirect(world, "/image-tools"), std::nullopt);
  // Neither an incomplete storage set-up nor an unguarded path asks for the account.
  EXPECT_EQ(world.signInReads, 2);
}

// A requirement without feature or display name falls back to a generic name, and a display name
// set by hand wins over the name of the feature.
TEST(AppRouteGuard, RequirementDisplayNames) {
  EXPECT_EQ(RoutePermissionRequirement{}.resolvedDisplayName(), QString::fromUtf8("当前功能"));
  EXPECT_EQ((RoutePermissionRequirement{.feature = core::config::FeatureId::lanShare, .displayName = QStringLiteral("Own")})
                .resolvedDisplayName(),
            "Own");
  // An empty return location drops the returnTo parameter altogether instead of writing it without
  // a value.
  EXPECT_EQ(AppRoutePermissionGuard::authRequiredLocation({.displayName = QStringLiteral("a b")}, QString()),
            "/auth/required?featureName=a+b");
  // Names are looked up in the table the redirect is given: an English guest reads an English name.
  const core::i18n::I18nService english({{"feature.llmChat.name", "AI workbench"},
                                         {"feature.lanShare.name", "LAN sharing"},
                                         {"route_guard.current_feature", "This feature"}},
                                        core::i18n::LANGUAGE_EN_US);
  EXPECT_EQ(AppRoutePermissionGuard::requirementForPath("/llm")->resolvedDisplayName(english), "AI workbench");
  // The same requirement as above gives the Chinese name when no table is passed, so the text is
  // chosen when the name is resolved and not when the path is looked up.
  EXPECT_EQ(AppRoutePermissionGuard::requirementForPath("/llm")->resolvedDisplayName(), QString::fromUtf8("AI 工作台"));
  EXPECT_EQ(AppRoutePermissionGuard::requirementForPath("/lan-sharing")->resolvedDisplayName(english), "LAN sharing");
  EXPECT_EQ(RoutePermissionRequirement{}.resolvedDisplayName(english), "This feature");
  EXPECT_EQ(AppRoutePermissionGuard::authRequiredLocation(*AppRoutePermissionGuard::requirementForPath("/llm"),
                                                          QString(), english),
            "/auth/required?featureName=AI+workbench");
}

// Ties the route table to two lists kept elsewhere: telemetryRouteIdForPath must return the id
// stored in each entry, and the first path of each branch must equal the entry of
// shellBranchRoutes() at the same index. Adding a route or moving one to the front of its branch
// means keeping these in step.
TEST(AppRouteTable, TelemetryIdsOfEveryPath) {
  for (const auto& entry : appRouteTable()) {
    EXPECT_EQ(telemetryRouteIdForPath(entry.path), entry.routeId) << entry.path.toStdString();
  }
  EXPECT_EQ(telemetryRouteIdForPath("/settings/support"), c::TELEMETRY_ROUTE_ID_SUPPORT);
  // Paths without an id of their own report the not-found id instead of failing, and so does a
  // path with a trailing slash such as /settings/.
  EXPECT_EQ(telemetryRouteIdForPath("/settings/persona"), c::TELEMETRY_ROUTE_ID_NOT_FOUND);
  EXPECT_EQ(telemetryRouteIdForPath("/nowhere"), c::TELEMETRY_ROUTE_ID_NOT_FOUND);
  EXPECT_EQ(telemetryRouteIdForPath("/settings/"), c::TELEMETRY_ROUTE_ID_NOT_FOUND);
  // Each branch's first route is its sidebar entry's route.
  QList<QString> firsts(kShellBranchCount);
  QSet<QString> names;
  for (const auto& entry : appRouteTable()) {
    // The table runs in declaration order, so the first path met for a branch fills its slot and
    // later ones find it taken.
    if (firsts[entry.branch].isEmpty()) {
      firsts[entry.branch] = entry.path;
    }
    names.insert(entry.name);
  }
  EXPECT_EQ(firsts, shellBranchRoutes());
  // The set drops duplicates, so equal sizes mean that no route name occurs twice. pageClasses()
  // and AppRouterDependencies::pages look routes up by name and rely on that.
  EXPECT_EQ(names.size(), static_cast<qsizetype>(appRouteTable().size()));
}

class AppRouterTest : public ::testing::Test {
 protected:
  // Starts each test with a signed-in user and ready storage, the state in which the guard doesn't
  // redirect; a test that needs a guest changes world afterwards.
  void SetUp() override {
    world.storageReady = true;
    world.signedIn = true;
    AppRouterDependencies deps{
        .guard = world.inputs(),
        .recordRouteVisit = core::async::bindFrame(
            [](auto* self, TelemetryRouteId id) -> QCoro::Task<> {
              self->visits.append(id);
              co_return;
            },
            this),
    };
    app = std::make_unique<AppRouter>(deps);
    // Lets the start location finish, so a test begins with the home visit already in visits.
    settle();
  }
  // Navigates and returns once the guard has answered and the page is in place. Tests that call
  // the router directly, or click a button that navigates, have to call settle() themselves.
  void go(const QString& location) {
    app->router().go(location);
    settle();
  }
  // The wait runs the event loop while it polls, which is what lets the navigation proceed, and
  // gives up after 5 seconds. The extra round of events afterwards handles what the navigation
  // itself has queued.
  void settle() {
    QTRY_VERIFY_WITH_TIMEOUT(!app->router().isNavigating(), 5000);
    QCoreApplication::processEvents();
  }
  // Null when the current page is a real page and not a placeholder, so assert on it before use.
  PlaceholderPage* page() { return qobject_cast<PlaceholderPage*>(app->router().currentPage()); }

  // Declared before app and so destroyed after it: the router's callbacks point into world and
  // visits and must not outlive them.
  GuardWorld world;
  // Telemetry ids in the order they were reported, repeats already filtered out by the tracker.
  QList<TelemetryRouteId> visits;
  std::unique_ptr<AppRouter> app;
};

// The page class each route opens; routes missing here still show their placeholder page.
const QHash<QString, QString>& pageClasses() {
  // Keyed by route name; the value is the full class name that the page's metaobject reports.
  // Several routes may share a class, as task-monitor and file-processor do. The namespace part
  // matters as well: EveryRouteOpensItsPageInItsBranch derives the area of a page from it, so
  // moving a page to another namespace affects both this map and the list of areas there.
  static const QHash<QString, QString> classes{
      {"file-index", "features::search::SearchPage"},
      {"image-tools", "features::image_tools::ImageToolsPage"},
      {"document-tools", "features::document_tools::DocumentToolsPage"},
      {"document-tool", "features::document_tools::DocumentToolHost"},
      {"merge_pdf", "features::document_tools::PDFMergePage"},
      {"split_pdf", "features::document_tools::PDFSplitPage"},
      {"extract_pdf_pages", "features::document_tools::PDFExtractPage"},
      {"images_to_pdf", "features::document_tools::ImagesToPdfPage"},
      {"md_editor", "features::document_tools::MarkdownEditorPage"},
      {"doc_stats", "features::document_tools::DocumentStatsPage"},
      {"file_hash", "features::document_tools::FileHashPage"},
      {"text_diff", "features::document_tools::TextDiffPage"},
      {"text_transform", "features::document_tools::TextTransformPage"},
      {"video-tools", "features::video_tools::VideoToolsPage"},
      {"video-tool", "features::video_tools::VideoToolHost"},
      {"convert", "features::convert_tools::ConvertPage"},
      {"llm", "features::agent::LLMChatPage"},
      {"knowledge-base", "features::knowledge_base::KnowledgeIndexPage"},
      {"lan-sharing", "features::lan_sharing::LanPeersPage"},
      {"lan-remote-browser", "features::lan_sharing::RemoteBrowserPage"},
      {"lan-local-shares", "features::lan_sharing::LocalSharesPage"},
      {"lan-access-control", "features::lan_sharing::PeerAccessControlListPage"},
      {"lan-topology", "features::lan_sharing::LanTopologyPage"},
      {"lan-compute-audit", "features::lan_sharing::LanComputeAuditPage"},
      {"lan-compute-audit-detail", "features::lan_sharing::LanComputeAuditDetailPage"},
      {"meeting", "features::meeting::MeetingPage"},
      {"voice-production", "features::voice_production::VoiceProductionPage"},
      {"voice-project", "features::voice_production::ProjectDetailPage"},
      {"voice-chapter", "features::voice_production::ChapterEditorPage"},
      {"translation", "features::translation::TranslationPage"},
      {"text-analysis", "features::text_analysis::TextAnalysisPage"},
      {"classifier", "features::text_analysis::TextAnalysisPage"},
      {"environment", "features::environment::EnvironmentPage"},
      {"env-gpu", "features::environment::GpuEnvPage"},
      {"env-cpu", "features::environment::CpuEnvPage"},
      {"env-memory", "features::environment::MemoryEnvPage"},
      {"env-disk", "features::environment::DiskEnvPage"},
      {"env-os", "features::environment::OsEnvPage"},
      {"task-monitor", "features::task_monitor::TaskMonitorPage"},
      {"file-processor", "features::task_monitor::TaskMonitorPage"},
      {"support", "features::support::SupportPage"},
      {"auth-required", "features::auth::AuthRequiredPage"},
      {"settings", "features::settings::SettingsPage"},
      {"profile-edit", "features::identity::ProfileEditPage"},
      {"space-management", "features::space_management::SpaceManagementPage"},
      {"persona", "features::identity::PersonaPage"},
      {"self-profile", "features::identity::SelfProfilePage"},
      {"plugin-manager", "features::plugin_manager::PluginManagerPage"},
      {"plugin-market", "features::plugin_manager::PluginMarketPage"},
      {"plugin-settings", "features::plugin_manager::PluginSettingsPage"},
      {"connectors", "features::agent::ConnectorSettingsPage"},
      {"lifecycle-hooks", "features::agent::LifecycleHookSettingsPage"},
      {"remote-control", "features::agent::RemoteControlSettingsPage"},
      {"model-providers", "features::agent::ModelProviderSettingsPage"},
      {"mcp-settings", "features::agent::MCPSettingsPage"},
      {"voice-guests", "features::identity::VoiceGuestSettingsPage"},
      {"voice-guest", "features::identity::GuestDetailPage"},
      {"voice-guest-capabilities", "features::identity::CapabilityPermissionPage"},
  };
  return classes;
}

// Opens each route by its bare path, without a query, so every page has to cope with missing
// arguments. All navigations run on one router, one after the other, so the pages are also opened
// on top of whatever the earlier ones left in their branches.
TEST_F(AppRouterTest, EveryRouteOpensItsPageInItsBranch) {
  for (const auto& entry : appRouteTable()) {
    go(entry.path);
    QWidget* current = app->router().currentPage();
    ASSERT_NE(current, nullptr) << entry.path.toStdString();
    EXPECT_EQ(app->router().currentBranch(), entry.branch) << entry.path.toStdString();
    // value() gives an empty string for a name the map lacks, and that leads to the placeholder
    // check further down. The home route isn't in the map and is exempt there, so for it only the
    // page's existence and its branch are checked.
    if (const auto expected = pageClasses().value(entry.name); !expected.isEmpty()) {
      // The name comes from the metaobject, so a page class without Q_OBJECT would report its base
      // class and fail here.
      EXPECT_EQ(QString::fromLatin1(current->metaObject()->className()), expected) << entry.path.toStdString();
      // Every page of a later area still reads as finished: a title and a line on what it will do.
      // (Pages of areas built elsewhere have their own bodies.)
      const QString area = expected.section(QLatin1String("::"), 1, 1);
      // The area is the middle part of the class name: features::meeting::MeetingPage gives
      // "meeting". For "agent" the area alone doesn't decide; a page counts as built only if its
      // class name ends in SettingsPage or its route is llm.
      const bool built = QStringList{"environment", "task_monitor", "support", "auth", "plugin_manager", "settings",
                                     "knowledge_base", "identity", "space_management", "search",
                                     "image_tools", "lan_sharing", "translation", "meeting", "convert_tools", "voice_production", "video_tools"}.contains(area) ||
                          area == QLatin1String("document_tools") ||
                          area == QLatin1String("text_analysis") ||
                         (area == QLatin1String("agent") &&
                          (expected.endsWith(QLatin1String("SettingsPage")) || entry.name == QLatin1String("llm")));
      if (!built) {
        const auto* body = current->findChild<FeaturePlaceholder*>();
        ASSERT_NE(body, nullptr) << entry.path.toStdString();
        EXPECT_FALSE(body->title().isEmpty());
        EXPECT_FALSE(body->description().isEmpty());
      }
    } else if (entry.name != QLatin1String("home")) {
      ASSERT_NE(page(), nullptr) << entry.path.toStdString();
      // A placeholder carries the name of the route it stands for, so one opened for the wrong
      // route is caught even though the class is the same.
      EXPECT_EQ(page()->routeName(), entry.name);
    }
  }
}

// Opens pages by full location and reads back the arguments they ended up with, both given and
// missing ones.
TEST_F(AppRouterTest, PagesTakeTheirQueryArguments) {
  using features::task_monitor::TaskMonitorPage;
  // Looks the page up anew on each call, because a navigation can put another page in place and a
  // stored pointer would then be stale.
  const auto monitor = [this] { return qobject_cast<TaskMonitorPage*>(app->router().currentPage()); };
  go("/task-monitor?view=terminal&knowledgeBaseId=kb1");
  ASSERT_NE(monitor(), nullptr);
  // view=terminal selects tab 1; a missing view and the unknown value "other" both give tab 0
  // below.
  EXPECT_EQ(monitor()->initialTabIndex(), 1);
  EXPECT_EQ(monitor()->knowledgeBaseId(), std::optional<QString>("kb1"));
  go("/file-processor");
  ASSERT_NE(monitor(), nullptr);
  EXPECT_EQ(monitor()->initialTabIndex(), 0);
  EXPECT_EQ(monitor()->knowledgeBaseId(), std::nullopt);
  go("/task-monitor?view=other");
  ASSERT_NE(monitor(), nullptr);
  EXPECT_EQ(monitor()->initialTabIndex(), 0);
  go("/auth/required?featureName=LAN+%E5%85%B1%E4%BA%AB&returnTo=%2Flan-sharing");
  auto* auth = qobject_cast<features::auth::AuthRequiredPage*>(app->router().currentPage());
  ASSERT_NE(auth, nullptr);
  // The values arrive decoded: "+" is a space again, the percent bytes are read as UTF-8, and
  // %2Flan-sharing is /lan-sharing. This is the reading side of the encoding RedirectTable checks.
  EXPECT_EQ(auth->featureName(), QString::fromUtf8("LAN 共享"));
  EXPECT_EQ(auth->returnTo(), "/lan-sharing");
  // The sign-in page belongs to branch 15, the same branch as the settings pages.
  EXPECT_EQ(app->router().currentBranch(), 15);
  go("/auth/required");
  auth = qobject_cast<features::auth::AuthRequiredPage*>(app->router().currentPage());
  ASSERT_NE(auth, nullptr);
  // Missing parameters become empty strings here, unlike the monitor's knowledge base id, which
  // stays none.
  EXPECT_EQ(auth->featureName(), "");
  EXPECT_EQ(auth->returnTo(), "");
  go("/settings/support");
  auto* support = qobject_cast<features::support::SupportPage*>(app->router().currentPage());
  ASSERT_NE(support, nullptr);
  // The value of kSupportCaseRefreshInterval written out, so a change of that constant has to be
  // made here too.
  EXPECT_EQ(support->refreshInterval(), std::chrono::seconds(30));
  // A pairing needs the run: its thread and run ids.
  const auto pairingButton = [this] {
    return app->router().currentPage()->findChild<QWidget*>(QStringLiteral("remote_control_create_pairing"));
  };
  go("/settings/remote-control?projectId=p1&threadId=t1&runId=r1");
  EXPECT_NE(pairingButton(), nullptr);
  go("/settings/remote-control?projectId=p1&threadId=t1");
  // Without a run id the page has no pairing button at all, not merely a disabled one.
  EXPECT_EQ(pairingButton(), nullptr);
}

TEST_F(AppRouterTest, WorkbenchTakesThePromptAndThePageKey) {
  const auto workbench = [this] { return qobject_cast<features::agent::LLMChatPage*>(app->router().currentPage()); };
  go("/llm?prompt=hello+world");
  ASSERT_NE(workbench(), nullptr);
  EXPECT_EQ(workbench()->prompt(), std::optional<QString>("hello world"));
  EXPECT_FALSE(workbench()->pageKey().isEmpty());
  // Kept as a copy of the text, because the page it came from may be gone once the router has
  // moved on.
  const QString firstKey = workbench()->pageKey();
  go("/image-tools");
  go("/llm");
  ASSERT_NE(workbench(), nullptr);
  EXPECT_EQ(workbench()->prompt(), std::nullopt);
  // The key belongs to a visit and not to the route: coming back to /llm from another branch gives
  // a different one.
  EXPECT_NE(workbench()->pageKey(), firstKey);
  go("/llm?prompt=");
  ASSERT_NE(workbench(), nullptr);
  // An empty prompt is still a prompt: "prompt=" gives an empty string, and only a missing
  // parameter gives none.
  EXPECT_EQ(workbench()->prompt(), std::optional<QString>(""));
}

// Two routes open the same page class and differ only in the tab they start on, so the class name
// alone can't tell them apart.
TEST_F(AppRouterTest, TextAnalysisOpensOnTheTabOfItsRoute) {
  using features::text_analysis::TextAnalysisInitialTab;
  using features::text_analysis::TextAnalysisPage;
  go("/text-analysis");
  auto* resources = qobject_cast<TextAnalysisPage*>(app->router().currentPage());
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(resources->initialTab(), TextAnalysisInitialTab::resources);
  go("/text-analysis/classifier");
  auto* classifier = qobject_cast<TextAnalysisPage*>(app->router().currentPage());
  ASSERT_NE(classifier, nullptr);
  EXPECT_EQ(classifier->initialTab(), TextAnalysisInitialTab::classifier);
  // initialTab() only repeats what the page was told; the index of the tab widget shows that the
  // page acted on it.
  EXPECT_EQ(classifier->tabs()->currentIndex(), 1);
  EXPECT_EQ(classifier->reviewId(), std::nullopt);
  // The notification centre's review link names the review the page opens.
  go("/text-analysis/classifier?review=r-7");
  // Only the query has changed since the last navigation, and the page must still take the new
  // argument. It's looked up again because the router may have built another one.
  auto* review = qobject_cast<TextAnalysisPage*>(app->router().currentPage());
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(review->reviewId(), QStringLiteral("r-7"));
}

TEST_F(AppRouterTest, TheVideoHubsFormatConversionOpensTheConversionPage) {
  // The tool host builds its page once it stands in a scope.
  core::state::ProviderContainer scope;
  // The scope goes on the window, before the navigation, so that the host opened next already
  // stands in it.
  core::state::attachScope(*app->router().currentPage()->window(), scope);
  go("/video-tools/tool?id=format_convert");
  auto* host = qobject_cast<features::video_tools::VideoToolHost*>(app->router().currentPage());
  ASSERT_NE(host, nullptr);
  // The host creates its page from the event loop, some time after the navigation has ended. Up to
  // 100 rounds of events are run for it, and the assertion below reports a page that never came.
  for (int round = 0; round < 100 && host->toolPage() == nullptr; ++round) QApplication::processEvents();
  ASSERT_NE(host->toolPage(), nullptr);
  auto* page = qobject_cast<features::convert_tools::ConvertToolPage*>(host->toolPage());
  ASSERT_NE(page, nullptr) << host->toolPage()->metaObject()->className();
  // The video hub reuses the general conversion page and narrows it by configuration: these five
  // targets, with the first one, MP4, selected from the start.
  EXPECT_EQ(page->config().targetFormats, (QStringList{"MP4", "AVI", "MKV", "MOV", "WEBM"}));
  EXPECT_EQ(page->selectedFormat(), std::optional<QString>("MP4"));
  // Accepted extensions are written in lower case and without a dot, while the target formats
  // above are in upper case.
  EXPECT_TRUE(page->config().acceptedExtensions.contains("mkv"));
}

// Seven locations, counting the start, give four records: home, image-tools once for two visits,
// one not-found for persona, self-profile and the unmatched path together, then home again. Only
// the id directly before is compared, which is why home is recorded a second time.
TEST_F(AppRouterTest, VisitsAreRecordedOncePerRouteId) {
  go("/image-tools");
  go("/image-tools");
  go("/settings/persona");
  go("/settings/self-profile");
  go("/no/such/page");
  go("/");
  EXPECT_EQ(visits, (QList<TelemetryRouteId>{c::TELEMETRY_ROUTE_ID_HOME, c::TELEMETRY_ROUTE_ID_IMAGE_TOOLS,
                                             c::TELEMETRY_ROUTE_ID_NOT_FOUND, c::TELEMETRY_ROUTE_ID_HOME}));
  EXPECT_EQ(app->tracker().lastRouteId(), c::TELEMETRY_ROUTE_ID_HOME);
}

// For a signed-in user the guard lets /llm/history pass and the router then finds no route for it.
// A guest never gets this far, since the prefix rule redirects the same location to the sign-in
// page.
TEST_F(AppRouterTest, UnmatchedLocationShowsNotFoundForSignedInUsers) {
  go("/llm/history");
  EXPECT_TRUE(app->router().isShowingNotFound());
  auto* back = app->router().notFoundPage()->findChild<QAbstractButton*>("not_found_back_home");
  ASSERT_NE(back, nullptr);
  // The click starts a navigation outside go(), so the test has to settle on its own.
  back->click();
  settle();
  EXPECT_EQ(app->router().location().toString(), "/");
}

TEST_F(AppRouterTest, BranchKeepsItsStackAcrossSwitches) {
  go("/settings/profile");
  QWidget* profile = app->router().currentPage();
  go("/image-tools");
  // Names a branch and no location: the router restores the one the branch was left at.
  app->router().goBranch(15);
  settle();
  EXPECT_EQ(app->router().location().toString(), "/settings/profile");
  // The same pointer as before, so the page was kept alive while another branch was in front and
  // wasn't built again.
  EXPECT_EQ(app->router().currentPage(), profile);
}

TEST_F(AppRouterTest, TheVoiceGuestsRowOpensItsPageAboveTheSettingsPage) {
  go("/settings");
  // A QPointer, so that a settings page destroyed while the guests page was open shows up as null
  // in the last comparison instead of as a stale address.
  QPointer<QWidget> settings = app->router().currentPage();
  ASSERT_FALSE(settings.isNull());
  auto* row = settings->findChild<QAbstractButton*>(QStringLiteral("voice_guest_settings_entry"));
  ASSERT_NE(row, nullptr);
  row->click();
  settle();
  ASSERT_NE(app->router().currentPage(), nullptr);
  EXPECT_STREQ(app->router().currentPage()->metaObject()->className(), "features::identity::VoiceGuestSettingsPage");
  // Back returns to the settings page the row was on.
  EXPECT_TRUE(app->router().pop());
  settle();
  EXPECT_EQ(app->router().currentPage(), settings.data());
  EXPECT_EQ(app->router().location().toString(), "/settings");
}

// While storage isn't ready, even a guest stays on /llm. Once it is, the guard has to be run again
// for the location already open, without a new go().
TEST_F(AppRouterTest, GuestIsRedirectedOnceStorageSetUpCompletes) {
  world.signedIn = false;
  world.storageReady = false;
  go("/llm");
  EXPECT_EQ(app->router().location().toString(), "/llm");
  world.storageReady = true;
  // Changing world notifies nobody, so the refresh is called by hand here; in
  // GuestLandsOnTheSignInPageOnceTheStorageStatusTurnsReady the provider subscription makes this
  // call.
  app->refresh();
  settle();
  EXPECT_EQ(app->router().location().toString(),
            "/auth/required?featureName=AI+%E5%B7%A5%E4%BD%9C%E5%8F%B0&returnTo=%2Fllm");
  EXPECT_EQ(app->router().currentBranch(), 15);
  // A redirect that comes from a refresh is recorded like a visit the user asked for.
  EXPECT_EQ(visits.last(), c::TELEMETRY_ROUTE_ID_AUTH_REQUIRED);
}

TEST(AppRouterPages, RealPageReplacesThePlaceholderOfItsRouteOnly) {
  GuardWorld world;
  world.storageReady = true;
  world.signedIn = true;
  // No recorder is given, so this also shows that the router works without one.
  AppRouterDependencies deps{.guard = world.inputs()};
  // The key is the route name from the table and not the path, which would start with a slash.
  deps.pages.emplace(QStringLiteral("image-tools"), [](const core::router::RouteState&) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("real_image_tools"));
    return page;
  });
  AppRouter app(deps);
  const auto settle = [&] { QTRY_VERIFY_WITH_TIMEOUT(!app.router().isNavigating(), 5000); };
  settle();
  app.router().go(QStringLiteral("/image-tools"));
  settle();
  ASSERT_NE(app.router().currentPage(), nullptr);
  EXPECT_EQ(app.router().currentPage()->objectName(), "real_image_tools");
  // A route without a replacement still opens the page of the table.
  app.router().go(QStringLiteral("/convert"));
  settle();
  EXPECT_EQ(QString::fromLatin1(app.router().currentPage()->metaObject()->className()),
            "features::convert_tools::ConvertPage");
}

// Any routed page, not only home: one that throws while it is built shows the error view in
// its place, logs once, and the other branches still open.
TEST(AppRouterPages, APageThatFailsToBuildShowsTheErrorViewInItsPlaceOnly) {
  // Declared before the router, so the capture outlives it and covers its start as well.
  core::connection::testing::LogCapture log;
  GuardWorld world;
  world.storageReady = true;
  world.signedIn = true;
  AppRouterDependencies deps{.guard = world.inputs()};
  // The return type has to be spelled out: a body that only throws would deduce void, which
  // doesn't fit a builder that returns a page.
  deps.pages.emplace(QStringLiteral("translation"), [](const core::router::RouteState&) -> QWidget* {
    throw std::runtime_error("broken page");
  });
  AppRouter app(deps);
  const auto settle = [&] { QTRY_VERIFY_WITH_TIMEOUT(!app.router().isNavigating(), 5000); };
  settle();
  app.router().go(QStringLiteral("/translation"));
  settle();
  // The failure replaces the page and not the route, so the location stays as requested and there
  // is no redirect.
  EXPECT_EQ(app.router().location().toString(), "/translation");
  ASSERT_NE(app.router().currentPage(), nullptr);
  EXPECT_EQ(app.router().currentPage()->objectName(), "build_failure_view");
  EXPECT_NE(app.router().currentPage()->findChild<QWidget*>("build_failure_title"), nullptr);
  EXPECT_EQ(log.containing(QString::fromUtf8("Tessel Widget 构建失败")).size(), 1);
  app.router().go(QStringLiteral("/convert"));
  settle();
  EXPECT_EQ(QString::fromLatin1(app.router().currentPage()->metaObject()->className()),
            "features::convert_tools::ConvertPage");
  // Still one entry: leaving the broken page doesn't log its failure again.
  EXPECT_EQ(log.containing(QString::fromUtf8("Tessel Widget 构建失败")).size(), 1);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// Renders a few pages in the light and the dark theme for a look at them.
TEST(AppPages, RenderInBothModes) {
  // The directory comes in as a macro from the build. mkpath creates missing parents and also
  // succeeds when the directory exists; image.save() doesn't create directories.
  const QString dir = QStringLiteral(APP_PAGES_GALLERY_DIR);
  QDir().mkpath(dir);
  // Functions that make a page and not finished pages, because each theme gets a fresh one.
  const std::vector<std::pair<QString, std::function<QWidget*()>>> pages{
      {"search", [] { return new features::search::SearchPage; }},
      {"llm_with_prompt", [] { return new features::agent::LLMChatPage(QStringLiteral("总结本周的会议记录"), "k1"); }},
      {"classifier",
       [] { return new features::text_analysis::TextAnalysisPage(features::text_analysis::TextAnalysisInitialTab::classifier); }},
      {"space_management", [] { return new features::space_management::SpaceManagementPage; }},
  };
  for (const auto& [name, make] : pages) {
    // Four pages in two themes give eight images, named like search_light.png and
    // llm_with_prompt_dark.png.
    for (const bool dark : {false, true}) {
      std::unique_ptr<QWidget> page(make());
      const auto family = core::theme::AppThemeFamily::aiCore;
      auto theme = std::make_shared<const core::theme::ThemeData>(
          dark ? core::theme::AppTheme::darkThemeFor(family, core::theme::kDefaultSeedColor)
               : core::theme::AppTheme::lightThemeFor(family, core::theme::kDefaultSeedColor));
      // Set before show(), so that the page has its theme when it is first laid out and painted.
      core::theme::ThemeScope::set(page.get(), theme);
      page->resize(960, 640);
      page->show();
      QApplication::processEvents();
      QImage image(page->size(), QImage::Format_ARGB32_Premultiplied);
      // A new QImage holds undefined pixels, and a page may leave parts of its background
      // unpainted. Filling with the surface colour gives those parts a fixed value, so they can't
      // add stray colours to the count below.
      image.fill(core::theme::toQColor(theme->scheme.surface));
      QPainter painter(&image);
      page->render(&painter);
      // Ends painting before the image is saved and sampled.
      painter.end();
      EXPECT_TRUE(image.save(dir + QStringLiteral("/%1_%2.png").arg(name, dark ? "dark" : "light")));
      // Title, line and empty state are drawn in the theme's colours, not left blank.
      QSet<QRgb> colours;
      // Samples every fifth pixel in both directions; a page of 960 x 640 gives 192 x 128, or
      // 24576 points.
      for (int y = 0; y < image.height(); y += 5) {
        for (int x = 0; x < image.width(); x += 5) {
          colours.insert(image.pixel(x, y));
        }
      }
      // A page that shows only its background has very few colours, while text with smoothed edges
      // quickly brings more than eight.
      EXPECT_GT(colours.size(), 8) << name.toStdString();
    }
  }
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// Reads the storage set-up status from a switchable answer.
class SwitchableStorage final : public features::storage_setup::StorageSetupGateway {
 public:
  // Reads the switch at the time of the call, so flipping ready has no effect until something asks
  // for the status again.
  QCoro::Task<features::storage_setup::StorageSetupStatus> getStatus() override {
    features::storage_setup::StorageSetupStatus s;
    if (ready) {
      s.storageInitialized = s.runtimeReady = true;
      s.runtimePhase = features::storage_setup::StorageRuntimePhase::ready;
    } else {
      s.setupRequired = true;
    }
    co_return s;
  }
  // This and the following overrides are there only because the interface demands them; they give
  // empty or fixed answers and ignore the switch.
  QCoro::Task<features::storage_setup::StorageRootValidation> validateRoot(QString) override { co_return {}; }
  QCoro::Task<features::storage_setup::InitializeStorageRootResult> initializeRoot(QString) override { co_return {}; }
  QCoro::Task<features::storage_setup::ProfileStorageUsage> getProfileStorageUsage() override { co_return {}; }
  QCoro::Task<std::optional<features::storage_setup::ProfileStorageConfig>> getProfileStorageConfig() override {
    co_return std::nullopt;
  }
  QCoro::Task<bool> reconnect() override { co_return true; }
  bool ready = false;
};

// Covers the whole chain with no refresh by hand: the gateway's answer reaches the ready flag, the
// subscription calls refresh(), and the guard redirects the location already open.
TEST(AppRouterWiring, GuestLandsOnTheSignInPageOnceTheStorageStatusTurnsReady) {
  auto storage = std::make_shared<SwitchableStorage>();
  // Only the connection flag and the gateway are replaced, so the providers between the gateway
  // and the ready flag are the program's own.
  core::state::ProviderContainer scope({
      core::connection::isConnectedProvider.overrideWithValue(true),
      features::storage_setup::storageSetupGatewayProvider.overrideWithValue(
          std::shared_ptr<features::storage_setup::StorageSetupGateway>(storage)),
  });
  AppRouterDependencies deps;
  deps.guard.storageSetupReady = storageSetupReadyGuardInput(scope);
  deps.guard.isSignedIn = []() -> QCoro::Task<bool> { co_return false; };
  AppRouter app(deps);
  // The result must be kept, since the refresh signal ends with the subscription. Declared last of
  // the three, it is released before the router and the scope it connects.
  auto follow = refreshOnStorageSetupChange(scope, app);
  // Waits twice, because the events drained after the first navigation can deliver a change of the
  // ready flag, and the refresh that follows starts another navigation.
  const auto settle = [&] {
    QTRY_VERIFY_WITH_TIMEOUT(!app.router().isNavigating(), 5000);
    core::async::drainEvents();
    QTRY_VERIFY_WITH_TIMEOUT(!app.router().isNavigating(), 5000);
  };
  settle();
  app.router().go(QStringLiteral("/llm"));
  settle();
  EXPECT_EQ(app.router().location().toString(), "/llm");
  storage->ready = true;
  // The fake gateway doesn't announce its change, so the cached status has to be invalidated to be
  // read again.
  scope.invalidate(features::storage_setup::storageSetupStatusProvider);
  settle();
  EXPECT_EQ(app.router().location().toString(),
            "/auth/required?featureName=AI+%E5%B7%A5%E4%BD%9C%E5%8F%B0&returnTo=%2Fllm");
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// The placeholder is set up before it has a scope and has to replace its texts once it gets one.
TEST(FeaturePlaceholder, FollowsTheTranslationTableOfItsScope) {
  core::state::ProviderContainer scope({core::i18n::effectiveI18nProvider.overrideWithValue(
      std::optional<core::i18n::I18nService>(core::i18n::I18nService(
          {{"nav.meeting", "Meetings"},
           {"meeting.placeholder.description", "Record meetings."},
           {"placeholder.coming_soon.title", "Coming soon"}},
          core::i18n::LANGUAGE_EN_US)))});
  // The placeholder as a page of a later area sets it up.
  QWidget page;
  // Each text comes as a key with a fallback; the fallback is shown as long as no table can be
  // reached.
  core::widgets::setUpFeaturePlaceholder(
      &page, {.icon = QStringLiteral("record_voice_over"),
              .titleKey = QStringLiteral("nav.meeting"),
              .titleFallback = QStringLiteral("会议记录"),
              .descriptionKey = QStringLiteral("meeting.placeholder.description"),
              .descriptionFallback = QStringLiteral("录制或导入会议音频，转写为文字并整理成纪要。")});
  auto* body = page.findChild<FeaturePlaceholder*>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->title(), QString::fromUtf8("会议记录"));  // no scope yet: the fallbacks
  core::state::attachScope(page, scope);
  page.show();
  // Gives the placeholder the chance to react to its new scope; the texts are checked only after
  // that.
  core::async::drainEvents();
  EXPECT_EQ(body->title(), "Meetings");
  EXPECT_EQ(body->description(), "Record meetings.");
  auto* empty = page.findChild<core::widgets::ElidedText*>("empty_state_title");
  ASSERT_NE(empty, nullptr);
  // This title isn't among the arguments above: the placeholder looks up
  // placeholder.coming_soon.title on its own.
  EXPECT_EQ(empty->text(), "Coming soon");
}

}  // namespace
}  // namespace app
