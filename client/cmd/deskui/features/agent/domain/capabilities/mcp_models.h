#pragma once

// The node agent's MCP servers and their tools, the MCP market with its install and upgrade
// plans, the install audit and the web-search configuration. Client records, apart from the
// wire messages of the same names; unset wire fields read as their defaults, lists keep the
// node agent's order and times are UTC.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::agent {

struct MCPServer final {
  QString serverId;
  QString name;
  // "stdio", "sse" or "streamable_http".
  QString transportType;
  // The command path for stdio, the endpoint URL otherwise.
  QString endpoint;
  // The key itself never comes back.
  bool hasApiKey = false;
  QStringList args;
  bool isEnabled = false;
  qint32 toolCount = 0;

  bool operator==(const MCPServer&) const = default;
};

struct MCPTool final {
  QString toolId;
  QString serverId;
  QString serverName;
  QString name;
  QString description;
  // Exactly as the node agent sends it.
  QString parameters;
  bool isEnabled = false;
  std::optional<QDateTime> updatedAt;

  bool operator==(const MCPTool&) const = default;

  [[nodiscard]] MCPTool copyWith(bool enabled) const {
    MCPTool copy = *this;
    copy.isEnabled = enabled;
    return copy;
  }
};

// One environment variable or HTTP header of a server.
struct MCPConfigValue final {
  QString key;
  QString value;

  bool operator==(const MCPConfigValue&) const = default;
};

// The market enums read unknown wire numbers as unspecified; positions equal wire values.
enum class MCPMarketTransportType { unspecified, stdio, sse, streamableHttp };
enum class MCPMarketRuntimeType { unspecified, node, python, uvx, remoteHttp, custom };
enum class MCPMarketPackageManagerType { unspecified, none, npm, pip };
enum class MCPMarketTrustLevel { unspecified, community, verified, official };
enum class MCPMarketRiskFlag {
  unspecified,
  executesLocalProcess,
  requiresApiKey,
  requiresFilesystem,
  requiresNetwork,
  unknown,
};
enum class MCPInstallFilesystemAccess { unspecified, none, workspaceReadWrite, hostUser };
enum class MCPInstallNetworkAccess { unspecified, none, declaredHosts, unrestricted };

[[nodiscard]] MCPMarketTransportType mcpMarketTransportTypeFromWire(int wire);
[[nodiscard]] MCPMarketRuntimeType mcpMarketRuntimeTypeFromWire(int wire);
[[nodiscard]] MCPMarketPackageManagerType mcpMarketPackageManagerTypeFromWire(int wire);
[[nodiscard]] MCPMarketTrustLevel mcpMarketTrustLevelFromWire(int wire);
[[nodiscard]] MCPMarketRiskFlag mcpMarketRiskFlagFromWire(int wire);
[[nodiscard]] MCPInstallFilesystemAccess mcpInstallFilesystemAccessFromWire(int wire);
[[nodiscard]] MCPInstallNetworkAccess mcpInstallNetworkAccessFromWire(int wire);

struct MCPMarketPlatformInstallTemplate final {
  QString endpointTemplate;

  bool operator==(const MCPMarketPlatformInstallTemplate&) const = default;
};

struct MCPMarketInstallManifest final {
  MCPMarketTransportType transportType = MCPMarketTransportType::unspecified;
  QString endpointTemplate;
  std::optional<MCPMarketPlatformInstallTemplate> darwinTemplate;
  std::optional<MCPMarketPlatformInstallTemplate> linuxTemplate;
  std::optional<MCPMarketPlatformInstallTemplate> windowsTemplate;

  bool operator==(const MCPMarketInstallManifest&) const = default;
};

struct MCPMarketEntry final {
  QString marketId;
  // May be empty: then the node agent chooses.
  QString targetOs;
  QString sourceName;
  QString displayName;
  QString description;
  QStringList tags;
  QString iconUrl;
  bool official = false;
  bool hosted = false;
  QList<MCPMarketTransportType> transportTypes;
  std::optional<MCPMarketInstallManifest> installManifest;

  bool operator==(const MCPMarketEntry&) const = default;
};

struct MCPMarketEntriesResult final {
  QList<MCPMarketEntry> entries;
  // The node agent's count of matching entries, which may exceed the entries of the page.
  qint32 total = 0;
  QString targetOs;
  std::optional<QDateTime> lastSyncedAt;
  // Empty, or what went wrong in the last synchronisation with the market sources.
  QString lastError;

  bool operator==(const MCPMarketEntriesResult&) const = default;
};

struct MCPInstallDependencyPreview final {
  MCPMarketRuntimeType runtime = MCPMarketRuntimeType::unspecified;
  MCPMarketPackageManagerType packageManager = MCPMarketPackageManagerType::unspecified;
  QString packageName;
  QString packageVersion;
  bool mayDownloadPackages = false;

  bool operator==(const MCPInstallDependencyPreview&) const = default;
};

