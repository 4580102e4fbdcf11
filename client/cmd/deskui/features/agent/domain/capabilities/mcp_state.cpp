#include "features/agent/domain/capabilities/mcp_state.h"

#include "core/log/log.h"

namespace features::agent {

namespace {

void raiseRevision(core::state::Ref& ref) {
  auto&& revision = ref.read(hostCapabilityRevisionProvider.notifier());
  revision.setState(revision.state() + 1);
}

std::optional<QString> targetOf(const MCPMarketEntry& entry) {
  if (entry.targetOs.isEmpty()) {
    return std::nullopt;
  }
  return entry.targetOs;
}

}  // namespace

QString mcpFeatureFailureName(MCPFeatureFailure failure) {
  switch (failure) {
    case MCPFeatureFailure::loadServers: return QStringLiteral("loadServers");
    case MCPFeatureFailure::addServer: return QStringLiteral("addServer");
    case MCPFeatureFailure::updateServer: return QStringLiteral("updateServer");
    case MCPFeatureFailure::removeServer: return QStringLiteral("removeServer");
    case MCPFeatureFailure::refreshTools: return QStringLiteral("refreshTools");
    case MCPFeatureFailure::installServer: return QStringLiteral("installServer");
    case MCPFeatureFailure::upgradeServer: return QStringLiteral("upgradeServer");
    case MCPFeatureFailure::cancelUpgrade: return QStringLiteral("cancelUpgrade");
    case MCPFeatureFailure::loadTools: return QStringLiteral("loadTools");
    case MCPFeatureFailure::updateTool: return QStringLiteral("updateTool");
    case MCPFeatureFailure::loadMarket: return QStringLiteral("loadMarket");
    case MCPFeatureFailure::syncMarket: return QStringLiteral("syncMarket");
    case MCPFeatureFailure::prepareInstall: return QStringLiteral("prepareInstall");
    case MCPFeatureFailure::prepareUpgrade: return QStringLiteral("prepareUpgrade");
    case MCPFeatureFailure::loadInstallAudits: return QStringLiteral("loadInstallAudits");
    case MCPFeatureFailure::loadWebSearch: return QStringLiteral("loadWebSearch");
    case MCPFeatureFailure::saveWebSearch: return QStringLiteral("saveWebSearch");
  }
  return {};
}

void reportMCPFeatureFailure(MCPFeatureFailure failure) {
  core::log::Log::e(QStringLiteral("MCP 功能操作失败: failure=") + mcpFeatureFailureName(failure));
}

// ---- Servers ----

MCPServersState MCPServersNotifier::build() {
  gateway_ = ref().read(mcpFeatureGatewayProvider);
  return MCPServersState{};
}

QCoro::Task<void> MCPServersNotifier::load() {
  auto alive = token();
  const int number = ++loadNumber_;
  setState(state().copyWith(true));
  try {
    auto servers = co_await gateway_->listMCPServers();
    if (alive.isAlive() && number == loadNumber_) setState(MCPServersState{false, std::move(servers), std::nullopt});
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::loadServers);
    if (alive.isAlive() && number == loadNumber_) setState(state().copyWith(false, MCPFeatureFailure::loadServers));
  }
}

QCoro::Task<void> MCPServersNotifier::afterChange() {
  auto alive = token();
  co_await load();
  if (alive.isAlive()) raiseRevision(ref());
}

QCoro::Task<std::optional<MCPFeatureFailure>> MCPServersNotifier::addServer(MCPServerAddition addition) {
  try {
    (void)co_await gateway_->addMCPServer(std::move(addition));
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::addServer);
    co_return MCPFeatureFailure::addServer;
  }
  co_await afterChange();
  co_return std::nullopt;
}

QCoro::Task<std::optional<MCPFeatureFailure>> MCPServersNotifier::updateServer(MCPServerUpdate update) {
  try {
    (void)co_await gateway_->updateMCPServer(std::move(update));
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::updateServer);
    co_return MCPFeatureFailure::updateServer;
  }
  co_await afterChange();
  co_return std::nullopt;
}

QCoro::Task<std::optional<MCPFeatureFailure>> MCPServersNotifier::removeServer(QString serverId,
                                                                               QByteArray dependencyImpactDigest,
                                                                               bool userConfirmedDependencyImpacts) {
  try {
    co_await gateway_->removeMCPServer(std::move(serverId), std::move(dependencyImpactDigest),
                                       userConfirmedDependencyImpacts);
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::removeServer);
    co_return MCPFeatureFailure::removeServer;
  }
  co_await afterChange();
  co_return std::nullopt;
}

QCoro::Task<MCPToolRefreshResult> MCPServersNotifier::refreshTools(QString serverId) {
  qint32 count = 0;
  try {
    count = co_await gateway_->refreshMCPTools(std::move(serverId));
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::refreshTools);
    co_return MCPToolRefreshResult{0, MCPFeatureFailure::refreshTools};
  }
  co_await afterChange();
  co_return MCPToolRefreshResult{count, std::nullopt};
}

