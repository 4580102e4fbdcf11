#pragma once

#include <QString>

#include <vector>

#include "vantrel/facade/lan_share/analysis_asset_sync.pb.h"

namespace protocol::lan_share {

namespace ls = vantrel::facade::lan_share;

enum class AssetScope { All, Dictionaries, Entities, Relations };
// Choices as offered, the default first: merge append-only, keep the newer, overwrite.
enum class SyncConflictChoice { MergeAppendOnly, KeepNewer, Overwrite };

[[nodiscard]] std::vector<vantrel::client::node_agent::sync::AnalysisAssetType> assetTypesOf(AssetScope scope);
[[nodiscard]] ls::AnalysisSyncConflictPolicy toWire(SyncConflictChoice choice);

[[nodiscard]] ls::AnalysisAssetFilter assetFilter(const QString& spaceId, const QString& language, AssetScope scope);
[[nodiscard]] ls::DiffAnalysisAssetsWithPeerRequest diffRequest(const QString& peerId, const ls::AnalysisAssetFilter& filter);
[[nodiscard]] ls::PullAnalysisAssetFromPeerRequest pullRequest(const QString& peerId,
                                                               const vantrel::client::node_agent::sync::AnalysisAssetManifest& manifest,
                                                               SyncConflictChoice choice);
// One selected peer, or none for every eligible peer.
[[nodiscard]] ls::SyncAnalysisAssetsWithPeersRequest syncRequest(const ls::AnalysisAssetFilter& filter,
                                                                 const QString& selectedPeerId, SyncConflictChoice choice);

// An error fails only when present with a code other than unspecified and success.
template <typename Reply>
[[nodiscard]] bool assetSyncErrorFails(const Reply& reply) {
  return reply.has_error() && reply.error().code() != vantrel::client::common::ERROR_CODE_UNSPECIFIED &&
         reply.error().code() != vantrel::client::common::ERROR_CODE_SUCCESS;
}

inline constexpr const char* kPullNotAccepted = "同步操作未被接受";
// A pull counts only without a failing error and with success.
[[nodiscard]] bool pullAccepted(const ls::ApplyAnalysisAssetResponse& reply);

// The progress text of one sync step.
[[nodiscard]] QString syncProgressText(const ls::SyncAnalysisAssetsWithPeersEvent& event);

}  // namespace protocol::lan_share
