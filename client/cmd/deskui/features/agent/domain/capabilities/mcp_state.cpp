/*
 * Turns the answers of the MCP gateway into the states the pages show, and sends the user's
 * changes back through it. Servers, tools and the web-search configuration run on a record store:
 * an edit goes through change(), writeRecord() sends it, holdsChanges() or holds() compares the
 * answer with what was asked, and present() builds the state. The market and the audits set their
 * state themselves around each gateway call. Failed gateway calls end as a logged failure kind.
 * Successful server and tool changes also raise one shared revision counter, after the list has
 * been read again.
 */
#include "features/agent/domain/capabilities/mcp_state.h"

#include "core/log/log.h"
#include "core/state/record_list.h"

namespace features::agent {

namespace {

// The counter lives in another provider and only signals that something changed, for instance from
// 4 to 5. It is reached through the holder's ref, so callers that have awaited check their alive
// token first.
void raiseRevision(core::state::Ref& ref) {
  auto&& revision = ref.read(hostCapabilityRevisionProvider.notifier());
  revision.setState(revision.state() + 1);
}

// An empty target system becomes an absent value, so the prepare calls pass on either a real name
// or nothing, not an empty string.
std::optional<QString> targetOf(const MCPMarketEntry& entry) {
  if (entry.targetOs.isEmpty()) {
    return std::nullopt;
  }
  return entry.targetOs;
}

}  // namespace

// The switch has no default, which lets a compiler warn when a new enumerator lacks its case. A
// value outside the enum falls through to an empty string.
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

// Logs the kind alone; the text of a caught exception and the id of the server or tool do not
// reach this line.
void reportMCPFeatureFailure(MCPFeatureFailure failure) {
  core::log::Log::e(QStringLiteral("MCP 功能操作失败: failure=") + mcpFeatureFailureName(failure));
}

// ---- Servers ----

namespace {

// Looked up at each use, while the market and audit holders keep the pointer they got in build().
MCPFeatureGateway* mcpGateway(core::state::Ref& ref) { return ref.read(mcpFeatureGatewayProvider); }

// A free coroutine on purpose of its frame: it holds the gateway pointer and no notifier, so
// resuming it after the await touches no member of the holder. The same split is used for the
// tools and the web search.
QCoro::Task<QList<MCPServer>> readServers(MCPFeatureGateway* gateway) { co_return co_await gateway->listMCPServers(); }

// Only is_enabled of each server switched: every other field stays as the node agent holds it.
QCoro::Task<QList<MCPServer>> writeServerSwitches(MCPFeatureGateway* gateway, QList<MCPServerUpdate> switches) {
  // The updates go one after another, and the list lives in this coroutine's frame, so the
  // reference stays valid across each await. An exception leaves the loop, which skips the
  // remaining updates and the listing below.
  for (const auto& update : switches) (void)co_await gateway->updateMCPServer(update);
  co_return co_await gateway->listMCPServers();
}

// Items are matched by id and compared by isEnabled alone. A server or tool that differs in other
// fields therefore counts as unchanged and is not sent.
const auto serverIdOf = [](const MCPServer& s) { return s.serverId; };
const auto sameServerSwitch = [](const MCPServer& a, const MCPServer& b) { return a.isEnabled == b.isEnabled; };
const auto toolIdOf = [](const MCPTool& t) { return t.toolId; };
const auto sameToolSwitch = [](const MCPTool& a, const MCPTool& b) { return a.isEnabled == b.isEnabled; };

}  // namespace

QCoro::Task<QList<MCPServer>> MCPServersNotifier::readRecord() { return readServers(mcpGateway(ref())); }

// Not a coroutine itself: the difference from the stored list is worked out during the call,
// before the first gateway request. With A on and B off stored, and both on as asked, one update
// goes out, for B.
QCoro::Task<QList<MCPServer>> MCPServersNotifier::writeRecord(QList<MCPServer> servers) {
  QList<MCPServerUpdate> switches;
  for (const auto& server :
       core::state::changedItems(record().stored.value_or(QList<MCPServer>{}), servers, serverIdOf, sameServerSwitch)) {
    MCPServerUpdate update;
    update.serverId = server.serverId;
    update.isEnabled = server.isEnabled;
    switches.append(std::move(update));
  }
  return writeServerSwitches(mcpGateway(ref()), std::move(switches));
}

// The basis tells which switches the user moved. If A is off in the basis, on as asked and still
// off in the answer, A counts as refused and the result is false.
bool MCPServersNotifier::holdsChanges(const QList<MCPServer>& basis, const QList<MCPServer>& asked,
                                      const QList<MCPServer>& answer) const {
  return core::state::refusedItems(basis, asked, answer, serverIdOf, sameServerSwitch).isEmpty();
}

MCPServersState MCPServersNotifier::present(const core::state::RecordState<QList<MCPServer>>& record) const {
  // A load clears the failure of the one before until it answers.
  const bool failed = record.readError && !record.reading;
  // Until a list is known the pages get an empty one.
  return MCPServersState{record.reading, record.shown().value_or(QList<MCPServer>{}),
                         failed ? std::optional<MCPFeatureFailure>(MCPFeatureFailure::loadServers) : std::nullopt};
}

// A failed read is found in the state that present() built, not caught here. The token is taken
// before the await and tested first, because state() may not be touched once the holder is gone.
QCoro::Task<void> MCPServersNotifier::load() {
  auto alive = token();
  co_await read();
  if (alive.isAlive() && state().failure) reportMCPFeatureFailure(MCPFeatureFailure::loadServers);
}

// The list is reloaded before the revision rises. The revision rises even when that reload failed,
// since the change itself was accepted.
QCoro::Task<void> MCPServersNotifier::afterChange() {
  auto alive = token();
  co_await load();
  if (alive.isAlive()) raiseRevision(ref());
}

QCoro::Task<std::optional<MCPFeatureFailure>> MCPServersNotifier::setServerEnabled(QString serverId, bool enabled) {
  auto alive = token();
  // The edit owns copies of its arguments and sets a fixed value instead of toggling, so applying
  // it twice gives the same list. An id that is not in the list changes nothing.
  auto task = change([serverId, enabled](QList<MCPServer>& servers) {
    for (auto& server : servers) {
      if (server.serverId == serverId) server.isEnabled = enabled;
    }
  });
  const auto outcome = co_await std::move(task);
  if (outcome.saved()) {
    // No reload is needed here, unlike in afterChange(): the write has already ended with a fresh
    // listing.
    if (alive.isAlive()) raiseRevision(ref());
    co_return std::nullopt;
  }
  // Tested before the report, so a switch overtaken by a later one leaves no log line either.
  if (!outcome.newest) co_return std::nullopt;
  reportMCPFeatureFailure(MCPFeatureFailure::updateServer);
  co_return MCPFeatureFailure::updateServer;
}

QCoro::Task<std::optional<MCPFeatureFailure>> MCPServersNotifier::addServer(MCPServerAddition addition) {
  auto* gateway = mcpGateway(ref());
  try {
    (void)co_await gateway->addMCPServer(std::move(addition));
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::addServer);
    co_return MCPFeatureFailure::addServer;
  }
  // Stands outside the try block, so trouble with the reload is not reported as a failed addition.
  co_await afterChange();
  co_return std::nullopt;
}

