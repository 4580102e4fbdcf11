#pragma once

// The analysis asset sync's messages read into the plain manifests and events, and the key and
// policy a pull or sync sends. Numbers the client does not know are kept as sent.

#include "features/text_analysis/domain/lan_analysis_asset_sync.h"
#include "vantrel/facade/lan_share/analysis_asset_sync.pb.h"

namespace features::text_analysis {

[[nodiscard]] AnalysisAssetManifest analysisAssetManifestFromWire(
    const vantrel::client::node_agent::sync::AnalysisAssetManifest& manifest);
[[nodiscard]] vantrel::client::node_agent::sync::AnalysisAssetKey analysisAssetKeyToWire(const AnalysisAssetKey& key);
[[nodiscard]] AnalysisAssetDiffView analysisAssetDiffFromWire(
    const vantrel::facade::lan_share::DiffAnalysisAssetsWithPeerResponse& response);
[[nodiscard]] AnalysisSyncEvent analysisSyncEventFromWire(
    const vantrel::facade::lan_share::SyncAnalysisAssetsWithPeersEvent& event);
[[nodiscard]] vantrel::facade::lan_share::AnalysisSyncConflictPolicy wirePolicyOf(AnalysisSyncPolicy policy);

}  // namespace features::text_analysis
