// Renders the connector, lifecycle hook and remote-control settings pages offscreen, on the fake
// node agent answering the demo scenario's capability answers, in Simplified Chinese and English,
// light and dark, to PNG files under the build tree (llm_capability_renders/), so that anyone can
// look at them. Each render is checked for having content, for showing no bare text keys and for
// what a screen reader would meet on it.

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/agent/data/services/capabilities/runtime_capability_services.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/settings/presentation/connector_settings_page.h"
#include "features/agent/settings/presentation/lifecycle_hook_settings_page.h"
#include "features/agent/settings/presentation/remote_control_settings_page.h"
#include "testing/render_gallery.h"

#include <QLocale>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace features::agent {
namespace {

using Panel = deskui_testing::RenderPanel;
using deskui_testing::settle;

// One agent and one connection serve all renders; container, host and page are made anew for each,
// so no choice or loaded state passes from one picture to the next.
TEST(CapabilityPagesRender, DemoAnswersInBothLanguagesAndThemes) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  // The agent must be running before its data directory is used below to find the connection
  // files.
  ASSERT_TRUE(agent.start(deskui_testing::demoScenarioWith(QStringLiteral(LLM_CAPABILITY_SCENARIO_DIR),
                                                           QStringLiteral("llm_capabilities.json"))));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  // Blocks until the connection attempt is over, so the services below are not used before it.
  core::async::blockingWait(connector.initialize());
  // The services are held by reference in the overrides further down, so they are declared here to
  // outlive each container.
  LLMGrpcService runtime(connector);
  ConnectorGrpcService connectors(connector);
  RuntimeConfiguredProfiles profiles(runtime);
  LifecycleHookGrpcService hooks(connector);
  RemoteControlGrpcService remote(connector);

  for (const auto& look : deskui_testing::renderLooks()) {
    // The default locale is process-wide, so it must be set before a page formats its texts.
    QLocale::setDefault(look.locale);
    const auto& table = look.table;
    // make builds a new page for each render, and drive brings it into the wanted state once the
    // data is there. Pages that are shown as they open have an empty drive.
    struct Shot {
      const char* name;
      std::function<QWidget*()> make;
      std::function<void(QWidget*)> drive;
    } const shots[] = {
        {"connectors", [] { return new ConnectorSettingsPage; }, [](QWidget*) {}},
        {"lifecycle_hooks", [] { return new LifecycleHookSettingsPage; }, [](QWidget*) {}},
        {"lifecycle_hook_audits", [] { return new LifecycleHookSettingsPage; },
         [](QWidget* page) { static_cast<LifecycleHookSettingsPage*>(page)->tabs()->setCurrentIndex(1); }},
        {"remote_control", [] { return new RemoteControlSettingsPage; }, [](QWidget*) {}},
        {"remote_control_pairing",
         [] { return new RemoteControlSettingsPage(RemotePairingScope{"project-demo", "thread-1", "run-7"}); },
         [](QWidget* page) {
           // Waits for the pairing to finish, so the render shows its outcome and not the
           // progress.
           core::async::blockingWait(static_cast<RemoteControlSettingsPage*>(page)->createPairing());
         }},
    };
    for (const auto& shot : shots) {
      core::state::ProviderContainer container(
          {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(table)),
           connectorGatewayProvider.overrideWithValue(static_cast<ConnectorGateway*>(&connectors)),
           configuredPermissionProfileGatewayProvider.overrideWithValue(
               static_cast<ConfiguredPermissionProfileGateway*>(&profiles)),
           lifecycleHookGatewayProvider.overrideWithValue(static_cast<LifecycleHookGateway*>(&hooks)),
           remoteControlGatewayProvider.overrideWithValue(static_cast<RemoteControlGateway*>(&remote))});
      // Declared after the container and so destroyed before it: the page, a child of host, never
      // outlives the scope it reads from.
      Panel host(deskui_testing::RenderFill::contentPanel);
      // Theme and scope are on the host before the page joins it and is shown.
      core::theme::ThemeScope::set(&host, look.theme);
      core::state::attachScope(host, container);
      auto* column = new QVBoxLayout(&host);
      column->setContentsMargins(0, 0, 0, 0);
      QWidget* page = shot.make();
      // Adding the page to the host's layout makes it the host's child, which also deletes it.
      column->addWidget(page);
      host.resize(1040, 760);
      host.show();
      // Loaded when a card of the demo answers is on the page.
      settle([&] {
        // One name for each kind of page; as the host holds a single page, any match means that
        // page has loaded. For the audit shot this is the card of the first tab, before drive
        // switches tabs.
        return host.findChild<QWidget*>(QStringLiteral("connector-account-mail-work")) ||
               host.findChild<QWidget*>(QStringLiteral("lifecycle_hook_config_audit_tool_calls")) ||
               host.findChild<QWidget*>(QStringLiteral("remote_control_device_device_pixel_8"));
      });
      shot.drive(page);
      // The condition holds from the start, as there is no further card to wait for after drive.
      settle([] { return true; });
      // The shot's name leads the file name, so the five renders of one look do not overwrite each
      // other.
      deskui_testing::saveRender(host, nullptr, QStringLiteral(LLM_CAPABILITY_RENDER_DIR),
                                 QStringLiteral("%1_%2").arg(QLatin1String(shot.name), look.suffix), look.rules,
                                 {.colours = 40, .textKeys = true});
    }
  }
  // Puts back the C locale, or later tests in this process would run in the last look's language.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::agent
