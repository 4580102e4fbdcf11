// Renders the plugin pages offscreen from the demo run's own answers (the fake node agent serving
// scenarios/demo.d/plugin_manager.json), in Chinese and English, light and dark, to PNG files
// under the build tree (plugin_manager_renders/), so that anyone can look at them.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/plugin_channel_manager.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/shimmer_loading.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/plugins/data/analysis_model_service_client.h"
#include "features/plugins/data/hardware_monitoring_service_client.h"
#include "features/plugins/data/plugin_grpc_service.h"
#include "features/plugins/presentation/gpu_acceptance_audit_dialog.h"
#include "features/plugins/presentation/hardware_monitor_card.h"
#include "features/plugins/presentation/market_plugins_tab.h"
#include "features/plugins/presentation/plugin_manager_page.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_operation_notifier.h"
#include "features/plugins/presentation/plugin_settings_page.h"
#include "testing/render_gallery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace features::plugin_manager {
namespace {

using core::connection::testing::FakeNodeAgentProcess;

using deskui_testing::RenderLook;
using deskui_testing::RenderPanel;

// Runs a set number of event turns whatever happens in them. Where a picture depends on an answer,
// the tests follow it with settle or spinUntil, which wait for a condition.
void spin(int turns = 40) { deskui_testing::runEvents(turns, 25); }

// The agent process, connector and service are shared by the whole suite, while each look gets its
// own provider scope on top of them. Both tests therefore talk to the same running agent.
class PluginManagerRender : public ::testing::Test {
 protected:
  // The order matters: the agent has to be running before the connector is given the files in its
  // data directory, and the connector has to be initialized before the service is built on it. A
  // failed start leaves connector and service null, which the deletes in TearDownTestSuite accept.
  static void SetUpTestSuite() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new FakeNodeAgentProcess;
    ASSERT_TRUE(agent->start(deskui_testing::demoScenarioWith(QStringLiteral(PLUGIN_MANAGER_DEMO_FRAGMENT))));
    connector = new core::connection::NodeAgentConnector(core::connection::nodeAgentFilesIn(agent->dataDir()));
    core::async::blockingWait(connector->initialize());
    service = new PluginGrpcService(*connector);
  }
  static void TearDownTestSuite() {
    // Reverse order of creation: the service was built on the connector, and the connector talks
    // to the agent.
    delete service;
    delete connector;
    delete agent;
  }

  // A scope like the app's: connected, signed in, the texts of the look's language, the plugin
  // channels open (the demo run opens them only for a signed-in account).
  std::unique_ptr<core::state::ProviderContainer> scopeFor(const RenderLook& look) {
    auto channel = connector->channel().handle();
    // Builds one override per worker type. The type is cast by number into the client's own enum,
    // so both enums have to number these workers alike.
    const auto monitor = [channel](WorkerType type) {
      return core::state::Override(
          hardwareMonitoringClientProviderFor(type)->overrideWithValue(std::make_shared<HardwareMonitoringServiceClient>(
              core::connection::localPluginClientFor(channel, static_cast<vantrel::client::common::WorkerType>(type),
                                                     connector->channel()))));
    };
    // Connection, sign-in and texts go in as ready values, so no page waits for them. Hardware
    // monitors are replaced for the ASR and text embedding workers alone.
    return std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        managerGrpcServiceProvider.overrideWithValue(service),
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector),
        core::connection::isConnectedProvider.overrideWithValue(true),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table)),
        features::auth::authStatusProvider.overrideWithValue(
            features::auth::AuthStatus{true, QStringLiteral("user-demo"), {}, {}}),
        monitor(WorkerType::WORKER_TYPE_ASR),
        monitor(WorkerType::WORKER_TYPE_TEXT_EMBEDDING),
        analysisModelClientProvider.overrideWithValue(std::shared_ptr<AnalysisModelGateway>(
            std::make_shared<AnalysisModelServiceClient>(core::connection::localPluginClientFor(
                channel, vantrel::client::common::WORKER_TYPE_ANALYSIS, connector->channel())))),
    });
  }

  // The demo's plugin names and descriptions come from the node agent in Chinese only, so the English
  // looks would fail the walk's language check on data; the Chinese looks hold the whole walk.
  void save(QWidget& host, const RenderLook& look, const QString& name, QWidget* dialog = nullptr) {
    // The accessibility walk needs both conditions: an English look, or a test that cleared walk,
    // still gets its picture, but without the walk.
    deskui_testing::saveRender(host, dialog, QStringLiteral(PLUGIN_MANAGER_RENDER_DIR), name, look.rules,
                               {.colours = 40, .grid = 5, .textKeys = true,
                                .accessibility = walk && look.tag == QStringLiteral("zh_CN"), .pixelRatio = 2});
  }
  // The model tabs show model ids ("zh_core_web_sm") as names, which the walk reads as keys.
  bool walk = true;

  // The shell's content panel, in the look's theme.
  void prepare(RenderPanel& host, const RenderLook& look) {
    // The default locale belongs to the whole process, which is why TearDown puts it back.
    QLocale::setDefault(look.locale);
    core::theme::ThemeScope::set(&host, look.theme);
    host.resize(1080, 760);
  }

  // Runs after a failed ASSERT too, so a test that stops halfway through a look does not leave
  // that look's locale to the next one.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  // Static because GoogleTest makes a new fixture object for each test, while these have to last
  // from SetUpTestSuite to TearDownTestSuite.
  static inline FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
  static inline PluginGrpcService* service = nullptr;
};

