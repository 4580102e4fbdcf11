/*
 * Declares the MCP gateway as asynchronous tasks over domain types, so callers see no protobuf
 * messages. It joins the shared call handling of its base class with the domain interface, and
 * results or failures are delivered when a task is awaited. Market installs and upgrades run in
 * order: prepare a plan, show it, then pass it back with the typed secrets.
 */
#pragma once

// The one gateway to the node agent's MCP feature service.

#include "features/agent/data/services/capabilities/capability_grpc_service.h"
#include "features/agent/domain/capabilities/mcp_feature_gateway.h"

namespace features::agent {

class FeatureGrpcService final : public CapabilityGrpcService, public MCPFeatureGateway {
 public:
  explicit FeatureGrpcService(core::connection::NodeAgentConnector& connector);

  // The gateway of the running client, on the process-wide connector.
  [[nodiscard]] static FeatureGrpcService& instance();

  QCoro::Task<QList<MCPServer>> listMCPServers() override;
  // Arguments are taken by value throughout, since a coroutine can resume after the caller's
  // temporaries are gone.
  QCoro::Task<MCPServer> addMCPServer(MCPServerAddition addition) override;
  QCoro::Task<MCPServer> updateMCPServer(MCPServerUpdate update) override;
  QCoro::Task<void> removeMCPServer(QString serverId, QByteArray dependencyImpactDigest,
                                    bool userConfirmedDependencyImpacts) override;
  QCoro::Task<qint32> refreshMCPTools(QString serverId) override;
  QCoro::Task<QList<MCPTool>> listMCPTools() override;
  QCoro::Task<void> setMCPToolEnabled(QString toolId, bool enabled) override;

  QCoro::Task<MCPMarketEntriesResult> listMCPMarketEntries(QString keyword, qint32 limit, qint32 offset) override;
  // Default arguments follow the static type, so a call through the interface uses the default
  // declared there, not this one.
  QCoro::Task<MCPServerInstallPlan> prepareMCPServerInstall(QString marketId,
                                                            std::optional<QString> targetOs = {}) override;
  QCoro::Task<MCPInstallResult> installMCPServer(MCPServerInstallPlan plan,
                                                 QList<MCPInstallSecretInput> secrets) override;
  QCoro::Task<MCPServerUpgradePlan> prepareMCPServerUpgrade(QString marketId, QString serverId,
                                                            std::optional<QString> targetOs = {}) override;
  QCoro::Task<MCPInstallResult> upgradeMCPServer(MCPServerUpgradePlan plan,
                                                 QList<MCPInstallSecretInput> secrets) override;
  // The session id is the one in the plan from prepareMCPServerUpgrade.
  QCoro::Task<bool> cancelMCPServerUpgrade(QString sessionId) override;

  QCoro::Task<MCPInstallAuditsResult> listMCPInstallAudits(qint32 limit, qint32 offset) override;
  QCoro::Task<WebSearchConfig> getWebSearchConfig() override;
  QCoro::Task<WebSearchConfig> setWebSearchConfig(WebSearchConfig config) override;
};

}  // namespace features::agent
