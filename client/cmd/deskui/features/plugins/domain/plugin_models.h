#pragma once

// The plugin manager's own models of the node agent's plugin answers. Screens and state holders
// work with these only; the data layer turns every protocol message into them. Enumerations
// that mirror a protocol enum keep its numbers, so an unknown number survives as itself.

#include "features/plugins/domain/model_snapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QHash>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace features::plugin_manager {

// The kind of a local plugin worker, the key of everything plugin-related.
enum class WorkerType : int {
  WORKER_TYPE_UNSPECIFIED = 0,
  WORKER_TYPE_DESKUI = 1,
  WORKER_TYPE_NODE_AGENT = 10,
  WORKER_TYPE_ANALYSIS = 20,
  WORKER_TYPE_EMBEDDING = 30,
  WORKER_TYPE_ASR = 40,
  WORKER_TYPE_TTS = 41,
  WORKER_TYPE_TEXT_EMBEDDING = 42,
  WORKER_TYPE_IMAGE_EMBEDDING = 43,
  WORKER_TYPE_TRANSLATION = 44,
  WORKER_TYPE_DIARIZATION = 45,
  WORKER_TYPE_RERANK = 46,
  WORKER_TYPE_LLM = 47,
  WORKER_TYPE_VLM = 48,
  WORKER_TYPE_IMAGE_OCR = 80,
  WORKER_TYPE_KB_SEARCH = 100,
};

// The value with that number; none for a number that names no worker type.
[[nodiscard]] std::optional<WorkerType> workerTypeValueOf(int number);
// The protocol name ("WORKER_TYPE_TEXT_EMBEDDING"); the number as text for an unknown one.
[[nodiscard]] QString workerTypeName(WorkerType type);

enum class PluginRunStatus { notInstalled, stopped, starting, connected, disconnected, silent, error, upgrading };
enum class PluginDevicePreference { automatic, cpuPreferred, gpuPreferred };
enum class PluginExecutionDevice { unknown, cpu, cuda, mps };
enum class PluginInstallLayerType { rootMetadata, host, module, runtime, overlay, model };
enum class PluginGPUAcceptanceStatus { unknown, accepted, revoked, invalidated };
enum class PluginRuntimeSelectionReason {
  unknown,
  acceleratorSelected,
  userPreferredCpu,
  acceleratorUnavailable,
  acceleratorIncompatible,
  acceleratorRuntimeNotInstalled,
  acceleratorFailure,
};
// The order decides icon and colour (by position); storage and network are never produced.
enum class PluginCategory { analysis, embedding, processing, ai, storage, network, utility };

// "PluginRunStatus.connected" and the like.
[[nodiscard]] QString enumText(PluginRunStatus value);
[[nodiscard]] QString enumText(PluginDevicePreference value);
[[nodiscard]] QString enumText(PluginExecutionDevice value);
[[nodiscard]] QString enumText(PluginInstallLayerType value);
[[nodiscard]] QString enumText(PluginGPUAcceptanceStatus value);
[[nodiscard]] QString enumText(PluginRuntimeSelectionReason value);
[[nodiscard]] QString enumText(PluginCategory value);

struct PluginCategoryX final {
  [[nodiscard]] static PluginCategory fromWorkerType(WorkerType type);
};

// The market's protocol enumerations, as numbers.
enum class PluginCatalogScope : int { PLUGIN_CATALOG_SCOPE_UNSPECIFIED = 0, PLUGIN_CATALOG_SCOPE_V1_OFFICIAL = 1 };
enum class PluginSupportTier : int {
  PLUGIN_SUPPORT_TIER_UNSPECIFIED = 0,
  PLUGIN_SUPPORT_TIER_V1_REQUIRED = 1,
  PLUGIN_SUPPORT_TIER_OPTIONAL = 2,
};
enum class PluginInstallability : int {
  PLUGIN_INSTALLABILITY_UNSPECIFIED = 0,
  PLUGIN_INSTALLABILITY_INSTALLABLE = 1,
  PLUGIN_INSTALLABILITY_ARTIFACT_MISSING = 2,
  PLUGIN_INSTALLABILITY_ARTIFACT_INVALID = 3,
  PLUGIN_INSTALLABILITY_TARGET_UNSUPPORTED = 4,
};

struct PluginInfo final {
  QString pluginId;
  WorkerType workerType = WorkerType::WORKER_TYPE_UNSPECIFIED;
  QString name;
  QString description;
  QString version;
  QString author;
  QStringList tags;
  PluginCategory category = PluginCategory::utility;
  bool operator==(const PluginInfo&) const = default;
};

// "1023 B", "1.0 KB", "1024.0 MB", "1.00 GB"; negative sizes as bytes.
[[nodiscard]] QString formatPluginPackageSize(std::int64_t bytes);

