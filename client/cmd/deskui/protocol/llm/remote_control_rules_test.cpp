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

TEST(RemoteControl, DeviceKeysAndRevocation) {
  pb::RemoteDevice device;
  device.set_device_id("dev-1");
  EXPECT_EQ(remoteDevicePlatformKey(device), "remote_control.platform.unknown");
  EXPECT_EQ(remoteDevicePresenceKey(device), "remote_control.presence.never_connected");
  EXPECT_TRUE(remoteDeviceOffersRevoke(device));

  struct PlatformCase {
    int number;
    const char* key;
  };
  for (const auto& c : {PlatformCase{1, "android"}, PlatformCase{2, "ios"}, PlatformCase{3, "macos"},
                        PlatformCase{4, "windows"}, PlatformCase{5, "linux"}, PlatformCase{6, "web"},
                        PlatformCase{7, "unknown"}}) {
    device.mutable_device_descriptor()->set_platform(static_cast<pb::RemoteDevicePlatform>(c.number));
    EXPECT_EQ(remoteDevicePlatformKey(device), QStringLiteral("remote_control.platform.") + c.key) << c.number;
  }
  for (const auto& c : {PlatformCase{1, "online"}, PlatformCase{2, "disconnected"}, PlatformCase{3, "expired"},
                        PlatformCase{4, "revoked"}, PlatformCase{9, "never_connected"}}) {
    device.set_latest_session_state(static_cast<pb::RemoteSessionState>(c.number));
    EXPECT_EQ(remoteDevicePresenceKey(device), QStringLiteral("remote_control.presence.") + c.key) << c.number;
  }
  device.set_state(pb::REMOTE_DEVICE_STATE_REVOKED);
  EXPECT_FALSE(remoteDeviceOffersRevoke(device));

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