// Goes straight to the gateway, not through change(), so the edit is not shown before the reload
// brings it. It shares its failure kind with setServerEnabled().
QCoro::Task<std::optional<MCPFeatureFailure>> MCPServersNotifier::updateServer(MCPServerUpdate update) {
  auto* gateway = mcpGateway(ref());
  try {
    (void)co_await gateway->updateMCPServer(std::move(update));
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::updateServer);
    co_return MCPFeatureFailure::updateServer;
  }
  co_await afterChange();
  co_return std::nullopt;
}

// The digest and the confirmation are passed on as given, with no check here; an exception from
// the gateway is what counts as a refusal.
QCoro::Task<std::optional<MCPFeatureFailure>> MCPServersNotifier::removeServer(QString serverId,
                                                                               QByteArray dependencyImpactDigest,
                                                                               bool userConfirmedDependencyImpacts) {
  auto* gateway = mcpGateway(ref());
  try {
    co_await gateway->removeMCPServer(std::move(serverId), std::move(dependencyImpactDigest),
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
  auto* gateway = mcpGateway(ref());
  try {
    count = co_await gateway->refreshMCPTools(std::move(serverId));
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::refreshTools);
    // A count of 0 is also a possible good answer, so callers must look at the failure to tell the
    // two apart.
    co_return MCPToolRefreshResult{0, MCPFeatureFailure::refreshTools};
  }
  co_await afterChange();
  // The count comes from the refresh itself and is returned even if the reload after it failed;
  // that failure shows in the state.
  co_return MCPToolRefreshResult{count, std::nullopt};
}

// Exactly one half of the returned pair is set. Any call that returns without an exception counts
// as a success here, whatever the result holds, and leads to the reload.
QCoro::Task<MCPFeatureOutcome<MCPInstallResult>> MCPServersNotifier::installServer(MCPServerInstallPlan plan,
                                                                                   QList<MCPInstallSecretInput> secrets) {
  MCPInstallResult result;
  auto* gateway = mcpGateway(ref());
  try {
    result = co_await gateway->installMCPServer(std::move(plan), std::move(secrets));
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::installServer);
    co_return MCPFeatureOutcome<MCPInstallResult>{std::nullopt, MCPFeatureFailure::installServer};
  }
  co_await afterChange();
  co_return MCPFeatureOutcome<MCPInstallResult>{result, std::nullopt};
}

