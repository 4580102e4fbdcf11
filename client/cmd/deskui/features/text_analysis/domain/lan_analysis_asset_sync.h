#pragma once

// The analysis asset sync of the LAN sharing facade as the tab and its state see it: compare the
// local assets of a space and language with one peer, pull one asset, or pull every asset of a
// scope from one or all eligible peers (pull-only: nothing is written to a peer). The manifests
// and events are plain copies of what the node agent sent; the views read them for the tab.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/async/stream.h"

namespace features::text_analysis {

enum class AnalysisAssetSyncScope { all, dictionaries, entities, relations };
enum class AnalysisSyncPolicy { mergeAppendOnly, rejectOlder, overwrite };

// The asset type numbers a scope covers; none for `all` (the request then names every type).
[[nodiscard]] QList<int> analysisAssetTypesOf(AnalysisAssetSyncScope scope);
// The name of an asset type; "文本分析资产" for one outside the table.
[[nodiscard]] QString assetTypeLabel(int type);

// Numbers are the wire's, kept as sent. A pull names the asset by this key exactly.
struct AnalysisAssetKey final {
  QString spaceId;
  int type = 0;
  QString language;
  QString assetId;
  int workerType = 0;
  QString modelId;
  bool operator==(const AnalysisAssetKey&) const = default;
};

struct AnalysisAssetManifest final {
  AnalysisAssetKey key;
  int format = 0;
  qint64 sizeBytes = 0;
  QString sha256;
  // Seconds since the Unix epoch; 0 or less is unknown.
  qint64 updatedAt = 0;
  qint64 version = 0;
  QString displayName;
  qint64 entryCount = 0;
  QString fileName;
  int chunkSizeBytes = 0;
  bool operator==(const AnalysisAssetManifest&) const = default;
};

class AnalysisAssetManifestView final {
 public:
  explicit AnalysisAssetManifestView(AnalysisAssetManifest manifest = {}) : manifest_(std::move(manifest)) {}
  [[nodiscard]] const AnalysisAssetManifest& manifest() const { return manifest_; }
  [[nodiscard]] QString stableKey() const;
  [[nodiscard]] int type() const { return manifest_.key.type; }
  [[nodiscard]] QString displayName() const;
  [[nodiscard]] bool hasOwnName() const { return !manifest_.displayName.isEmpty(); }
  [[nodiscard]] QString language() const;
  [[nodiscard]] qint64 entryCount() const { return manifest_.entryCount; }
  [[nodiscard]] qint64 sizeBytes() const { return manifest_.sizeBytes; }
  [[nodiscard]] QString formattedSize() const;
  [[nodiscard]] QString sha256() const { return manifest_.sha256; }
  [[nodiscard]] QString shortSha() const { return sha256().left(12); }
  bool operator==(const AnalysisAssetManifestView& other) const { return stableKey() == other.stableKey() && sha256() == other.sha256(); }

 private:
  AnalysisAssetManifest manifest_;
};

struct AnalysisAssetDiffView final {
  QList<AnalysisAssetManifestView> localOnly;
  QList<AnalysisAssetManifestView> remoteOnly;
  QList<AnalysisAssetManifestView> modified;
  [[nodiscard]] bool isClean() const { return localOnly.isEmpty() && remoteOnly.isEmpty() && modified.isEmpty(); }
  bool operator==(const AnalysisAssetDiffView&) const = default;
};

// The wire's numbers of the events that say an asset was written here, or left as it was by the policy.
inline constexpr int kAnalysisSyncEventAssetApplied = 3;
inline constexpr int kAnalysisSyncEventAssetSkipped = 7;

struct AnalysisSyncEvent final {
  // Its error reports a failure: a code that is neither unspecified nor success.
  bool failed = false;
  // The wire's number, kept as sent, and its enumeration name (empty for an unknown number).
  int type = 0;
  QString typeName;
  QString peerId;
  QString message;
  std::optional<AnalysisAssetManifest> asset;
  qint64 transferredBytes = 0;
  int completedPeers = 0;
  int totalPeers = 0;
  int completedAssets = 0;
  int totalAssets = 0;
  bool operator==(const AnalysisSyncEvent&) const = default;
};

class AnalysisSyncEventView final {
 public:
  explicit AnalysisSyncEventView(AnalysisSyncEvent event = {}) : event_(std::move(event)) {}
  [[nodiscard]] bool isError() const { return event_.failed; }
  [[nodiscard]] int type() const { return event_.type; }
  [[nodiscard]] bool isSkipped() const { return event_.type == kAnalysisSyncEventAssetSkipped; }
  [[nodiscard]] bool isApplied() const { return event_.type == kAnalysisSyncEventAssetApplied; }
  [[nodiscard]] QString peerId() const { return event_.peerId; }
  [[nodiscard]] QString message() const { return event_.message; }
  [[nodiscard]] QString assetLabel() const;
  [[nodiscard]] QString messageOrFallback() const;
  [[nodiscard]] QString progressText() const;
  [[nodiscard]] int completedPeers() const { return event_.completedPeers; }
  [[nodiscard]] int totalPeers() const { return event_.totalPeers; }
  [[nodiscard]] int completedAssets() const { return event_.completedAssets; }
  [[nodiscard]] int totalAssets() const { return event_.totalAssets; }
  [[nodiscard]] bool hasAsset() const { return event_.asset.has_value(); }
  [[nodiscard]] AnalysisAssetManifestView asset() const { return AnalysisAssetManifestView(event_.asset.value_or(AnalysisAssetManifest{})); }
  bool operator==(const AnalysisSyncEventView& other) const { return event_ == other.event_; }

 private:
  AnalysisSyncEvent event_;
};

struct AnalysisAssetApplyResult final {
  bool success = false;
};

class LanAnalysisAssetSyncClient {
 public:
  virtual ~LanAnalysisAssetSyncClient() = default;
  virtual QCoro::Task<AnalysisAssetDiffView> diffWithPeer(QString peerId, QString spaceId, QString language,
                                                         QList<int> assetTypes) = 0;
  virtual QCoro::Task<AnalysisAssetApplyResult> pullFromPeer(AnalysisAssetManifestView asset, QString peerId,
                                                             AnalysisSyncPolicy policy) = 0;
  // Events as they come; a transport failure arrives as the stream's error (unmapped).
  [[nodiscard]] virtual core::async::Stream<AnalysisSyncEventView> syncWithPeers(bool allEligible, QList<int> assetTypes,
                                                                                int concurrencyLimit, QString language,
                                                                                QStringList peerIds, AnalysisSyncPolicy policy,
                                                                                QString spaceId) = 0;
};

// The node agent's client (the data layer's).
[[nodiscard]] LanAnalysisAssetSyncClient& nodeAgentLanAnalysisAssetSyncClient();

}  // namespace features::text_analysis
