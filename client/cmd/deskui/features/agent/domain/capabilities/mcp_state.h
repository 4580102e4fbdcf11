#pragma once

// What the pages show of the MCP features: servers, tools, the market, the install audits and
// the web-search configuration, each an immutable state behind one holder of the root scope.
// No error escapes a holder: each operation catches everything, logs
// "MCP 功能操作失败: failure=<kind>" and reports the kind of operation that failed. Building a
// holder loads nothing; the pages start the loads. After every successful change of servers or
// tools the host capability revision goes up by one.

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

// The copies that start or end a load keep everything but the flag and the failure; a failure
// not passed is cleared.
struct MCPServersState final {
  bool isLoading = false;
  QList<MCPServer> servers;
  std::optional<MCPFeatureFailure> failure;
  bool operator==(const MCPServersState&) const = default;
  [[nodiscard]] MCPServersState copyWith(bool loading, std::optional<MCPFeatureFailure> next = {}) const {
    return MCPServersState{loading, servers, next};
  }
};

struct MCPToolsState final {
  bool isLoading = false;
  QList<MCPTool> tools;
  std::optional<MCPFeatureFailure> failure;
  bool operator==(const MCPToolsState&) const = default;
  [[nodiscard]] MCPToolsState copyWith(bool loading, std::optional<MCPFeatureFailure> next = {}) const {
    return MCPToolsState{loading, tools, next};
  }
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
  WebSearchConfig config;
  std::optional<MCPFeatureFailure> failure;
  bool operator==(const WebSearchConfigState&) const = default;
  [[nodiscard]] WebSearchConfigState copyWith(bool loading, std::optional<MCPFeatureFailure> next = {}) const {
    return WebSearchConfigState{loading, config, next};
  }
};

struct MCPToolRefreshResult final {
  qint32 count = 0;
  std::optional<MCPFeatureFailure> failure;
};

template <class T>
using MCPFeatureOutcome = std::pair<std::optional<T>, std::optional<MCPFeatureFailure>>;

class MCPServersNotifier final : public core::state::Notifier<MCPServersState> {
 public:
  MCPServersState build() override;

  QCoro::Task<void> load();
  // Each change calls the gateway; on success it reloads (a failed reload leaves its own
  // failure in the state) and raises the revision. A failed change does neither.
  QCoro::Task<std::optional<MCPFeatureFailure>> addServer(MCPServerAddition addition);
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

 private:
  // Reload, then one more revision.
  QCoro::Task<void> afterChange();

  MCPFeatureGateway* gateway_ = nullptr;
  // Only the latest load writes: a switch's reload that answers late never shows an older list.
  int loadNumber_ = 0;
};

class MCPToolsNotifier final : public core::state::Notifier<MCPToolsState> {
 public:
  MCPToolsState build() override;
  QCoro::Task<void> load();
  // Replaces the switched tool in place (no reload) and raises the revision; a failure leaves
  // the state untouched so that the switch shows the old value.
  QCoro::Task<std::optional<MCPFeatureFailure>> setToolEnabled(QString toolId, bool enabled);

 private:
  MCPFeatureGateway* gateway_ = nullptr;
};

class MCPMarketNotifier final : public core::state::Notifier<MCPMarketState> {
 public:
  static constexpr int kPageSize = 100;

  MCPMarketState build() override;
  // The first 100 matches; the keyword goes as passed.
  QCoro::Task<void> load(QString keyword = {});
  // The entry's target system goes only when it has one; the market state is not touched.
  QCoro::Task<MCPFeatureOutcome<MCPServerInstallPlan>> prepareInstall(MCPMarketEntry entry);
  QCoro::Task<MCPFeatureOutcome<MCPServerUpgradePlan>> prepareUpgrade(MCPMarketEntry entry, QString serverId);

 private:
  MCPFeatureGateway* gateway_ = nullptr;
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
