/*
 * Declares the gRPC side of the asset sync: callers work through the domain's client interface,
 * and the overrides answer with a task or a stream instead of a plain value.
 */
#pragma once

// The node agent's analysis asset sync of the LAN sharing facade (see the domain's client).

#include "core/services/base_grpc_service.h"
#include "features/text_analysis/domain/lan_analysis_asset_sync.h"

namespace features::text_analysis {

class LanAnalysisAssetSyncService final : public core::services::BaseGrpcService, public LanAnalysisAssetSyncClient {
 public:
  explicit LanAnalysisAssetSyncService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static LanAnalysisAssetSyncService& instance();

  // Arguments come by value because a coroutine copies such parameters into its frame, while a
  // reference could dangle after the first suspension.
  QCoro::Task<AnalysisAssetDiffView> diffWithPeer(QString peerId, QString spaceId, QString language,
                                                 QList<int> assetTypes) override;
  QCoro::Task<AnalysisAssetApplyResult> pullFromPeer(AnalysisAssetManifestView asset, QString peerId,
                                                     AnalysisSyncPolicy policy) override;
  // Unlike the two tasks, this one reports many results; nodiscard warns a caller that drops the
  // stream and with it the events.
  [[nodiscard]] core::async::Stream<AnalysisSyncEventView> syncWithPeers(bool allEligible, QList<int> assetTypes,
                                                                        int concurrencyLimit, QString language,
                                                                        QStringList peerIds, AnalysisSyncPolicy policy,
                                                                        QString spaceId) override;
};

}  // namespace features::text_analysis