// The plan and the secrets are moved into the gateway call, so trying again after a failure needs
// them passed in anew.
QCoro::Task<MCPFeatureOutcome<MCPInstallResult>> MCPServersNotifier::upgradeServer(MCPServerUpgradePlan plan,
                                                                                   QList<MCPInstallSecretInput> secrets) {
  MCPInstallResult result;
  auto* gateway = mcpGateway(ref());
  try {
    result = co_await gateway->upgradeMCPServer(std::move(plan), std::move(secrets));
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::upgradeServer);
    co_return MCPFeatureOutcome<MCPInstallResult>{std::nullopt, MCPFeatureFailure::upgradeServer};
  }
  co_await afterChange();
  co_return MCPFeatureOutcome<MCPInstallResult>{result, std::nullopt};
}

// Neither reloads the list nor raises the revision. False covers both a gateway that answered no
// and a call that failed; only the failure is logged.
QCoro::Task<bool> MCPServersNotifier::cancelUpgrade(QString sessionId) {
  auto* gateway = mcpGateway(ref());
  try {
    co_return co_await gateway->cancelMCPServerUpgrade(std::move(sessionId));
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::cancelUpgrade);
  }
  co_return false;
}

// ---- Tools ----

namespace {

QCoro::Task<QList<MCPTool>> readTools(MCPFeatureGateway* gateway) { co_return co_await gateway->listMCPTools(); }

// Only the tools switched, in order, then the list as the node agent holds it: a tool switched
// elsewhere shows its state. The first failure ends the write (the list is read back: the
// switches before it were taken).
QCoro::Task<QList<MCPTool>> writeToolSwitches(MCPFeatureGateway* gateway, QList<MCPTool> switched) {
  for (const auto& tool : switched) co_await gateway->setMCPToolEnabled(tool.toolId, tool.isEnabled);
  co_return co_await gateway->listMCPTools();
}

}  // namespace

QCoro::Task<QList<MCPTool>> MCPToolsNotifier::readRecord() { return readTools(mcpGateway(ref())); }

// The comparison is with the stored list, not with the one on show. A tool switched off and on
// again before the write differs in nothing, so no switch is sent for it and only the listing
// runs.
QCoro::Task<QList<MCPTool>> MCPToolsNotifier::writeRecord(QList<MCPTool> tools) {
  auto switched = core::state::changedItems(record().stored.value_or(QList<MCPTool>{}), tools, toolIdOf, sameToolSwitch);
  return writeToolSwitches(mcpGateway(ref()), std::move(switched));
}

// If the user moved only A and the answer has A as asked but B different from the basis, the
// result is still true.
bool MCPToolsNotifier::holdsChanges(const QList<MCPTool>& basis, const QList<MCPTool>& asked,
                                    const QList<MCPTool>& answer) const {
  return core::state::refusedItems(basis, asked, answer, toolIdOf, sameToolSwitch).isEmpty();
}

