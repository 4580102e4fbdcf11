#include "features/agent/domain/capabilities/mcp_state.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "features/agent/domain/capabilities/testing/fake_capability_gateways.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using core::connection::testing::LogCapture;
using testing::FakeMcpGateway;

struct Holders {
  Holders() : container({mcpFeatureGatewayProvider.overrideWithValue(&gateway)}) {}
  int revision() { return container.read(hostCapabilityRevisionProvider); }
  MCPServersNotifier& servers() { return container.read(mcpServersProvider.notifier()); }

  FakeMcpGateway gateway;
  core::state::ProviderContainer container;
};

MCPTool tool(const char* id, bool enabled) {
  MCPTool t;
  t.toolId = QString::fromLatin1(id);
  t.isEnabled = enabled;
  return t;
}

TEST(McpServersState, AFailedChangeNeitherReloadsNorRaisesTheRevision) {
  Holders f;
  f.gateway.servers = {MCPServer{"s1", "Files"}};
  core::async::blockingWait(f.servers().load());
  f.gateway.calls.clear();
  f.gateway.failing = {"addMCPServer"};
  LogCapture log;
  EXPECT_EQ(core::async::blockingWait(f.servers().addServer(MCPServerAddition{"x", "stdio"})), MCPFeatureFailure::addServer);
  EXPECT_EQ(f.gateway.calls, QStringList{"addMCPServer"});
  EXPECT_EQ(f.revision(), 0);
  EXPECT_EQ(f.container.read(mcpServersProvider).servers.size(), 1);
  EXPECT_EQ(log.containing(QStringLiteral("MCP 功能操作失败: failure=addServer")).size(), 1);
}

TEST(McpServersState, ASuccessfulChangeRaisesTheRevisionEvenWhenItsReloadFails) {
  Holders f;
  f.gateway.servers = {MCPServer{"s1", "Files"}};
  core::async::blockingWait(f.servers().load());
  f.gateway.failing = {"listMCPServers"};
  EXPECT_EQ(core::async::blockingWait(f.servers().addServer(MCPServerAddition{"x", "stdio"})), std::nullopt);
  const auto state = f.container.read(mcpServersProvider);
  EXPECT_FALSE(state.isLoading);
  EXPECT_EQ(state.servers.size(), 1);
  EXPECT_EQ(state.failure, MCPFeatureFailure::loadServers);
  EXPECT_EQ(f.revision(), 1);

  f.gateway.failing.clear();
  EXPECT_EQ(core::async::blockingWait(f.servers().removeServer("s1", QByteArray(32, 'd'), true)), std::nullopt);
  const auto refreshed = core::async::blockingWait(f.servers().refreshTools("s1"));
  EXPECT_EQ(refreshed.count, 7);
  const auto installed = core::async::blockingWait(f.servers().installServer({}, {}));
  EXPECT_EQ(installed.first, MCPInstallResult{3});
  EXPECT_EQ(f.revision(), 4);
  EXPECT_FALSE(f.container.read(mcpServersProvider).failure.has_value());

  f.gateway.failing = {"refreshMCPTools", "upgradeMCPServer", "cancelMCPServerUpgrade"};
  const auto failedRefresh = core::async::blockingWait(f.servers().refreshTools("s1"));
  EXPECT_EQ(failedRefresh.count, 0);
  EXPECT_EQ(failedRefresh.failure, MCPFeatureFailure::refreshTools);
  const auto failedUpgrade = core::async::blockingWait(f.servers().upgradeServer({}, {}));
  EXPECT_FALSE(failedUpgrade.first.has_value());
  EXPECT_EQ(failedUpgrade.second, MCPFeatureFailure::upgradeServer);
  EXPECT_FALSE(core::async::blockingWait(f.servers().cancelUpgrade("session")));
  EXPECT_EQ(f.revision(), 4);
}

TEST(McpToolsState, ASwitchReplacesTheToolInPlace) {
  Holders f;
  auto& tools = f.container.read(mcpToolsProvider.notifier());
  f.gateway.tools = {tool("a", true), tool("b", false)};
  core::async::blockingWait(tools.load());
  EXPECT_EQ(core::async::blockingWait(tools.setToolEnabled("b", true)), std::nullopt);
  EXPECT_TRUE(f.container.read(mcpToolsProvider).tools[1].isEnabled);
  EXPECT_EQ(f.revision(), 1);
  EXPECT_EQ(core::async::blockingWait(tools.setToolEnabled("missing", true)), std::nullopt);
  EXPECT_EQ(f.container.read(mcpToolsProvider).tools, (QList<MCPTool>{tool("a", true), tool("b", true)}));
  EXPECT_EQ(f.revision(), 2);
  EXPECT_EQ(f.gateway.calls.count(QStringLiteral("listMCPTools")), 1);

  f.gateway.failing = {"setMCPToolEnabled"};
  EXPECT_EQ(core::async::blockingWait(tools.setToolEnabled("a", false)), MCPFeatureFailure::updateTool);
  EXPECT_TRUE(f.container.read(mcpToolsProvider).tools[0].isEnabled);
  EXPECT_EQ(f.revision(), 2);
}

