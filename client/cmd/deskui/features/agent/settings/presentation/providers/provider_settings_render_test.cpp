// Renders the provider page, the add-provider page (vendor grid and form) and the edit form
// offscreen on the fake node agent answering the demo scenario with the provider fragment, in
// Simplified Chinese and English, light and dark, to PNG files under the build tree
// (provider_settings_renders/). Each render is checked for content, bare text keys and what a
// screen reader would meet on it.

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/agent/data/services/capabilities/feature_grpc_service.h"
#include "features/agent/data/services/capabilities/provider_grpc_service.h"
#include "features/agent/data/services/capabilities/skill_grpc_service.h"
#include "features/agent/settings/presentation/mcp/mcp_settings_page.h"
#include "features/agent/settings/presentation/providers/add_provider_page.h"
#include "features/agent/settings/presentation/providers/edit_provider_dialog.h"
#include "features/agent/settings/presentation/providers/model_provider_settings_page.h"
#include "features/agent/settings/presentation/providers/provider_model_catalog.h"
#include "testing/render_gallery.h"

#include <QLocale>
#include <QTabBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace features::agent {
namespace {

using Panel = deskui_testing::RenderPanel;
using deskui_testing::settle;

// One fake agent, one connector and one set of services serve the whole run, while each
// combination of look and shot gets its own state container and host widget. The output is one
// picture per combination.
TEST(ProviderSettingsRender, DemoAnswersInBothLanguagesAndThemes) {
  // A static reset, done before the agent starts and the connector is built, so that no endpoint
  // from an earlier test in the same process is picked up.
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  // Stops the test here when the agent does not start, since all that follows needs its answers.
  // The directory macros must expand to string literals, as QStringLiteral accepts nothing else.
  ASSERT_TRUE(agent.start(
      deskui_testing::demoScenarioWith(QStringLiteral(PROVIDER_SCENARIO_DIR), QStringLiteral("provider_settings.json"))));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  ProviderGrpcService gateway(connector);
  FeatureGrpcService features(connector);
  SkillGrpcService skills(connector);
  const auto providers = core::async::blockingWait(gateway.listProviders());
  // Guards the access to providers[1] below, which would be out of range on a shorter list.
  ASSERT_GE(providers.size(), 3);

  for (const auto& look : deskui_testing::renderLooks()) {
    // The default locale belongs to the whole process, so it is set again for each look and put
    // back after the loop.
    QLocale::setDefault(look.locale);
    const auto& table = look.table;
    const auto& theme = look.theme;
    struct Shot {
      const char* name;
      std::function<QWidget*()> make;
      // Handed to settle() as its condition. It may also act on the page to bring it into the
      // wanted state, so it must bear being called more than once.
      std::function<bool(QWidget*)> ready;
      QSize size;
    };
    const ProviderDetail edited = providers[1];
    const std::vector<Shot> shots = {
        {"providers", [] { return new ModelProviderSettingsPage; },
         [](QWidget* host) {
           // The card comes from the agent's answer, so finding it shows that the list has loaded
           // and not just that the page exists.
           return host->findChild<QWidget*>(core::debug::MCPDebugKeys::providerCard(QStringLiteral("prov-deepseek"))) !=
                  nullptr;
         },
         QSize(1040, 1500)},
        {"add_provider_vendors", [] { return new AddProviderPage; },
         [](QWidget* host) {
           return host->findChild<QWidget*>(core::debug::MCPDebugKeys::providerPreset(QStringLiteral("openai"))) != nullptr;
         },
         QSize(1040, 640)},
        {"add_provider_form",
         [] { return new AddProviderPage; },
         [](QWidget* host) {
           auto* page = host->findChild<AddProviderPage*>();
           // Waits for the vendor grid before choosing, so the choice is made on a loaded page.
           if (!host->findChild<QWidget*>(core::debug::MCPDebugKeys::providerPreset(QStringLiteral("openai")))) return false;
           // Makes the selection happen once, however often the condition is asked. The preset is
           // built here by hand, so the form shows these values and not those of the scenario.
           if (!page->selectedPreset()) {
             ProviderPreset openai;
             openai.presetId = QStringLiteral("openai");
             openai.displayName = QStringLiteral("OpenAI");
             openai.backendType = 20;
             openai.defaultApiEndpoint = QStringLiteral("https://api.openai.com/v1");
             openai.credentialRequirement = ProviderCredentialRequirement::required;
             openai.supportedCapabilities = {ProviderCapability::llm, ProviderCapability::vlm};
             page->selectPreset(openai);
           }
           return true;
         },
         QSize(1040, 1100)},
        {"edit_provider",
         [edited] {
           // The form needs a save callback; this one answers at once with a default result and
           // never reaches the gateway. The provider is captured by copy.
           return new EditProviderForm(edited, [](EditProviderValues) -> QCoro::Task<ProviderMutationResult> {
             co_return ProviderMutationResult{};
           });
         },
         [](QWidget*) { return true; },
         QSize(720, 1250)},
    };
    // The first list is const, so it is copied before the two MCP shots are added.
    std::vector<Shot> all = shots;
    all.push_back({"mcp_servers", [] { return new MCPSettingsPage; },
                   [](QWidget* host) {
                     return host->findChild<QWidget*>(QStringLiteral("mcp_server_mcp_fs")) != nullptr;
                   },
                   QSize(1040, 640)});
    all.push_back({"mcp_market", [] { return new MCPSettingsPage(true); },
                   [](QWidget* host) {
                     auto* tabs = host->findChild<QTabBar*>(QStringLiteral("mcp_tabs"));
                     // The tab bar may be missing on an early call, hence the null test; the index
                     // test avoids switching again when the third tab is already open.
                     if (tabs && tabs->currentIndex() != 2) tabs->setCurrentIndex(2);
                     return host->findChild<QWidget*>(QStringLiteral("mcp_market_install_audits")) != nullptr;
                   },
                   QSize(1040, 1100)});
    for (const auto& shot : all) {
      // A new container per shot keeps loaded state from leaking into the next picture. It is
      // declared before the host, so the host and its pages are destroyed first, while the
      // container they use still exists.
      core::state::ProviderContainer container(
          {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(table)),
           providerGatewayProvider.overrideWithValue(static_cast<ProviderGateway*>(&gateway)),
           features::auth::isLoggedInProvider.overrideWith([](core::state::Ref&) { return true; }),
           modelCatalogAuthorityProvider.overrideWithValue(std::optional<ModelCatalogAuthority>()),
           mcpFeatureGatewayProvider.overrideWithValue(static_cast<MCPFeatureGateway*>(&features)),
           skillGatewayProvider.overrideWithValue(static_cast<SkillGateway*>(&skills))});
      Panel host(deskui_testing::RenderFill::contentPanel);
      // Theme and scope are attached before the page is created and placed under the host, so both
      // are there when the page looks for them.
      core::theme::ThemeScope::set(&host, theme);
      core::state::attachScope(host, container);
      auto* column = new QVBoxLayout(&host);
      column->setContentsMargins(0, 0, 0, 0);
      column->addWidget(shot.make());
      host.resize(shot.size);
      host.show();
      settle([&] { return shot.ready(&host); });
      // The ready step may just have picked a preset or switched a tab, so a second wait with a
      // condition that already holds follows before the picture is taken.
      settle([] { return true; });
      // The file name joins shot and look suffix, which keeps the looks of one shot apart.
      deskui_testing::saveRender(host, nullptr, QStringLiteral(PROVIDER_RENDER_DIR),
                                 QStringLiteral("%1_%2").arg(QLatin1String(shot.name), look.suffix), look.rules,
                                 {.colours = 40, .textKeys = true});
    }
  }
  // Restores the C locale for tests that run later in this process.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::agent