TEST_F(PluginManagerRender, ManagerTabsAndDialogs) {
  for (const auto& look : deskui_testing::renderLooks()) {
    // Declared before the host, so it is destroyed after it: the widgets never outlive the
    // providers they read.
    auto scope = scopeFor(look);
    RenderPanel host(deskui_testing::RenderFill::contentPanel);
    prepare(host, look);
    // Attached before the page is made, so a lookup during the page's construction already finds
    // the scope.
    core::state::attachScope(host, *scope);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new PluginManagerPage(true, nullptr, &host);
    column->addWidget(page);
    // A loaded machine can take longer than a fixed wait to answer: draw each tab once it has.
    const auto loaded = [page] {
      // isVisible is false for a widget inside a hidden parent, so placeholders on tabs that are
      // not in front do not hold up the wait. With no placeholder at all the answer is also true,
      // so the turns run before each settle give the tab time to show one first.
      const auto shimmers = page->findChildren<core::widgets::ShimmerLoading*>();
      return std::none_of(shimmers.begin(), shimmers.end(), [](const QWidget* w) { return w->isVisible(); });
    };
    host.show();
    spin(80);
    deskui_testing::settle(loaded);
    const QString suffix = look.shortSuffix();
    save(host, look, QStringLiteral("manager_installed_") + suffix);
    page->setCurrentTab(1);
    spin(80);
    deskui_testing::settle(loaded);
    save(host, look, QStringLiteral("manager_official_") + suffix);
    page->setCurrentTab(2);
    spin(80);
    deskui_testing::settle(loaded);
    save(host, look, QStringLiteral("manager_experimental_") + suffix);

    // The install dialog of the plugin whose plan binds the NVIDIA GPU runtime.
    const auto catalogue = core::async::blockingWait(scope->read(marketPluginCatalogProvider.future()));
    // The iterator is used again for the real install further down, so the catalogue stays in a
    // local for the whole look.
    const auto vision = std::find_if(catalogue.begin(), catalogue.end(),
                                     [](const auto& p) { return p.info.pluginId == "vantrel.vision.caption"; });
    ASSERT_NE(vision, catalogue.end());
    PluginMarketFlows::install(page, *vision);
    spin(60);
    auto* dialog = host.findChild<core::widgets::ResponsiveDialog*>(QStringLiteral("plugin_install_dialog"));
    // findChild sees only what hangs below the host; a dialog parented elsewhere is looked up
    // among the application's windows.
    if (dialog == nullptr) {
      for (auto* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("plugin_install_dialog")) {
          dialog = qobject_cast<core::widgets::ResponsiveDialog*>(w);
        }
      }
    }
    ASSERT_NE(dialog, nullptr);
    dialog->fitToWindow(host.size());
    spin(10);
    save(host, look, QStringLiteral("install_dialog_gpu_") + suffix, dialog);
    // The terms' end: the consent, ticked.
    if (auto* consent = dialog->findChild<QCheckBox*>(QStringLiteral("plugin_gpu_agreement_consent"))) {
      // The second picture is taken only when the dialog has this checkbox.
      consent->setChecked(true);
      if (auto* scroll = dialog->findChild<QScrollArea*>()) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
      }
      spin(10);
      save(host, look, QStringLiteral("install_dialog_gpu_consent_") + suffix, dialog);
    }
    dialog->reject();
    spin(5);

    PluginMarketFlows::showGpuAudit(page);
    spin(60);
    core::widgets::ResponsiveDialog* audit = nullptr;
    for (auto* w : QApplication::topLevelWidgets()) {
      // Visibility is checked as well as the name, so a closed dialog of an earlier look that
      // still exists is passed over.
      if (w->objectName() == QLatin1String("plugin_gpu_audit_dialog") && w->isVisible()) {
        audit = qobject_cast<core::widgets::ResponsiveDialog*>(w);
      }
    }
    ASSERT_NE(audit, nullptr);
    audit->fitToWindow(host.size());
    spin(10);
    save(host, look, QStringLiteral("gpu_audit_") + suffix, audit);
    audit->reject();
    spin(5);

    // An install under way: the overlay over the installed plugins, below the tab bar.
    page->setCurrentTab(0);
    spin(20);
    auto& operations = scope->read(pluginOperationProvider.notifier());
    // A QCoro task starts running when it is called, so the install is already under way while the
    // next lines watch its state.
    auto install = operations.installMarketPlugin(*vision);
    // Waits for a picture with the bar partly filled. No progress yet counts as 0, so the wait
    // goes on through none and 0.1 and ends at 0.4 or above, provided the operation is still
    // loading.
    deskui_testing::settle([&] {
      const auto state = scope->read(pluginOperationProvider);
      return state.isLoading && state.progress.value_or(0) >= 0.4;
    });
    save(host, look, QStringLiteral("manager_operation_") + suffix);
    // The install has to end before this turn of the loop does, because the scope and the page it
    // reports to are destroyed there.
    core::async::blockingWait(std::move(install));
    spin(20);
  }
}

