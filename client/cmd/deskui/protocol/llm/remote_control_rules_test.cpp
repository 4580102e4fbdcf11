#include "protocol/llm/remote_control_rules.h"

#include "protocol/llm/request_id_table.h"

#include <gtest/gtest.h>

namespace protocol::llm {
namespace {

std::function<QString()> counter(const char* prefix) {
  return [prefix, n = 0]() mutable { return QString::fromLatin1(prefix) + QString::number(++n); };
}

TEST(RemoteControl, PairingReusesItsIdsUntilItSucceeds) {
  RemotePairingDraft draft(counter("req-"), counter("CODE"));
  const auto first = draft.request("p", "t", "r");
  EXPECT_EQ(first.request_id(), "req-1");
  EXPECT_EQ(first.pairing_code(), "CODE1");
  EXPECT_EQ(first.lifetime_seconds(), 0);

  const auto retry = draft.request("p", "t", "r");  // after a failure
  EXPECT_EQ(retry.request_id(), "req-1");
  EXPECT_EQ(retry.pairing_code(), "CODE1");

  draft.succeeded();
  const auto replacement = draft.request("p", "t", "r");
  EXPECT_EQ(replacement.request_id(), "req-2");
  EXPECT_EQ(replacement.pairing_code(), "CODE2");

  // Another run never rides on the id of this one.
  const auto otherRun = draft.request("p", "t", "r2");
  EXPECT_EQ(otherRun.request_id(), "req-3");
  EXPECT_EQ(otherRun.run_id(), "r2");

  RemotePairingDraft real;
  const auto made = real.request("p", "t", "r");
  EXPECT_EQ(made.request_id().size(), 36u);
  EXPECT_EQ(made.pairing_code().size(), 10u);
}

TEST(RemoteControl, DeviceListingAndRevocation) {
  EXPECT_TRUE(listRemoteDevicesRequest().include_revoked());
  RequestIdTable ids(1024, counter("rev-"));
  EXPECT_EQ(revokeRemoteDeviceRequest(ids, "dev-1").request_id(), "rev-1");
  EXPECT_EQ(revokeRemoteDeviceRequest(ids, "dev-2").request_id(), "rev-2");
  const auto again = revokeRemoteDeviceRequest(ids, "dev-1");
  EXPECT_EQ(again.request_id(), "rev-1");
  EXPECT_EQ(again.device_id(), "dev-1");
}

}  // namespace
}  // namespace protocol::llm
