#include "features/agent/domain/capabilities/mcp_state.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "features/agent/domain/capabilities/testing/fake_capability_gateways.h"

#include <gtest/gtest.h>

#include <functional>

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

std::shared_ptr<core::async::Completer<>> held() { return std::make_shared<core::async::Completer<>>(); }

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

// A switch sends its tool alone and reads the list back: a tool switched elsewhere meanwhile (or
// one new there) shows as the node agent holds it.
TEST(McpToolsState, ASwitchReplacesTheToolInPlaceAndShowsWhatTheNodeAgentHolds) {
  Holders f;
  auto& tools = f.container.read(mcpToolsProvider.notifier());
  f.gateway.tools = {tool("a", true), tool("b", false)};
  core::async::blockingWait(tools.load());
  f.gateway.tools = {tool("n", true), tool("a", false), tool("b", false)};  // elsewhere: a off, n new
  EXPECT_EQ(core::async::blockingWait(tools.setToolEnabled("b", true)), std::nullopt);
  EXPECT_EQ(f.gateway.toolSwitches, (QList<std::pair<QString, bool>>{{"b", true}}));
  EXPECT_EQ(f.container.read(mcpToolsProvider).tools, (QList<MCPTool>{tool("n", true), tool("a", false), tool("b", true)}));
  EXPECT_EQ(f.revision(), 1);
  f.gateway.tools = {tool("a", true), tool("b", true)};
  EXPECT_EQ(core::async::blockingWait(tools.setToolEnabled("missing", true)), std::nullopt);
  EXPECT_EQ(f.container.read(mcpToolsProvider).tools, (QList<MCPTool>{tool("a", true), tool("b", true)}));
  EXPECT_EQ(f.revision(), 2);
  EXPECT_EQ(f.gateway.toolSwitches.size(), 1);

  f.gateway.failing = {"setMCPToolEnabled"};
  EXPECT_EQ(core::async::blockingWait(tools.setToolEnabled("a", false)), MCPFeatureFailure::updateTool);
  EXPECT_TRUE(f.container.read(mcpToolsProvider).tools[0].isEnabled);
  EXPECT_EQ(f.revision(), 2);
}

// A tool switched off, then 刷新 whose list answers after the switch was stored with what the node
// agent held before it (or started while it ran): the tool stays off. A switch that fails shows
// the stored tool again.
TEST(McpToolsState, AListReadBeforeASwitchWasStoredNeverShowsTheOldValue) {
  for (const bool readStartsFirst : {true, false}) {
    SCOPED_TRACE(readStartsFirst ? "the list read started before the switch" : "the list read started while it ran");
    Holders f;
    auto& tools = f.container.read(mcpToolsProvider.notifier());
    f.gateway.tools = {tool("a", true), tool("b", true)};
    core::async::blockingWait(tools.load());
    const auto read = held();
    const auto stored = held();
    std::optional<QCoro::Task<void>> refresh;
    if (readStartsFirst) {
      f.gateway.toolListHolds = {read};
      refresh.emplace(tools.load());
    }
    f.gateway.toolSwitchHolds = {stored};
    auto off = tools.setToolEnabled("a", false);
    // Shown at once as the user set it.
    EXPECT_FALSE(f.container.read(mcpToolsProvider).tools[0].isEnabled);
    if (!readStartsFirst) {
      f.gateway.toolListHolds = {read};
      refresh.emplace(tools.load());
    }
    stored->complete();
    EXPECT_EQ(core::async::blockingWait(off), std::nullopt);
    read->complete();
    core::async::blockingWait(*refresh);
    EXPECT_EQ(f.container.read(mcpToolsProvider).tools, (QList<MCPTool>{tool("a", false), tool("b", true)}));
    EXPECT_EQ(f.gateway.toolSwitches, (QList<std::pair<QString, bool>>{{"a", false}}));
    EXPECT_EQ(f.revision(), 1);
  }
}

