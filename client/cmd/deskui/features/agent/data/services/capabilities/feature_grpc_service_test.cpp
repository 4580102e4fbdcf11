/*
 * Checks the MCP gateway from both ends: scripted JSON responses go in through a fake agent, and
 * the recorded request bodies show what was sent. An offline fixture covers the order of argument
 * and channel checks, and the web search mappers are called directly without any agent. The
 * blocking wait runs each task to its end, so the recorded bodies can be read right after a call.
 */
#include "features/agent/data/services/capabilities/feature_grpc_service.h"

#include "core/services/public_failure.h"
#include "features/agent/data/services/capabilities/capability_test_support.h"
#include "features/agent/data/services/capabilities/mcp_mappers.h"
#include "protocol/llm/wire_bytes.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::failureOf;

QString featureMethod(const char* name) { return testing::capabilityMethod("FeatureService", name); }

using OnAgent = testing::CapabilityOnFakeAgent<FeatureGrpcService>;
using Offline = testing::CapabilityOffline<FeatureGrpcService>;

// Joins message and field name as "message / name", so one comparison covers both. Other
// exceptions get the prefix "other: " and a normal return gives "no failure", which keeps a wrong
// outcome readable in the test output. It takes a callable so that a throw while the task is being
// created is caught too.
template <class F>
std::string argumentErrorOf(F&& f) {
  try {
    core::async::blockingWait(f());
  } catch (const protocol::llm::ArgumentError& e) {
    return e.what() + std::string(" / ") + e.name().toStdString();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
  return "no failure";
}

// Each scripted method has one response, and the last one reports success as false to exercise the
// failure path.
TEST(McpGateway, ServersAndToolsOnTheWire) {
  OnAgent f({{featureMethod("AddMCPServer"),
              R"([{"response": {"success": true, "server": {"serverId": "s1", "name": "Files", "hasApiKey": true,
                                "args": ["-y", "fs"], "toolCount": 4}}}])"},
             {featureMethod("UpdateMCPServer"), R"([{"response": {"success": true, "server": {"serverId": "s1"}}}])"},
             {featureMethod("ListMCPServers"), R"([{"response": {"success": true}}])"},
             {featureMethod("ListMCPTools"),
              R"([{"response": {"success": true, "tools": [{"toolId": "t1", "name": "read"},
                                                          {"toolId": "t2", "updatedAt": "2026-01-02T03:04:05Z"}]}}])"},
             {featureMethod("RefreshMCPTools"), R"([{"response": {"success": false}}])"}});
  auto& g = *f.capability;
  MCPServerAddition addition{"Files", "stdio"};
  addition.endpoint = QStringLiteral("npx");
  addition.apiKey = QStringLiteral("sk-mcp");
  addition.args = QStringList{"-y", "fs"};
  // Unsorted, with a space after one key and spaces around one value, so that ordering, key
  // trimming and untouched values all show in the same request.
  addition.env = QList<MCPConfigValue>{{"b", "1"}, {"a ", " 2 "}};
  // Present but empty, unlike an unset optional; the body below must still have no headers field.
  addition.headers = QList<MCPConfigValue>{};
  const auto added = core::async::blockingWait(g.addMCPServer(addition));
  // The transport type and endpoint are empty here although the request set them, which shows that
  // the result is mapped from the response and not from the argument.
  EXPECT_EQ(added, (MCPServer{"s1", "Files", QString(), QString(), true, {"-y", "fs"}, false, 4}));
  const auto body = f.bodies(featureMethod("AddMCPServer")).at(0);
  EXPECT_EQ(body.value("apiKey").toString(), "sk-mcp");
  const auto env = body.value("env").toArray();
  ASSERT_EQ(env.size(), 2);
  EXPECT_EQ(env[0].toObject().value("key").toString(), "a");
  EXPECT_EQ(env[0].toObject().value("value").toString(), " 2 ");
  EXPECT_EQ(env[1].toObject().value("key").toString(), "b");
  EXPECT_FALSE(body.contains("headers"));
  // The call should carry a deadline of about 30 seconds; the tolerance of one second allows for
  // the time that passes before it is read.
  EXPECT_NEAR(f.deadlineSeconds(featureMethod("AddMCPServer")), 30.0, 1.0);

  // Three ways to be invalid: " A" and "A" are equal after trimming, " a" and "a" clash although
  // another key stands between them, and a key of spaces trims to nothing. The expected text ends
  // in " / " because this error names no field.
  for (const auto& keys : {QList<MCPConfigValue>{{" A", "1"}, {"A", "2"}}, QList<MCPConfigValue>{{" a", "1"}, {"0", "2"}, {"a", "3"}},
                           QList<MCPConfigValue>{{"   ", "1"}}}) {
    MCPServerAddition bad{"x", "stdio"};
    bad.env = keys;
    EXPECT_EQ(argumentErrorOf([&] { return g.addMCPServer(bad); }), "MCP configuration contains an invalid key / ");
  }
  // Still one body, the one from the valid addition: the three refused ones never reached the
  // agent.
  EXPECT_EQ(f.bodies(featureMethod("AddMCPServer")).size(), 1U);

  MCPServerUpdate update{"s1"};
  update.isEnabled = false;
  (void)core::async::blockingWait(g.updateMCPServer(update));
  const auto sent = f.bodies(featureMethod("UpdateMCPServer")).at(0);
  // Comparing the full key list proves that unset optionals are left out, which a check of single
  // fields would not.
  EXPECT_EQ(sent.keys(), (QStringList{"isEnabled", "serverId"}));
  // The fallback is true, so a missing or non-boolean value fails this check instead of passing as
  // false.
  EXPECT_FALSE(sent.value("isEnabled").toBool(true));

  EXPECT_TRUE(core::async::blockingWait(g.listMCPServers()).isEmpty());
  const auto tools = core::async::blockingWait(g.listMCPTools());
  // The first tool has no updatedAt and must give an empty optional; the second has one and must
  // give a UTC time.
  ASSERT_EQ(tools.size(), 2);
  EXPECT_FALSE(tools[0].updatedAt.has_value());
  ASSERT_TRUE(tools[1].updatedAt.has_value());
  EXPECT_EQ(tools[1].updatedAt->timeSpec(), Qt::UTC);
  EXPECT_FALSE(f.bodies(featureMethod("ListMCPTools")).at(0).contains("serverId"));
  try {
    (void)core::async::blockingWait(g.refreshMCPTools("s1"));
    // FAIL returns from the test body, so reaching it cannot be mistaken for the expected
    // exception.
    FAIL() << "no failure";
  } catch (const core::services::CommonPublicFailure& failure) {
    EXPECT_EQ(failure.code(), 2000);
  }
}

