/*
 * Checks the functions that turn user input about MCP servers into request messages and display
 * texts. The cases run from a pasted JSON configuration through the add and edit dialogs to market
 * installs, their secrets and the wording shown. Each test builds its messages by hand and
 * compares returned values, so none depends on another. Where a request must leave out unchanged
 * fields, the encoded bytes are compared, because a field sent by mistake would show up there.
 */
#include "protocol/llm/mcp_rules.h"

#include "protocol/common/wire.h"
#include "protocol/llm/wire_bytes.h"

#include <gtest/gtest.h>

namespace protocol::llm {
namespace {

TEST(McpImport, ServersOfAConfigurationJson) {
  // Nine entries, of which four survive. "events" keeps its url because its type is sse, although
  // it also has a command; "both" has no type, and there the command beats the url. "badEnv" is
  // dropped because "A" and " A" are the same key after trimming, "blankEnv" because its key trims
  // to nothing, "noEndpoint" because sse needs a url, and the last two because they hold no usable
  // command. A bad entry does not stop the good ones from being imported.
  const QByteArray json = R"({"mcpServers": {
      "fs": {"command": " npx ", "args": ["-y", "server-fs"], "env": {" TOKEN ": "t", "HOME": "/h"}},
      "events": {"type": "sse", "url": "https://e.example/sse", "command": "ignored"},
      "web": {"url": "https://w.example/mcp", "headers": {"Authorization": "Bearer x"}},
      "both": {"command": "uvx", "url": "https://b.example"},
      "badEnv": {"command": "run", "env": {"A": "1", " A": "2"}},
      "blankEnv": {"command": "run", "env": {"  ": "1"}},
      "noEndpoint": {"type": "sse", "command": "x"},
      "notObject": "npx",
      "emptyCommand": {"command": "  "}
  }})";
  const auto servers = mcpServersFromJson(json);
  QStringList names;
  for (const auto& server : servers) names << fromStd(server.name());
  // Sorted so that the check does not depend on the order in which the servers are returned.
  names.sort();
  EXPECT_EQ(names, (QStringList{"both", "events", "fs", "web"}));
  for (const auto& server : servers) {
    if (server.name() == "fs") {
      EXPECT_EQ(server.transport_type(), "stdio");
      EXPECT_EQ(server.endpoint(), "npx");
      // Fatal checks, since the env entries are read by index right after.
      ASSERT_EQ(server.args_size(), 2);
      ASSERT_EQ(server.env_size(), 2);
      // HOME comes first only because keys are trimmed before they are sorted: the untrimmed "
      // TOKEN " starts with a space, which sorts before "H".
      EXPECT_EQ(server.env(0).key(), "HOME");
      EXPECT_EQ(server.env(1).key(), "TOKEN");
    } else if (server.name() == "events") {
      EXPECT_EQ(server.transport_type(), "sse");
      EXPECT_EQ(server.endpoint(), "https://e.example/sse");
    } else if (server.name() == "web") {
      // With a url and no type the transport defaults to streamable_http.
      EXPECT_EQ(server.transport_type(), "streamable_http");
      EXPECT_EQ(server.headers(0).value(), "Bearer x");
    } else {
      EXPECT_EQ(server.transport_type(), "stdio");
      EXPECT_EQ(server.endpoint(), "uvx");
    }
  }
  // Text that is not JSON and an mcpServers value that is not an object both give an empty list;
  // an exception here would fail the test.
  EXPECT_TRUE(mcpServersFromJson("not json").empty());
  EXPECT_TRUE(mcpServersFromJson(R"({"mcpServers": []})").empty());
  // The argument is the number of imported servers, and zero selects the failure message.
  EXPECT_EQ(mcpImportMessageKey(0), "settings.mcp.import_failed");
  EXPECT_EQ(mcpImportMessageKey(2), "settings.mcp.import_success");
}