MCPToolsState MCPToolsNotifier::present(const core::state::RecordState<QList<MCPTool>>& record) const {
  // An error left from an earlier read stays hidden while a new read is out.
  const bool failed = record.readError && !record.reading;
  return MCPToolsState{record.reading, record.shown().value_or(QList<MCPTool>{}),
                       failed ? std::optional<MCPFeatureFailure>(MCPFeatureFailure::loadTools) : std::nullopt};
}

QCoro::Task<void> MCPToolsNotifier::load() {
  auto alive = token();
  co_await read();
  if (alive.isAlive() && state().failure) reportMCPFeatureFailure(MCPFeatureFailure::loadTools);
}

// Works as setServerEnabled() does and raises the same revision counter, so one signal covers
// servers and tools.
QCoro::Task<std::optional<MCPFeatureFailure>> MCPToolsNotifier::setToolEnabled(QString toolId, bool enabled) {
  auto alive = token();
  auto task = change([toolId, enabled](QList<MCPTool>& tools) {
    for (auto& tool : tools) {
      // The tool is replaced in its place, which keeps the order of the list.
      if (tool.toolId == toolId) tool = tool.copyWith(enabled);
    }
  });
  const auto outcome = co_await std::move(task);
  if (outcome.saved()) {
    if (alive.isAlive()) raiseRevision(ref());
    co_return std::nullopt;
  }
  if (!outcome.newest) co_return std::nullopt;
  reportMCPFeatureFailure(MCPFeatureFailure::updateTool);
  co_return MCPFeatureFailure::updateTool;
}

// ---- Market ----

MCPMarketState MCPMarketNotifier::build() {
  // The other methods use this pointer without a null check, so build() has to run before them.
  gateway_ = ref().read(mcpFeatureGatewayProvider);
  return MCPMarketState{};
}

QCoro::Task<void> MCPMarketNotifier::load(QString keyword) {
  auto alive = token();
  // Each search takes the next number. If search 1 is still out when search 2 starts, the member
  // holds 2, so the answer to 1 fails the comparison and is dropped.
  const quint64 number = ++searchNumber_;
  // The alive test comes first because the number is read through this, which must not happen
  // after the holder is gone.
  const auto latest = [this, &alive, number] { return alive.isAlive() && number == searchNumber_; };
  // The new keyword shows at once, while the earlier entries and total stay on show until the
  // answer comes.
  setState(state().copyWith(true, std::nullopt, keyword));
  try {
    const auto result = co_await gateway_->listMCPMarketEntries(keyword, kPageSize, 0);
    if (!latest()) co_return;
    // A failed synchronisation does not discard the listing: its entries are shown together with
    // the failure.
    const bool syncFailed = !result.lastError.isEmpty();
    // Starts from a fresh state, whose isLoading is false, so setting it also ends the loading.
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
    // An overtaken search that fails is still logged, but only the latest one may change the
    // state. The entries of the last good answer then stay beside the new keyword.
    reportMCPFeatureFailure(MCPFeatureFailure::loadMarket);
    if (latest()) setState(state().copyWith(false, MCPFeatureFailure::loadMarket));
  }
}

// Only fetches a plan; nothing is installed until that plan is handed to
// MCPServersNotifier::installServer().
QCoro::Task<MCPFeatureOutcome<MCPServerInstallPlan>> MCPMarketNotifier::prepareInstall(MCPMarketEntry entry) {
  try {
    auto plan = co_await gateway_->prepareMCPServerInstall(entry.marketId, targetOf(entry));
    co_return MCPFeatureOutcome<MCPServerInstallPlan>{std::move(plan), std::nullopt};
  } catch (...) {
    reportMCPFeatureFailure(MCPFeatureFailure::prepareInstall);
  }
  co_return MCPFeatureOutcome<MCPServerInstallPlan>{std::nullopt, MCPFeatureFailure::prepareInstall};
}

