/*
 * Checks the hook, connector and pairing builders by reading back the messages they return. Where
 * unknown numbers or field positions matter, the cases parse or compare raw bytes instead of going
 * through accessors. The stateful case drives one ConnectorActionRequests through repeated starts
 * and cancels with a counting generator, so equal and different ids can be told apart.
 */
#include "protocol/llm/hook_connector_rules.h"

#include "protocol/common/wire.h"
#include "protocol/llm/wire_bytes.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace protocol::llm {
namespace {

TEST(LifecycleHooks, DraftAndListings) {
  pb::AgentPermissionProfileRef profile;
  profile.set_built_in(pb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);
  const auto draft = lifecycleHookDraft(" h1 ", "audit", true, {pb::LIFECYCLE_HOOK_EVENT_KIND_RUN_STARTED}, 1000,
                                        pb::LIFECYCLE_HOOK_FAILURE_POLICY_CONTINUE, profile);
  EXPECT_EQ(draft.hook_id(), "h1");
  EXPECT_EQ(draft.expected_revision(), 0u);
  const auto audits = listLifecycleHookAuditsRequest();
  EXPECT_TRUE(audits.hook_id().empty());
  EXPECT_EQ(audits.page_size(), 50u);
  EXPECT_FALSE(listLifecycleHookConfigsRequest().enabled_only());
}

TEST(LifecycleHooks, SealedConfigGoesBackWithItsUnknownEventKind) {
  // sealed_config 1 { event_kinds 4: packed [30, 4], revision 8: 2 }.
  pb::LifecycleHookConfigPreview preview;
  ASSERT_TRUE(preview.ParseFromString(std::string("\x0a\x06\x22\x02\x1e\x04\x40\x02", 8)));
  const auto request = saveLifecycleHookConfigRequest("hook-save-1", preview);
  EXPECT_EQ(request.sealed_config().revision(), 2u);
  // The expected bytes are the six that followed the outer tag and length. Event kind 30 has to
  // survive parsing, copying and writing, or the saved configuration would differ from the
  // previewed one.
  EXPECT_EQ(protocol::common::deterministicBytes(request.sealed_config()), QByteArray("\x22\x02\x1e\x04\x40\x02", 6));
}

TEST(ConnectorActions, EchoedDigest) {
  pb::ConnectorAction action;
  action.set_action_id("a1");
  action.set_action_sha256(std::string(32, '\x01'));
  const auto start = startConnectorActionRequest("r1", action, "ap1");
  EXPECT_EQ(start.expected_action_sha256(), action.action_sha256());
  EXPECT_EQ(cancelConnectorActionRequest("r2", action).action_id(), "a1");
  const auto list = listConnectorActionsRequest("run-1");
  EXPECT_EQ(list.page_size(), 100);
  EXPECT_EQ(list.page_offset(), 0);
  // 0xab is negative where char is signed and 0x01 needs its leading zero, so this covers both
  // pitfalls of hex output.
  EXPECT_EQ(lowerHex(std::string("\xab\x01", 2)), "ab01");
  EXPECT_EQ(pb::ConnectorActionTarget{}.target_case(), pb::ConnectorActionTarget::TARGET_NOT_SET);
}

TEST(RemoteControl, PairingCodeAndRequests) {
  static const QRegularExpression base32(QStringLiteral("^[A-Z2-7]{10}$"));
  // The code is random, so several draws are checked; the anchors make the length of ten part of
  // the match.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(base32.match(newPairingCode()).hasMatch());
  const auto pairing = createRemotePairingRequest("r", "p", "t", "run", "ABCDEFGH23");
  EXPECT_EQ(pairing.lifetime_seconds(), 0);
  // The descriptor is field 2 on the wire.
  pb::RemoteDevice decoded;
  // 0x12 is field 2 with a length, 2 * 8 + 2. Its two bytes hold field 2 as a varint with the
  // value 5, which must read as Linux.
  ASSERT_TRUE(decoded.ParseFromString(std::string("\x12\x02\x10\x05", 4)));
  EXPECT_EQ(decoded.device_descriptor().platform(), pb::REMOTE_DEVICE_PLATFORM_LINUX);
}

TEST(ConnectorActions, StartsAndCancelsKeepTheirOwnRequestIds) {
  // The counter lives inside the closure, so separate copies would each start at id-1. The
  // inequality below therefore fails if the two tables stop sharing one generator.
  ConnectorActionRequests requests([n = 0]() mutable { return QStringLiteral("id-%1").arg(++n); });
  pb::ConnectorAction action;
  action.set_action_id("a1");
  action.set_action_sha256(std::string(32, 's'));
  const auto first = requests.start(action, "appr");
  EXPECT_EQ(requests.start(action, "appr").request_id(), first.request_id());
  const auto cancel = requests.cancel(action);
  EXPECT_NE(cancel.request_id(), first.request_id());
  EXPECT_EQ(requests.cancel(action).request_id(), cancel.request_id());
  EXPECT_EQ(cancel.expected_action_sha256(), action.action_sha256());

  // Only the three naming fields: 1 action id, 16 approval id, 19 digest.
  const auto ref = connectorActionRef("a1", "appr", QByteArray(2, 'd'));
  // The tags need two bytes: 16 * 8 + 2 = 130 is 0x82 0x01 and 19 * 8 + 2 = 154 is 0x9a 0x01. The
  // literals are split because a hex escape would otherwise swallow the letters after it, as in
  // "\x02a1".
  EXPECT_EQ(protocol::common::deterministicBytes(ref), QByteArray("\x0a\x02" "a1" "\x82\x01\x04" "appr" "\x9a\x01\x02" "dd"));
}

}  // namespace
}  // namespace protocol::llm