TEST(McpImport, DialogRequestsCarryOnlyChanges) {
  // The argument text is split at runs of spaces, tabs and newlines, and the blanks at both ends
  // add no empty arguments, so this gives "-y", "server-fs" and "/tmp".
  const auto added = addMcpServerRequest("fs", "stdio", " npx ", " key ", "  -y\tserver-fs  \n /tmp ");
  EXPECT_EQ(added.endpoint(), "npx");
  EXPECT_EQ(added.api_key(), "key");
  ASSERT_EQ(added.args_size(), 3);
  EXPECT_EQ(added.args(2), "/tmp");
  // A name that is blank after trimming is refused by an exception, so no request comes back.
  EXPECT_THROW((void)addMcpServerRequest("  ", "stdio", "npx", {}, {}), ArgumentError);

  pb::MCPServer stored;
  stored.set_server_id("srv");
  stored.set_name("fs");
  stored.set_transport_type("stdio");
  stored.set_endpoint("npx");
  stored.add_args("-y");
  stored.add_args("server-fs");
  // The inputs differ from the stored server only in spacing. The endpoint is compared after
  // trimming, the arguments after splitting, and an empty API key means no change.
  const auto unchanged = updateMcpServerRequest(stored, {"fs", "stdio", " npx ", "", "-y  server-fs"});
  // Only the server id is left: 0x12 is the tag of field 2 with a length, 3 is the length, then
  // "srv".
  EXPECT_EQ(protocol::common::deterministicBytes(unchanged), QByteArray("\x12\x03srv"));

  const auto changed = updateMcpServerRequest(stored, {"files", "stdio", "npx", " new ", "-y server-fs /tmp"});
  EXPECT_EQ(changed.name(), "files");
  // The transport equals the stored one, so it stays unset although the name and the arguments
  // changed.
  EXPECT_TRUE(changed.transport_type().empty());
  EXPECT_EQ(changed.api_key(), "new");
  EXPECT_EQ(changed.args_size(), 3);
  // An edit in the dialog must not touch the enabled state, which has its own request.
  EXPECT_FALSE(changed.has_is_enabled());

  // False is still encoded, as tag 0x50 (field 10) and value 0, so the field has presence. The
  // length 7 is given because the data ends in a zero byte, at which a plain C string would stop.
  EXPECT_EQ(protocol::common::deterministicBytes(setMcpServerEnabledRequest("srv", false)), QByteArray("\x12\x03srv\x50\x00", 7));
}

pb::MCPInstallAuditRecord audit(const char* market, pb::MCPInstallAuditOutcome outcome, const char* server) {
  pb::MCPInstallAuditRecord record;
  record.set_market_id(market);
  record.set_outcome(outcome);
  record.set_server_id(server);
  return record;
}

// An entry counts as installed when an audit record with its market id ended as succeeded or
// idempotent and the server named there is still configured. Each row below breaks at most one of
// these conditions, apart from the last, which has no audits.
TEST(McpMarket, InstalledEntriesOfferAnUpgrade) {
  pb::MCPMarketEntry entry;
  entry.set_market_id("m1");
  pb::MCPServer configured;
  configured.set_server_id("srv");
  const std::vector servers{configured};

  struct Case {
    std::vector<pb::MCPInstallAuditRecord> audits;
    // Null means that no installed server is expected.
    const char* installedAs;
  };
  const Case cases[] = {
      {{audit("m1", pb::MCP_INSTALL_AUDIT_OUTCOME_SUCCEEDED, "srv")}, "srv"},
      {{audit("m1", pb::MCP_INSTALL_AUDIT_OUTCOME_IDEMPOTENT, "srv")}, "srv"},
      {{audit("m1", pb::MCP_INSTALL_AUDIT_OUTCOME_ROLLED_BACK, "srv")}, nullptr},
      {{audit("m1", pb::MCP_INSTALL_AUDIT_OUTCOME_SUCCEEDED, "gone")}, nullptr},  // server since removed
      {{audit("m2", pb::MCP_INSTALL_AUDIT_OUTCOME_SUCCEEDED, "srv")}, nullptr},
      {{}, nullptr},
  };
  for (const auto& c : cases) {
    const auto installed = installedMcpServerId(entry, c.audits, servers);
    EXPECT_EQ(installed.has_value(), c.installedAs != nullptr);
    // Presence is already compared above; the guard keeps a failed row from dereferencing an empty
    // optional or a null pointer.
    if (installed && c.installedAs) EXPECT_EQ(*installed, c.installedAs);
  }

  // The target system is taken from the entry as it stands, so it stays empty while the entry
  // names none.
  EXPECT_TRUE(prepareMcpServerInstallRequest(entry).target_os().empty());
  entry.set_target_os("darwin");
  const auto upgrade = prepareMcpServerUpgradeRequest("srv", entry);
  EXPECT_EQ(upgrade.server_id(), "srv");
  EXPECT_EQ(upgrade.target_os(), "darwin");
}

