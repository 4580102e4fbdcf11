#pragma once

// What the pages show of the MCP features: servers, tools, the market, the install audits and
// the web-search configuration, each an immutable state behind one holder of the root scope.
// No error escapes a holder: each operation catches everything, logs
// "MCP 功能操作失败: failure=<kind>" and reports the kind of operation that failed. Building a
// holder loads nothing; the pages start the loads. After every successful change of servers or
// tools the host capability revision goes up by one. The servers, the tools and the web-search
// configuration are records of the node agent, each with its store (core/state/record_store.h):
// a switch is written on the list as read, and a list read that started before a switch's answer
// never lands over it.

#include "core/state/record_store.h"
#include "core/state/state.h"
#include "features/agent/domain/capabilities/capability_gateways.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace features::agent {

enum class MCPFeatureFailure {
  loadServers,
  addServer,
  updateServer,
  removeServer,
  refreshTools,
  installServer,
  upgradeServer,
  cancelUpgrade,
  loadTools,
  updateTool,
  loadMarket,
  // The listing succeeded but the node agent's last synchronisation with the market failed.
  syncMarket,
  prepareInstall,
  prepareUpgrade,
  loadInstallAudits,
  loadWebSearch,
  saveWebSearch,
};
// The kind's name as written above ("loadServers").
[[nodiscard]] QString mcpFeatureFailureName(MCPFeatureFailure failure);
void reportMCPFeatureFailure(MCPFeatureFailure failure);

// The list as its store shows it: the user's switches while they are written, else the list as
// the node agent last gave it. Loading while a read is out; the failure of the last read.
struct MCPServersState final {
  bool isLoading = false;
  QList<MCPServer> servers;
  std::optional<MCPFeatureFailure> failure;
  bool operator==(const MCPServersState&) const = default;
};

struct MCPToolsState final {
  bool isLoading = false;
  QList<MCPTool> tools;
  std::optional<MCPFeatureFailure> failure;
  bool operator==(const MCPToolsState&) const = default;
};

struct MCPMarketState final {
  bool isLoading = false;
  QList<MCPMarketEntry> entries;
  int total = 0;
  QString targetOs;
  QString keyword;
  std::optional<QDateTime> lastSyncedAt;
  std::optional<MCPFeatureFailure> failure;
  bool operator==(const MCPMarketState&) const = default;
  [[nodiscard]] MCPMarketState copyWith(bool loading, std::optional<MCPFeatureFailure> next = {},
                                        std::optional<QString> nextKeyword = {}) const {
    MCPMarketState copy = *this;
    copy.isLoading = loading;
    copy.failure = next;
    if (nextKeyword) copy.keyword = *nextKeyword;
    return copy;
  }
};

struct MCPInstallAuditsState final {
  bool isLoading = false;
  QList<MCPInstallAuditRecord> records;
  int total = 0;
  std::optional<MCPFeatureFailure> failure;
  bool operator==(const MCPInstallAuditsState&) const = default;
};

struct WebSearchConfigState final {
  bool isLoading = false;
  // The configuration the node agent holds (its key empty): what a chat sends with.
  WebSearchConfig config;
  std::optional<MCPFeatureFailure> failure;
  // What the user set, while it is written.
  std::optional<WebSearchConfig> wanted;
  bool operator==(const WebSearchConfigState&) const = default;
  // What the switches show: the user's configuration while it is written, else the stored one.
  [[nodiscard]] const WebSearchConfig& shown() const { return wanted ? *wanted : config; }
};

struct MCPToolRefreshResult final {
  qint32 count = 0;
  std::optional<MCPFeatureFailure> failure;
};

template <class T>
using MCPFeatureOutcome = std::pair<std::optional<T>, std::optional<MCPFeatureFailure>>;

// The servers, the one store of that list. A server's switch is a change of the list: it sends
// only is_enabled of the servers switched and reads the list again. The other changes call the
// gateway and read the list after their answer.
class MCPServersNotifier final : public core::state::RecordStore<QList<MCPServer>, MCPServersState> {
 public:
  QCoro::Task<void> load();
  // The switch of one server, on the list as read; None once the node agent holds it (or a later
  // change speaks for it), updateServer when it was refused, failed or not read.
  QCoro::Task<std::optional<MCPFeatureFailure>> setServerEnabled(QString serverId, bool enabled);
  // Each change calls the gateway; on success it reloads (a failed reload leaves its own
  // failure in the state) and raises the revision. A failed change does neither.
  QCoro::Task<std::optional<MCPFeatureFailure>> addServer(MCPServerAddition addition);
  // The edit dialog's fields, changed from the server as listed.
  QCoro::Task<std::optional<MCPFeatureFailure>> updateServer(MCPServerUpdate update);
  QCoro::Task<std::optional<MCPFeatureFailure>> removeServer(QString serverId, QByteArray dependencyImpactDigest,
                                                             bool userConfirmedDependencyImpacts);
  QCoro::Task<MCPToolRefreshResult> refreshTools(QString serverId);
  QCoro::Task<MCPFeatureOutcome<MCPInstallResult>> installServer(MCPServerInstallPlan plan,
                                                                 QList<MCPInstallSecretInput> secrets);
  QCoro::Task<MCPFeatureOutcome<MCPInstallResult>> upgradeServer(MCPServerUpgradePlan plan,
                                                                 QList<MCPInstallSecretInput> secrets);
  // Whether the node agent accepted the request to cancel; false after a failure.
  QCoro::Task<bool> cancelUpgrade(QString sessionId);

