/*
 * Pins the results of the LAN-share rule functions: how wire messages become client records and
 * requests, which replies count, and which texts a status turns into. The cases fill protobuf
 * messages by hand, pass them through the functions and compare what comes out, so no node or
 * network takes part. Fields left unset read as zero, false or empty, and several cases rely on
 * that to reach the fallback branches. Numbers and Chinese texts are compared literally, so a
 * changed threshold, rule order or wording has to be changed here too.
 */
#include <gtest/gtest.h>

#include "protocol/lan_share/asset_sync_rules.h"
#include "protocol/lan_share/monitor_rules.h"
#include "protocol/lan_share/network_rules.h"

namespace {

using namespace protocol::lan_share;
namespace sync = vantrel::client::node_agent::sync;

TEST(Endpoints, ConversionBothWays) {
  ls::P2PEndpoint wire;
  wire.set_id("e1");
  wire.set_type(ls::P2P_ENDPOINT_TYPE_ANNOUNCE);
  wire.set_source(ls::P2P_ENDPOINT_SOURCE_SERVER);
  wire.set_label("L");
  wire.set_multiaddr("/ip4/1.2.3.4/tcp/4001");
  wire.set_priority(7);
  wire.set_weight(3);
  wire.set_last_status("ok");
  wire.mutable_updated_at()->set_seconds(9);
  const auto upsert = P2PEndpoint::fromPb(wire).toUpsertRequest();
  // Plain numbers pin the wire values. The client enums count differently (Announce is 2 and
  // Server is 1 there), so a conversion that merely cast them would fail here.
  EXPECT_EQ(upsert.type(), 3);
  EXPECT_EQ(upsert.source(), 2);
  EXPECT_EQ(upsert.priority(), 7);
  EXPECT_EQ(upsert.weight(), 3);
  EXPECT_EQ(upsert.id(), "e1");
  EXPECT_EQ(upsert.multiaddr(), "/ip4/1.2.3.4/tcp/4001");

  ls::P2PEndpoint odd;
  // 42 stands for a type this client does not know; it takes the default branch, and the unset
  // source reads as local. Sending the record back then yields a definite source instead of an
  // unspecified one.
  odd.set_type(static_cast<ls::P2PEndpointType>(42));
  EXPECT_EQ(P2PEndpoint::fromPb(odd).type, P2PEndpoint::Type::Bootstrap);
  EXPECT_EQ(P2PEndpoint::fromPb(odd).source, P2PEndpoint::Source::Local);
  EXPECT_EQ(P2PEndpoint::fromPb(odd).toUpsertRequest().source(), ls::P2P_ENDPOINT_SOURCE_LOCAL);

  // The blanks around the typed address are cut off, and the id stays empty because newLocalRelay
  // never sets one.
  const auto relay = P2PEndpoint::newLocalRelay(" /dns/relay/tcp/1 ").toUpsertRequest();
  EXPECT_TRUE(relay.id().empty());
  EXPECT_EQ(relay.type(), ls::P2P_ENDPOINT_TYPE_RELAY);
  EXPECT_EQ(relay.multiaddr(), "/dns/relay/tcp/1");
  EXPECT_EQ(relay.priority(), 100);

  // Success alone does not count: without an endpoint in the reply there is nothing to convert.
  ls::UpsertP2PEndpointResponse upsertReply;
  upsertReply.set_success(true);
  EXPECT_FALSE(storedEndpoint(upsertReply).has_value());
  ls::ListP2PEndpointsResponse listReply;
  // The reply carries an error message but neither success nor a code, so there is no list and the
  // error does not count as coded.
  listReply.mutable_error()->set_message("x");
  EXPECT_FALSE(listedEndpoints(listReply).has_value());
  EXPECT_FALSE(errorHasCode(listReply));
}

TEST(NetworkStatus, EnumsAndUpnp) {
  // The readers take raw numbers. 9 is no known NAT type and 0 is neither public nor private, so
  // both end as Unknown.
  EXPECT_EQ(readNat(9), NatKind::Unknown);
  EXPECT_EQ(readRelay(4), RelayKind::NotNeeded);
  EXPECT_EQ(readReachability(0), ReachabilityKind::Unknown);
  ls::NetworkStatusResponse status;
  status.set_upnp_available(true);
  EXPECT_EQ(upnpState(status), UpnpState::AvailableUnmapped);
  EXPECT_TRUE(shownAddresses(status.observed_addresses()).isEmpty());
  for (const char* a : {"a", "b", "c", "d"}) {
    status.add_listen_addresses(a);
  }
  EXPECT_EQ(shownAddresses(status.listen_addresses()), (QStringList{"a", "b", "c"}));
}

TEST(SpacePolicies, ReadingCopyingAndWriting) {
  // No space id is set, which must read as "public".
  ls::P2PSpacePolicy wire;
  wire.set_publish_enabled(true);
  wire.set_remote_access_enabled(true);
  const auto policy = P2PSpacePolicy::fromPb(wire);
  EXPECT_EQ(policy.spaceId, "public");
  // nullopt keeps the publish flag at true, while an explicit false replaces the remote access
  // flag; the optional is what tells "leave it" from "turn it off".
  const auto copy = policy.copyWith(std::nullopt, false);
  EXPECT_TRUE(copy.publishEnabled);
  EXPECT_FALSE(copy.remoteAccessEnabled);
  EXPECT_EQ(copy.spaceId, "public");

  SpaceCapabilityPolicy capabilities;
  capabilities.spaceId = "s";
  capabilities.kbSearchEnabled = true;
  const auto set = capabilities.toPb();
  EXPECT_FALSE(set.has_created_at());
  EXPECT_FALSE(set.has_updated_at());
  EXPECT_TRUE(set.kb_search_enabled());

  ls::GetSpacePolicyResponse reply;
  reply.set_success(true);
  EXPECT_FALSE(policyReplyCounts(reply));
  // Calling mutable_policy() is enough to make the field present, even with every value in it
  // still at its default.
  reply.mutable_policy();
  EXPECT_TRUE(policyReplyCounts(reply));
}

TEST(DhtStatus, FailureSummaryAndRefresh) {
  const auto blank = DHTSpaceOperationalStatus::fromPb(ls::DHTSpaceOperationalStatus());
  EXPECT_FALSE(blank.hasFailure());
  // Healthy and the summary are separate questions: the policy does not allow the network, so its
  // being off is no fault, yet the summary still reports that no valid policy arrived.
  EXPECT_TRUE(dhtSpaceHealthy(blank));
  EXPECT_EQ(dhtSpaceSummary(blank), "未收到有效服务端策略");
  EXPECT_EQ(dhtRefreshDescription(blank), "未注册");
  EXPECT_EQ(dhtCacheHitRate(blank), "暂无查询样本");

  ls::DHTSpaceOperationalStatus wire;
  // Expired is a failure by itself, while the grace state below is not.
  wire.set_refresh_state(ls::DHT_POLICY_REFRESH_STATE_EXPIRED);
  EXPECT_TRUE(DHTSpaceOperationalStatus::fromPb(wire).hasFailure());
  wire.set_refresh_state(ls::DHT_POLICY_REFRESH_STATE_GRACE);
  const auto grace = DHTSpaceOperationalStatus::fromPb(wire);
  EXPECT_FALSE(grace.hasFailure());
  EXPECT_EQ(dhtRefreshDescription(grace), "离线宽限期");
  wire.set_refresh_state(static_cast<ls::DHTPolicyRefreshState>(17));
  EXPECT_EQ(DHTSpaceOperationalStatus::fromPb(wire).refreshState, DHTPolicyRefreshState::Unspecified);
  EXPECT_EQ(toText(DHTPolicyRefreshState::Grace), "DHTPolicyRefreshState.grace");

  // The summary takes the first rule that matches.
  ls::DHTSpaceOperationalStatus draining;
  // Network allowed, publishing not, and 2 + 1 = 3 operations in flight: the draining text wins
  // although a policy error is set as well.
  draining.set_policy_network_enabled(true);
  draining.set_publish_in_flight(2);
  draining.set_republish_in_flight(1);
  draining.set_policy_error("bad");
  EXPECT_EQ(dhtSpaceSummary(DHTSpaceOperationalStatus::fromPb(draining)), "停写收敛中：仍有 3 个在途操作");
  // Once publishing is allowed the draining rule no longer matches, and the policy error comes
  // through.
  draining.set_policy_publish_enabled(true);
  EXPECT_EQ(dhtSpaceSummary(DHTSpaceOperationalStatus::fromPb(draining)), "策略校验失败，共享网络已关闭");

  ls::DHTSpaceOperationalStatus running;
  running.set_policy_configured(true);
  running.set_policy_network_enabled(true);
  running.set_policy_publish_enabled(true);
  running.set_node_running(true);
  EXPECT_EQ(dhtSpaceSummary(DHTSpaceOperationalStatus::fromPb(running)), "节点运行中，写租约无效");
  running.set_write_policy_current(true);
  // One hit in three queries gives 33.3, returned without a percent sign.
  running.set_query_total(3);
  running.set_query_cache_hits(1);
  const auto live = DHTSpaceOperationalStatus::fromPb(running);
  EXPECT_EQ(dhtSpaceSummary(live), "节点运行中，策略已实际生效");
  EXPECT_FALSE(dhtSpaceHealthy(live));  // the network is allowed but not in effect
  EXPECT_EQ(dhtCacheHitRate(live), "33.3");
  EXPECT_EQ(dhtTimeText(0), "未知");
}

TEST(DhtStatus, TrafficPanelAndBackoff) {
  EXPECT_EQ(formatTraffic(0), "0 B");
  // 1023 is the last value shown in whole bytes; 1536 / 1024 gives the 1.5 KB below.
  EXPECT_EQ(formatTraffic(1023), "1023 B");
  EXPECT_EQ(formatTraffic(1536), "1.5 KB");
  EXPECT_EQ(formatTraffic(1048576), "1.0 MB");
  EXPECT_EQ(formatTraffic(1073741824), "1.00 GB");

  const auto empty = emptyP2PStatus();
  EXPECT_TRUE(statusPanelHidden(empty));
  EXPECT_EQ(empty.relay_status_label(), "未知");
  ls::P2PStatusResponse relay;
  relay.set_relay_enabled(true);
  EXPECT_FALSE(showsRelayCircuits(relay));
  relay.set_relay_max_reservations(4);
  EXPECT_TRUE(showsRelayCircuits(relay));
  EXPECT_EQ(watchStatusRequest().interval().seconds(), 5);

  StatusStreamBackoff backoff;
  std::vector<long> delays;
  for (int i = 0; i < 6; ++i) {
    delays.push_back(static_cast<long>(backoff.nextDelay().count()));
  }
  // The fifth delay would be 80 and is held at 60. The first call returns the undoubled 5, so
  // doubling takes effect from the second call on.
  EXPECT_EQ(delays, (std::vector<long>{5, 10, 20, 40, 60, 60}));
  backoff.messageReceived();
  EXPECT_EQ(backoff.nextDelay().count(), 5);
}

TEST(AssetSync, FiltersRequestsAndReplies) {
  const auto relations = assetFilter("s", "zh", AssetScope::Relations);
  ASSERT_EQ(relations.types_size(), 4);
  // Positions 2 and 3 are checked by index, so the order of the types matters as well as their
  // number.
  EXPECT_EQ(relations.types(2), sync::ANALYSIS_ASSET_TYPE_DEPENDENCY_EXTRACTION_RULES);
  EXPECT_EQ(relations.types(3), sync::ANALYSIS_ASSET_TYPE_KG_SCHEMA);
  EXPECT_EQ(relations.worker_type(), vantrel::client::common::WORKER_TYPE_ANALYSIS);
  EXPECT_EQ(assetFilter("s", "zh", AssetScope::All).types_size(), 11);
  EXPECT_TRUE(diffRequest("p", relations).prefer_remote());

  // An empty peer id means all eligible peers: the scope says so and the peer list stays empty.
  const auto all = syncRequest(relations, "", SyncConflictChoice::MergeAppendOnly);
  EXPECT_EQ(all.peer_ids_size(), 0);
  EXPECT_EQ(all.peer_scope(), ls::ANALYSIS_SYNC_PEER_SCOPE_ALL_ELIGIBLE);
  EXPECT_EQ(all.conflict_policy(), ls::ANALYSIS_SYNC_CONFLICT_POLICY_MERGE_APPEND_ONLY);
  EXPECT_EQ(all.concurrency_limit(), 2);
  const auto one = syncRequest(relations, "peer-1", SyncConflictChoice::KeepNewer);
  EXPECT_EQ(one.peer_scope(), ls::ANALYSIS_SYNC_PEER_SCOPE_SELECTED);
  EXPECT_EQ(one.conflict_policy(), ls::ANALYSIS_SYNC_CONFLICT_POLICY_REJECT_IF_REMOTE_OLDER);

  ls::DiffAnalysisAssetsWithPeerResponse diff;
  EXPECT_FALSE(assetSyncErrorFails(diff));
  // An error field holding the success code is present but is not a failure.
  diff.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_SUCCESS);
  EXPECT_FALSE(assetSyncErrorFails(diff));

  ls::ApplyAnalysisAssetResponse pull;
  EXPECT_FALSE(pullAccepted(pull));
  pull.set_success(true);
  EXPECT_TRUE(pullAccepted(pull));

  ls::SyncAnalysisAssetsWithPeersEvent event;
  event.set_type(ls::ANALYSIS_SYNC_EVENT_TYPE_ERROR);
  EXPECT_FALSE(assetSyncErrorFails(event));  // no error field: not a failure event
  EXPECT_EQ(syncProgressText(event), "ANALYSIS_SYNC_EVENT_TYPE_ERROR");
  event.set_type(ls::ANALYSIS_SYNC_EVENT_TYPE_ASSET_SKIPPED);
  EXPECT_EQ(syncProgressText(event), "已按策略跳过");
  // The type is still "skipped", but once totals are known the counts replace that text: peers
  // first, then assets.
  event.set_total_peers(2);
  event.set_completed_peers(1);
  event.set_total_assets(10);
  event.set_completed_assets(4);
  EXPECT_EQ(syncProgressText(event), "1/2 · 4/10");
}

}  // namespace