// There is no channel here, so an ArgumentError can only appear if the arguments are checked
// first.
TEST(McpGateway, RemovalIsCheckedBeforeTheChannel) {
  Offline f;
  auto& g = *f.capability;
  EXPECT_EQ(argumentErrorOf([&] { return g.removeMCPServer("  ", QByteArray(32, 'd'), true); }),
            "must not be empty / serverId");
  // A SHA-256 digest has 32 bytes, so 31 is the nearest length that must be refused.
  EXPECT_EQ(argumentErrorOf([&] { return g.removeMCPServer("s1", QByteArray(31, 'd'), true); }),
            "must contain a SHA-256 digest / dependencyImpactDigest");
  // With valid arguments the same call gets past the checks and fails on the missing channel, as
  // do calls that have no arguments.
  EXPECT_EQ(failureOf(g.removeMCPServer("s1", QByteArray(32, 'd'), true)), "gRPC service unavailable");
  EXPECT_EQ(failureOf(g.listMCPServers()), "gRPC service unavailable");
  EXPECT_EQ(failureOf(g.getWebSearchConfig()), "gRPC service unavailable");
}

// Follows a market entry from listing through plan and install to an upgrade, feeding the plan
// returned by the gateway into the later calls.
TEST(McpGateway, MarketPlansInstallsAndUpgrades) {
  OnAgent f({{featureMethod("ListMCPMarketEntries"),
              R"([{"response": {"success": true, "total": 42, "targetOs": "linux", "lastError": "",
                   "lastSyncedAt": "2026-03-01T00:00:00Z",
                   "entries": [{"marketId": "m1", "transportTypes": [1, 0, 3],
                                "installManifest": {"transportType": 1, "endpointTemplate": "npx",
                                                    "linuxTemplate": {"endpointTemplate": "/usr/bin/x"}}},
                               {"marketId": "m2"}]}}])"},
             {featureMethod("PrepareMCPServerInstall"),
              R"([{"response": {"success": true, "plan": {"marketId": "m1", "targetOs": "linux", "planDigest": "AAEC",
                   "riskFlags": [1, 9], "requiredSecrets": [{"key": "K", "envName": "E", "label": "L", "required": true}]}}}])"},
             {featureMethod("InstallMCPServer"), R"([{"response": {"success": true, "toolsDiscovered": 5}}])"},
             {featureMethod("UpgradeMCPServer"), R"([{"response": {"success": true, "toolsDiscovered": 6}}])"},
             {featureMethod("CancelMCPServerUpgrade"), R"([{"response": {"success": true, "cancellationRequested": false}}])"}});
  auto& g = *f.capability;
  const auto page = core::async::blockingWait(g.listMCPMarketEntries("fs", 100, 0));
  EXPECT_EQ(page.total, 42);
  ASSERT_EQ(page.entries.size(), 2);
  // Wire numbers 1, 0 and 3 keep their order and count; the zero is kept as unspecified, not
  // skipped.
  EXPECT_EQ(page.entries[0].transportTypes,
            (QList<MCPMarketTransportType>{MCPMarketTransportType::stdio, MCPMarketTransportType::unspecified,
                                           MCPMarketTransportType::streamableHttp}));
  const auto& manifest = page.entries[0].installManifest;
  ASSERT_TRUE(manifest.has_value());
  // The manifest carries only a Linux template, so the two others must be empty optionals and not
  // templates with empty text.
  EXPECT_FALSE(manifest->darwinTemplate.has_value());
  EXPECT_FALSE(manifest->windowsTemplate.has_value());
  EXPECT_EQ(manifest->linuxTemplate->endpointTemplate, "/usr/bin/x");
  EXPECT_FALSE(page.entries[1].installManifest.has_value());
  EXPECT_TRUE(page.lastSyncedAt.has_value());
  EXPECT_FALSE(f.bodies(featureMethod("ListMCPMarketEntries")).at(0).contains("targetOs"));

  const auto plan = core::async::blockingWait(g.prepareMCPServerInstall("m1"));
  EXPECT_EQ(plan.planDigest, QByteArray::fromHex("000102"));
  // The unknown flag 9 becomes unspecified and stays in the list, so the user interface can still
  // see that a second risk was reported.
  EXPECT_EQ(plan.riskFlags, (QList<MCPMarketRiskFlag>{MCPMarketRiskFlag::executesLocalProcess, MCPMarketRiskFlag::unspecified}));
  EXPECT_FALSE(plan.expiresAt.has_value());
  // The response also has an envName, which the domain type does not carry; the missing
  // description becomes an empty string.
  EXPECT_EQ(plan.requiredSecrets.at(0), (MCPMarketRequiredSecret{"K", "L", QString(), true}));
  EXPECT_FALSE(f.bodies(featureMethod("PrepareMCPServerInstall")).at(0).contains("targetOs"));

  EXPECT_EQ(core::async::blockingWait(g.installMCPServer(plan, {})).toolsDiscovered, 5);
  auto install = f.bodies(featureMethod("InstallMCPServer")).at(0);
  EXPECT_EQ(install.value("marketId").toString(), "m1");
  EXPECT_EQ(install.value("targetOs").toString(), "linux");
  // JSON shows bytes as base64, so AAEC is the digest 00 01 02 sent back unchanged.
  EXPECT_EQ(install.value("planDigest").toString(), "AAEC");
  EXPECT_TRUE(install.value("userApproved").toBool());
  EXPECT_FALSE(install.contains("secrets"));

  MCPServerUpgradePlan upgrade{"sess-1", "s1", QByteArray(32, 'u'), plan};
  EXPECT_EQ(core::async::blockingWait(g.upgradeMCPServer(upgrade, {{"K", "typed"}})).toolsDiscovered, 6);
  const auto sentUpgrade = f.bodies(featureMethod("UpgradeMCPServer")).at(0);
  EXPECT_EQ(sentUpgrade.value("sessionId").toString(), "sess-1");
  EXPECT_EQ(sentUpgrade.value("serverId").toString(), "s1");
  EXPECT_EQ(sentUpgrade.value("marketId").toString(), "m1");
  EXPECT_EQ(sentUpgrade.value("targetOs").toString(), "linux");
  EXPECT_EQ(sentUpgrade.value("secrets").toArray().at(0).toObject().value("value").toString(), "typed");
  // The scripted answer is a success with cancellationRequested false, which must come back as a
  // value and not as a failure.
  EXPECT_FALSE(core::async::blockingWait(g.cancelMCPServerUpgrade("sess-1")));
}