TEST(McpMarketState, SyncFailuresShowTheEntriesAndLoadFailuresKeepThem) {
  Holders f;
  auto& market = f.container.read(mcpMarketProvider.notifier());
  MCPMarketEntry a;
  a.marketId = QStringLiteral("a");
  f.gateway.market = MCPMarketEntriesResult{{a}, 250, "linux", std::nullopt, "source timeout"};
  {
    LogCapture log;
    core::async::blockingWait(market.load("a"));
    EXPECT_EQ(log.containing(QStringLiteral("failure=syncMarket")).size(), 1);
  }
  auto state = f.container.read(mcpMarketProvider);
  EXPECT_EQ(state.entries.size(), 1);
  EXPECT_EQ(state.total, 250);
  EXPECT_EQ(state.failure, MCPFeatureFailure::syncMarket);

  f.gateway.failing = {"listMCPMarketEntries"};
  core::async::blockingWait(market.load("b"));
  state = f.container.read(mcpMarketProvider);
  EXPECT_EQ(state.entries.size(), 1);
  EXPECT_EQ(state.keyword, "b");
  EXPECT_EQ(state.failure, MCPFeatureFailure::loadMarket);

  MCPMarketEntry noTarget;
  MCPMarketEntry withTarget;
  withTarget.targetOs = QStringLiteral("darwin");
  (void)core::async::blockingWait(market.prepareInstall(noTarget));
  (void)core::async::blockingWait(market.prepareUpgrade(withTarget, "s1"));
  EXPECT_EQ(f.gateway.targets, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("darwin")}));
}

TEST(WebSearchState, AFailedSaveKeepsTheStoredConfiguration) {
  Holders f;
  auto& web = f.container.read(webSearchConfigProvider.notifier());
  EXPECT_EQ(f.container.read(webSearchConfigProvider).config, WebSearchConfig());
  EXPECT_EQ(WebSearchConfig().provider, WebSearchProviderType::duckduckgo);
  EXPECT_EQ(WebSearchConfig().httpMethod, "GET");
  EXPECT_EQ(WebSearchConfig().maxResults, 5);

  WebSearchConfig typed;
  typed.provider = WebSearchProviderType::brave;
  typed.apiKey = QStringLiteral("secret-key");
  EXPECT_EQ(core::async::blockingWait(web.save(typed)), std::nullopt);
  const auto stored = f.container.read(webSearchConfigProvider).config;
  EXPECT_TRUE(stored.apiKey.isEmpty());
  EXPECT_TRUE(stored.hasApiKey);
  EXPECT_EQ(stored.provider, WebSearchProviderType::brave);
  // The toggle's copy keeps hasApiKey and carries no key.
  const auto toggled = stored.copyWith({.enabled = true});
  EXPECT_TRUE(toggled.hasApiKey);
  EXPECT_TRUE(toggled.apiKey.isEmpty());

  f.gateway.failing = {"setWebSearchConfig"};
  EXPECT_EQ(core::async::blockingWait(web.save(toggled)), MCPFeatureFailure::saveWebSearch);
  EXPECT_EQ(f.container.read(webSearchConfigProvider).config, stored);
}

// Two quick changes while the node agent is slow to answer: the second waits and goes with both,
// and the state ends with the answer to the last.
TEST(WebSearchState, QuickChangesAreWrittenOneAfterAnotherFromWhatTheUserSet) {
  Holders f;
  auto& web = f.container.read(webSearchConfigProvider.notifier());
  const auto first = std::make_shared<core::async::Completer<>>();
  const auto second = std::make_shared<core::async::Completer<>>();
  f.gateway.webSearchHolds = {first, second};
  auto enabling = web.change([](const WebSearchConfig& c) { return c.copyWith({.enabled = true}); });
  auto choosing = web.change([](const WebSearchConfig& c) { return c.copyWith({.provider = WebSearchProviderType::brave}); });
  ASSERT_EQ(f.gateway.webSearchWrites.size(), 1);
  EXPECT_EQ(core::async::blockingWait(choosing), std::nullopt);
  first->complete();
  ASSERT_EQ(f.gateway.webSearchWrites.size(), 2);
  EXPECT_TRUE(f.gateway.webSearchWrites[1].enabled);
  EXPECT_EQ(f.gateway.webSearchWrites[1].provider, WebSearchProviderType::brave);
  second->complete();
  EXPECT_EQ(core::async::blockingWait(enabling), std::nullopt);
  const auto shown = f.container.read(webSearchConfigProvider).config;
  EXPECT_TRUE(shown.enabled);
  EXPECT_EQ(shown.provider, WebSearchProviderType::brave);
  EXPECT_EQ(f.gateway.webSearch, shown);
}

TEST(McpAuditsState, TheFirstTenRecordsAndTheTotal) {
  Holders f;
  auto& audits = f.container.read(mcpInstallAuditsProvider.notifier());
  f.gateway.audits = MCPInstallAuditsResult{{MCPInstallAuditRecord{"a1"}}, 25};
  core::async::blockingWait(audits.load());
  EXPECT_EQ(f.container.read(mcpInstallAuditsProvider).total, 25);
  f.gateway.failing = {"listMCPInstallAudits"};
  core::async::blockingWait(audits.load());
  const auto state = f.container.read(mcpInstallAuditsProvider);
  EXPECT_EQ(state.records.size(), 1);
  EXPECT_EQ(state.failure, MCPFeatureFailure::loadInstallAudits);
}

}  // namespace
}  // namespace features::agent