struct MarketPlugin final {
  PluginInfo info;
  std::int64_t downloadCount = 0;
  double rating = 0;
  int ratingCount = 0;
  std::int64_t packageSize = 0;
  bool installed = false;
  std::optional<QString> installedVersion;
  bool updateAvailable = false;
  std::optional<QString> changelog;
  PluginCatalogScope catalogScope = PluginCatalogScope::PLUGIN_CATALOG_SCOPE_UNSPECIFIED;
  PluginSupportTier supportTier = PluginSupportTier::PLUGIN_SUPPORT_TIER_UNSPECIFIED;
  QString canonicalPluginId;
  WorkerType canonicalWorkerType = WorkerType::WORKER_TYPE_UNSPECIFIED;
  QString canonicalVersion;
  PluginInstallability installability = PluginInstallability::PLUGIN_INSTALLABILITY_UNSPECIFIED;

  [[nodiscard]] QString formattedPackageSize() const { return formatPluginPackageSize(packageSize); }
  bool operator==(const MarketPlugin&) const = default;
};

struct InstalledPlugin final {
  PluginInfo info;
  QDateTime installedAt;
  std::optional<QDateTime> updatedAt;
  PluginRunStatus status = PluginRunStatus::stopped;
  bool updateAvailable = false;
  std::optional<QString> availableVersion;
  bool autoStart = false;
  bool enabled = false;

  [[nodiscard]] InstalledPlugin copyWith(PluginRunStatus next) const {
    InstalledPlugin copy = *this;
    copy.status = next;
    return copy;
  }
  bool operator==(const InstalledPlugin&) const = default;
};

struct PluginRuntimeStatus final {
  PluginRunStatus status = PluginRunStatus::stopped;
  // Never the node agent's own text: the public message of an unknown failure.
  std::optional<QString> errorMessage;
  PluginDevicePreference devicePreference = PluginDevicePreference::automatic;
  PluginExecutionDevice executionDevice = PluginExecutionDevice::unknown;
  std::optional<QString> runtimeId;
  bool degraded = false;
  PluginRuntimeSelectionReason runtimeSelectionReason = PluginRuntimeSelectionReason::unknown;
  QList<ModelSnapshot> models;
  bool operator==(const PluginRuntimeStatus&) const = default;
};

struct PluginInstallPlanLayer final {
  PluginInstallLayerType layerType = PluginInstallLayerType::rootMetadata;
  QString layerId;
  std::int64_t downloadBytes = 0;
  bool alreadyInstalled = false;
  PluginExecutionDevice executionDevice = PluginExecutionDevice::unknown;
  QString sharedArchiveWithLayerId;
  bool operator==(const PluginInstallPlanLayer&) const = default;
};

struct PluginGPUAcceptedLayer final {
  PluginInstallLayerType layerType = PluginInstallLayerType::runtime;
  QString layerId;
  QString reviewSubjectSha256;
  bool operator==(const PluginGPUAcceptedLayer&) const = default;
};

struct PluginGPUInstallAcceptance final {
  QString userId;
  QString agreementVersion;
  QString agreementSha256;
  QString releaseChannel;
  QString releaseId;
  QString packageIndexSha256;
  QString noticesSubjectSha256;
  QString planSha256;
  bool acceptanceRequired = false;
  QList<PluginGPUAcceptedLayer> nvidiaLayers;
  bool operator==(const PluginGPUInstallAcceptance&) const = default;
};

struct PluginInstallPlan final {
  QList<PluginInstallPlanLayer> layers;
  std::int64_t totalDownloadBytes = 0;
  std::int64_t incrementalDownloadBytes = 0;
  bool modelDownloadSizeKnown = false;
  std::int64_t modelDownloadBytes = 0;
  QString selectedRuntimeId;
  PluginExecutionDevice plannedExecutionDevice = PluginExecutionDevice::unknown;
  PluginRuntimeSelectionReason runtimeSelectionReason = PluginRuntimeSelectionReason::unknown;
  bool degraded = false;
  std::optional<PluginGPUInstallAcceptance> gpuAcceptance;
  bool operator==(const PluginInstallPlan&) const = default;
};

struct PluginGPUAcceptanceAuditRecord final {
  QString acceptanceId;
  QString pluginId;
  QString pluginVersion;
  QString agreementId;
  QString agreementVersion;
  QString agreementSha256;
  QString releaseChannel;
  QString releaseId;
  QString packageIndexSha256;
  QString rootPackageSha256;
  QString noticesSubjectSha256;
  QString planSha256;
  PluginGPUAcceptanceStatus status = PluginGPUAcceptanceStatus::unknown;
  QString stateReason;
  std::optional<QDateTime> acceptedAt;
  bool operator==(const PluginGPUAcceptanceAuditRecord&) const = default;
};

// The user's answer to the GPU runtime agreement, sent with the install.
struct PluginGPUInstallConfirmation final {
  QString userId;
  QString planSha256;
  QString agreementSha256;
  bool agreeAndDownload = false;
  QString requestId;
  bool operator==(const PluginGPUInstallConfirmation&) const = default;
};

struct PluginDependency final {
  WorkerType workerType = WorkerType::WORKER_TYPE_UNSPECIFIED;
  QString versionRequirement;
  bool operator==(const PluginDependency&) const = default;
};

struct MarketPluginDetails final {
  MarketPlugin plugin;
  QString readme;
  QList<PluginDependency> dependencies;
  bool operator==(const MarketPluginDetails&) const = default;
};