TEST_F(PluginManagerRender, ModelTabsAndMonitor) {
  // Holds for this test alone, since the next test gets a new fixture with walk set again.
  walk = false;
  for (const auto& look : deskui_testing::renderLooks()) {
    auto scope = scopeFor(look);
    const QString suffix = look.shortSuffix();
    // A plugin to open, the index of the tab to select and the start of the file name, which the
    // look's suffix completes.
    struct Shot {
      const char* pluginId;
      int tab;
      const char* name;
    };
    const Shot shots[] = {{"text_embedding", 0, "model_tab_text_embedding_"},
                          {"rerank", 0, "model_tab_rerank_"},
                          {"vantrel.asr.whisper", 1, "instance_tab_asr_"},
                          {"analysis", 0, "analysis_model_tab_"}};
    for (const auto& shot : shots) {
      // Each shot gets a fresh host and page, while the four share the look's scope.
      RenderPanel host(deskui_testing::RenderFill::contentPanel);
      prepare(host, look);
      core::state::attachScope(host, *scope);
      auto* column = new QVBoxLayout(&host);
      column->setContentsMargins(0, 0, 0, 0);
      auto* page = new PluginSettingsPage(QString::fromLatin1(shot.pluginId), nullptr, &host);
      column->addWidget(page);
      host.show();
      // The page has no tabs until its data has come. The ASSERT after the wait covers a wait that
      // ended without them, before the pointer is used.
      core::connection::testing::spinUntil([page] { return page->tabs() != nullptr; });
      ASSERT_NE(page->tabs(), nullptr) << shot.pluginId;
      page->tabs()->setCurrentIndex(shot.tab);
      spin(80);
      // Pages without a monitor card skip this. With one, the picture waits for the first metrics
      // so that it shows figures.
      if (auto* monitor = host.findChild<HardwareMonitorCard*>()) {
        core::connection::testing::spinUntil([monitor] { return monitor->metrics().has_value(); });
        spin(10);
      }
      save(host, look, QString::fromLatin1(shot.name) + suffix);
    }
  }
}

}  // namespace
}  // namespace features::plugin_manager
