/*
 * Each coroutine here turns domain values into a protobuf request, awaits one call to the node
 * agent, checks the response for success and maps the payload back to domain types. The channel is
 * tested before the request is sent, and a failure at any stage reaches the caller as an exception
 * from the awaited task. Requests that can hold an API key or install secrets go through
 * callWiping together with a wipe function, the others through call. Installing and upgrading take
 * two steps: a prepare call returns a plan with a digest, and the second call sends back only the
 * fields that identify that plan.
 */
#include "features/agent/data/services/capabilities/feature_grpc_service.h"

#include "features/agent/data/services/capabilities/capability_methods.h"
#include "features/agent/data/services/capabilities/mcp_mappers.h"
#include "features/agent/data/services/capabilities/secret_wipes.h"
#include "features/agent/data/services/runtime/llm_run_mappers.h"
#include "protocol/llm/mcp_rules.h"
#include "protocol/llm/run_requests.h"
#include "protocol/llm/wire_bytes.h"

namespace features::agent {

namespace m = capability_methods;
using protocol::llm::toStd;

namespace {

// Gathers all pairs before handing them on, because the normaliser judges the keys as a set: it
// trims them, orders them and refuses blank or repeated ones. Values keep their spaces. For
// example {"b", "1"}, {"a ", " 2 "} becomes a=" 2 " followed by b="1". An empty list adds nothing,
// so the field stays absent from the request.
void addKeyValues(const QList<MCPConfigValue>& values, google::protobuf::RepeatedPtrField<llm_pb::MCPKeyValue>& into) {
  std::vector<llm_pb::MCPKeyValue> entries;
  for (const auto& value : values) {
    llm_pb::MCPKeyValue entry;
    entry.set_key(toStd(value.key));
    entry.set_value(toStd(value.value));
    entries.push_back(std::move(entry));
  }
  // The normaliser finishes before the first Add, so when it throws, none of these entries has
  // been appended to the target field.
  for (auto& entry : protocol::llm::normalizedMcpKeyValues(std::move(entries))) {
    *into.Add() = std::move(entry);
  }
}

// Keeps the order of the list and applies no checks of its own. An empty list yields an empty
// vector, and the request then has no secrets field.
std::vector<llm_pb::MCPInstallSecretInput> secretsToProto(const QList<MCPInstallSecretInput>& secrets) {
  std::vector<llm_pb::MCPInstallSecretInput> out;
  for (const auto& secret : secrets) {
    llm_pb::MCPInstallSecretInput input;
    input.set_key(toStd(secret.key));
    input.set_value(toStd(secret.value));
    out.push_back(std::move(input));
  }
  return out;
}

// Copies just the three fields that name a prepared plan. The previews, permissions and risk flags
// were for showing to the user and are not sent back. The digest is raw bytes, so it is copied
// without text conversion: 00 01 02 stays three bytes, including the leading zero.
llm_pb::MCPServerInstallPlan planIdentity(const MCPServerInstallPlan& plan) {
  llm_pb::MCPServerInstallPlan wire;
  wire.set_market_id(toStd(plan.marketId));
  wire.set_target_os(toStd(plan.targetOs));
  wire.set_plan_digest(plan.planDigest.toStdString());
  return wire;
}

}  // namespace

FeatureGrpcService::FeatureGrpcService(core::connection::NodeAgentConnector& connector)
    : CapabilityGrpcService(QStringLiteral("FeatureGrpcService"), connector) {}

// The static is built on the first call, and the language guarantees that this happens once even
// when several threads call together. Tests bypass it and construct a gateway on their own
// connector.
FeatureGrpcService& FeatureGrpcService::instance() {
  static FeatureGrpcService service(core::connection::NodeAgentConnector::instance());
  return service;
}

QCoro::Task<QList<MCPServer>> FeatureGrpcService::listMCPServers() {
  requireAvailable();
  const auto response = co_await call(m::kListMCPServers, llm_pb::ListMCPServersRequest());
  requireSuccess(response);
  QList<MCPServer> servers;
  for (const auto& server : response.servers()) {
    servers.append(convertMcpServer(server));
  }
  co_return servers;
}

// Name and transport type are set on each request, while the optional fields are set only when
// they hold a value, so the agent can tell an omitted endpoint from a given one.
QCoro::Task<MCPServer> FeatureGrpcService::addMCPServer(MCPServerAddition addition) {
  requireAvailable();
  llm_pb::AddMCPServerRequest request;
  request.set_name(toStd(addition.name));
  request.set_transport_type(toStd(addition.transportType));
  if (addition.endpoint) request.set_endpoint(toStd(*addition.endpoint));
  if (addition.apiKey) request.set_api_key(toStd(*addition.apiKey));
  if (addition.args) {
    for (const auto& arg : *addition.args) request.add_args(toStd(arg));
  }
  // The request already holds the API key here, and addKeyValues throws on an invalid key. In that
  // case the request never gets to callWiping, so the key has to be wiped before the exception
  // travels on.
  try {
    if (addition.env) addKeyValues(*addition.env, *request.mutable_env());
    if (addition.headers) addKeyValues(*addition.headers, *request.mutable_headers());
  } catch (...) {
    wipeApiKey(request);
    throw;
  }
  // The request is moved away together with its wipe function, so it must not be read after this
  // statement.
  const auto response =
      co_await callWiping(m::kAddMCPServer, std::move(request), wipeApiKey<llm_pb::AddMCPServerRequest>);
  // A response can arrive and still report success as false. This check throws then, so a default,
  // empty server is not returned as if it had been added.
  requireSuccess(response);
  co_return convertMcpServer(response.server());
}

// A partial update: beyond the server id, only fields whose optional holds a value are written. An
// update that only disables a server sends just serverId and isEnabled.
QCoro::Task<MCPServer> FeatureGrpcService::updateMCPServer(MCPServerUpdate update) {
  requireAvailable();
  llm_pb::UpdateMCPServerRequest request;
  request.set_server_id(toStd(update.serverId));
  if (update.name) request.set_name(toStd(*update.name));
  if (update.transportType) request.set_transport_type(toStd(*update.transportType));
  if (update.endpoint) request.set_endpoint(toStd(*update.endpoint));
  if (update.apiKey) request.set_api_key(toStd(*update.apiKey));
  if (update.args) {
    for (const auto& arg : *update.args) request.add_args(toStd(arg));
  }
  // Tests whether the optional is filled, not the value inside it; otherwise false could not be
  // sent and a server could not be disabled.
  if (update.isEnabled) request.set_is_enabled(*update.isEnabled);
  const auto response =
      co_await callWiping(m::kUpdateMCPServer, std::move(request), wipeApiKey<llm_pb::UpdateMCPServerRequest>);
  requireSuccess(response);
  co_return convertMcpServer(response.server());
}

// A blank server id or a digest that is not 32 bytes long raises an ArgumentError naming the
// field. With valid arguments and no channel, the availability failure follows instead.
QCoro::Task<void> FeatureGrpcService::removeMCPServer(QString serverId, QByteArray dependencyImpactDigest,
                                                      bool userConfirmedDependencyImpacts) {
  // The argument checks come before the channel test: a bad request is refused even offline.
  auto request = protocol::llm::removeMcpServerRequest(serverId, dependencyImpactDigest, userConfirmedDependencyImpacts);
  requireAvailable();
  const auto response = co_await call(m::kRemoveMCPServer, std::move(request));
  requireSuccess(response);
}

// Returns the tool count reported by the agent. A refusal throws, so a returned 0 means a
// successful refresh that discovered nothing.
QCoro::Task<qint32> FeatureGrpcService::refreshMCPTools(QString serverId) {
  requireAvailable();
  llm_pb::RefreshMCPToolsRequest request;
  request.set_server_id(toStd(serverId));
  const auto response = co_await call(m::kRefreshMCPTools, std::move(request));
  requireSuccess(response);
  co_return response.tools_discovered();
}

// The request is empty, so there is no filter by server; each returned tool carries its own server
// id for grouping.
QCoro::Task<QList<MCPTool>> FeatureGrpcService::listMCPTools() {
  requireAvailable();
  const auto response = co_await call(m::kListMCPTools, llm_pb::ListMCPToolsRequest());
  requireSuccess(response);
  QList<MCPTool> tools;
  for (const auto& tool : response.tools()) {
    tools.append(convertMcpTool(tool));
  }
  co_return tools;
}

// Unlike removal, this tests the channel before building the request, so an offline call reports
// the missing service whatever its arguments are.
QCoro::Task<void> FeatureGrpcService::setMCPToolEnabled(QString toolId, bool enabled) {
  requireAvailable();
  auto request = protocol::llm::setMcpToolEnabledRequest(toolId, enabled);
  const auto response = co_await call(m::kSetMCPToolEnabled, std::move(request));
  requireSuccess(response);
}

// Limit and offset are sent as given. The total comes from the response and can exceed the
// returned page, for example 42 with two entries.
QCoro::Task<MCPMarketEntriesResult> FeatureGrpcService::listMCPMarketEntries(QString keyword, qint32 limit,
                                                                             qint32 offset) {
  requireAvailable();
  llm_pb::ListMCPMarketEntriesRequest request;
  request.set_keyword(toStd(keyword));
  request.set_limit(limit);
  request.set_offset(offset);
  const auto response = co_await call(m::kListMCPMarketEntries, std::move(request));
  requireSuccess(response);
  MCPMarketEntriesResult result;
  for (const auto& entry : response.entries()) {
    result.entries.append(marketEntryFromProto(entry));
  }
  result.total = response.total();
  result.targetOs = QString::fromStdString(response.target_os());
  // Reading an absent timestamp yields a default message, which would look like a real sync time.
  // The presence test leaves the optional empty instead.
  if (response.has_last_synced_at()) {
    result.lastSyncedAt = dateTimeOf(response.last_synced_at());
  }
  result.lastError = QString::fromStdString(response.last_error());
  co_return result;
}

// Without a target system the field stays unset. The returned plan, digest included, is what
// installMCPServer expects.
QCoro::Task<MCPServerInstallPlan> FeatureGrpcService::prepareMCPServerInstall(QString marketId,
                                                                              std::optional<QString> targetOs) {
  requireAvailable();
  llm_pb::PrepareMCPServerInstallRequest request;
  request.set_market_id(toStd(marketId));
  if (targetOs) request.set_target_os(toStd(*targetOs));
  const auto response = co_await call(m::kPrepareMCPServerInstall, std::move(request));
  requireSuccess(response);
  co_return installPlanFromProto(response.plan());
}

// Call this only once the user has agreed to the plan: the built request states userApproved as
// true, and no parameter here can say otherwise.
QCoro::Task<MCPInstallResult> FeatureGrpcService::installMCPServer(MCPServerInstallPlan plan,
                                                                   QList<MCPInstallSecretInput> secrets) {
  requireAvailable();
  auto request = protocol::llm::installMcpServerRequest(planIdentity(plan), secretsToProto(secrets));
  const auto response =
      co_await callWiping(m::kInstallMCPServer, std::move(request), wipeSecrets<llm_pb::InstallMCPServerRequest>);
  requireSuccess(response);
  co_return MCPInstallResult{response.tools_discovered()};
}

QCoro::Task<MCPServerUpgradePlan> FeatureGrpcService::prepareMCPServerUpgrade(QString marketId, QString serverId,
                                                                              std::optional<QString> targetOs) {
  requireAvailable();
  llm_pb::PrepareMCPServerUpgradeRequest request;
  request.set_server_id(toStd(serverId));
  request.set_market_id(toStd(marketId));
  if (targetOs) request.set_target_os(toStd(*targetOs));
  const auto response = co_await call(m::kPrepareMCPServerUpgrade, std::move(request));
  requireSuccess(response);
  co_return upgradePlanFromProto(response.plan());
}

// Session id, server id and upgrade digest identify the upgrade, and the nested target plan is
// reduced to its identity as for an install. The request builder then places market id and target
// system at the top level of the request.
QCoro::Task<MCPInstallResult> FeatureGrpcService::upgradeMCPServer(MCPServerUpgradePlan plan,
                                                                   QList<MCPInstallSecretInput> secrets) {
  requireAvailable();
  llm_pb::MCPServerUpgradePlan identity;
  identity.set_session_id(toStd(plan.sessionId));
  identity.set_server_id(toStd(plan.serverId));
  identity.set_upgrade_digest(plan.upgradeDigest.toStdString());
  *identity.mutable_target_plan() = planIdentity(plan.targetPlan);
  auto request = protocol::llm::upgradeMcpServerRequest(identity, secretsToProto(secrets));
  const auto response =
      co_await callWiping(m::kUpgradeMCPServer, std::move(request), wipeSecrets<llm_pb::UpgradeMCPServerRequest>);
  requireSuccess(response);
  co_return MCPInstallResult{response.tools_discovered()};
}

// False is an ordinary answer, meaning that no cancellation was requested; a failed call throws
// instead.
QCoro::Task<bool> FeatureGrpcService::cancelMCPServerUpgrade(QString sessionId) {
  requireAvailable();
  llm_pb::CancelMCPServerUpgradeRequest request;
  request.set_session_id(toStd(sessionId));
  const auto response = co_await call(m::kCancelMCPServerUpgrade, std::move(request));
  requireSuccess(response);
  co_return response.cancellation_requested();
}

QCoro::Task<MCPInstallAuditsResult> FeatureGrpcService::listMCPInstallAudits(qint32 limit, qint32 offset) {
  requireAvailable();
  llm_pb::ListMCPInstallAuditsRequest request;
  request.set_limit(limit);
  request.set_offset(offset);
  const auto response = co_await call(m::kListMCPInstallAudits, std::move(request));
  requireSuccess(response);
  MCPInstallAuditsResult result;
  for (const auto& record : response.records()) {
    result.records.append(installAuditFromProto(record));
  }
  result.total = response.total();
  co_return result;
}

QCoro::Task<WebSearchConfig> FeatureGrpcService::getWebSearchConfig() {
  requireAvailable();
  const auto response = co_await call(m::kGetWebSearchConfig, llm_pb::GetWebSearchConfigRequest());
  requireSuccess(response);
  co_return webSearchConfigFromProto(response.settings());
}

// Returns the settings from the response, not the argument, so the caller sees the values as the
// agent reports them. The returned config has an empty key and only tells whether one is stored.
QCoro::Task<WebSearchConfig> FeatureGrpcService::setWebSearchConfig(WebSearchConfig config) {
  requireAvailable();
  auto request = setWebSearchConfigRequestOf(config);
  const auto response =
      co_await callWiping(m::kSetWebSearchConfig, std::move(request), wipeApiKey<llm_pb::SetWebSearchConfigRequest>);
  requireSuccess(response);
  co_return webSearchConfigFromProto(response.settings());
}

}  // namespace features::agent
