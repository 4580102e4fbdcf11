#include "protocol/llm/mcp_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/llm/wire_bytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace protocol::llm {

std::vector<pb::MCPKeyValue> normalizedMcpKeyValues(std::vector<pb::MCPKeyValue> entries) {
  // Trimmed before sorting, so that keys equal after trimming end up side by side.
  for (auto& entry : entries) entry.set_key(toStd(core::utils::trimmed(fromStd(entry.key()))));
  std::stable_sort(entries.begin(), entries.end(),
                   [](const pb::MCPKeyValue& a, const pb::MCPKeyValue& b) { return a.key() < b.key(); });
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].key().empty() || (i > 0 && entries[i].key() == entries[i - 1].key())) {
      throw ArgumentError(QStringLiteral("MCP configuration contains an invalid key"));
    }
  }
  return entries;
}

namespace {

std::vector<std::string> splitArgs(const QString& text) {
  static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
  std::vector<std::string> args;
  for (const auto& part : text.split(whiteSpace, Qt::SkipEmptyParts)) args.push_back(toStd(part));
  return args;
}

QString jsonText(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (value.isDouble() || value.isBool()) return value.toVariant().toString();
  return {};
}

std::vector<pb::MCPKeyValue> jsonKeyValues(const QJsonValue& value) {
  std::vector<pb::MCPKeyValue> entries;
  const QJsonObject object = value.toObject();
  for (auto it = object.begin(); it != object.end(); ++it) {
    pb::MCPKeyValue entry;
    entry.set_key(toStd(it.key()));
    entry.set_value(toStd(jsonText(it.value())));
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

pb::AddMCPServerRequest addMcpServerRequest(const QString& name, const QString& transportType, const QString& endpoint,
                                            const QString& apiKey, const QString& argsText) {
  if (core::utils::isBlank(name)) throw ArgumentError(QStringLiteral("must not be empty"), QStringLiteral("name"));
  pb::AddMCPServerRequest request;
  request.set_name(toStd(name));
  request.set_transport_type(toStd(transportType));
  request.set_endpoint(toStd(core::utils::trimmed(endpoint)));
  request.set_api_key(toStd(core::utils::trimmed(apiKey)));
  for (auto& arg : splitArgs(argsText)) request.add_args(std::move(arg));
  return request;
}

std::vector<pb::AddMCPServerRequest> mcpServersFromJson(const QByteArray& json) {
  std::vector<pb::AddMCPServerRequest> requests;
  const QJsonObject servers = QJsonDocument::fromJson(json).object().value(QStringLiteral("mcpServers")).toObject();
  for (auto it = servers.begin(); it != servers.end(); ++it) {
    if (!it.value().isObject() || core::utils::isBlank(it.key())) continue;
    const QJsonObject server = it.value().toObject();
    const QString command = jsonText(server.value(QStringLiteral("command")));
    const QString url = jsonText(server.value(QStringLiteral("url")));
    QString transport;
    QString endpoint;
    if (jsonText(server.value(QStringLiteral("type"))) == QLatin1String("sse")) {
      transport = QStringLiteral("sse");
      endpoint = url;
    } else if (server.contains(QStringLiteral("command")) || !server.contains(QStringLiteral("url"))) {
      transport = QStringLiteral("stdio");
      endpoint = command;
    } else {
      transport = QStringLiteral("streamable_http");
      endpoint = url;
    }
    endpoint = core::utils::trimmed(endpoint);
    if (endpoint.isEmpty()) continue;

    pb::AddMCPServerRequest request;
    request.set_name(toStd(it.key()));
    request.set_transport_type(toStd(transport));
    request.set_endpoint(toStd(endpoint));
    for (const auto& arg : server.value(QStringLiteral("args")).toArray()) request.add_args(toStd(jsonText(arg)));
    try {
      for (auto& entry : normalizedMcpKeyValues(jsonKeyValues(server.value(QStringLiteral("env"))))) {
        *request.add_env() = std::move(entry);
      }
      for (auto& entry : normalizedMcpKeyValues(jsonKeyValues(server.value(QStringLiteral("headers"))))) {
        *request.add_headers() = std::move(entry);
      }
    } catch (const ArgumentError&) {
      continue;  // this server only; the others are still imported
    }
    requests.push_back(std::move(request));
  }
  return requests;
}

QString mcpImportMessageKey(int added) {
  return added > 0 ? QStringLiteral("settings.mcp.import_success") : QStringLiteral("settings.mcp.import_failed");
}

pb::UpdateMCPServerRequest updateMcpServerRequest(const pb::MCPServer& stored, const McpServerEdit& edit) {
  pb::UpdateMCPServerRequest request;
  request.set_server_id(stored.server_id());
  if (toStd(edit.name) != stored.name()) request.set_name(toStd(edit.name));
  if (toStd(edit.transportType) != stored.transport_type()) request.set_transport_type(toStd(edit.transportType));
  const std::string endpoint = toStd(core::utils::trimmed(edit.endpoint));
  if (endpoint != stored.endpoint()) request.set_endpoint(endpoint);
  const QString key = core::utils::trimmed(edit.apiKey);
  if (!key.isEmpty()) request.set_api_key(toStd(key));
  const auto args = splitArgs(edit.argsText);
  if (!std::equal(args.begin(), args.end(), stored.args().begin(), stored.args().end())) {
    for (const auto& arg : args) request.add_args(arg);
  }
  return request;
}

pb::UpdateMCPServerRequest setMcpServerEnabledRequest(const QString& serverId, bool enabled) {
  pb::UpdateMCPServerRequest request;
  request.set_server_id(toStd(serverId));
  request.set_is_enabled(enabled);
  return request;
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
  if (impactDigest.size() != 32) {
    throw ArgumentError(QStringLiteral("must contain a SHA-256 digest"), QStringLiteral("dependencyImpactDigest"),
                        QString::number(impactDigest.size()));
  }
  pb::RemoveMCPServerRequest request;
  request.set_server_id(toStd(serverId));
  request.set_dependency_impact_digest(impactDigest.toStdString());
  request.set_user_confirmed_dependency_impacts(userConfirmedImpacts);
  return request;
}

bool isInstallManifestActionable(const pb::MCPMarketInstallManifest& manifest) {
  if (manifest.transport_type() == pb::MCP_MARKET_TRANSPORT_TYPE_UNSPECIFIED ||
      !pb::MCPMarketTransportType_IsValid(manifest.transport_type())) {
    return false;
  }
  if (!manifest.endpoint_template().empty()) return true;
  for (const auto* platform : {&manifest.darwin_template(), &manifest.linux_template(), &manifest.windows_template()}) {
    if (!platform->endpoint_template().empty()) return true;
  }
  return false;
}

bool hasInstallManifest(const pb::MCPMarketEntry& entry) {
  return entry.has_install_manifest() && isInstallManifestActionable(entry.install_manifest());
}

pb::PrepareMCPServerInstallRequest prepareMcpServerInstallRequest(const pb::MCPMarketEntry& entry) {
  pb::PrepareMCPServerInstallRequest request;
  request.set_market_id(entry.market_id());
  request.set_target_os(entry.target_os());
  return request;
}

pb::PrepareMCPServerUpgradeRequest prepareMcpServerUpgradeRequest(const QString& serverId,
                                                                  const pb::MCPMarketEntry& entry) {
  pb::PrepareMCPServerUpgradeRequest request;
  request.set_server_id(toStd(serverId));
  request.set_market_id(entry.market_id());
  request.set_target_os(entry.target_os());
  return request;
}

std::optional<QString> installedMcpServerId(const pb::MCPMarketEntry& entry,
                                            const std::vector<pb::MCPInstallAuditRecord>& audits,
                                            const std::vector<pb::MCPServer>& servers) {
  QSet<QString> configured;
  for (const auto& server : servers) configured.insert(fromStd(server.server_id()));
  for (const auto& audit : audits) {
    const auto outcome = audit.outcome();
    if (audit.market_id() != entry.market_id() ||
        (outcome != pb::MCP_INSTALL_AUDIT_OUTCOME_SUCCEEDED && outcome != pb::MCP_INSTALL_AUDIT_OUTCOME_IDEMPOTENT)) {
      continue;
    }
    const QString serverId = fromStd(audit.server_id());
    if (!serverId.isEmpty() && configured.contains(serverId)) return serverId;
  }
  return std::nullopt;
}

std::vector<pb::MCPInstallSecretInput> mcpInstallSecretInputs(const pb::MCPServerInstallPlan& plan,
                                                              const QHash<QString, QString>& typed) {
  std::vector<pb::MCPInstallSecretInput> inputs;
  for (const auto& secret : plan.required_secrets()) {
    pb::MCPInstallSecretInput input;
    input.set_key(secret.key());
    input.set_value(toStd(typed.value(fromStd(secret.key()))));
    inputs.push_back(std::move(input));
  }
  return inputs;
}

bool mcpInstallConfirmable(const pb::MCPServerInstallPlan& plan, bool consent, const QHash<QString, QString>& typed) {
  if (!consent) return false;
  return std::all_of(plan.required_secrets().begin(), plan.required_secrets().end(), [&](const auto& secret) {
    return !secret.required() || !core::utils::isBlank(typed.value(fromStd(secret.key())));
  });
}

QString mcpDependencyLine(const pb::MCPInstallDependencyPreview& dependency) {
  if (!dependency.may_download_packages()) return {};
  QString manager;
  switch (static_cast<int>(dependency.package_manager())) {
    case pb::MCP_MARKET_PACKAGE_MANAGER_TYPE_PIP: manager = QStringLiteral("pip"); break;
    case pb::MCP_MARKET_PACKAGE_MANAGER_TYPE_NPM: manager = QStringLiteral("npm"); break;
    case pb::MCP_MARKET_PACKAGE_MANAGER_TYPE_NONE: manager = QStringLiteral("无需包管理器"); break;
    default: manager = QStringLiteral("包管理器未知"); break;
  }
  QString what;
  if (!dependency.package_name().empty()) {
    what = fromStd(dependency.package_name());
    if (!dependency.package_version().empty()) what += QLatin1Char('@') + fromStd(dependency.package_version());
  } else {
    switch (static_cast<int>(dependency.runtime())) {
      case pb::MCP_MARKET_RUNTIME_TYPE_NODE: what = QStringLiteral("Node.js"); break;
      case pb::MCP_MARKET_RUNTIME_TYPE_PYTHON: what = QStringLiteral("Python"); break;
      case pb::MCP_MARKET_RUNTIME_TYPE_UVX: what = QStringLiteral("uvx"); break;
      case pb::MCP_MARKET_RUNTIME_TYPE_REMOTE_HTTP: what = QStringLiteral("远程 HTTP"); break;
      case pb::MCP_MARKET_RUNTIME_TYPE_CUSTOM: what = QStringLiteral("自定义 Runtime"); break;
      default: what = QStringLiteral("Runtime 未知"); break;
    }
  }
  return manager + QStringLiteral(" · ") + what;
}

QString mcpMarketTransportsText(const pb::MCPMarketEntry& entry) {
  QStringList names;
  for (const int transport : entry.transport_types()) {
    switch (transport) {
      case pb::MCP_MARKET_TRANSPORT_TYPE_STDIO: names << QStringLiteral("stdio"); break;
      case pb::MCP_MARKET_TRANSPORT_TYPE_SSE: names << QStringLiteral("SSE"); break;
      case pb::MCP_MARKET_TRANSPORT_TYPE_STREAMABLE_HTTP: names << QStringLiteral("Streamable HTTP"); break;
      default: break;
    }
  }
  return names.isEmpty() ? QStringLiteral("未知传输") : names.join(QStringLiteral(" / "));
}

QString mcpMarketTrustText(int trustLevel) {
  switch (trustLevel) {
    case pb::MCP_MARKET_TRUST_LEVEL_COMMUNITY: return QStringLiteral("社区来源");
    case pb::MCP_MARKET_TRUST_LEVEL_VERIFIED: return QStringLiteral("已验证来源");
    case pb::MCP_MARKET_TRUST_LEVEL_OFFICIAL: return QStringLiteral("官方来源");
    default: return QStringLiteral("来源未知");
  }
}

QString mcpMarketRiskText(int riskFlag) {
  switch (riskFlag) {
    case pb::MCP_MARKET_RISK_FLAG_EXECUTES_LOCAL_PROCESS: return QStringLiteral("启动本地进程");
    case pb::MCP_MARKET_RISK_FLAG_REQUIRES_API_KEY: return QStringLiteral("需要 API Key");
    case pb::MCP_MARKET_RISK_FLAG_REQUIRES_FILESYSTEM: return QStringLiteral("需要文件访问");
    case pb::MCP_MARKET_RISK_FLAG_REQUIRES_NETWORK: return QStringLiteral("需要网络访问");
    case pb::MCP_MARKET_RISK_FLAG_UNKNOWN: return QStringLiteral("未知来源风险");
    default: return {};
  }
}

QString mcpInstallResultText(bool upgrade, bool succeeded, int toolsDiscovered) {
  if (!succeeded) {
    return upgrade ? QStringLiteral("升级未完成，旧配置和工具目录已恢复。")
                   : QStringLiteral("安装未完成，配置和工具目录保持不变。");
  }
  if (upgrade) return QStringLiteral("升级完成，已发现 %1 个工具。").arg(toolsDiscovered);
  if (toolsDiscovered <= 0) return QStringLiteral("安装完成。");
  return QStringLiteral("安装完成，已发现 %1 个工具。").arg(toolsDiscovered);
}

QString mcpCancelUpgradeText(bool cancellationRequested) {
  return cancellationRequested ? QStringLiteral("已请求取消升级，正在恢复旧配置。")
                               : QStringLiteral("升级已结束或暂时无法取消。");
}

pb::ListMCPMarketEntriesRequest listMcpMarketEntriesRequest(const QString& keyword) {
  pb::ListMCPMarketEntriesRequest request;
  request.set_keyword(toStd(keyword));
  request.set_limit(100);
  request.set_offset(0);
  return request;
}

pb::ListMCPInstallAuditsRequest listMcpInstallAuditsRequest() {
  pb::ListMCPInstallAuditsRequest request;
  request.set_limit(10);
  request.set_offset(0);
  return request;
}

pb::InstallMCPServerRequest installMcpServerRequest(const pb::MCPServerInstallPlan& plan,
                                                    const std::vector<pb::MCPInstallSecretInput>& secrets) {
  pb::InstallMCPServerRequest request;
  request.set_market_id(plan.market_id());
  request.set_target_os(plan.target_os());
  request.set_plan_digest(plan.plan_digest());
  for (const auto& secret : secrets) *request.add_secrets() = secret;
  request.set_user_approved(true);
  return request;
}

pb::UpgradeMCPServerRequest upgradeMcpServerRequest(const pb::MCPServerUpgradePlan& plan,
                                                    const std::vector<pb::MCPInstallSecretInput>& secrets) {
  pb::UpgradeMCPServerRequest request;
  request.set_session_id(plan.session_id());
  request.set_server_id(plan.server_id());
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
  auto* sent = request.mutable_settings();
  sent->set_provider(settings.provider());
  sent->set_endpoint_url(toStd(core::utils::trimmed(fromStd(settings.endpoint_url()))));
  sent->set_http_method(settings.http_method());
  sent->set_max_results(settings.max_results());
  sent->set_enabled(settings.enabled());
  const QString key = core::utils::trimmed(typedApiKey);
  if (!key.isEmpty()) request.set_api_key(toStd(key));
  return request;
}

int webSearchMaxResults(const pb::WebSearchSettings& settings) {
  return settings.max_results() > 0 ? settings.max_results() : 5;
}

QString webSearchHttpMethod(const pb::WebSearchSettings& settings) {
  return settings.http_method().empty() ? QStringLiteral("GET") : fromStd(settings.http_method());
}

bool webSearchOffersApiKey(int provider) {
  return provider != pb::WEB_SEARCH_PROVIDER_UNSPECIFIED && provider != pb::WEB_SEARCH_PROVIDER_DUCKDUCKGO;
}

bool webSearchOffersEndpoint(int provider) { return provider == pb::WEB_SEARCH_PROVIDER_CUSTOM; }

QString mcpServerSummary(const pb::MCPServer& server) {
  return fromStd(server.transport_type()) + QStringLiteral(" · ") + QString::number(server.tool_count()) +
         QStringLiteral(" 工具");
}

}  // namespace protocol::llm
