#pragma once

// The node agent's MCP features: servers and tools, the market with installs and upgrades, the
// install audit and the web-search settings. The node agent validates, stores and decides; no
// request carries a request id or a revision and no answer is checked against its request.
// Failures are raised: a state error without a channel, argument errors for the few requests
// the client refuses, the public failures otherwise.

#include "features/agent/domain/capabilities/mcp_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace features::agent {

// A field is sent when given; an empty text counts as given.
struct MCPServerAddition final {
  QString name;
  QString transportType;
  std::optional<QString> endpoint;
  std::optional<QString> apiKey;
  std::optional<QStringList> args;
  // Sorted by key with unique, non-empty trimmed keys, else "MCP configuration contains an
  // invalid key" and nothing is sent.
  std::optional<QList<MCPConfigValue>> env;
  std::optional<QList<MCPConfigValue>> headers;
};

struct MCPServerUpdate final {
  QString serverId;
  std::optional<QString> name;
  std::optional<QString> transportType;
  std::optional<QString> endpoint;
  std::optional<QString> apiKey;
  std::optional<QStringList> args;
  std::optional<bool> isEnabled;
};

class MCPFeatureGateway {
 public:
  virtual ~MCPFeatureGateway() = default;

  virtual QCoro::Task<QList<MCPServer>> listMCPServers() = 0;
  virtual QCoro::Task<MCPServer> addMCPServer(MCPServerAddition addition) = 0;
  virtual QCoro::Task<MCPServer> updateMCPServer(MCPServerUpdate update) = 0;
  // Refuses, before anything else, a blank server id and a digest that is not 32 bytes.
  virtual QCoro::Task<void> removeMCPServer(QString serverId, QByteArray dependencyImpactDigest,
                                            bool userConfirmedDependencyImpacts) = 0;
  virtual QCoro::Task<qint32> refreshMCPTools(QString serverId) = 0;
  // The tools of every server.
  virtual QCoro::Task<QList<MCPTool>> listMCPTools() = 0;
  virtual QCoro::Task<void> setMCPToolEnabled(QString toolId, bool enabled) = 0;

  // The node agent chooses the target system.
  virtual QCoro::Task<MCPMarketEntriesResult> listMCPMarketEntries(QString keyword, qint32 limit, qint32 offset) = 0;
  virtual QCoro::Task<MCPServerInstallPlan> prepareMCPServerInstall(QString marketId,
                                                                    std::optional<QString> targetOs = {}) = 0;
  // Echoes the plan's market id, target system and digest, with the user's approval.
  virtual QCoro::Task<MCPInstallResult> installMCPServer(MCPServerInstallPlan plan,
                                                         QList<MCPInstallSecretInput> secrets) = 0;
  virtual QCoro::Task<MCPServerUpgradePlan> prepareMCPServerUpgrade(QString marketId, QString serverId,
                                                                    std::optional<QString> targetOs = {}) = 0;
  virtual QCoro::Task<MCPInstallResult> upgradeMCPServer(MCPServerUpgradePlan plan,
                                                         QList<MCPInstallSecretInput> secrets) = 0;
  // Whether the node agent accepted the request to cancel.
  virtual QCoro::Task<bool> cancelMCPServerUpgrade(QString sessionId) = 0;

  virtual QCoro::Task<MCPInstallAuditsResult> listMCPInstallAudits(qint32 limit, qint32 offset) = 0;
  virtual QCoro::Task<WebSearchConfig> getWebSearchConfig() = 0;
  // The key goes only when the configuration holds one; a stored key is never cleared.
  virtual QCoro::Task<WebSearchConfig> setWebSearchConfig(WebSearchConfig config) = 0;
};

}  // namespace features::agent
