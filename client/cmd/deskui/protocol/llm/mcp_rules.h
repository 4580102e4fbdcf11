#pragma once

#include "vantrel/facade/llm/mcp.pb.h"
#include "vantrel/facade/llm/mcp_market.pb.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;

// Keys trimmed and sorted; an empty key or a repeated one refuses the whole request
// with "MCP configuration contains an invalid key".
[[nodiscard]] std::vector<pb::MCPKeyValue> normalizedMcpKeyValues(std::vector<pb::MCPKeyValue> entries);

[[nodiscard]] pb::SetMCPToolEnabledRequest setMcpToolEnabledRequest(const QString& toolId, bool enabled);

// Refuses a blank server id and a digest that is not 32 bytes.
[[nodiscard]] pb::RemoveMCPServerRequest removeMcpServerRequest(const QString& serverId, const QByteArray& impactDigest,
                                                                bool userConfirmedImpacts);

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

}  // namespace protocol::llm