// One entry of the installed list as the node agent listed it; hasInfo false: the entry came
// without plugin information and so without a worker type.
struct ListedInstalledPlugin final {
  InstalledPlugin plugin;
  bool hasInfo = true;
  bool operator==(const ListedInstalledPlugin&) const = default;
};

// One event of the status watch, reduced to what the watcher uses.
struct PluginStatusChange final {
  WorkerType workerType = WorkerType::WORKER_TYPE_UNSPECIFIED;
  PluginRunStatus currentStatus = PluginRunStatus::stopped;
  bool connectedEvent = false;
};

// One progress message of an install; failureMessage: the message reported a failure, with the
// error's public text.
struct PluginInstallProgress final {
  int progress = 0;
  QString message;
  bool completed = false;
  std::optional<QString> failureMessage;
};

// The answer of a control, uninstall or preference call: success, the node agent's message and,
// when the answer's error reports a failure, that error's public text.
struct PluginOperationAnswer final {
  bool success = false;
  QString message;
  std::optional<QString> reportedFailure;
  QString activeVersion;  // rollback only
  // Device preference only: the one now in force, none when the answer names none.
  std::optional<PluginDevicePreference> preference;
};

struct V1OfficialPluginIdentity final {
  const char* pluginId;
  WorkerType workerType;
};
inline constexpr V1OfficialPluginIdentity v1OfficialPluginIdentities[] = {
    {"text_embedding", WorkerType::WORKER_TYPE_TEXT_EMBEDDING},
    {"rerank", WorkerType::WORKER_TYPE_RERANK},
};

class V1OfficialPluginCatalogException final : public std::runtime_error {
 public:
  V1OfficialPluginCatalogException(QStringList missing, QStringList conflicting);
  [[nodiscard]] const QStringList& missing() const { return missing_; }
  [[nodiscard]] const QStringList& conflicting() const { return conflicting_; }
  // "V1OfficialPluginCatalogException(missing=a,b, conflicting=c)".
  [[nodiscard]] QString text() const;

 private:
  QStringList missing_;
  QStringList conflicting_;
};

[[nodiscard]] bool isV1OfficialPlugin(const MarketPlugin& plugin);
// The official entries in identity order; throws V1OfficialPluginCatalogException when one is
// missing or any rival shares an official id or worker type.
[[nodiscard]] QList<MarketPlugin> projectV1OfficialMarketPlugins(const QList<MarketPlugin>& catalogue);
// Without every entry of an official id or an official worker type.
[[nodiscard]] QList<MarketPlugin> experimentalMarketPlugins(const QList<MarketPlugin>& catalogue);
// The official view's client-side search over name, id, description and tags.
[[nodiscard]] QList<MarketPlugin> filterOfficialPlugins(const QList<MarketPlugin>& plugins, const QString& search);

// Connected first, then starting, then the rest; equal ranks by name in code-unit order.
[[nodiscard]] QList<InstalledPlugin> sortInstalledPlugins(QList<InstalledPlugin> plugins);
// Running: connected or silent.
[[nodiscard]] bool isRunning(PluginRunStatus status);

// The control area of an installed card for a status.
struct PluginControlButtons final {
  bool rollback = false;
  bool restart = false;
  enum class Last { none, start, stop, progress } last = Last::none;
  bool operator==(const PluginControlButtons&) const = default;
};
[[nodiscard]] PluginControlButtons controlButtonsFor(PluginRunStatus status);

// What the runtime repair button does for a fallback reason.
enum class PluginRepairRoute { switchToAutomatic, installGpuRuntime, openGpuEnvironment };
[[nodiscard]] PluginRepairRoute repairRouteFor(PluginRuntimeSelectionReason reason);
// The market entry that the GPU runtime repair installs from: the installed plugin's
// information, installed at its version, every market figure empty.
[[nodiscard]] MarketPlugin repairMarketEntry(const InstalledPlugin& plugin);

// "gpu-install-<µs>-<first 12 characters of the plan digest>", "gpu-revoke-<µs>-<acceptance id>".
[[nodiscard]] QString gpuInstallRequestId(std::int64_t nowMicros, const QString& planSha256);
[[nodiscard]] QString gpuRevokeRequestId(std::int64_t nowMicros, const QString& acceptanceId);
// None without GPU terms; otherwise the plan's digests, agreement only when the plan asks for it.
[[nodiscard]] std::optional<PluginGPUInstallConfirmation> gpuInstallConfirmationFor(const PluginInstallPlan& plan,
                                                                                     bool consent,
                                                                                     std::int64_t nowMicros);
// The install button: a loaded plan, and consent where the plan requires it.
[[nodiscard]] bool installAllowed(const std::optional<PluginInstallPlan>& plan, bool loading, bool failed,
                                  bool consent);

// "999", "1.5K", "1000.0K", "2.3M": rounded, one decimal.
[[nodiscard]] QString formatDownloadCount(std::int64_t count);

// The market's catalogue-integrity failure text lists missing then conflicting ids, each once.
[[nodiscard]] QStringList catalogueProblemIds(const V1OfficialPluginCatalogException& failure);

}  // namespace features::plugin_manager
