/*
 * Checks the translation between wire messages and plain structs on messages built in memory, with
 * no connection involved. The manifest reader is compared field by field first, and the diff test
 * then relies on it for its expected value. Events run through a table of types and error codes,
 * and the policies are compared one by one.
 */
#include "features/text_analysis/data/services/lan_analysis_asset_sync_wire.h"

#include <gtest/gtest.h>

#include <vector>

namespace features::text_analysis {
namespace {

namespace syncpb = ::vantrel::facade::lan_share;
namespace assetpb = ::vantrel::client::node_agent::sync;
namespace commonpb = ::vantrel::client::common;

// The strings and plain numbers all differ from their defaults, so a field the reader forgets
// shows up as a mismatch.
assetpb::AnalysisAssetManifest fullManifest() {
  assetpb::AnalysisAssetManifest m;
  auto* key = m.mutable_key();
  key->set_space_id("team");
  key->set_type(assetpb::ANALYSIS_ASSET_TYPE_KG_SCHEMA);
  key->set_language("en");
  key->set_asset_id("kg");
  key->set_worker_type(commonpb::WORKER_TYPE_ANALYSIS);
  key->set_model_id("m-1");
  m.set_format(static_cast<assetpb::AnalysisAssetFormat>(1));
  m.set_size_bytes(4096);
  m.set_sha256("abc");
  m.set_updated_at(1'700'000'000);
  m.set_version(3);
  // A name outside ASCII passes only if the bytes are decoded as UTF-8.
  m.set_display_name("图谱");
  m.set_entry_count(12);
  m.set_file_name("kg.json");
  m.set_chunk_size_bytes(1024);
  return m;
}

TEST(AnalysisAssetSyncWire, ManifestsKeepEveryFieldAndTheirKeyGoesBackUnchanged) {
  const auto wire = fullManifest();
  const auto plain = analysisAssetManifestFromWire(wire);
  EXPECT_EQ(plain.key, (AnalysisAssetKey{.spaceId = "team",
                                         .type = assetpb::ANALYSIS_ASSET_TYPE_KG_SCHEMA,
                                         .language = "en",
                                         .assetId = "kg",
                                         .workerType = commonpb::WORKER_TYPE_ANALYSIS,
                                         .modelId = "m-1"}));
  EXPECT_EQ(plain.format, 1);
  EXPECT_EQ(plain.sizeBytes, 4096);
  EXPECT_EQ(plain.sha256, "abc");
  EXPECT_EQ(plain.updatedAt, 1'700'000'000);
  EXPECT_EQ(plain.version, 3);
  EXPECT_EQ(plain.displayName, "图谱");
  EXPECT_EQ(plain.entryCount, 12);
  EXPECT_EQ(plain.fileName, "kg.json");
  EXPECT_EQ(plain.chunkSizeBytes, 1024);
  // Comparing the serialized bytes covers the whole key at once: a field lost or swapped on the
  // way in or out changes them.
  EXPECT_EQ(analysisAssetKeyToWire(plain.key).SerializeAsString(), wire.key().SerializeAsString());

  // A type the client does not know survives the round trip; a missing key reads as empty.
  assetpb::AnalysisAssetManifest unknown;
  unknown.mutable_key()->set_type(static_cast<assetpb::AnalysisAssetType>(99));
  const auto odd = analysisAssetManifestFromWire(unknown);
  EXPECT_EQ(odd.key.type, 99);
  EXPECT_EQ(analysisAssetKeyToWire(odd.key).type(), 99);
  EXPECT_EQ(analysisAssetManifestFromWire(assetpb::AnalysisAssetManifest()), AnalysisAssetManifest{});
}

TEST(AnalysisAssetSyncWire, TheDiffReadsOnlyItsThreeLists) {
  // The lists get different lengths, one local and two remote, so swapping them would fail. The
  // modified list stays empty while two lists the reader ignores are filled, which shows that
  // nothing leaks across.
  syncpb::DiffAnalysisAssetsWithPeerResponse wire;
  *wire.add_local_only() = fullManifest();
  *wire.add_remote_only() = fullManifest();
  *wire.add_remote_only() = assetpb::AnalysisAssetManifest();
  *wire.add_local_assets() = fullManifest();
  *wire.add_need_pull() = fullManifest();
  const auto diff = analysisAssetDiffFromWire(wire);
  EXPECT_EQ(diff.localOnly.size(), 1);
  // The second remote entry is an empty manifest, and it counts: the reader does not filter.
  EXPECT_EQ(diff.remoteOnly.size(), 2);
  EXPECT_TRUE(diff.modified.isEmpty());
  // The manifests are compared instead of the views, because equality of views looks just at the
  // stable key and the hash.
  EXPECT_EQ(diff.localOnly[0].manifest(), analysisAssetManifestFromWire(fullManifest()));
  EXPECT_TRUE(analysisAssetDiffFromWire({}).isClean());
}

TEST(AnalysisAssetSyncWire, EventsReadTheirFailureTypeNameAndAsset) {
  struct Case {
    const char* name;
    // A plain int, so that the table can hold 42, which the enum does not name.
    int type;
    // Being optional, it tells an event without an error from one whose error carries an
    // unspecified code.
    std::optional<commonpb::ErrorCode> error;
    bool withAsset;
    bool failed;
    const char* typeName;
  };
  const std::vector<Case> cases = {
      {"started", syncpb::ANALYSIS_SYNC_EVENT_TYPE_STARTED, std::nullopt, false, false, "ANALYSIS_SYNC_EVENT_TYPE_STARTED"},
      {"an error event whose code is success", syncpb::ANALYSIS_SYNC_EVENT_TYPE_ERROR, commonpb::ERROR_CODE_SUCCESS,
       false, false, "ANALYSIS_SYNC_EVENT_TYPE_ERROR"},
      {"an unspecified code", syncpb::ANALYSIS_SYNC_EVENT_TYPE_ERROR, commonpb::ERROR_CODE_UNSPECIFIED, false, false,
       "ANALYSIS_SYNC_EVENT_TYPE_ERROR"},
      {"a failing code on any type", syncpb::ANALYSIS_SYNC_EVENT_TYPE_PEER_FINISHED, commonpb::ERROR_CODE_INTERNAL_ERROR,
       false, true, "ANALYSIS_SYNC_EVENT_TYPE_PEER_FINISHED"},
      {"skipped with its asset", syncpb::ANALYSIS_SYNC_EVENT_TYPE_ASSET_SKIPPED, std::nullopt, true, false,
       "ANALYSIS_SYNC_EVENT_TYPE_ASSET_SKIPPED"},
      {"an unknown type keeps its number and has no name", 42, std::nullopt, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    syncpb::SyncAnalysisAssetsWithPeersEvent wire;
    wire.set_type(static_cast<syncpb::AnalysisSyncEventType>(c.type));
    wire.set_peer_id("peer-1");
    wire.set_message("msg");
    wire.set_transferred_bytes(77);
    wire.set_completed_peers(1);
    wire.set_total_peers(2);
    wire.set_completed_assets(3);
    wire.set_total_assets(4);
    // mutable_error() makes the error present whatever code it is given, so a case without an
    // error must not reach it.
    if (c.error) wire.mutable_error()->set_code(*c.error);
    if (c.withAsset) *wire.mutable_asset() = fullManifest();
    const auto event = analysisSyncEventFromWire(wire);
    EXPECT_EQ(event.failed, c.failed);
    EXPECT_EQ(event.type, c.type);
    // The unknown type 42 expects an empty name; QString treats a null and an empty string as
    // equal here.
    EXPECT_EQ(event.typeName, QString::fromLatin1(c.typeName));
    EXPECT_EQ(event.asset.has_value(), c.withAsset);
    EXPECT_EQ(event.peerId, "peer-1");
    EXPECT_EQ(event.message, "msg");
    EXPECT_EQ(event.transferredBytes, 77);
    // The four counters hold different values, so two of them exchanged in the reader would show.
    EXPECT_EQ((std::vector<int>{event.completedPeers, event.totalPeers, event.completedAssets, event.totalAssets}),
              (std::vector<int>{1, 2, 3, 4}));
  }
  // Runs the whole way from the message to the view, which ties isSkipped() to the generated enum
  // value and not just to the domain's constant.
  EXPECT_TRUE(AnalysisSyncEventView(analysisSyncEventFromWire([] {
                syncpb::SyncAnalysisAssetsWithPeersEvent skipped;
                skipped.set_type(syncpb::ANALYSIS_SYNC_EVENT_TYPE_ASSET_SKIPPED);
                return skipped;
              }())).isSkipped());
}

TEST(AnalysisAssetSyncWire, PoliciesGoOutAsTheirWireValues) {
  // Merge is also what wirePolicyOf() falls back to after its switch, so a case lost for one of
  // the other two policies would come out as merge and fail below.
  EXPECT_EQ(wirePolicyOf(AnalysisSyncPolicy::mergeAppendOnly), syncpb::ANALYSIS_SYNC_CONFLICT_POLICY_MERGE_APPEND_ONLY);
  EXPECT_EQ(wirePolicyOf(AnalysisSyncPolicy::rejectOlder), syncpb::ANALYSIS_SYNC_CONFLICT_POLICY_REJECT_IF_REMOTE_OLDER);
  EXPECT_EQ(wirePolicyOf(AnalysisSyncPolicy::overwrite), syncpb::ANALYSIS_SYNC_CONFLICT_POLICY_OVERWRITE);
}

}  // namespace
}  // namespace features::text_analysis