TEST(McpToolsState, ASecondSwitchDuringAWriteGoesNextAndAFailedOnePutsBackTheStoredTool) {
  Holders f;
  auto& tools = f.container.read(mcpToolsProvider.notifier());
  f.gateway.tools = {tool("a", true), tool("b", true)};
  core::async::blockingWait(tools.load());
  const auto first = held();
  const auto second = held();
  f.gateway.toolSwitchHolds = {first, second};
  auto offA = tools.setToolEnabled("a", false);
  auto offB = tools.setToolEnabled("b", false);
  ASSERT_EQ(f.gateway.toolSwitches.size(), 1);
  first->complete();
  // Only what changed goes: b alone, built on a as stored.
  EXPECT_EQ(f.gateway.toolSwitches, (QList<std::pair<QString, bool>>{{"a", false}, {"b", false}}));
  f.gateway.failing = {"setMCPToolEnabled"};
  second->complete();
  EXPECT_EQ(core::async::blockingWait(offA), std::nullopt);
  EXPECT_EQ(core::async::blockingWait(offB), MCPFeatureFailure::updateTool);
  EXPECT_EQ(f.container.read(mcpToolsProvider).tools, (QList<MCPTool>{tool("a", false), tool("b", true)}));
}

MCPServer server(const char* id, bool enabled) {
  MCPServer s;
  s.serverId = QString::fromLatin1(id);
  s.name = s.serverId;
  s.isEnabled = enabled;
  return s;
}

