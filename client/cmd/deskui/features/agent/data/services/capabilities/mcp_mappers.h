#pragma once

// Wire messages of the MCP feature service in the client's form.

#include "features/agent/domain/capabilities/mcp_models.h"
#include "vantrel/facade/llm/mcp.pb.h"
#include "vantrel/facade/llm/mcp_market.pb.h"

namespace features::agent {

namespace llm_pb = ::vantrel::facade::llm;

[[nodiscard]] MCPServer convertMcpServer(const llm_pb::MCPServer& server);
[[nodiscard]] MCPTool convertMcpTool(const llm_pb::MCPTool& tool);
[[nodiscard]] MCPMarketEntry marketEntryFromProto(const llm_pb::MCPMarketEntry& entry);
[[nodiscard]] MCPServerInstallPlan installPlanFromProto(const llm_pb::MCPServerInstallPlan& plan);
[[nodiscard]] MCPServerUpgradePlan upgradePlanFromProto(const llm_pb::MCPServerUpgradePlan& plan);
[[nodiscard]] MCPInstallAuditRecord installAuditFromProto(const llm_pb::MCPInstallAuditRecord& record);
// "GET" for no method and 5 results for none or fewer; the key is never read back.
[[nodiscard]] WebSearchConfig webSearchConfigFromProto(const llm_pb::WebSearchSettings& settings);
// The settings as they stand (no defaults applied) with the key only when one was typed.
[[nodiscard]] llm_pb::SetWebSearchConfigRequest setWebSearchConfigRequestOf(const WebSearchConfig& config);

}  // namespace features::agent
