/*
 * Translates MCP and web search messages between protobuf and domain types, almost all of it in
 * the reading direction. Enum numbers pass through conversion functions, digests stay raw bytes,
 * and absent optional messages become empty optionals. The functions hold no state and make no
 * calls, so the gateway uses them once a response has been accepted. Only the web search settings
 * are also written back to a request.
 */
#include "features/agent/data/services/capabilities/mcp_mappers.h"

#include "features/agent/data/services/capabilities/capability_wire.h"
#include "protocol/llm/mcp_rules.h"
#include "protocol/llm/wire_bytes.h"

namespace features::agent {

namespace {

using protocol::llm::fromStd;

using capability_wire::textsOf;
using capability_wire::timeIf;

// Protobuf hands out a default message for an unset field, so the caller passes the presence flag
// along; otherwise a missing platform would look like a template with empty text.
std::optional<MCPMarketPlatformInstallTemplate> templateIf(bool present,
                                                           const llm_pb::MCPMarketPlatformInstallTemplate& wire) {
  if (!present) {
    return std::nullopt;
  }
  return MCPMarketPlatformInstallTemplate{fromStd(wire.endpoint_template())};
}

}  // namespace

// The values are positional and must follow the field order of the domain struct. Several
// neighbours are strings, so a swapped pair would still compile. Of the API key, only its
// existence is known here.
MCPServer convertMcpServer(const llm_pb::MCPServer& server) {
  return MCPServer{fromStd(server.server_id()), fromStd(server.name()),   fromStd(server.transport_type()),
                   fromStd(server.endpoint()),  server.has_api_key(),     textsOf(server.args()),
                   server.is_enabled(),         server.tool_count()};
}

// The tool parameters stay plain text and are not parsed here. A missing update time gives an
// empty optional.
MCPTool convertMcpTool(const llm_pb::MCPTool& tool) {
  return MCPTool{fromStd(tool.tool_id()),     fromStd(tool.server_id()),  fromStd(tool.server_name()),
                 fromStd(tool.name()),        fromStd(tool.description()), fromStd(tool.parameters()),
                 tool.is_enabled(),           timeIf(tool.has_updated_at(), tool.updated_at())};
}

MCPMarketEntry marketEntryFromProto(const llm_pb::MCPMarketEntry& entry) {
  MCPMarketEntry out;
  out.marketId = fromStd(entry.market_id());
  out.targetOs = fromStd(entry.target_os());
  out.sourceName = fromStd(entry.source_name());
  out.displayName = fromStd(entry.display_name());
  out.description = fromStd(entry.description());
  out.tags = textsOf(entry.tags());
  out.iconUrl = fromStd(entry.icon_url());
  out.official = entry.official();
  out.hosted = entry.hosted();
  // Repeated enum fields are read as plain integers, so each number is converted singly and an
  // entry keeps its place in the list.
  for (const int transport : entry.transport_types()) {
    out.transportTypes.append(mcpMarketTransportTypeFromWire(transport));
  }
  // An entry without a manifest leaves the optional empty, which callers can tell apart from a
  // manifest whose texts are empty.
  if (entry.has_install_manifest()) {
    const auto& manifest = entry.install_manifest();
    out.installManifest = MCPMarketInstallManifest{
        mcpMarketTransportTypeFromWire(manifest.transport_type()), fromStd(manifest.endpoint_template()),
        templateIf(manifest.has_darwin_template(), manifest.darwin_template()),
        templateIf(manifest.has_linux_template(), manifest.linux_template()),
        templateIf(manifest.has_windows_template(), manifest.windows_template())};
  }
  return out;
}

// Builds the plan shown before an install. Market id, target system and digest must survive
// unchanged, because they are later sent back to identify the same plan.
MCPServerInstallPlan installPlanFromProto(const llm_pb::MCPServerInstallPlan& plan) {
  MCPServerInstallPlan out;
  out.marketId = fromStd(plan.market_id());
  out.targetOs = fromStd(plan.target_os());
  out.targetArch = fromStd(plan.target_arch());
  // The digest is binary and can contain zero bytes or invalid UTF-8, so it goes into a byte array
  // by length and not through a text conversion.
  out.planDigest = QByteArray::fromStdString(plan.plan_digest());
  out.displayName = fromStd(plan.display_name());
  out.sourceName = fromStd(plan.source_name());
  out.trustLevel = mcpMarketTrustLevelFromWire(plan.trust_level());
  // Unknown numbers are kept as unspecified: flags 1 and 9 give two list entries, not one.
  for (const int flag : plan.risk_flags()) {
    out.riskFlags.append(mcpMarketRiskFlagFromWire(flag));
  }
  // Dependency, permissions and configuration are read without a presence test. If one is unset,
  // protobuf supplies its default message, and the preview gets empty texts, empty lists and false
  // flags.
  const auto& dependency = plan.dependency();
  out.dependency = MCPInstallDependencyPreview{mcpMarketRuntimeTypeFromWire(dependency.runtime()),
                                               mcpMarketPackageManagerTypeFromWire(dependency.package_manager()),
                                               fromStd(dependency.package_name()),
                                               fromStd(dependency.package_version()),
                                               dependency.may_download_packages()};
  const auto& permissions = plan.permissions();
  out.permissions = MCPInstallPermissionPreview{permissions.starts_local_process(),
                                                textsOf(permissions.executable_names()),
                                                textsOf(permissions.network_hosts()),
                                                mcpInstallFilesystemAccessFromWire(permissions.filesystem_access()),
                                                textsOf(permissions.secret_keys()),
                                                mcpInstallNetworkAccessFromWire(permissions.network_access())};
  const auto& configuration = plan.configuration();
  out.configuration = MCPInstallConfigurationPreview{mcpMarketTransportTypeFromWire(configuration.transport_type()),
                                                     fromStd(configuration.endpoint()), textsOf(configuration.args()),
                                                     textsOf(configuration.env_keys()),
                                                     textsOf(configuration.header_keys())};
  for (const auto& secret : plan.required_secrets()) {
    out.requiredSecrets.append(MCPMarketRequiredSecret{fromStd(secret.key()), fromStd(secret.label()),
                                                       fromStd(secret.description()), secret.required()});
  }
  for (const auto& tool : plan.tool_preview()) {
    out.toolPreview.append(MCPMarketToolPreview{fromStd(tool.name())});
  }
  // A plan without an expiry time keeps an empty optional instead of a default date.
  out.expiresAt = timeIf(plan.has_expires_at(), plan.expires_at());
  return out;
}

// The target plan uses the same mapping as a fresh install, so both kinds of plan can be shown and
// identified alike.
MCPServerUpgradePlan upgradePlanFromProto(const llm_pb::MCPServerUpgradePlan& plan) {
  return MCPServerUpgradePlan{fromStd(plan.session_id()), fromStd(plan.server_id()),
                              QByteArray::fromStdString(plan.upgrade_digest()), installPlanFromProto(plan.target_plan())};
}

// Outcome, reason and operation are separate enums with their own conversions. The values are
// positional here too, so a new field has to be inserted at the matching place.
MCPInstallAuditRecord installAuditFromProto(const llm_pb::MCPInstallAuditRecord& record) {
  return MCPInstallAuditRecord{fromStd(record.audit_id()),
                               fromStd(record.market_id()),
                               mcpInstallAuditOutcomeFromWire(record.outcome()),
                               mcpInstallAuditReasonFromWire(record.reason()),
                               fromStd(record.server_id()),
                               record.tools_discovered(),
                               timeIf(record.has_created_at(), record.created_at()),
                               mcpInstallAuditOperationFromWire(record.operation())};
}

// Applies the reading defaults: a result count of zero or less becomes 5, and an empty method
// becomes GET.
WebSearchConfig webSearchConfigFromProto(const llm_pb::WebSearchSettings& settings) {
  WebSearchConfig config;
  config.provider = webSearchProviderTypeFromWire(settings.provider());
  // The response settings tell only whether a key is stored, so the key text is left empty and
  // hasApiKey carries the answer.
  config.apiKey.clear();
  config.hasApiKey = settings.has_api_key();
  config.endpointUrl = fromStd(settings.endpoint_url());
  config.httpMethod = protocol::llm::webSearchHttpMethod(settings);
  config.maxResults = protocol::llm::webSearchMaxResults(settings);
  config.enabled = settings.enabled();
  return config;
}

// Writes the config as it stands, without the defaults used for reading: a count of 0 and an empty
// method are sent as 0 and "".
llm_pb::SetWebSearchConfigRequest setWebSearchConfigRequestOf(const WebSearchConfig& config) {
  llm_pb::WebSearchSettings settings;
  // The cast relies on the domain enum having the same numbers as the wire enum, so a new provider
  // needs an equal value in both.
  settings.set_provider(static_cast<llm_pb::WebSearchProvider>(config.provider));
  settings.set_endpoint_url(config.endpointUrl.toStdString());
  settings.set_http_method(config.httpMethod.toStdString());
  settings.set_max_results(config.maxResults);
  settings.set_enabled(config.enabled);
  // The key travels beside the settings, not inside them. An empty key leaves api_key empty and
  // does not set the clear flag, so saving other settings does not ask for the stored key to be
  // removed.
  return protocol::llm::setWebSearchConfigRequest(settings, config.apiKey);
}

}  // namespace features::agent
