#include <gtest/gtest.h>

#include "protocol/common/wire.h"
#include "protocol/common/wire_fixture.h"
#include "protocol/lan_share/lan_config_rules.h"
#include "protocol/lan_share/share_rules.h"

namespace {

using namespace protocol::lan_share;
using namespace protocol::common::testing;
using protocol::common::deterministicBytes;

TEST(LanConfigWire, PartialUpdateCarriesPresence) {
  EXPECT_EQ(deterministicBytes(switchChange(LanSwitch::ShareKnowledge, true)).toStdString(), varintField(4, 1));
  EXPECT_EQ(deterministicBytes(switchChange(LanSwitch::Enabled, false)).toStdString(), varintField(1, 0));
  EXPECT_EQ(deterministicBytes(switchChange(LanSwitch::AllowApiKeySharing, false)).toStdString(), varintField(7, 0));
  EXPECT_EQ(deterministicBytes(*portChange(0)).toStdString(), varintField(6, 0));
  EXPECT_FALSE(portChange(65536).has_value());
  EXPECT_FALSE(displayNameChange("  ").has_value());
  EXPECT_EQ(displayNameChange(" Lab ")->display_name(), "Lab");

  ls::UpdateLANConfigRequest decoded;
  ASSERT_TRUE(decoded.ParseFromString(varintField(6, 0)));
  EXPECT_TRUE(decoded.has_grpc_port());
  EXPECT_FALSE(decoded.has_enabled());
}

TEST(LanConfig, RepliesPasswordAndNickname) {
  ls::GetLANConfigResponse empty;
  EXPECT_FALSE(lanConfigReplyFailed(empty));
  EXPECT_FALSE(configOf(empty).enabled());
  EXPECT_EQ(configOf(empty).grpc_port(), 0);

  ls::SetLANPasswordResponse password;
  password.set_success(false);
  EXPECT_FALSE(lanConfigReplyFailed(password));  // success is not read
  password.mutable_error();
  EXPECT_TRUE(lanConfigReplyFailed(password));

  EXPECT_TRUE(updateNeedsReload(ls::UpdateLANConfigResponse()));
  EXPECT_FALSE(passwordRequest("12345678", "12345679").has_value());
  EXPECT_FALSE(passwordRequest(" 1234567 ", " 1234567 ").has_value());
  EXPECT_EQ(passwordRequest(" 12345678 ", " 12345678 ")->password(), "12345678");
  EXPECT_EQ(nicknameRequest("n1", "   ").nickname(), "");

  ls::LANGlobalConfig config;
  EXPECT_TRUE(enablingNeedsPassword(config, true));
  config.set_has_password(true);
  EXPECT_FALSE(enablingNeedsPassword(config, true));
}

TEST(Shares, FileSuffixesAndListing) {
  EXPECT_EQ(fileShareRequest("/home/u/archive.tar.gz").suffix(), ".gz");
  EXPECT_EQ(fileShareRequest("/home/u/README").suffix(), "");
  EXPECT_EQ(fileShareRequest("C:\\Users\\u\\.env").suffix(), ".env");
  EXPECT_EQ(fileShareRequest("C:\\Users\\u\\.env").name(), ".env");
  EXPECT_TRUE(fileShareRequest("/a/b").is_file());
  EXPECT_FALSE(folderShareRequest("/a/b", "  ").has_value());
  EXPECT_EQ(folderShareRequest("/a/b", " b ")->name(), "b");

  ls::ListShareConfigsResponse reply;
  reply.add_configs()->set_local_path("/x");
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
  shareEntry.set_remote_path("docs");
  (*shareEntry.mutable_metadata())["share_id"] = "s1";
  path.open(shareEntry);
  EXPECT_EQ(path.listRequest(ref).directory().share_id(), "s1");
  EXPECT_EQ(path.listRequest(ref).directory().remote_path(), "docs");

  ls::ShareEntryMetadata inner;
  inner.set_type(ls::SHARE_ENTRY_TYPE_DIRECTORY);
  inner.set_remote_path("docs/sub");
  path.open(inner);
  EXPECT_EQ(path.currentShareId(), "s1");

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
  EXPECT_FALSE(listing.accept(second));
  EXPECT_EQ(listing.deliveries().size(), 2u);

  ls::LANDeliveryReceipt receipt;
  EXPECT_FALSE(receiptReportable(receipt));
  receipt.mutable_payload()->set_delivery_id("   ");
  EXPECT_FALSE(receiptReportable(receipt));
  receipt.mutable_payload()->set_delivery_id("d1");
  EXPECT_TRUE(receiptReportable(receipt));
}

}  // namespace