struct MCPInstallPermissionPreview final {
  bool startsLocalProcess = false;
  QStringList executableNames;
  QStringList networkHosts;
  MCPInstallFilesystemAccess filesystemAccess = MCPInstallFilesystemAccess::unspecified;
  QStringList secretKeys;
  MCPInstallNetworkAccess networkAccess = MCPInstallNetworkAccess::unspecified;

  bool operator==(const MCPInstallPermissionPreview&) const = default;
};

struct MCPInstallConfigurationPreview final {
  MCPMarketTransportType transportType = MCPMarketTransportType::unspecified;
  QString endpoint;
  QStringList args;
  QStringList envKeys;
  QStringList headerKeys;

  bool operator==(const MCPInstallConfigurationPreview&) const = default;
};

struct MCPMarketRequiredSecret final {
  QString key;
  QString label;
  QString description;
  bool required = false;

  bool operator==(const MCPMarketRequiredSecret&) const = default;
};

struct MCPMarketToolPreview final {
  QString name;

  bool operator==(const MCPMarketToolPreview&) const = default;
};

// What an install will do, for the user to review. The digest is the node agent's and is sent
// back unchanged; the client neither checks nor computes it.
struct MCPServerInstallPlan final {
  QString marketId;
  QString targetOs;
  QString targetArch;
  QByteArray planDigest;
  QString displayName;
  QString sourceName;
  MCPMarketTrustLevel trustLevel = MCPMarketTrustLevel::unspecified;
  QList<MCPMarketRiskFlag> riskFlags;
  MCPInstallDependencyPreview dependency;
  MCPInstallPermissionPreview permissions;
  MCPInstallConfigurationPreview configuration;
  QList<MCPMarketRequiredSecret> requiredSecrets;
  QList<MCPMarketToolPreview> toolPreview;
  std::optional<QDateTime> expiresAt;

  bool operator==(const MCPServerInstallPlan&) const = default;
};

struct MCPServerUpgradePlan final {
  QString sessionId;
  QString serverId;
  QByteArray upgradeDigest;
  MCPServerInstallPlan targetPlan;

  bool operator==(const MCPServerUpgradePlan&) const = default;
};

// The value the user typed for one required secret. It goes to the node agent once and is
// never kept: the gateway wipes its request copy after the call.
struct MCPInstallSecretInput final {
  QString key;
  QString value;

  bool operator==(const MCPInstallSecretInput&) const = default;
};

struct MCPInstallResult final {
  qint32 toolsDiscovered = 0;

  bool operator==(const MCPInstallResult&) const = default;
};

enum class MCPInstallAuditOperation { unspecified, install, upgrade };
enum class MCPInstallAuditOutcome { unspecified, succeeded, rejected, rolledBack, idempotent, cancelled };
enum class MCPInstallAuditReason {
  unspecified,
  none,
  userNotApproved,
  marketEntryUnavailable,
  invalidPlan,
  planChanged,
  secretInputInvalid,
  configurationConflict,
  persistenceFailed,
  toolDiscoveryFailed,
  requiredToolMissing,
  operationCancelled,
};
[[nodiscard]] MCPInstallAuditOperation mcpInstallAuditOperationFromWire(int wire);
[[nodiscard]] MCPInstallAuditOutcome mcpInstallAuditOutcomeFromWire(int wire);
[[nodiscard]] MCPInstallAuditReason mcpInstallAuditReasonFromWire(int wire);

struct MCPInstallAuditRecord final {
  QString auditId;
  QString marketId;
  MCPInstallAuditOutcome outcome = MCPInstallAuditOutcome::unspecified;
  MCPInstallAuditReason reason = MCPInstallAuditReason::unspecified;
  QString serverId;
  qint32 toolsDiscovered = 0;
  std::optional<QDateTime> createdAt;
  MCPInstallAuditOperation operation = MCPInstallAuditOperation::unspecified;

  bool operator==(const MCPInstallAuditRecord&) const = default;
};

struct MCPInstallAuditsResult final {
  QList<MCPInstallAuditRecord> records;
  qint32 total = 0;

  bool operator==(const MCPInstallAuditsResult&) const = default;
};

// Maps both ways; unspecified is wire 0.
enum class WebSearchProviderType { unspecified, bing, brave, tavily, duckduckgo, custom };
[[nodiscard]] WebSearchProviderType webSearchProviderTypeFromWire(int wire);

struct WebSearchConfig final {
  WebSearchProviderType provider = WebSearchProviderType::duckduckgo;
  // A key to store; always empty in a configuration read from the node agent, which only says
  // whether it holds one.
  QString apiKey;
  bool hasApiKey = false;
  QString endpointUrl;
  QString httpMethod = QStringLiteral("GET");
  int maxResults = 5;
  bool enabled = false;

  bool operator==(const WebSearchConfig&) const = default;

  // Everything given replaced; hasApiKey always kept.
  struct Changes final {
    std::optional<WebSearchProviderType> provider;
    std::optional<QString> apiKey;
    std::optional<QString> endpointUrl;
    std::optional<QString> httpMethod;
    std::optional<int> maxResults;
    std::optional<bool> enabled;
  };
  [[nodiscard]] WebSearchConfig copyWith(const Changes& changes) const;
};

}  // namespace features::agent
