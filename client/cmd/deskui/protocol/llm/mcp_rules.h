#pragma once

#include "vantrel/facade/llm/mcp.pb.h"
#include "vantrel/facade/llm/mcp_market.pb.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;

// Keys trimmed and sorted; an empty key or a repeated one refuses the whole request
// with "MCP configuration contains an invalid key".
[[nodiscard]] std::vector<pb::MCPKeyValue> normalizedMcpKeyValues(std::vector<pb::MCPKeyValue> entries);

// A server added by hand. Raises ArgumentError on a blank name; endpoint and key are
// trimmed, the argument text is split at runs of white space.
[[nodiscard]] pb::AddMCPServerRequest addMcpServerRequest(const QString& name, const QString& transportType,
                                                          const QString& endpoint, const QString& apiKey,
                                                          const QString& argsText);

// The servers of a standard MCP configuration JSON ("mcpServers"), one request each.
// Members that are not objects, come out without an endpoint, or carry an invalid
// environment or header key are left out; the rest are still imported.
[[nodiscard]] std::vector<pb::AddMCPServerRequest> mcpServersFromJson(const QByteArray& json);
// "settings.mcp.import_success" when at least one server was added, else
// "settings.mcp.import_failed".
[[nodiscard]] QString mcpImportMessageKey(int added);

// The dialog's fields as the user left them.
struct McpServerEdit {
  QString name;
  QString transportType;
  QString endpoint;
  QString apiKey;  // empty keeps the stored key
  QString argsText;
};
// Only what changed against the stored server goes; an unchanged edit carries the id alone.
[[nodiscard]] pb::UpdateMCPServerRequest updateMcpServerRequest(const pb::MCPServer& stored, const McpServerEdit& edit);
[[nodiscard]] pb::UpdateMCPServerRequest setMcpServerEnabledRequest(const QString& serverId, bool enabled);
[[nodiscard]] pb::SetMCPToolEnabledRequest setMcpToolEnabledRequest(const QString& toolId, bool enabled);

// Refuses a blank server id and a digest that is not 32 bytes.
[[nodiscard]] pb::RemoveMCPServerRequest removeMcpServerRequest(const QString& serverId, const QByteArray& impactDigest,
                                                                bool userConfirmedImpacts);

// A manifest can be installed when its transport is known and some endpoint template
// (its own, then darwin, linux, windows) is not empty.
[[nodiscard]] bool isInstallManifestActionable(const pb::MCPMarketInstallManifest& manifest);
[[nodiscard]] bool hasInstallManifest(const pb::MCPMarketEntry& entry);

// The entry's target system goes back only when it has one.
[[nodiscard]] pb::PrepareMCPServerInstallRequest prepareMcpServerInstallRequest(const pb::MCPMarketEntry& entry);
[[nodiscard]] pb::PrepareMCPServerUpgradeRequest prepareMcpServerUpgradeRequest(const QString& serverId,
                                                                                const pb::MCPMarketEntry& entry);

// The configured server that a loaded audit shows the entry installed as (succeeded or
// idempotent); none when the entry is to be offered for installation.
[[nodiscard]] std::optional<QString> installedMcpServerId(const pb::MCPMarketEntry& entry,
                                                          const std::vector<pb::MCPInstallAuditRecord>& audits,
                                                          const std::vector<pb::MCPServer>& servers);

// One input per secret the plan names, optional ones included, with the text exactly
// as typed (empty when nothing was typed).
[[nodiscard]] std::vector<pb::MCPInstallSecretInput> mcpInstallSecretInputs(const pb::MCPServerInstallPlan& plan,
                                                                            const QHash<QString, QString>& typed);
// Consent given and every required secret holding non-blank text.
[[nodiscard]] bool mcpInstallConfirmable(const pb::MCPServerInstallPlan& plan, bool consent,
                                         const QHash<QString, QString>& typed);

// The plan dialog's dependency-download line; empty when nothing is downloaded.
[[nodiscard]] QString mcpDependencyLine(const pb::MCPInstallDependencyPreview& dependency);
// "stdio", "SSE", "Streamable HTTP" joined with " / ", or "未知传输".
[[nodiscard]] QString mcpMarketTransportsText(const pb::MCPMarketEntry& entry);
[[nodiscard]] QString mcpMarketTrustText(int trustLevel);
// Empty for 0 and unknown flags.
[[nodiscard]] QString mcpMarketRiskText(int riskFlag);
// The outcome line of an install or upgrade.
[[nodiscard]] QString mcpInstallResultText(bool upgrade, bool succeeded, int toolsDiscovered);
[[nodiscard]] QString mcpCancelUpgradeText(bool cancellationRequested);

[[nodiscard]] pb::ListMCPMarketEntriesRequest listMcpMarketEntriesRequest(const QString& keyword);
[[nodiscard]] pb::ListMCPInstallAuditsRequest listMcpInstallAuditsRequest();
[[nodiscard]] pb::InstallMCPServerRequest installMcpServerRequest(const pb::MCPServerInstallPlan& plan,
                                                                  const std::vector<pb::MCPInstallSecretInput>& secrets);
[[nodiscard]] pb::UpgradeMCPServerRequest upgradeMcpServerRequest(const pb::MCPServerUpgradePlan& plan,
                                                                  const std::vector<pb::MCPInstallSecretInput>& secrets);
// The API key goes only when the user typed one; the stored key is never cleared.
[[nodiscard]] pb::SetWebSearchConfigRequest setWebSearchConfigRequest(const pb::WebSearchSettings& settings,
                                                                      const QString& typedApiKey);

// How stored web search settings read: 5 results for 0 or less, "GET" for no method.
[[nodiscard]] int webSearchMaxResults(const pb::WebSearchSettings& settings);
[[nodiscard]] QString webSearchHttpMethod(const pb::WebSearchSettings& settings);

// DuckDuckGo needs no key; only a custom HTTP API has its own endpoint and method.
[[nodiscard]] bool webSearchOffersApiKey(int provider);
[[nodiscard]] bool webSearchOffersEndpoint(int provider);

// The server card's line: "{transport} · {count} 工具".
[[nodiscard]] QString mcpServerSummary(const pb::MCPServer& server);

}  // namespace protocol::llm
