/*
 * Checks the rules for peers, access control, LAN settings, shares, remote browsing and deliveries
 * against messages built in memory. Stateful classes such as PeerList, RemoteBrowsePath and
 * DeliveryListing are driven through a sequence of calls, so the order of steps in those cases
 * matters. The settings cases compare encoded bytes, because a field set to false or 0 must differ
 * from one left out.
 */
#include <gtest/gtest.h>

#include "protocol/common/wire.h"
#include "protocol/common/wire_fixture.h"
#include "protocol/lan_share/lan_config_rules.h"
#include "protocol/lan_share/peer_rules.h"
#include "protocol/lan_share/share_rules.h"

namespace {

using namespace protocol::lan_share;
using namespace protocol::common::testing;
using protocol::common::deterministicBytes;

// Each peer gets one knowledge base, so a test can see whether going offline clears it.
ls::PeerInfo peer(const std::string& id, bool online = true) {
  ls::PeerInfo p;
  p.set_peer_id(id);
  p.set_online(online);
  p.add_knowledge_bases()->set_name("kb");
  return p;
}

// The type is a plain int so that a number outside the enum, such as 9, can be passed as a newer
// sender might.
ls::PeerEvent peerEvent(int type, std::initializer_list<ls::PeerInfo> peers) {
  ls::PeerEvent e;
  e.set_type(static_cast<ls::PeerEventType>(type));
  for (const auto& p : peers) {
    *e.add_peers() = p;
  }
  return e;
}

TEST(PeerList, EventsMergeByPeerId) {
  PeerList list;
  list.apply(peerEvent(ls::PEER_EVENT_SNAPSHOT, {peer("a"), peer("b")}));
  // The unknown ghost is ignored: an offline event only changes peers already listed and never
  // adds one. Peer b keeps its place.
  list.apply(peerEvent(ls::PEER_EVENT_OFFLINE, {peer("b"), peer("ghost")}));
  ASSERT_EQ(list.peers().size(), 2u);
  EXPECT_FALSE(list.peers()[1].online());
  EXPECT_EQ(list.peers()[1].knowledge_bases_size(), 0);
  EXPECT_TRUE(list.peers()[0].online());

  auto renamed = peer("a");
  renamed.set_display_name("A");
  // The new peer c comes first in the event, yet a keeps index 0 and c lands behind b.
  list.apply(peerEvent(ls::PEER_EVENT_UPDATED, {peer("c"), renamed}));
  ASSERT_EQ(list.peers().size(), 3u);
  EXPECT_EQ(list.peers()[0].display_name(), "A");  // replaced in place
  EXPECT_EQ(list.peers()[2].peer_id(), "c");        // new ones at the end

  list.apply(peerEvent(9, {peer("z")}));  // an unknown type replaces everything
  ASSERT_EQ(list.peers().size(), 1u);
  EXPECT_EQ(list.peers()[0].peer_id(), "z");
}

TEST(PeerCapabilities, KeptValuesAndServiceReadings) {
  ls::PeerInfo p;
  // Compute and unspecified are both filtered out, so the kept list is empty until a supported
  // value is added.
  p.add_capabilities(ls::PEER_CAPABILITY_COMPUTE);
  p.add_capabilities(ls::PEER_CAPABILITY_UNSPECIFIED);
  EXPECT_TRUE(keptCapabilities(p).empty());
  p.add_capabilities(ls::PEER_CAPABILITY_KB_SEARCH);
  EXPECT_EQ(keptCapabilities(p), std::vector<ls::PeerCapability>{ls::PEER_CAPABILITY_KB_SEARCH});

  // This type is defined in the enum but has no reading of its own, so it falls back to Channel
  // just as the unknown 99 does.
  EXPECT_EQ(readLanService(ls::LAN_CAPABILITY_TYPE_ANALYSIS_RESULT_SYNC), LanService::Channel);
  EXPECT_EQ(readLanService(99), LanService::Channel);
  EXPECT_EQ(readLanServiceState(ls::LAN_CAPABILITY_STATUS_UNSPECIFIED), LanServiceState::Available);

  auto* sync = p.add_service_capabilities();
  // The status is left unset, which reads as available. Degraded, set below, is enough to withdraw
  // the service.
  sync->set_type(ls::LAN_CAPABILITY_TYPE_ANALYSIS_ASSET_SYNC);
  EXPECT_TRUE(offersService(p, LanService::AnalysisAssetSync));
  sync->set_status(ls::LAN_CAPABILITY_STATUS_DEGRADED);
  EXPECT_FALSE(offersService(p, LanService::AnalysisAssetSync));
}

TEST(PeerSearch, TextDecidesTheField) {
  EXPECT_FALSE(searchRequest("   ", ls::PEER_SEARCH_MODE_NETWORK).has_value());
  // An IPv4 address, with or without a port, is trimmed and searched in the mode the user chose.
  const auto byAddress = searchRequest(" 192.168.1.100:50051 ", ls::PEER_SEARCH_MODE_NETWORK);
  ASSERT_TRUE(byAddress.has_value());
  EXPECT_EQ(byAddress->address(), "192.168.1.100:50051");
  EXPECT_EQ(byAddress->mode(), ls::PEER_SEARCH_MODE_NETWORK);
  EXPECT_TRUE(byAddress->node_id().empty());

  const auto byNode = searchRequest("node-abc123", ls::PEER_SEARCH_MODE_NETWORK);
  EXPECT_EQ(byNode->node_id(), "node-abc123");
  // Anything that is not IPv4 is taken as a node id, and the chosen network mode is replaced by
  // local.
  EXPECT_EQ(byNode->mode(), ls::PEER_SEARCH_MODE_LOCAL);
  // IPv6 does not match the address pattern, so it travels as a node id as well.
  EXPECT_EQ(searchRequest("fe80::1", ls::PEER_SEARCH_MODE_NETWORK)->node_id(), "fe80::1");
  EXPECT_TRUE(isIpv4WithOptionalPort("999.999.999.999"));  // digits are not range-checked
  EXPECT_FALSE(isIpv4WithOptionalPort("1.2.3"));
  // A colon must be followed by at least one digit.
  EXPECT_FALSE(isIpv4WithOptionalPort("1.2.3.4:"));

  const auto query = queryRequest("s1", PeerView::Topology, "q", "");
  EXPECT_EQ(query.view(), ls::LAN_PEER_VIEW_TOPOLOGY);
  EXPECT_EQ(query.page_size(), 50);
  EXPECT_TRUE(query.include_offline());
}

TEST(PeerAccessControl, RecordReadingAndSaving) {
  ls::PeerAccessControlRecord wire;
  wire.set_ip_address("10.0.0.5");
  // Default is read as allow and is written back as allow, so saving an untouched record turns the
  // default into an explicit mode.
  wire.set_access_mode(ls::PEER_ACCESS_MODE_DEFAULT);
  const auto record = PeerAccessControlRecord::fromPb(wire);
  EXPECT_EQ(record.accessMode, AccessMode::Allow);
  // The record has neither a display name nor a node id, so the label falls through to the
  // address.
  EXPECT_EQ(record.primaryLabel(), "10.0.0.5");
  // A missing time stays empty instead of turning into the start of 1970.
  EXPECT_FALSE(record.updatedAt.has_value());
  EXPECT_EQ(record.toSetRequest().access_mode(), ls::PEER_ACCESS_MODE_ALLOW);

  EXPECT_FALSE(accessRuleInputValid(" ", ""));
  EXPECT_TRUE(accessRuleInputValid("node-1", ""));
  EXPECT_TRUE(accessRuleInputValid("", " ::1 "));
  // Unlike the search text, an access rule needs a real address, so 300 is out of range here.
  EXPECT_FALSE(accessRuleInputValid("", "300.1.1.1"));

  ls::SetPeerAccessControlResponse reply;
  reply.set_success(true);
  // Success without a stored record gives the caller nothing to show, so it counts as no result.
  EXPECT_FALSE(storedAccessRule(reply).has_value());
}

TEST(PeerNames, ShownNameAndHost) {
  ls::PeerInfo p;
  // At 22 characters the id is long enough to be shortened to its first 8.
  p.set_peer_id("abcdefghijklmnopqrstuv");
  p.set_address("[fe80::2]:9000");
  EXPECT_EQ(peerShownName(p), "abcdefgh (fe80::2)");
  p.set_display_name("Desk");
  p.set_address("10.1.1.2:50051");
  EXPECT_EQ(peerShownName(p), "Desk (10.1.1.2)");
  p.set_nickname("Mine");
  // The nickname wins over the display name that is still set, and an empty address drops the
  // brackets altogether.
  p.set_address("");
  EXPECT_EQ(peerShownName(p), "Mine");
  EXPECT_EQ(addressHost("host.local"), "host.local");
}

TEST(LanConfigWire, PartialUpdateCarriesPresence) {
  EXPECT_EQ(deterministicBytes(switchChange(LanSwitch::ShareKnowledge, true)).toStdString(), varintField(4, 1));
  // Field 1 with value 0 is encoded as the bytes 08 00. Without explicit presence a false would be
  // left out, and switching off would look like no change.
  EXPECT_EQ(deterministicBytes(switchChange(LanSwitch::Enabled, false)).toStdString(), varintField(1, 0));
  EXPECT_EQ(deterministicBytes(switchChange(LanSwitch::AllowApiKeySharing, false)).toStdString(), varintField(7, 0));
  // Port 0 is accepted and must be written too; 65536 is the first value beyond the port range.
  EXPECT_EQ(deterministicBytes(*portChange(0)).toStdString(), varintField(6, 0));
  EXPECT_FALSE(portChange(65536).has_value());
  EXPECT_FALSE(displayNameChange("  ").has_value());
  EXPECT_EQ(displayNameChange(" Lab ")->display_name(), "Lab");

  ls::UpdateLANConfigRequest decoded;
  // The reading side sees the port as given although it is 0, and sees enabled as not mentioned,
  // so that setting can be left alone.
  ASSERT_TRUE(decoded.ParseFromString(varintField(6, 0)));
  EXPECT_TRUE(decoded.has_grpc_port());
  EXPECT_FALSE(decoded.has_enabled());
}

TEST(LanConfig, RepliesPasswordAndNickname) {
  ls::GetLANConfigResponse empty;
  // A reply with neither error nor config is no failure; its config reads as defaults, switched
  // off and with port 0.
  EXPECT_FALSE(lanConfigReplyFailed(empty));
  EXPECT_FALSE(configOf(empty).enabled());
  EXPECT_EQ(configOf(empty).grpc_port(), 0);

  ls::SetLANPasswordResponse password;
  password.set_success(false);
  EXPECT_FALSE(lanConfigReplyFailed(password));  // success is not read
  // Creating the error, even an empty one, is what marks the reply as failed.
  password.mutable_error();
  EXPECT_TRUE(lanConfigReplyFailed(password));

  EXPECT_TRUE(updateNeedsReload(ls::UpdateLANConfigResponse()));
  EXPECT_FALSE(passwordRequest("12345678", "12345679").has_value());
  // The length is counted after trimming: 9 characters with blanks are only 7 without, below the
  // minimum of 8.
  EXPECT_FALSE(passwordRequest(" 1234567 ", " 1234567 ").has_value());
  EXPECT_EQ(passwordRequest(" 12345678 ", " 12345678 ")->password(), "12345678");
  // A blank nickname is sent as empty, whereas a blank display name is refused.
  EXPECT_EQ(nicknameRequest("n1", "   ").nickname(), "");

  ls::LANGlobalConfig config;
  // Switching on requires a password to exist already; once the config reports one, nothing more
  // is asked.
  EXPECT_TRUE(enablingNeedsPassword(config, true));
  config.set_has_password(true);
  EXPECT_FALSE(enablingNeedsPassword(config, true));
}

TEST(Shares, FileSuffixesAndListing) {
  // Only the part from the last dot counts, so .tar is not included.
  EXPECT_EQ(fileShareRequest("/home/u/archive.tar.gz").suffix(), ".gz");
  EXPECT_EQ(fileShareRequest("/home/u/README").suffix(), "");
  // Backslashes separate folders as well, whatever system the test runs on. A name that starts
  // with its only dot is all suffix.
  EXPECT_EQ(fileShareRequest("C:\\Users\\u\\.env").suffix(), ".env");
  EXPECT_EQ(fileShareRequest("C:\\Users\\u\\.env").name(), ".env");
  EXPECT_TRUE(fileShareRequest("/a/b").is_file());
  EXPECT_FALSE(folderShareRequest("/a/b", "  ").has_value());
  EXPECT_EQ(folderShareRequest("/a/b", " b ")->name(), "b");

  ls::ListShareConfigsResponse reply;
  reply.add_configs()->set_local_path("/x");
  // An entry without a local path is dropped from the listing even though it has a share id.
  reply.add_configs()->set_share_id("no-path");
  EXPECT_EQ(listedShares(reply).size(), 1u);
}

TEST(RemoteBrowse, ShareIdCarriesDownThePath) {
  ls::PeerRef ref;
  ref.set_peer_id("p1");
  RemoteBrowsePath path;
  auto root = path.listRequest(ref);
  EXPECT_TRUE(root.directory().share_id().empty());
  EXPECT_EQ(root.page_size(), 200);

  ls::ShareEntryMetadata shareEntry;
  shareEntry.set_type(ls::SHARE_ENTRY_TYPE_DIRECTORY);
  // At the top level the share id arrives in the metadata of the entry, and opening the entry
  // takes it into the path.
  shareEntry.set_remote_path("docs");
  (*shareEntry.mutable_metadata())["share_id"] = "s1";
  path.open(shareEntry);
  EXPECT_EQ(path.listRequest(ref).directory().share_id(), "s1");
  EXPECT_EQ(path.listRequest(ref).directory().remote_path(), "docs");

  ls::ShareEntryMetadata inner;
  inner.set_type(ls::SHARE_ENTRY_TYPE_DIRECTORY);
  inner.set_remote_path("docs/sub");
  // The inner folder has no share id in its metadata, so the path must go on using s1 from the
  // level above.
  path.open(inner);
  EXPECT_EQ(path.currentShareId(), "s1");

  // A folder download keeps the folder layout, does not overwrite existing files, and leaves the
  // output name unset.
  const auto folderJob = path.downloadRequest(ref, inner, "/tmp/out");
  EXPECT_TRUE(folderJob.spec().preserve_structure());
  EXPECT_FALSE(folderJob.spec().overwrite());
  EXPECT_TRUE(folderJob.spec().output_name().empty());
  ls::ShareEntryMetadata file;
  file.set_type(ls::SHARE_ENTRY_TYPE_UNSPECIFIED);  // anything but a directory is a file
  EXPECT_FALSE(path.downloadRequest(ref, file, "/tmp/out").spec().preserve_structure());
  path.toRoot();
  EXPECT_EQ(path.depth(), 0u);
}

TEST(Deliveries, ListingStopsAtARepeatedToken) {
  DeliveryListing listing;
  EXPECT_EQ(listing.nextRequest().page_size(), 100);
  ls::ListCompletedLANDeliveriesResponse first;
  first.add_deliveries();
  first.set_next_page_token("t1");
  EXPECT_TRUE(listing.accept(first));
  EXPECT_EQ(listing.nextRequest().page_token(), "t1");
  ls::ListCompletedLANDeliveriesResponse second;
  second.add_deliveries();
  second.set_next_page_token("t1");
  // The repeated token stops the listing, but the delivery on this page is still kept, which makes
  // two in total.
  EXPECT_FALSE(listing.accept(second));
  EXPECT_EQ(listing.deliveries().size(), 2u);

  ls::LANDeliveryReceipt receipt;
  // A receipt can be reported only with a delivery id that is not blank; a missing payload and one
  // of only blanks both fail.
  EXPECT_FALSE(receiptReportable(receipt));
  receipt.mutable_payload()->set_delivery_id("   ");
  EXPECT_FALSE(receiptReportable(receipt));
  receipt.mutable_payload()->set_delivery_id("d1");
  EXPECT_TRUE(receiptReportable(receipt));
}

}  // namespace
