/*
 * Runs one LiveAssetSync through a fixed series of comparisons, pulls and syncs, as serialized
 * protobuf requests, and checks the decoded replies. Three lambdas wrap the calls and share the
 * one object and the same options, so each step starts from the manifests the step before left
 * behind. The expected numbers hold only in this order.
 */
#include "live_asset_sync.h"

#include "recording_stream_sink.h"

#include <gtest/gtest.h>

#include <vector>

#include "vantrel/facade/lan_share/analysis_asset_sync.pb.h"

namespace fake_node_agent {
namespace {

namespace assetsync = vantrel::facade::lan_share;
using nlohmann::json;

const std::string kAssetSyncService = "/vantrel.facade.lan_share.LANAnalysisAssetSyncFacadeService/";

// The version is written as a string, which proto JSON accepts for integer fields.
json asset(const char* type, const char* id, const char* sha, int version) {
  return {{"key", {{"spaceId", "public"}, {"type", type}, {"language", "zh"}, {"assetId", id}}},
          {"sha256", sha},
          {"version", std::to_string(version)},
          {"displayName", id}};
}

// A pull or a sync is remembered: what was pulled is on both sides at the next comparison, and
// a second sync finds nothing left; "reject if older" leaves a modified asset whose peer copy is older.
TEST(LiveAssetSync, PullsAndSyncsChangeWhatTheNextComparisonFinds) {
  // Declared before live, which keeps a reference to it, so that it is destroyed after live.
  TimerQueue timers;
  LiveAssetSync live(timers);
  // One asset per case: "kg" is only local, "dict" and "alias" are only remote, and "stop" is on
  // both sides with different hashes, the peer's copy being older (3 against 5).
  const json options = {{"local", json::array({asset("ANALYSIS_ASSET_TYPE_KG_SCHEMA", "kg", "k1", 1),
                                               asset("ANALYSIS_ASSET_TYPE_DICTIONARY_STOPWORDS", "stop", "s5", 5)})},
                        {"remote", json::array({asset("ANALYSIS_ASSET_TYPE_DICTIONARY_CUSTOM", "dict", "d1", 1),
                                                asset("ANALYSIS_ASSET_TYPE_DICTIONARY_STOPWORDS", "stop", "s3", 3),
                                                asset("ANALYSIS_ASSET_TYPE_ENTITY_ALIASES", "alias", "a1", 1)})},
                        {"stepMs", 0}};
  // Returns the counts {remote only, modified, local only}. Without types the filter stays unset
  // and the whole manifest is compared.
  const auto diff = [&](std::vector<int> types = {}) {
    assetsync::DiffAnalysisAssetsWithPeerRequest in;
    for (const int t : types) in.mutable_filter()->add_types(static_cast<vantrel::client::node_agent::sync::AnalysisAssetType>(t));
    std::string reply;
    EXPECT_TRUE(live.unary(kAssetSyncService + "DiffAnalysisAssetsWithPeer", in.SerializeAsString(), options, &reply).ok());
    assetsync::DiffAnalysisAssetsWithPeerResponse out;
    out.ParseFromString(reply);
    return std::vector<int>{out.remote_only_size(), out.modified_size(), out.local_only_size()};
  };
  // The gRPC status must be OK even for a pull that is not accepted; the refusal shows only in
  // success().
  const auto pull = [&](const char* id, int type, assetsync::AnalysisSyncConflictPolicy policy) {
    assetsync::PullAnalysisAssetFromPeerRequest in;
    in.mutable_key()->set_asset_id(id);
    in.mutable_key()->set_type(static_cast<vantrel::client::node_agent::sync::AnalysisAssetType>(type));
    in.set_conflict_policy(policy);
    std::string reply;
    EXPECT_TRUE(live.unary(kAssetSyncService + "PullAnalysisAssetFromPeer", in.SerializeAsString(), options, &reply).ok());
    assetsync::ApplyAnalysisAssetResponse out;
    out.ParseFromString(reply);
    return out.success();
  };
  const auto sync = [&](assetsync::AnalysisSyncConflictPolicy policy) {
    assetsync::SyncAnalysisAssetsWithPeersRequest in;
    in.add_peer_ids("peer-1");
    in.set_conflict_policy(policy);
    auto sink = std::make_shared<RecordingStreamSink>();
    live.stream(kAssetSyncService + "SyncAnalysisAssetsWithPeers", in.SerializeAsString(), options, sink);
    // A sync spaces its events with a timer, so messages is read only after the wait.
    sink->wait();
    // Events that concern no asset yield an empty id, because protobuf returns a default message
    // for an unset field.
    std::vector<std::pair<int, std::string>> out;
    for (const auto& bytes : sink->messages) {
      assetsync::SyncAnalysisAssetsWithPeersEvent e;
      e.ParseFromString(bytes);
      out.emplace_back(e.type(), e.asset().key().asset_id());
    }
    return out;
  };

  EXPECT_EQ(diff(), (std::vector<int>{2, 1, 1}));
  // "dict" and "stop" are of types 1 and 2; "alias" and "kg" fall outside the filter.
  EXPECT_EQ(diff({1, 2, 3}), (std::vector<int>{1, 1, 0}));  // the scope's types only
  EXPECT_TRUE(pull("dict", 1, assetsync::ANALYSIS_SYNC_CONFLICT_POLICY_MERGE_APPEND_ONLY));
  EXPECT_EQ(diff(), (std::vector<int>{1, 1, 1}));
  EXPECT_FALSE(pull("stop", 2, assetsync::ANALYSIS_SYNC_CONFLICT_POLICY_REJECT_IF_REMOTE_OLDER));
  // Neither side has "gone", so even the overwrite policy has nothing to accept.
  EXPECT_FALSE(pull("gone", 1, assetsync::ANALYSIS_SYNC_CONFLICT_POLICY_OVERWRITE));

  using Events = std::vector<std::pair<int, std::string>>;
  // "stop" is reported as skipped (7) and "alias" as pulled (3). "dict" is missing because the
  // pull above already made it equal.
  EXPECT_EQ(sync(assetsync::ANALYSIS_SYNC_CONFLICT_POLICY_REJECT_IF_REMOTE_OLDER),
            (Events{{1, ""}, {2, ""}, {7, "stop"}, {3, "alias"}, {4, ""}, {5, ""}}));
  EXPECT_EQ(diff(), (std::vector<int>{0, 1, 1}));
  // Overwrite takes the peer's "stop" although its version is lower, which clears the last
  // modified asset.
  EXPECT_EQ(sync(assetsync::ANALYSIS_SYNC_CONFLICT_POLICY_OVERWRITE), (Events{{1, ""}, {2, ""}, {3, "stop"}, {4, ""}, {5, ""}}));
  EXPECT_EQ(diff(), (std::vector<int>{0, 0, 1}));
  // Only the events around the assets remain. "kg" gets none: a local-only asset is not part of
  // what a sync pulls.
  EXPECT_EQ(sync(assetsync::ANALYSIS_SYNC_CONFLICT_POLICY_MERGE_APPEND_ONLY), (Events{{1, ""}, {2, ""}, {4, ""}, {5, ""}}));
}

}  // namespace
}  // namespace fake_node_agent