// The plan is the input of MCPServersNotifier::upgradeServer(). The entry and the id are held by
// value, so they last through the await.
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
  // The records already shown stay visible during the load, and again after a failure, which only
  // adds its kind beside them.
  setState(MCPInstallAuditsState{true, state().records, state().total, std::nullopt});
  try {
    auto result = co_await gateway_->listMCPInstallAudits(kPageSize, 0);
    // The fields are filled by position: loading, records, total, failure. A field added to the
    // struct in between would shift them.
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

// The gateway answers a save with a configuration, which holds() then checks, so no second read
// follows as it does for the lists.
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

// Decides whether the answer counts as the configuration asked for, allowing for values filled in
// on the other side. Asking for 0 results and getting 5 holds; asking for 3 and getting 5 does
// not.
bool WebSearchConfigNotifier::holds(const WebSearchConfig& asked, const WebSearchConfig& answer) const {
  // The comparison is case-sensitive: "get" answered by "GET" does not hold, while an empty method
  // does.
  const bool method = answer.httpMethod == asked.httpMethod ||
                      (asked.httpMethod.isEmpty() && answer.httpMethod == QLatin1String("GET"));
  const bool results = answer.maxResults == asked.maxResults || (asked.maxResults <= 0 && answer.maxResults == 5);
  // A key that was sent can be checked only by the presence of one, as the answer does not show
  // it. Saving with an empty key asks nothing about it.
  return answer.provider == asked.provider && answer.endpointUrl == asked.endpointUrl && method && results &&
         answer.enabled == asked.enabled && (asked.apiKey.isEmpty() || answer.hasApiKey);
}

WebSearchConfigState WebSearchConfigNotifier::present(const core::state::RecordState<WebSearchConfig>& record) const {
  // A load clears the failure of the one before until it answers.
  const bool failed = record.readError && !record.reading;
  // Passes the stored configuration and the wanted one side by side, where the lists pass the
  // merged shown(). Before the first read the stored one is a default configuration.
  return WebSearchConfigState{record.reading, record.stored.value_or(WebSearchConfig{}),
                              failed ? std::optional<MCPFeatureFailure>(MCPFeatureFailure::loadWebSearch) : std::nullopt,
                              record.wanted};
}

QCoro::Task<void> WebSearchConfigNotifier::load() {
  auto alive = token();
  co_await read();
  if (alive.isAlive() && state().failure) reportMCPFeatureFailure(MCPFeatureFailure::loadWebSearch);
}

QCoro::Task<std::optional<MCPFeatureFailure>> WebSearchConfigNotifier::save(WebSearchConfig config) {
  // The edit ignores the configuration it is given, so every field is replaced, including those
  // set by a change just before it.
  return change([config](const WebSearchConfig&) { return config; });
}

QCoro::Task<std::optional<MCPFeatureFailure>> WebSearchConfigNotifier::change(
    std::function<WebSearchConfig(const WebSearchConfig&)> edit) {
  // The base class must be named, since this method hides the store's change() and an unqualified
  // call would look up this one. The wrapper turns an edit that returns a new value into one that
  // alters the record in place.
  auto task = RecordStore::change([edit = std::move(edit)](WebSearchConfig& c) { c = edit(c); });
  const auto outcome = co_await std::move(task);
  // A stored change ends here without raising the revision, unlike a server or tool switch.
  if (outcome.saved() || !outcome.newest) co_return std::nullopt;
  // The kind tells whether the edit was ever applied: notRead means there was no configuration to
  // build it on, and any other refusal counts as a failed save.
  const auto failure =
      outcome.refusal == core::state::RecordRefusal::notRead ? MCPFeatureFailure::loadWebSearch : MCPFeatureFailure::saveWebSearch;
  reportMCPFeatureFailure(failure);
  co_return failure;
}

}  // namespace features::agent

namespace features::agent {

// A const object at namespace scope is local to its source file by default. The extern
// declarations in the included header are what make these providers visible elsewhere.
const core::state::NotifierProvider<MCPServersNotifier> mcpServersProvider({.name = "mcpServersProvider"});

const core::state::NotifierProvider<MCPToolsNotifier> mcpToolsProvider({.name = "mcpToolsProvider"});

const core::state::NotifierProvider<MCPMarketNotifier> mcpMarketProvider({.name = "mcpMarketProvider"});

const core::state::NotifierProvider<MCPInstallAuditsNotifier> mcpInstallAuditsProvider(
    {.name = "mcpInstallAuditsProvider"});

const core::state::NotifierProvider<WebSearchConfigNotifier> webSearchConfigProvider(
    {.name = "webSearchConfigProvider"});

}  // namespace features::agent