// A server switched while another's switch is on its way goes next with only its own switch,
// whatever the list read after the first brought (a server new at the top, one switched or
// removed elsewhere, a field changed elsewhere).
TEST(McpServersState, ASwitchWaitingBehindAnotherSendsOnlyItsServerWhateverTheListMoved) {
  const struct {
    const char* name;
    std::function<void(QList<MCPServer>&)> elsewhere;
  } cases[] = {
      {"a server new at the top", [](QList<MCPServer>& l) { l.prepend(server("s0", true)); }},
      {"another switched elsewhere", [](QList<MCPServer>& l) { l[2].isEnabled = false; }},
      {"one removed elsewhere", [](QList<MCPServer>& l) { l.removeAt(2); }},
      {"a field changed elsewhere", [](QList<MCPServer>& l) { l[1].name = QStringLiteral("renamed"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Holders f;
    f.gateway.servers = {server("s1", false), server("s2", false), server("s3", true)};
    core::async::blockingWait(f.servers().load());
    const auto first = held();
    f.gateway.serverUpdateHolds = {first};
    auto one = f.servers().setServerEnabled("s1", true);
    auto two = f.servers().setServerEnabled("s2", true);
    c.elsewhere(f.gateway.servers);
    first->complete();
    EXPECT_EQ(core::async::blockingWait(one), std::nullopt);
    EXPECT_EQ(core::async::blockingWait(two), std::nullopt);
    QStringList sent;
    for (const auto& u : f.gateway.serverUpdates) sent << u.serverId + (u.isEnabled.value_or(false) ? "+" : "-");
    EXPECT_EQ(sent, (QStringList{"s1+", "s2+"}));
    EXPECT_EQ(f.container.read(mcpServersProvider).servers, f.gateway.servers);
  }
}

// A switch that fails reads the list back (it may have been taken past its deadline): the list
// shows what the node agent holds, and the failure is said.
TEST(McpServersState, AFailedSwitchReadsTheListBack) {
  Holders f;
  f.gateway.servers = {server("s1", false), server("s2", false)};
  core::async::blockingWait(f.servers().load());
  const auto first = held();
  f.gateway.serverUpdateHolds = {first};
  auto one = f.servers().setServerEnabled("s1", true);
  f.gateway.failing = {"updateMCPServer"};
  first->complete();
  EXPECT_EQ(core::async::blockingWait(one), MCPFeatureFailure::updateServer);
  EXPECT_EQ(f.gateway.calls.count(QStringLiteral("listMCPServers")), 2);
  EXPECT_FALSE(f.container.read(mcpServersProvider).servers[0].isEnabled);
}

// 搜索 "a", then "ab": the answer for "a" that comes last replaces neither the results nor the
// keyword of "ab".
TEST(McpMarketState, ALateAnswerOfAnEarlierSearchIsDropped) {
  Holders f;
  auto& market = f.container.read(mcpMarketProvider.notifier());
  f.gateway.marketFor = [](const QString& keyword) {
    MCPMarketEntry entry;
    entry.marketId = keyword;
    return MCPMarketEntriesResult{{entry}, 1, "linux", std::nullopt, QString()};
  };
  const auto a = held();
  const auto ab = held();
  f.gateway.marketHolds = {a, ab};
  auto first = market.load("a");
  auto second = market.load("ab");
  ab->complete();
  core::async::blockingWait(second);
  a->complete();
  core::async::blockingWait(first);
  const auto state = f.container.read(mcpMarketProvider);
  EXPECT_EQ(state.keyword, "ab");
  ASSERT_EQ(state.entries.size(), 1);
  EXPECT_EQ(state.entries[0].marketId, "ab");
  EXPECT_FALSE(state.isLoading);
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
  first->complete();
  ASSERT_EQ(f.gateway.webSearchWrites.size(), 2);
  EXPECT_TRUE(f.gateway.webSearchWrites[1].enabled);
  EXPECT_EQ(f.gateway.webSearchWrites[1].provider, WebSearchProviderType::brave);
  EXPECT_FALSE(choosing.isReady());  // it answers with the write that carries it
  second->complete();
  EXPECT_EQ(core::async::blockingWait(enabling), std::nullopt);
  EXPECT_EQ(core::async::blockingWait(choosing), std::nullopt);
  const auto shown = f.container.read(webSearchConfigProvider).config;
  EXPECT_TRUE(shown.enabled);
  EXPECT_EQ(shown.provider, WebSearchProviderType::brave);
  EXPECT_EQ(f.gateway.webSearch, shown);
}

// The node agent's own set-up, which no press or read may turn into a default or an older copy.
WebSearchConfig bingSetUp() {
  WebSearchConfig c;
  c.provider = WebSearchProviderType::bing;
  c.endpointUrl = QStringLiteral("https://search.example/v7");
  c.httpMethod = QStringLiteral("POST");
  c.maxResults = 9;
  c.hasApiKey = true;
  return c;
}

// The composer's web-search button pressed before the configuration was read, or after that read
// failed: the press waits for a read and flips only enabled on what it brings; when that read
// fails too nothing is written and the press is refused with loadWebSearch.
TEST(WebSearchState, APressBeforeTheReadIsBuiltOnWhatTheReadBrings) {
  struct Case {
    const char* name;
    bool earlierReadFails;
    bool readFails;
  };
  const Case cases[] = {
      {"a press before the read", false, false},
      {"a press after a failed read", true, false},
      {"a press after a failed read, whose next read fails too", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Holders f;
    f.gateway.webSearch = bingSetUp();
    auto& web = f.container.read(webSearchConfigProvider.notifier());
    if (c.earlierReadFails) {
      f.gateway.failing = {"getWebSearchConfig"};
      core::async::blockingWait(web.load());
      ASSERT_EQ(f.container.read(webSearchConfigProvider).failure, MCPFeatureFailure::loadWebSearch);
      f.gateway.failing.clear();
    }
    const auto read = held();
    f.gateway.webSearchReadHolds = {read};
    // As the button does: the flip of what the icon shows, off.
    const bool next = !f.container.read(webSearchConfigProvider).config.enabled;
    auto press = web.change([next](const WebSearchConfig& cfg) { return cfg.copyWith({.enabled = next}); });
    EXPECT_TRUE(f.gateway.webSearchWrites.isEmpty());
    if (c.readFails) f.gateway.failing = {"getWebSearchConfig"};
    read->complete();
    const auto failure = core::async::blockingWait(press);
    if (c.readFails) {
      EXPECT_EQ(failure, MCPFeatureFailure::loadWebSearch);
      EXPECT_TRUE(f.gateway.webSearchWrites.isEmpty());
      EXPECT_EQ(f.gateway.webSearch, bingSetUp());
      continue;
    }
    EXPECT_EQ(failure, std::nullopt);
    ASSERT_EQ(f.gateway.webSearchWrites.size(), 1);
    auto expected = bingSetUp();
    expected.enabled = true;
    EXPECT_EQ(f.gateway.webSearchWrites[0], expected);
    EXPECT_EQ(f.container.read(webSearchConfigProvider).config, expected);
  }
}

// 启用联网检索 turned on, then 刷新 (or the chat page's first load) whose read answers after the
// save's answer with what the node agent held before: the switch stays on, and the next change
// builds on on.
TEST(WebSearchState, AReadThatAnswersAfterASaveIsNotShownOverIt) {
  for (const bool readStartsFirst : {true, false}) {
    SCOPED_TRACE(readStartsFirst ? "the read started before the save" : "the read started while the save ran");
    Holders f;
    f.gateway.webSearch = bingSetUp();
    auto& web = f.container.read(webSearchConfigProvider.notifier());
    core::async::blockingWait(web.load());
    const auto read = held();
    const auto save = held();
    f.gateway.webSearchHolds = {save};
    std::optional<QCoro::Task<void>> refresh;
    if (readStartsFirst) {
      f.gateway.webSearchReadHolds = {read};
      refresh.emplace(web.load());
    }
    auto on = web.change([](const WebSearchConfig& cfg) { return cfg.copyWith({.enabled = true}); });
    if (!readStartsFirst) {
      f.gateway.webSearchReadHolds = {read};
      refresh.emplace(web.load());
    }
    save->complete();
    EXPECT_EQ(core::async::blockingWait(on), std::nullopt);
    EXPECT_TRUE(f.gateway.webSearch.enabled);
    f.gateway.webSearch = bingSetUp();  // what the held read saw
    read->complete();
    core::async::blockingWait(*refresh);
    EXPECT_TRUE(f.container.read(webSearchConfigProvider).config.enabled);
    EXPECT_FALSE(f.container.read(webSearchConfigProvider).isLoading);
    auto fewer = web.change([](const WebSearchConfig& cfg) { return cfg.copyWith({.maxResults = 3}); });
    ASSERT_EQ(f.gateway.webSearchWrites.size(), 2);
    EXPECT_TRUE(f.gateway.webSearchWrites[1].enabled);
  }
}

// A server's switch reloads the list; a load started before it that answers last never shows
// its older list.
TEST(McpServersState, ALateListAnswerDoesNotShowAnOlderList) {
  Holders f;
  MCPServer off{"s1", "Files"};
  off.isEnabled = false;
  f.gateway.servers = {off};
  const auto first = held();
  f.gateway.serverListHolds = {first};
  auto opening = f.servers().load();
  MCPServer on = off;
  on.isEnabled = true;
  f.gateway.servers = {on};
  MCPServerUpdate update;
  update.serverId = "s1";
  update.isEnabled = true;
  EXPECT_EQ(core::async::blockingWait(f.servers().updateServer(update)), std::nullopt);
  ASSERT_EQ(f.container.read(mcpServersProvider).servers.size(), 1);
  EXPECT_TRUE(f.container.read(mcpServersProvider).servers[0].isEnabled);
  first->complete();
  core::async::blockingWait(opening);
  const auto state = f.container.read(mcpServersProvider);
  ASSERT_EQ(state.servers.size(), 1);
  EXPECT_TRUE(state.servers[0].isEnabled);
  EXPECT_FALSE(state.isLoading);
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