QCoro::Task<MCPFeatureOutcome<MCPInstallResult>> MCPServersNotifier::installServer(MCPServerInstallPlan plan,
                                                                                   QList<MCPInstallSecretInput> secrets) {
  MCPInstallResult result;
  try {
    result = co_await gateway_->installMCPServer(std::move(plan), std::move(secrets));
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::installServer);
    co_return MCPFeatureOutcome<MCPInstallResult>{std::nullopt, MCPFeatureFailure::installServer};
  }
  co_await afterChange();
  co_return MCPFeatureOutcome<MCPInstallResult>{result, std::nullopt};
}

QCoro::Task<MCPFeatureOutcome<MCPInstallResult>> MCPServersNotifier::upgradeServer(MCPServerUpgradePlan plan,
                                                                                   QList<MCPInstallSecretInput> secrets) {
  MCPInstallResult result;
  try {
    result = co_await gateway_->upgradeMCPServer(std::move(plan), std::move(secrets));
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::upgradeServer);
    co_return MCPFeatureOutcome<MCPInstallResult>{std::nullopt, MCPFeatureFailure::upgradeServer};
  }
  co_await afterChange();
  co_return MCPFeatureOutcome<MCPInstallResult>{result, std::nullopt};
}

QCoro::Task<bool> MCPServersNotifier::cancelUpgrade(QString sessionId) {
  try {
    co_return co_await gateway_->cancelMCPServerUpgrade(std::move(sessionId));
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::cancelUpgrade);
  }
  co_return false;
}

// ---- Tools ----

MCPToolsState MCPToolsNotifier::build() {
  gateway_ = ref().read(mcpFeatureGatewayProvider);
  return MCPToolsState{};
}

QCoro::Task<void> MCPToolsNotifier::load() {
  auto alive = token();
  setState(state().copyWith(true));
  try {
    auto tools = co_await gateway_->listMCPTools();
    if (alive.isAlive()) setState(MCPToolsState{false, std::move(tools), std::nullopt});
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::loadTools);
    if (alive.isAlive()) setState(state().copyWith(false, MCPFeatureFailure::loadTools));
  }
}

QCoro::Task<std::optional<MCPFeatureFailure>> MCPToolsNotifier::setToolEnabled(QString toolId, bool enabled) {
  auto alive = token();
  try {
    co_await gateway_->setMCPToolEnabled(toolId, enabled);
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::updateTool);
    co_return MCPFeatureFailure::updateTool;
  }
  if (!alive.isAlive()) co_return std::nullopt;
  QList<MCPTool> tools = state().tools;
  for (auto& tool : tools) {
    if (tool.toolId == toolId) tool = tool.copyWith(enabled);
  }
  setState(MCPToolsState{false, std::move(tools), std::nullopt});
  raiseRevision(ref());
  co_return std::nullopt;
}

// ---- Market ----

MCPMarketState MCPMarketNotifier::build() {
  gateway_ = ref().read(mcpFeatureGatewayProvider);
  return MCPMarketState{};
}

QCoro::Task<void> MCPMarketNotifier::load(QString keyword) {
  auto alive = token();
  setState(state().copyWith(true, std::nullopt, keyword));
  try {
    const auto result = co_await gateway_->listMCPMarketEntries(keyword, kPageSize, 0);
    if (!alive.isAlive()) co_return;
    const bool syncFailed = !result.lastError.isEmpty();
    MCPMarketState next;
    next.entries = result.entries;
    next.total = result.total;
    next.targetOs = result.targetOs;
    next.keyword = keyword;
    next.lastSyncedAt = result.lastSyncedAt;
    next.failure = syncFailed ? std::optional<MCPFeatureFailure>(MCPFeatureFailure::syncMarket) : std::nullopt;
    setState(std::move(next));
    if (syncFailed) reportMCPFeatureFailure(MCPFeatureFailure::syncMarket);
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::loadMarket);
    if (alive.isAlive()) setState(state().copyWith(false, MCPFeatureFailure::loadMarket));
  }
}

QCoro::Task<MCPFeatureOutcome<MCPServerInstallPlan>> MCPMarketNotifier::prepareInstall(MCPMarketEntry entry) {
  try {
    auto plan = co_await gateway_->prepareMCPServerInstall(entry.marketId, targetOf(entry));
    co_return MCPFeatureOutcome<MCPServerInstallPlan>{std::move(plan), std::nullopt};
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::prepareInstall);
  }
  co_return MCPFeatureOutcome<MCPServerInstallPlan>{std::nullopt, MCPFeatureFailure::prepareInstall};
}

