/*
 * Checks how LAN configuration replies are judged, how a blank nickname is sent, and which paging
 * values a request for completed deliveries carries.
 */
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
  // Calling the mutable accessor is enough to make the field present, so even an error with
  // default contents counts as a failure.
  password.mutable_error();
  EXPECT_TRUE(lanConfigReplyFailed(password));

  EXPECT_TRUE(updateNeedsReload(ls::UpdateLANConfigResponse()));
  EXPECT_EQ(nicknameRequest("n1", "   ").nickname(), "");
}

TEST(Deliveries, PagesOfAHundred) {
  EXPECT_EQ(completedDeliveriesRequest(QString()).page_size(), 100);
  EXPECT_EQ(completedDeliveriesRequest(QString()).page_token(), "");
  EXPECT_EQ(completedDeliveriesRequest(QStringLiteral("t1")).page_token(), "t1");
}

}  // namespace
