#pragma once

// Watched folders of a knowledge base, in the client's own types, and the gateway of the
// directory watch service. The enumerations keep the protocol's order, so a known wire number is
// the member's position; unknown numbers read as unspecified.

#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace features::knowledge_base {

enum class StorageLocationKind { unspecified, localFixed, localRemovable, networkMount, cloudSyncFolder, virtualFilesystem, unknown };
enum class WatchCapability { unspecified, nativeEvents, providerEvents, manualReconciliation };
enum class DetectionConfidence { unspecified, low, medium, high };
enum class WatchReliability { unspecified, reliable, bestEffort, unreliable, unavailable };
enum class DirectorySyncMode { unspecified, automatic, nativeEvents, providerEvents, localEventsOnly, hybrid, manual };
enum class DirectorySyncHealth { unspecified, starting, healthy, degraded, suspended, unavailable, failed };
enum class DirectorySyncFailureReason {
  unspecified,
  pathMissing,
  permissionDenied,
  nativeEventsUnavailable,
  providerEventsUnavailable,
  mountDisconnected,
  eventOverflow,
  pathEscaped,
  queueLimitExceeded,
  reconciliationFailed,
};

struct DirectoryStorageDetection final {
  StorageLocationKind locationKind = StorageLocationKind::unspecified;
  DetectionConfidence confidence = DetectionConfidence::unspecified;
  QList<WatchCapability> capabilities;
  WatchReliability nativeEventReliability = WatchReliability::unspecified;
  DirectorySyncMode recommendedMode = DirectorySyncMode::unspecified;

  bool operator==(const DirectoryStorageDetection&) const = default;
};

struct KnowledgeDirectoryWatch final {
  QString watchId;
  QString knowledgeBaseId;
  QString directoryPath;
  std::optional<DirectoryStorageDetection> detection;
  DirectorySyncMode syncMode = DirectorySyncMode::unspecified;
  DirectorySyncHealth health = DirectorySyncHealth::unspecified;
  DirectorySyncFailureReason failureReason = DirectorySyncFailureReason::unspecified;
  bool deleteMissingFiles = false;
  quint64 version = 0;
  int pendingEventCount = 0;
  std::optional<QDateTime> lastEventAt;
  std::optional<QDateTime> lastSuccessfulSyncAt;

  bool operator==(const KnowledgeDirectoryWatch&) const = default;
};

// The modes a user may choose for a folder with these capabilities, in the order offered:
// native, provider, local-only, hybrid, manual (manual always).
[[nodiscard]] QList<DirectorySyncMode> offeredSyncModes(const DirectoryStorageDetection& detection);

// Every new watch gets these limits; the user chooses only whether missing files are removed.
inline constexpr quint64 kWatchMaximumFileBytes = 536870912;
inline constexpr int kWatchMaximumDirectoryDepth = 32;
inline constexpr int kWatchMaximumPendingEvents = 2048;
inline constexpr int kWatchWriteStabilityMilliseconds = 750;

class KBDirectoryWatchGateway {
 public:
  virtual ~KBDirectoryWatchGateway() = default;
  // Every page of the knowledge base's watches.
  virtual QCoro::Task<QList<KnowledgeDirectoryWatch>> list(QString knowledgeBaseId) = 0;
  // A new watch with a fresh request id; failures as every knowledge gateway's.
  virtual QCoro::Task<KnowledgeDirectoryWatch> put(bool deleteMissingFiles, QString knowledgeBaseId,
                                                   DirectorySyncMode mode, QString directoryPath) = 0;
  virtual QCoro::Task<DirectoryStorageDetection> detect(QString directoryPath) = 0;
  virtual QCoro::Task<void> remove(QString watchId, quint64 expectedVersion) = 0;
  virtual QCoro::Task<KnowledgeDirectoryWatch> reconcile(QString watchId, quint64 expectedVersion) = 0;
};

[[nodiscard]] std::shared_ptr<KBDirectoryWatchGateway> makeGrpcKBDirectoryWatchGateway();

extern const core::state::Provider<std::shared_ptr<KBDirectoryWatchGateway>> kbDirectoryWatchGatewayProvider;

// The state of the directory synchronisation dialog of one knowledge base and its load and save
// steps; the dialog redraws on onChanged. Results that arrive after dispose() are dropped.
class DirectorySyncState final {
 public:
  DirectorySyncState(QString knowledgeBaseId, std::shared_ptr<KBDirectoryWatchGateway> gateway)
      : knowledgeBaseId_(std::move(knowledgeBaseId)), gateway_(std::move(gateway)),
        alive_(std::make_shared<bool>(true)) {}
  ~DirectorySyncState() { dispose(); }

  void dispose() { *alive_ = false; }

  QString path;
  std::optional<DirectoryStorageDetection> detection;
  DirectorySyncMode mode = DirectorySyncMode::automatic;
  bool deleteMissingFiles = false;
  bool busy = false;
  std::optional<QString> errorText;
  QList<KnowledgeDirectoryWatch> watches;
  std::function<void()> onChanged;

  // Save is offered only with a detection and a path, while nothing runs.
  [[nodiscard]] bool canSave() const { return !busy && detection.has_value() && !path.trimmed().isEmpty(); }

  // A failure keeps the last list and shows its public message; an earlier message stays.
  QCoro::Task<void> load();
  // Nothing for a blank path. Success empties the path, drops the detection and reloads;
  // a failure keeps both so that the user can try again.
  QCoro::Task<void> save();

 private:
  void changed() {
    if (onChanged) onChanged();
  }

  QString knowledgeBaseId_;
  std::shared_ptr<KBDirectoryWatchGateway> gateway_;
  std::shared_ptr<bool> alive_;
};

}  // namespace features::knowledge_base