QCoro::Task<MCPFeatureOutcome<MCPServerUpgradePlan>> MCPMarketNotifier::prepareUpgrade(MCPMarketEntry entry,
                                                                                       QString serverId) {
  try {
    auto plan = co_await gateway_->prepareMCPServerUpgrade(entry.marketId, serverId, targetOf(entry));
    co_return MCPFeatureOutcome<MCPServerUpgradePlan>{std::move(plan), std::nullopt};
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::prepareUpgrade);
  }
  co_return MCPFeatureOutcome<MCPServerUpgradePlan>{std::nullopt, MCPFeatureFailure::prepareUpgrade};
}

// ---- Install audits ----

MCPInstallAuditsState MCPInstallAuditsNotifier::build() {
  gateway_ = ref().read(mcpFeatureGatewayProvider);
  return MCPInstallAuditsState{};
}

QCoro::Task<void> MCPInstallAuditsNotifier::load() {
  auto alive = token();
  setState(MCPInstallAuditsState{true, state().records, state().total, std::nullopt});
  try {
    auto result = co_await gateway_->listMCPInstallAudits(kPageSize, 0);
    if (alive.isAlive()) setState(MCPInstallAuditsState{false, std::move(result.records), result.total, std::nullopt});
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::loadInstallAudits);
    if (alive.isAlive()) {
      setState(MCPInstallAuditsState{false, state().records, state().total, MCPFeatureFailure::loadInstallAudits});
    }
  }
}

// ---- Web search ----

namespace {

QCoro::Task<WebSearchConfig> readWebSearch(MCPFeatureGateway* gateway) { co_return co_await gateway->getWebSearchConfig(); }

QCoro::Task<WebSearchConfig> writeWebSearch(MCPFeatureGateway* gateway, WebSearchConfig config) {
  co_return co_await gateway->setWebSearchConfig(std::move(config));
}

}  // namespace

QCoro::Task<WebSearchConfig> WebSearchConfigNotifier::readRecord() {
  return readWebSearch(ref().read(mcpFeatureGatewayProvider));
}

QCoro::Task<WebSearchConfig> WebSearchConfigNotifier::writeRecord(WebSearchConfig config) {
  return writeWebSearch(ref().read(mcpFeatureGatewayProvider), std::move(config));
}

bool WebSearchConfigNotifier::holds(const WebSearchConfig& asked, const WebSearchConfig& answer) const {
  const bool method = answer.httpMethod == asked.httpMethod ||
                      (asked.httpMethod.isEmpty() && answer.httpMethod == QLatin1String("GET"));
  const bool results = answer.maxResults == asked.maxResults || (asked.maxResults <= 0 && answer.maxResults == 5);
  return answer.provider == asked.provider && answer.endpointUrl == asked.endpointUrl && method && results &&
         answer.enabled == asked.enabled && (asked.apiKey.isEmpty() || answer.hasApiKey);
}

WebSearchConfigState WebSearchConfigNotifier::present(const core::state::RecordState<WebSearchConfig>& record) const {
  // A load clears the failure of the one before until it answers.
  const bool failed = record.readError && !record.reading;
  return WebSearchConfigState{record.reading, record.stored.value_or(WebSearchConfig{}),
                              failed ? std::optional<MCPFeatureFailure>(MCPFeatureFailure::loadWebSearch) : std::nullopt};
}

QCoro::Task<void> WebSearchConfigNotifier::load() {
  auto alive = token();
  co_await read();
  if (alive.isAlive() && state().failure) reportMCPFeatureFailure(MCPFeatureFailure::loadWebSearch);
}

QCoro::Task<std::optional<MCPFeatureFailure>> WebSearchConfigNotifier::save(WebSearchConfig config) {
  return change([config](const WebSearchConfig&) { return config; });
}

QCoro::Task<std::optional<MCPFeatureFailure>> WebSearchConfigNotifier::change(
    std::function<WebSearchConfig(const WebSearchConfig&)> edit) {
  auto task = RecordStore::change([edit = std::move(edit)](WebSearchConfig& c) { c = edit(c); });
  const auto outcome = co_await std::move(task);
  if (outcome.saved() || !outcome.newest) co_return std::nullopt;
  const auto failure =
      outcome.refusal == core::state::RecordRefusal::notRead ? MCPFeatureFailure::loadWebSearch : MCPFeatureFailure::saveWebSearch;
  reportMCPFeatureFailure(failure);
  co_return failure;
}

}  // namespace features::agent

namespace features::agent {

const core::state::NotifierProvider<MCPServersNotifier> mcpServersProvider({.name = "mcpServersProvider"});

const core::state::NotifierProvider<MCPToolsNotifier> mcpToolsProvider({.name = "mcpToolsProvider"});

const core::state::NotifierProvider<MCPMarketNotifier> mcpMarketProvider({.name = "mcpMarketProvider"});

const core::state::NotifierProvider<MCPInstallAuditsNotifier> mcpInstallAuditsProvider(
    {.name = "mcpInstallAuditsProvider"});

const core::state::NotifierProvider<WebSearchConfigNotifier> webSearchConfigProvider(
    {.name = "webSearchConfigProvider"});

}  // namespace features::agent