 protected:
  QCoro::Task<QList<MCPServer>> readRecord() override;
  // Sends is_enabled of each server the user switched (on the list as last answered), then reads
  // the list; a failure reads it back.
  QCoro::Task<QList<MCPServer>> writeRecord(QList<MCPServer> servers) override;
  // Every switch the user set is what the list read back says; a server switched elsewhere is no refusal.
  [[nodiscard]] bool holdsChanges(const QList<MCPServer>& basis, const QList<MCPServer>& asked,
                                  const QList<MCPServer>& answer) const override;
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }
  [[nodiscard]] MCPServersState present(const core::state::RecordState<QList<MCPServer>>& record) const override;

 private:
  // Reload, then one more revision.
  QCoro::Task<void> afterChange();
};

// The tools, the one store of that list. A tool's switch is a change of the list: it sends only
// the tools the user switched, then reads the list, so that a tool switched elsewhere shows as the
// node agent holds it.
class MCPToolsNotifier final : public core::state::RecordStore<QList<MCPTool>, MCPToolsState> {
 public:
  QCoro::Task<void> load();
  // Raises the revision once the node agent holds it; a failure puts back the stored tool, and
  // answers updateTool (none when a later change speaks for it).
  QCoro::Task<std::optional<MCPFeatureFailure>> setToolEnabled(QString toolId, bool enabled);

 protected:
  QCoro::Task<QList<MCPTool>> readRecord() override;
  // A switch, taken or failed (after others were taken), reads the list back: it shows what the
  // node agent then holds.
  QCoro::Task<QList<MCPTool>> writeRecord(QList<MCPTool> tools) override;
  [[nodiscard]] bool holdsChanges(const QList<MCPTool>& basis, const QList<MCPTool>& asked,
                                  const QList<MCPTool>& answer) const override;
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }
  [[nodiscard]] MCPToolsState present(const core::state::RecordState<QList<MCPTool>>& record) const override;
};

class MCPMarketNotifier final : public core::state::Notifier<MCPMarketState> {
 public:
  static constexpr int kPageSize = 100;

  MCPMarketState build() override;
  // The first 100 matches; the keyword goes as passed. Only the latest search shows: an answer
  // for "a" that comes after the one for "ab" is dropped.
  QCoro::Task<void> load(QString keyword = {});
  // The entry's target system goes only when it has one; the market state is not touched.
  QCoro::Task<MCPFeatureOutcome<MCPServerInstallPlan>> prepareInstall(MCPMarketEntry entry);
  QCoro::Task<MCPFeatureOutcome<MCPServerUpgradePlan>> prepareUpgrade(MCPMarketEntry entry, QString serverId);

 private:
  MCPFeatureGateway* gateway_ = nullptr;
  quint64 searchNumber_ = 0;
};

class MCPInstallAuditsNotifier final : public core::state::Notifier<MCPInstallAuditsState> {
 public:
  static constexpr int kPageSize = 10;

  MCPInstallAuditsState build() override;
  // The first ten records only.
  QCoro::Task<void> load();

 private:
  MCPFeatureGateway* gateway_ = nullptr;
};

// The node agent's web-search configuration: the one store of that record, shared by the MCP
// settings page, the composer's web-search button and the chat's send path. The state shows the
// stored configuration (its key empty): the switches follow the node agent's answers. A change is
// built on the configuration as read (a press before the first read waits for one), goes after
// the saves before it, and a read that started before a save's answer never lands over it.
class WebSearchConfigNotifier final : public core::state::RecordStore<WebSearchConfig, WebSearchConfigState> {
 public:
  QCoro::Task<void> load();
  // The whole configuration as given; see change.
  QCoro::Task<std::optional<MCPFeatureFailure>> save(WebSearchConfig config);
  // One change of the configuration, applied to what the user set last (a save still in flight
  // included). None when the node agent stores it, or when a later change speaks for it;
  // loadWebSearch when the configuration could not be read to build it on; saveWebSearch when
  // the save failed or the node agent kept another configuration.
  QCoro::Task<std::optional<MCPFeatureFailure>> change(std::function<WebSearchConfig(const WebSearchConfig&)> edit);

 protected:
  QCoro::Task<WebSearchConfig> readRecord() override;
  QCoro::Task<WebSearchConfig> writeRecord(WebSearchConfig config) override;
  // The key is kept without being shown; an empty method and a count of 0 or less read back as
  // "GET" and 5.
  [[nodiscard]] bool holds(const WebSearchConfig& asked, const WebSearchConfig& answer) const override;
  [[nodiscard]] WebSearchConfigState present(const core::state::RecordState<WebSearchConfig>& record) const override;
};

extern const core::state::NotifierProvider<MCPServersNotifier> mcpServersProvider;
extern const core::state::NotifierProvider<MCPToolsNotifier> mcpToolsProvider;
extern const core::state::NotifierProvider<MCPMarketNotifier> mcpMarketProvider;
extern const core::state::NotifierProvider<MCPInstallAuditsNotifier> mcpInstallAuditsProvider;
extern const core::state::NotifierProvider<WebSearchConfigNotifier> webSearchConfigProvider;

}  // namespace features::agent
