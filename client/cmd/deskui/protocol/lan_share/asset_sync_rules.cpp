/*
 * Builds the requests that compare, pull and synchronize analysis assets with peers, and reads
 * their replies and progress events. A scope and a language become one filter through assetFilter,
 * and that filter feeds both diffRequest and syncRequest. A pull instead names a single asset
 * taken from a manifest. Pull and sync translate the user's conflict choice through the same
 * toWire.
 */
#include "protocol/lan_share/asset_sync_rules.h"

#include "protocol/common/wire.h"

namespace protocol::lan_share {

using protocol::common::fromStd;
using protocol::common::toStd;
namespace sync = vantrel::client::node_agent::sync;

// The full list is the three narrower scopes (3 + 3 + 4 types) plus the model profile, 11 in all.
// The model profile is reached only through All. A type added to a narrower scope must be added to
// the full list too, as nothing derives one from the other.
std::vector<sync::AnalysisAssetType> assetTypesOf(AssetScope scope) {
  switch (scope) {
    case AssetScope::Dictionaries:
      return {sync::ANALYSIS_ASSET_TYPE_DICTIONARY_CUSTOM, sync::ANALYSIS_ASSET_TYPE_DICTIONARY_STOPWORDS,
              sync::ANALYSIS_ASSET_TYPE_DICTIONARY_SYNONYMS};
    case AssetScope::Entities:
      return {sync::ANALYSIS_ASSET_TYPE_ENTITY_DICTIONARY, sync::ANALYSIS_ASSET_TYPE_ENTITY_ALIASES,
              sync::ANALYSIS_ASSET_TYPE_ENTITY_EXTRACTION_RULES};
    case AssetScope::Relations:
      return {sync::ANALYSIS_ASSET_TYPE_RELATION_PREDICATES, sync::ANALYSIS_ASSET_TYPE_RELATION_EXTRACTION_RULES,
              sync::ANALYSIS_ASSET_TYPE_DEPENDENCY_EXTRACTION_RULES, sync::ANALYSIS_ASSET_TYPE_KG_SCHEMA};
    case AssetScope::All:
      break;
  }
  return {sync::ANALYSIS_ASSET_TYPE_DICTIONARY_CUSTOM,
          sync::ANALYSIS_ASSET_TYPE_DICTIONARY_STOPWORDS,
          sync::ANALYSIS_ASSET_TYPE_DICTIONARY_SYNONYMS,
          sync::ANALYSIS_ASSET_TYPE_ENTITY_DICTIONARY,
          sync::ANALYSIS_ASSET_TYPE_ENTITY_ALIASES,
          sync::ANALYSIS_ASSET_TYPE_ENTITY_EXTRACTION_RULES,
          sync::ANALYSIS_ASSET_TYPE_RELATION_PREDICATES,
          sync::ANALYSIS_ASSET_TYPE_RELATION_EXTRACTION_RULES,
          sync::ANALYSIS_ASSET_TYPE_KG_SCHEMA,
          sync::ANALYSIS_ASSET_TYPE_DEPENDENCY_EXTRACTION_RULES,
          sync::ANALYSIS_ASSET_TYPE_MODEL_PROFILE};
}

ls::AnalysisSyncConflictPolicy toWire(SyncConflictChoice choice) {
  switch (choice) {
    case SyncConflictChoice::KeepNewer:
      return ls::ANALYSIS_SYNC_CONFLICT_POLICY_REJECT_IF_REMOTE_OLDER;
    case SyncConflictChoice::Overwrite:
      return ls::ANALYSIS_SYNC_CONFLICT_POLICY_OVERWRITE;
    // The append-only merge is also the result for a value outside the enum, so such a value never
    // turns into an overwrite.
    case SyncConflictChoice::MergeAppendOnly:
      break;
  }
  return ls::ANALYSIS_SYNC_CONFLICT_POLICY_MERGE_APPEND_ONLY;
}

ls::AnalysisAssetFilter assetFilter(const QString& spaceId, const QString& language, AssetScope scope) {
  ls::AnalysisAssetFilter filter;
  filter.set_space_id(toStd(spaceId));
  // The types are listed one by one even for All, so the filter carries 11 entries rather than an
  // empty list.
  for (const auto type : assetTypesOf(scope)) {
    filter.add_types(type);
  }
  filter.set_language(toStd(language));
  filter.set_worker_type(vantrel::client::common::WORKER_TYPE_ANALYSIS);
  return filter;
}

ls::DiffAnalysisAssetsWithPeerRequest diffRequest(const QString& peerId, const ls::AnalysisAssetFilter& filter) {
  ls::DiffAnalysisAssetsWithPeerRequest request;
  request.set_peer_id(toStd(peerId));
  *request.mutable_filter() = filter;
  request.set_prefer_remote(true);
  return request;
}

// Key and digest come from the same manifest, so the request names the exact content that manifest
// describes and not just the asset.
ls::PullAnalysisAssetFromPeerRequest pullRequest(const QString& peerId, const sync::AnalysisAssetManifest& manifest,
                                                 SyncConflictChoice choice) {
  ls::PullAnalysisAssetFromPeerRequest request;
  request.set_peer_id(toStd(peerId));
  *request.mutable_key() = manifest.key();
  request.set_sha256(manifest.sha256());
  request.set_conflict_policy(toWire(choice));
  return request;
}

ls::SyncAnalysisAssetsWithPeersRequest syncRequest(const ls::AnalysisAssetFilter& filter, const QString& selectedPeerId,
                                                   SyncConflictChoice choice) {
  ls::SyncAnalysisAssetsWithPeersRequest request;
  *request.mutable_filter() = filter;
  // Scope and peer list must agree: an empty selection sends no ids with the all-eligible scope, a
  // chosen peer sends its one id with the selected scope.
  if (selectedPeerId.isEmpty()) {
    request.set_peer_scope(ls::ANALYSIS_SYNC_PEER_SCOPE_ALL_ELIGIBLE);
  } else {
    request.add_peer_ids(toStd(selectedPeerId));
    request.set_peer_scope(ls::ANALYSIS_SYNC_PEER_SCOPE_SELECTED);
  }
  request.set_conflict_policy(toWire(choice));
  request.set_concurrency_limit(2);
  request.set_dry_run(false);
  return request;
}

// Both conditions count: a reply without error but with success false is refused, while an error
// carrying the success code does not stand in the way.
bool pullAccepted(const ls::ApplyAnalysisAssetResponse& reply) { return !assetSyncErrorFails(reply) && reply.success(); }

QString syncProgressText(const ls::SyncAnalysisAssetsWithPeersEvent& event) {
  // Counters win over the message once a peer total is known: 1 of 3 peers and 4 of 10 assets give
  // "1/3 · 4/10".
  if (event.total_peers() >= 1) {
    return QStringLiteral("%1/%2 · %3/%4")
        .arg(event.completed_peers())
        .arg(event.total_peers())
        .arg(event.completed_assets())
        .arg(event.total_assets());
  }
  if (!event.message().empty()) {
    return fromStd(event.message());
  }
  if (event.type() == ls::ANALYSIS_SYNC_EVENT_TYPE_ASSET_SKIPPED) {
    return QStringLiteral("已按策略跳过");
  }
  // Last resort is the enum's own identifier, which protobuf gives as an empty text for a number
  // it does not know.
  return fromStd(ls::AnalysisSyncEventType_Name(event.type()));
}

}  // namespace protocol::lan_share
