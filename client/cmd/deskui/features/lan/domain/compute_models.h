#pragma once

// Compute sharing as the screens read it: the nodes of the space with their load and plugins, the
// model pool, the scheduler's explanation for one model, and the receipt audit log.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace features::lan_sharing {

// Model status, cost domain and schedule reason travel as their wire names and numbers.
inline constexpr char kPaidRemoteCostDomain[] = "COMPUTE_COST_DOMAIN_PAID_REMOTE_PROVIDER";
inline constexpr int kScheduleReasonAccepted = 1;

struct ComputeGpuInfo final {
  QString name;
  std::int64_t memoryTotalMb = 0;
  std::int64_t memoryFreeMb = 0;
  double usagePercent = 0;
  bool available = false;
  QString backend = QStringLiteral("none");
  bool operator==(const ComputeGpuInfo&) const = default;
};

struct ComputeHardwareStatus final {
  bool hasMemory = false;
  bool hasCpu = false;  // also when only memory is reported: a CPU load of 0 is absent from the wire
  std::int64_t memoryTotalMb = 0;
  std::int64_t memoryFreeMb = 0;
  double cpuUsagePercent = 0;
  std::int64_t diskFreeMb = 0;
  ComputeGpuInfo gpu;
  bool operator==(const ComputeHardwareStatus&) const = default;
};

struct ComputeModelState final {
  QString modelId;
  QString status;  // the ModelStatus name, e.g. "MODEL_STATUS_RUNNING"
  int availableSlots = 0;
  int maxConcurrency = 0;
  int queueSize = 0;
  double avgLatencyMs = 0;
  int idleSeconds = 0;
  [[nodiscard]] bool isRunning() const { return status.contains(QStringLiteral("RUNNING")); }
  bool operator==(const ComputeModelState&) const = default;
};

struct ComputePluginInfo final {
  QString pluginId;
  QString pluginType;
  ComputeModelState state;
  bool operator==(const ComputePluginInfo&) const = default;
};

struct ComputeNodeInfo final {
  QString nodeId;
  QString displayName;  // the node id when the node gave none
  QString address;
  bool online = false;
  ComputeHardwareStatus hardware;
  bool allowRemoteInfer = false;
  QList<ComputePluginInfo> plugins;

  [[nodiscard]] QString shortId() const { return nodeId.size() <= 8 ? nodeId : nodeId.left(8); }
  [[nodiscard]] QString hostLabel() const;
  [[nodiscard]] QString displayNameWithAddress() const;
  [[nodiscard]] int runningPluginCount() const;
  // Ids, names, address, host, GPU name and back end, and each plugin's id, type and model.
  [[nodiscard]] bool matchesSearch(const QString& query) const;
  bool operator==(const ComputeNodeInfo&) const = default;
};

struct ComputeModelReplicaInfo final {
  QString nodeId;
  QStringList deviceIds;
  bool operator==(const ComputeModelReplicaInfo&) const = default;
};

struct ComputeModelPoolInfo final {
  QString modelId;
  int workerType = 0;
  QString costDomain;  // the wire name
  int costDomainValue = 0;
  int totalReplicas = 0;
  int runningReplicas = 0;
  QList<ComputeModelReplicaInfo> replicas;

  // Worker type, model id and cost domain identify a pool entry.
  [[nodiscard]] bool sameModel(const ComputeModelPoolInfo& o) const {
    return workerType == o.workerType && modelId == o.modelId && costDomainValue == o.costDomainValue;
  }
  [[nodiscard]] bool isPaidRemote() const { return costDomain == QLatin1String(kPaidRemoteCostDomain); }
  bool operator==(const ComputeModelPoolInfo&) const = default;
};

struct ComputeStatus final {
  bool enabled = false;
  std::optional<ComputeNodeInfo> localNode;
  QList<ComputeNodeInfo> remoteNodes;
  QList<ComputeModelPoolInfo> modelPool;