// Reading fills in defaults and writing does not, so both directions are checked separately.
TEST(McpGateway, WebSearchDefaultsAndKeyRules) {
  struct Case {
    int maxResults;
    const char* method;
    int expectedResults;
    // Zero and negative result counts become 5, and an empty method becomes GET; usable values
    // such as 8 and POST pass through.
    const char* expectedMethod;
  } cases[] = {{0, "", 5, "GET"}, {-3, "POST", 5, "POST"}, {8, "GET", 8, "GET"}};
  for (const auto& c : cases) {
    llm_pb::WebSearchSettings settings;
    settings.set_max_results(c.maxResults);
    settings.set_http_method(c.method);
    settings.set_has_api_key(true);
    const auto config = webSearchConfigFromProto(settings);
    EXPECT_EQ(config.maxResults, c.expectedResults);
    EXPECT_EQ(config.httpMethod, c.expectedMethod);
    EXPECT_EQ(config.provider, WebSearchProviderType::unspecified);
    EXPECT_TRUE(config.hasApiKey);
    // The settings only say that a key exists, so the mapped config must not contain one.
    EXPECT_TRUE(config.apiKey.isEmpty());
  }
  WebSearchConfig config;
  config.provider = WebSearchProviderType::unspecified;
  config.httpMethod.clear();
  config.maxResults = 0;
  auto request = setWebSearchConfigRequestOf(config);
  EXPECT_EQ(request.settings().provider(), 0);
  EXPECT_EQ(request.settings().http_method(), "");
  EXPECT_EQ(request.settings().max_results(), 0);
  EXPECT_TRUE(request.api_key().empty());
  // The generated class has two functions of this name: the getter of the flag, which is const,
  // and the clearer of api_key, which is not. The const view selects the getter; without it the
  // call would clear the key.
  EXPECT_FALSE(std::as_const(request).clear_api_key());
  config.apiKey = QStringLiteral("tvly-123");
  config.provider = WebSearchProviderType::tavily;
  request = setWebSearchConfigRequestOf(config);
  EXPECT_EQ(request.api_key(), "tvly-123");
  EXPECT_EQ(request.settings().provider(), llm_pb::WEB_SEARCH_PROVIDER_TAVILY);
}

}  // namespace
}  // namespace features::agent
