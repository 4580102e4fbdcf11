/*
 * Turns wire numbers into the client's MCP and web-search enums and builds changed copies of the
 * web-search configuration. The conversions rely on each enumerator's position being its wire
 * value, so reordering an enum changes what received numbers mean. Each passes the last enumerator
 * of its enum, which has to be kept in step when a value is appended.
 */
#include "features/agent/domain/capabilities/mcp_models.h"

#include "features/agent/domain/capabilities/wire_enum.h"

namespace features::agent {

MCPMarketTransportType mcpMarketTransportTypeFromWire(int wire) {
  // Wire 3 gives streamableHttp, the last position; 4 lies beyond it and reads as unspecified.
  return enumByPosition(wire, MCPMarketTransportType::streamableHttp);
}
MCPMarketRuntimeType mcpMarketRuntimeTypeFromWire(int wire) { return enumByPosition(wire, MCPMarketRuntimeType::custom); }
MCPMarketPackageManagerType mcpMarketPackageManagerTypeFromWire(int wire) {
  return enumByPosition(wire, MCPMarketPackageManagerType::pip);
}
MCPMarketTrustLevel mcpMarketTrustLevelFromWire(int wire) { return enumByPosition(wire, MCPMarketTrustLevel::official); }
// Here unknown is a real wire value, 5, and differs from a number outside the enum, which reads as
// unspecified.
MCPMarketRiskFlag mcpMarketRiskFlagFromWire(int wire) { return enumByPosition(wire, MCPMarketRiskFlag::unknown); }
MCPInstallFilesystemAccess mcpInstallFilesystemAccessFromWire(int wire) {
  return enumByPosition(wire, MCPInstallFilesystemAccess::hostUser);
}
MCPInstallNetworkAccess mcpInstallNetworkAccessFromWire(int wire) {
  return enumByPosition(wire, MCPInstallNetworkAccess::unrestricted);
}
MCPInstallAuditOperation mcpInstallAuditOperationFromWire(int wire) {
  return enumByPosition(wire, MCPInstallAuditOperation::upgrade);
}
MCPInstallAuditOutcome mcpInstallAuditOutcomeFromWire(int wire) {
  return enumByPosition(wire, MCPInstallAuditOutcome::cancelled);
}
MCPInstallAuditReason mcpInstallAuditReasonFromWire(int wire) {
  return enumByPosition(wire, MCPInstallAuditReason::operationCancelled);
}
WebSearchProviderType webSearchProviderTypeFromWire(int wire) {
  return enumByPosition(wire, WebSearchProviderType::custom);
}

WebSearchConfig WebSearchConfig::copyWith(const Changes& changes) const {
  WebSearchConfig copy = *this;
  // An unset field keeps the old value, while a given one replaces it even when empty: an apiKey
  // of "" empties the key in the copy. Values are taken as they are, with no range check on
  // maxResults.
  if (changes.provider) copy.provider = *changes.provider;
  if (changes.apiKey) copy.apiKey = *changes.apiKey;
  if (changes.endpointUrl) copy.endpointUrl = *changes.endpointUrl;
  if (changes.httpMethod) copy.httpMethod = *changes.httpMethod;
  if (changes.maxResults) copy.maxResults = *changes.maxResults;
  if (changes.enabled) copy.enabled = *changes.enabled;
  return copy;
}

}  // namespace features::agent
