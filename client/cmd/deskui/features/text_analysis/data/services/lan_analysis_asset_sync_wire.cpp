/*
 * Translates between the protobuf messages of the sync and the plain structs of the domain. A diff
 * response or an event hands its manifests to one shared manifest reader, which reads the key as
 * well. The way out needs just a key and a policy. No function keeps state, and enum numbers pass
 * through unchecked, except for the policy, which is mapped case by case.
 */
#include "features/text_analysis/data/services/lan_analysis_asset_sync_wire.h"

#include "core/services/public_failure_wire.h"
#include "protocol/common/wire.h"

namespace features::text_analysis {

namespace {

namespace syncpb = ::vantrel::facade::lan_share;
namespace assetpb = ::vantrel::client::node_agent::sync;

// The domain header states this number without including the generated enum, so the build must
// stop if the two drift apart.
static_assert(kAnalysisSyncEventAssetSkipped == syncpb::ANALYSIS_SYNC_EVENT_TYPE_ASSET_SKIPPED);

using protocol::common::fromStd;

// Keeps the order of the list and drops nothing, so an empty manifest still becomes an entry.
template <class List>
QList<AnalysisAssetManifestView> manifestViews(const List& list) {
  QList<AnalysisAssetManifestView> views;
  for (const auto& manifest : list) {
    views.append(AnalysisAssetManifestView(analysisAssetManifestFromWire(manifest)));
  }
  return views;
}

}  // namespace

AnalysisAssetManifest analysisAssetManifestFromWire(const assetpb::AnalysisAssetManifest& manifest) {
  // An unset key needs no check: protobuf then returns the default instance, and the key reads as
  // empty strings and zeros.
  const auto& key = manifest.key();
  // Designated initializers must follow the declaration order of the structs, so a field moved
  // there has to move here too.
  return {.key = {.spaceId = fromStd(key.space_id()),
                  .type = key.type(),
                  .language = fromStd(key.language()),
                  .assetId = fromStd(key.asset_id()),
                  .workerType = key.worker_type(),
                  .modelId = fromStd(key.model_id())},
          .format = manifest.format(),
          .sizeBytes = manifest.size_bytes(),
          .sha256 = fromStd(manifest.sha256()),
          .updatedAt = manifest.updated_at(),
          .version = manifest.version(),
          .displayName = fromStd(manifest.display_name()),
          .entryCount = manifest.entry_count(),
          .fileName = fromStd(manifest.file_name()),
          .chunkSizeBytes = manifest.chunk_size_bytes()};
}

assetpb::AnalysisAssetKey analysisAssetKeyToWire(const AnalysisAssetKey& key) {
  assetpb::AnalysisAssetKey wire;
  wire.set_space_id(key.spaceId.toStdString());
  // The cast does not check the number: a type of 99, unknown to the enum, goes out as 99 again.
  wire.set_type(static_cast<assetpb::AnalysisAssetType>(key.type));
  wire.set_language(key.language.toStdString());
  wire.set_asset_id(key.assetId.toStdString());
  wire.set_worker_type(static_cast<vantrel::client::common::WorkerType>(key.workerType));
  wire.set_model_id(key.modelId.toStdString());
  return wire;
}

AnalysisAssetDiffView analysisAssetDiffFromWire(const syncpb::DiffAnalysisAssetsWithPeerResponse& response) {
  return {.localOnly = manifestViews(response.local_only()),
          .remoteOnly = manifestViews(response.remote_only()),
          .modified = manifestViews(response.modified())};
}

AnalysisSyncEvent analysisSyncEventFromWire(const syncpb::SyncAnalysisAssetsWithPeersEvent& event) {
  // The failure is read from the error and not from the type: an ERROR event with a success code
  // is not failed, while a PEER_FINISHED event with an internal error is.
  AnalysisSyncEvent plain{.failed = core::services::hasFailure(event),
                          .type = event.type(),
                          .typeName = fromStd(syncpb::AnalysisSyncEventType_Name(event.type())),
                          .peerId = fromStd(event.peer_id()),
                          .message = fromStd(event.message()),
                          .transferredBytes = event.transferred_bytes(),
                          .completedPeers = event.completed_peers(),
                          .totalPeers = event.total_peers(),
                          .completedAssets = event.completed_assets(),
                          .totalAssets = event.total_assets()};
  // Without this check an event with no asset would carry an empty manifest, and hasAsset() would
  // be true for it.
  if (event.has_asset()) plain.asset = analysisAssetManifestFromWire(event.asset());
  return plain;
}

syncpb::AnalysisSyncConflictPolicy wirePolicyOf(AnalysisSyncPolicy policy) {
  // There is no default label, so a compiler can warn when a new policy lacks a case; a value
  // outside the enum ends up as merge, like mergeAppendOnly itself.
  switch (policy) {
    case AnalysisSyncPolicy::rejectOlder:
      return syncpb::ANALYSIS_SYNC_CONFLICT_POLICY_REJECT_IF_REMOTE_OLDER;
    case AnalysisSyncPolicy::overwrite:
      return syncpb::ANALYSIS_SYNC_CONFLICT_POLICY_OVERWRITE;
    case AnalysisSyncPolicy::mergeAppendOnly:
      break;
  }
  return syncpb::ANALYSIS_SYNC_CONFLICT_POLICY_MERGE_APPEND_ONLY;
}

}  // namespace features::text_analysis
