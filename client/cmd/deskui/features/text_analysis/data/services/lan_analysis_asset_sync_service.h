#pragma once

// The analysis asset sync of the LAN sharing facade: compare the local assets of a space and
// language with one peer, pull one asset, or pull every asset of a scope from one or all eligible
// peers (pull-only: nothing is written to a peer). The views over the answers live here too.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/async/stream.h"
#include "core/services/base_grpc_service.h"
#include "vantrel/facade/lan_share/analysis_asset_sync.pb.h"

namespace features::text_analysis {

enum class AnalysisAssetSyncScope { all, dictionaries, entities, relations };
enum class AnalysisSyncPolicy { mergeAppendOnly, rejectOlder, overwrite };

// The asset type numbers a scope covers; all eleven for `all` (never an empty list on the wire).
[[nodiscard]] QList<int> analysisAssetTypesOf(AnalysisAssetSyncScope scope);
[[nodiscard]] vantrel::facade::lan_share::AnalysisSyncConflictPolicy wirePolicyOf(AnalysisSyncPolicy policy);
// The name of an asset type; "文本分析资产" for one outside the table.
[[nodiscard]] QString assetTypeLabel(int type);

class AnalysisAssetManifestView final {
 public:
  explicit AnalysisAssetManifestView(vantrel::client::node_agent::sync::AnalysisAssetManifest manifest = {})
      : manifest_(std::move(manifest)) {}
  [[nodiscard]] const vantrel::client::node_agent::sync::AnalysisAssetManifest& manifest() const { return manifest_; }
  [[nodiscard]] QString stableKey() const;
  [[nodiscard]] int type() const { return manifest_.key().type(); }
  [[nodiscard]] QString displayName() const;
  [[nodiscard]] bool hasOwnName() const { return !manifest_.display_name().empty(); }
  [[nodiscard]] QString language() const;
  [[nodiscard]] qint64 entryCount() const { return manifest_.entry_count(); }
  [[nodiscard]] qint64 sizeBytes() const { return manifest_.size_bytes(); }
  [[nodiscard]] QString formattedSize() const;
  [[nodiscard]] QString sha256() const { return QString::fromStdString(manifest_.sha256()); }
  [[nodiscard]] QString shortSha() const { return sha256().left(12); }
  bool operator==(const AnalysisAssetManifestView& other) const { return stableKey() == other.stableKey() && sha256() == other.sha256(); }

 private:
  vantrel::client::node_agent::sync::AnalysisAssetManifest manifest_;
};

struct AnalysisAssetDiffView final {
  QList<AnalysisAssetManifestView> localOnly;
  QList<AnalysisAssetManifestView> remoteOnly;
  QList<AnalysisAssetManifestView> modified;
  [[nodiscard]] bool isClean() const { return localOnly.isEmpty() && remoteOnly.isEmpty() && modified.isEmpty(); }
  bool operator==(const AnalysisAssetDiffView&) const = default;
};

class AnalysisSyncEventView final {
 public:
  explicit AnalysisSyncEventView(vantrel::facade::lan_share::SyncAnalysisAssetsWithPeersEvent event = {})
      : event_(std::move(event)) {}
  [[nodiscard]] bool isError() const;
  [[nodiscard]] int type() const { return event_.type(); }
  [[nodiscard]] bool isSkipped() const;
  [[nodiscard]] QString peerId() const { return QString::fromStdString(event_.peer_id()); }
  [[nodiscard]] QString message() const { return QString::fromStdString(event_.message()); }
  [[nodiscard]] QString assetLabel() const;
  [[nodiscard]] QString messageOrFallback() const;
  [[nodiscard]] QString progressText() const;
  [[nodiscard]] int completedPeers() const { return event_.completed_peers(); }
  [[nodiscard]] int totalPeers() const { return event_.total_peers(); }
  [[nodiscard]] int completedAssets() const { return event_.completed_assets(); }
  [[nodiscard]] int totalAssets() const { return event_.total_assets(); }
  [[nodiscard]] bool hasAsset() const { return event_.has_asset(); }
  [[nodiscard]] AnalysisAssetManifestView asset() const { return AnalysisAssetManifestView(event_.asset()); }
  bool operator==(const AnalysisSyncEventView& other) const { return event_.SerializeAsString() == other.event_.SerializeAsString(); }

 private:
  vantrel::facade::lan_share::SyncAnalysisAssetsWithPeersEvent event_;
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

class LanAnalysisAssetSyncService final : public core::services::BaseGrpcService, public LanAnalysisAssetSyncClient {
 public:
  explicit LanAnalysisAssetSyncService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static LanAnalysisAssetSyncService& instance();

  QCoro::Task<AnalysisAssetDiffView> diffWithPeer(QString peerId, QString spaceId, QString language,
                                                 QList<int> assetTypes) override;
  QCoro::Task<AnalysisAssetApplyResult> pullFromPeer(AnalysisAssetManifestView asset, QString peerId,
                                                     AnalysisSyncPolicy policy) override;
  [[nodiscard]] core::async::Stream<AnalysisSyncEventView> syncWithPeers(bool allEligible, QList<int> assetTypes,
                                                                        int concurrencyLimit, QString language,
                                                                        QStringList peerIds, AnalysisSyncPolicy policy,
                                                                        QString spaceId) override;
};

}  // namespace features::text_analysis