  // What a failed watch attempt stands for: sharing off, nothing known.
  [[nodiscard]] static ComputeStatus empty() { return {}; }
  [[nodiscard]] QList<ComputeNodeInfo> onlineNeighbours() const;
  bool operator==(const ComputeStatus&) const = default;
};

struct ComputeStatusEvent final {
  std::optional<ComputeStatus> status;  // none for a keep-alive or a change notice
};

struct ComputeScheduleReasonCount final {
  int reason = 0;
  QString reasonName;
  int count = 0;
};

struct ComputeScheduleExplanation final {
  QStringList decisions;  // display names
  QStringList candidates;
  QList<ComputeScheduleReasonCount> reasonCounts;

  // The ACCEPTED count, else the number of candidates.
  [[nodiscard]] int acceptedCount() const;
  // Decisions minus accepted; not clamped.
  [[nodiscard]] int rejectedCount() const { return static_cast<int>(decisions.size()) - acceptedCount(); }
};

// ---- The receipt audit

enum class LanComputeReceiptVerification { providerSignatureValid, providerSignatureInvalid, unknown };
[[nodiscard]] LanComputeReceiptVerification receiptVerificationFromWire(int value);
// "providerSignatureValid", "providerSignatureInvalid" or "unknown".
[[nodiscard]] QString receiptVerificationName(LanComputeReceiptVerification verification);

struct LanComputeReceiptAuditRecord final {
  QString executionId;
  QString reservationId;
  QString consumerUid;
  QString consumerNodeId;
  QString providerNodeId;
  QString spaceId;
  QString pluginId;
  QString instanceId;
  QString workerTypeName;  // e.g. "WORKER_TYPE_LLM"
  QString modelId;
  QString revision;
  QString precision;
  QString quantization;
  QString runtime;
  QString runtimeVersion;
  QByteArray modelAssetsSha256;
  QString replicaId;
  QStringList deviceIds;
  QByteArray requestSha256;
  QByteArray responseSha256;
  std::int64_t requestBytes = 0;
  std::int64_t responseBytes = 0;
  std::int64_t startedAtUnixMs = 0;
  std::int64_t completedAtUnixMs = 0;
  std::int64_t recordedAtUnixMs = 0;
  bool succeeded = false;
  QString failureCode;
  QByteArray providerCertificateSha256;
  QString providerSignatureAlgorithm;
  LanComputeReceiptVerification verification = LanComputeReceiptVerification::unknown;

  // Completion minus start, clamped to 0 … 2^31.
  [[nodiscard]] std::int64_t durationMs() const;
  bool operator==(const LanComputeReceiptAuditRecord&) const = default;
};

struct LanComputeReceiptAuditPage final {
  QString spaceId;
  QList<LanComputeReceiptAuditRecord> records;
  bool hasMore = false;
};

inline constexpr int kComputeAuditPageSize = 50;

struct LanComputeAuditState final {
  QString spaceId;
  QList<LanComputeReceiptAuditRecord> records;
  bool hasMore = false;
  bool isLoadingMore = false;
  QString loadMoreError;
  bool operator==(const LanComputeAuditState&) const = default;
};

enum class AuditOutcomeFilter { all, succeeded, failed };
[[nodiscard]] bool auditRecordMatches(const LanComputeReceiptAuditRecord& record, AuditOutcomeFilter filter,
                                      const QString& query);
// Up to 16 characters whole, else the first 8, "…" and the last 6.
[[nodiscard]] QString auditShortId(const QString& id);
// "—" for an empty list, else lower-case hex without separators.
[[nodiscard]] QString auditHex(const QByteArray& bytes);
// "—" below 1, else local time "yyyy-MM-dd HH:mm:ss" (with ".zzz" when withMillis).
[[nodiscard]] QString formatAuditTime(std::int64_t unixMs, bool withMillis = false);
// The worker type's name without "WORKER_TYPE_".
[[nodiscard]] QString auditWorkerTypeLabel(const QString& workerTypeName);
// The nineteen key=value lines of the diagnostic summary.
[[nodiscard]] QString auditDiagnosticSummary(const LanComputeReceiptAuditRecord& record);

}  // namespace features::lan_sharing
