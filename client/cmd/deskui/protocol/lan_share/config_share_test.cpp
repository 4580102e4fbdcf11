#include <gtest/gtest.h>

#include "protocol/lan_share/lan_config_rules.h"
#include "protocol/lan_share/share_rules.h"

namespace {

using namespace protocol::lan_share;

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
  EXPECT_EQ(nicknameRequest("n1", "   ").nickname(), "");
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
}

}  // namespace