TEST(McpMarket, PlanSecretsAndTexts) {
  pb::MCPServerInstallPlan plan;
  auto* token = plan.add_required_secrets();
  token->set_key("TOKEN");
  token->set_required(true);
  plan.add_required_secrets()->set_key("REGION");  // optional

  QHash<QString, QString> typed;
  // Four steps towards a confirmable plan: nothing typed, only blanks typed, a value typed but the
  // second argument false, then both in place. REGION is never typed and does not block, since it
  // is not marked as required.
  EXPECT_FALSE(mcpInstallConfirmable(plan, true, typed));
  typed.insert("TOKEN", "  ");
  EXPECT_FALSE(mcpInstallConfirmable(plan, true, typed));
  typed.insert("TOKEN", " t0k ");
  EXPECT_FALSE(mcpInstallConfirmable(plan, false, typed));
  EXPECT_TRUE(mcpInstallConfirmable(plan, true, typed));
  // One input comes back for each secret of the plan, in plan order. The optional one is included
  // with an empty value.
  const auto inputs = mcpInstallSecretInputs(plan, typed);
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[0].value(), " t0k ");  // exactly as typed
  EXPECT_EQ(inputs[1].key(), "REGION");
  EXPECT_TRUE(inputs[1].value().empty());
  // The plan decides which keys are sent: TOKEN is typed, but a plan without secrets yields no
  // inputs.
  EXPECT_TRUE(mcpInstallSecretInputs(pb::MCPServerInstallPlan{}, typed).empty());

  pb::MCPInstallDependencyPreview dependency;
  dependency.set_package_manager(pb::MCP_MARKET_PACKAGE_MANAGER_TYPE_NPM);
  dependency.set_package_name("@mcp/fs");
  // A package manager and a name alone give no line; it appears once the preview says that
  // packages may be downloaded.
  EXPECT_TRUE(mcpDependencyLine(dependency).isEmpty());
  dependency.set_may_download_packages(true);
  EXPECT_EQ(mcpDependencyLine(dependency), "npm · @mcp/fs");
  dependency.set_package_version("1.2.0");
  EXPECT_EQ(mcpDependencyLine(dependency), "npm · @mcp/fs@1.2.0");
  // Without a package name the runtime takes its place in the line, and an unspecified package
  // manager gets a text of its own.
  dependency.clear_package_name();
  dependency.set_package_manager(pb::MCP_MARKET_PACKAGE_MANAGER_TYPE_UNSPECIFIED);
  dependency.set_runtime(pb::MCP_MARKET_RUNTIME_TYPE_UVX);
  EXPECT_EQ(mcpDependencyLine(dependency), "包管理器未知 · uvx");

  pb::MCPMarketEntry entry;
  // An entry without transports gets a placeholder; several are joined in the order in which they
  // were added.
  EXPECT_EQ(mcpMarketTransportsText(entry), "未知传输");
  entry.add_transport_types(pb::MCP_MARKET_TRANSPORT_TYPE_STDIO);
  entry.add_transport_types(pb::MCP_MARKET_TRANSPORT_TYPE_STREAMABLE_HTTP);
  EXPECT_EQ(mcpMarketTransportsText(entry), "stdio / Streamable HTTP");
  EXPECT_EQ(mcpMarketTrustText(0), "来源未知");
  EXPECT_EQ(mcpMarketRiskText(2), "需要 API Key");
  // A tool count of zero is left out of the sentence instead of being shown as 0.
  EXPECT_EQ(mcpInstallResultText(false, true, 0), "安装完成。");
  EXPECT_EQ(mcpInstallResultText(false, true, 3), "安装完成，已发现 3 个工具。");
  EXPECT_EQ(mcpInstallResultText(true, false, 0), "升级未完成，旧配置和工具目录已恢复。");
  EXPECT_EQ(mcpCancelUpgradeText(false), "升级已结束或暂时无法取消。");

  // An unspecified provider is treated like one that needs no key, so no key field is offered for
  // it.
  EXPECT_FALSE(webSearchOffersApiKey(pb::WEB_SEARCH_PROVIDER_DUCKDUCKGO));
  EXPECT_FALSE(webSearchOffersApiKey(pb::WEB_SEARCH_PROVIDER_UNSPECIFIED));
  EXPECT_TRUE(webSearchOffersApiKey(pb::WEB_SEARCH_PROVIDER_BRAVE));
  EXPECT_FALSE(webSearchOffersEndpoint(pb::WEB_SEARCH_PROVIDER_TAVILY));
  EXPECT_TRUE(webSearchOffersEndpoint(pb::WEB_SEARCH_PROVIDER_CUSTOM));
  pb::MCPServer server;
  server.set_transport_type("sse");
  server.set_tool_count(4);
  EXPECT_EQ(mcpServerSummary(server), "sse · 4 工具");
}

}  // namespace
}  // namespace protocol::llm
