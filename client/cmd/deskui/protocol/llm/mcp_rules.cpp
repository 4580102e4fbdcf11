/*
 * Builds the request messages for changing MCP servers and web search settings, and reads defaults
 * out of stored search settings. The functions keep no state: each copies its input into a new
 * message. Those that check their input throw ArgumentError before anything is returned, so a
 * caller never gets a half-filled request. Install and upgrade requests take their ids and digest
 * from the plan message they are given.
 */
#include "protocol/llm/mcp_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/llm/wire_bytes.h"

#include <algorithm>

namespace protocol::llm {

std::vector<pb::MCPKeyValue> normalizedMcpKeyValues(std::vector<pb::MCPKeyValue> entries) {
  // Trimmed before sorting, so that keys equal after trimming end up side by side.
  for (auto& entry : entries) entry.set_key(toStd(core::utils::trimmed(fromStd(entry.key()))));
  // Keys compare byte by byte, so upper case sorts before lower case: "B" comes before "a".
  std::stable_sort(entries.begin(), entries.end(),
                   [](const pb::MCPKeyValue& a, const pb::MCPKeyValue& b) { return a.key() < b.key(); });
  for (size_t i = 0; i < entries.size(); ++i) {
    // After sorting, comparing neighbours finds every repeat: "PATH " and "PATH" both trim to
    // "PATH", end up adjacent and throw. The test on i keeps the first entry from looking before
    // the start of the list.
    if (entries[i].key().empty() || (i > 0 && entries[i].key() == entries[i - 1].key())) {
      throw ArgumentError(QStringLiteral("MCP configuration contains an invalid key"));
    }
  }
  return entries;
}

pb::SetMCPToolEnabledRequest setMcpToolEnabledRequest(const QString& toolId, bool enabled) {
  pb::SetMCPToolEnabledRequest request;
  request.set_tool_id(toStd(toolId));
  request.set_enabled(enabled);
  return request;
}

pb::RemoveMCPServerRequest removeMcpServerRequest(const QString& serverId, const QByteArray& impactDigest,
                                                  bool userConfirmedImpacts) {
  if (core::utils::isBlank(serverId)) {
    throw ArgumentError(QStringLiteral("must not be empty"), QStringLiteral("serverId"));
  }
  // The digest is expected as raw bytes; its 64-character hex form would be refused. The size that
  // was found goes into the error.
  if (impactDigest.size() != 32) {
    throw ArgumentError(QStringLiteral("must contain a SHA-256 digest"), QStringLiteral("dependencyImpactDigest"),
                        QString::number(impactDigest.size()));
  }
  pb::RemoveMCPServerRequest request;
  request.set_server_id(toStd(serverId));
  // Copies by length, so zero bytes inside the digest survive.
  request.set_dependency_impact_digest(impactDigest.toStdString());
  request.set_user_confirmed_dependency_impacts(userConfirmedImpacts);
  return request;
}

pb::InstallMCPServerRequest installMcpServerRequest(const pb::MCPServerInstallPlan& plan,
                                                    const std::vector<pb::MCPInstallSecretInput>& secrets) {
  pb::InstallMCPServerRequest request;
  request.set_market_id(plan.market_id());
  request.set_target_os(plan.target_os());
  request.set_plan_digest(plan.plan_digest());
  for (const auto& secret : secrets) *request.add_secrets() = secret;
  // Set without a condition, so this may be called only after the user has agreed to the plan.
  request.set_user_approved(true);
  return request;
}

pb::UpgradeMCPServerRequest upgradeMcpServerRequest(const pb::MCPServerUpgradePlan& plan,
                                                    const std::vector<pb::MCPInstallSecretInput>& secrets) {
  pb::UpgradeMCPServerRequest request;
  request.set_session_id(plan.session_id());
  request.set_server_id(plan.server_id());
  // The market id and target system sit in the nested target plan, while the digest below belongs
  // to the upgrade as a whole. If the target plan is not set, protobuf reads both as empty
  // strings.
  request.set_market_id(plan.target_plan().market_id());
  request.set_target_os(plan.target_plan().target_os());
  request.set_upgrade_digest(plan.upgrade_digest());
  for (const auto& secret : secrets) *request.add_secrets() = secret;
  request.set_user_approved(true);
  return request;
}

pb::SetWebSearchConfigRequest setWebSearchConfigRequest(const pb::WebSearchSettings& settings,
                                                        const QString& typedApiKey) {
  pb::SetWebSearchConfigRequest request;
  // Fields are copied one by one, so a field added to the settings message is not sent until it is
  // copied here too.
  auto* sent = request.mutable_settings();
  sent->set_provider(settings.provider());
  sent->set_endpoint_url(toStd(core::utils::trimmed(fromStd(settings.endpoint_url()))));
  sent->set_http_method(settings.http_method());
  sent->set_max_results(settings.max_results());
  sent->set_enabled(settings.enabled());
  // A key of blanks only counts as not typed, and the field then stays unset.
  const QString key = core::utils::trimmed(typedApiKey);
  if (!key.isEmpty()) request.set_api_key(toStd(key));
  return request;
}

// setWebSearchConfigRequest does not apply this default: a stored 0 is sent as 0 and only reads as
// 5 here.
int webSearchMaxResults(const pb::WebSearchSettings& settings) {
  return settings.max_results() > 0 ? settings.max_results() : 5;
}

QString webSearchHttpMethod(const pb::WebSearchSettings& settings) {
  return settings.http_method().empty() ? QStringLiteral("GET") : fromStd(settings.http_method());
}

}  // namespace protocol::llm
