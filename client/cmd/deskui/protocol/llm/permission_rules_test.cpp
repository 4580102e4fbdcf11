/*
 * Tests the permission rules from single profile references up to the speech summaries, the
 * pairing of hook evaluations and the wire format, and also the table that hands out request ids.
 * Small helpers build the accesses, which must carry exactly the fields the rules compare. Several
 * tests grow one rule list step by step, so the order of their statements matters: each
 * expectation holds for the rules added so far. Some inputs are raw bytes, which pins the field
 * numbers and covers enum values the client does not know.
 */
#include "protocol/llm/permission_rules.h"

#include "protocol/llm/request_id_table.h"
#include "protocol/common/wire.h"
#include "protocol/llm/wire_bytes.h"

#include <gtest/gtest.h>

namespace protocol::llm {
namespace {

// Kind and operation are both part of the encoding, so a rule for the camera does not match the
// microphone even with the same operation.
pb::AgentResourceAccess device(pb::AgentDeviceKind kind, pb::AgentDeviceOperation operation) {
  pb::AgentResourceAccess access;
  access.mutable_device()->set_kind(kind);
  access.mutable_device()->set_operation(operation);
  return access;
}

pb::AgentResourceAccess compute(pb::AgentComputeOperation operation) {
  pb::AgentResourceAccess access;
  access.mutable_compute()->set_operation(operation);
  return access;
}

// The same access that speechSummaryForRules builds for plugins; any extra field here would stop
// the rules below from matching.
pb::AgentResourceAccess plugin() {
  pb::AgentResourceAccess access;
  access.mutable_plugin()->set_operation(pb::AGENT_PLUGIN_OPERATION_INVOKE);
  return access;
}

TEST(PermissionProfileRef, ValidOnlyWithOneMeaningfulChoice) {
  EXPECT_FALSE(isValidPermissionProfileRef(pb::AgentPermissionProfileRef{}));
  EXPECT_FALSE(isValidPermissionProfileRef(makePermissionProfileRef(pb::AGENT_BUILT_IN_PERMISSION_PROFILE_UNSPECIFIED)));
  // A byte order mark (U+FEFF) counts as blank just like the space and the tab.
  EXPECT_FALSE(isValidPermissionProfileRef(makePermissionProfileRef(std::nullopt, QStringLiteral(" \t\uFEFF"))));
  EXPECT_TRUE(isValidPermissionProfileRef(makePermissionProfileRef(pb::AGENT_BUILT_IN_PERMISSION_PROFILE_RESTRICTED)));
  EXPECT_TRUE(isValidPermissionProfileRef(makePermissionProfileRef(std::nullopt, QStringLiteral("ops"))));

  // Neither value given: nothing set; both given: the configured id wins the oneof.
  EXPECT_EQ(makePermissionProfileRef(std::nullopt).profile_case(), pb::AgentPermissionProfileRef::PROFILE_NOT_SET);
  const auto both = makePermissionProfileRef(pb::AGENT_BUILT_IN_PERMISSION_PROFILE_AUTONOMOUS, QStringLiteral("ops"));
  EXPECT_EQ(both.profile_case(), pb::AgentPermissionProfileRef::kConfiguredProfileId);
}

TEST(PermissionEvaluation, LastMatchingRuleDecidesAndDenyIsTheDefault) {
  const auto mic = device(pb::AGENT_DEVICE_KIND_MICROPHONE, pb::AGENT_DEVICE_OPERATION_CAPTURE);
  Rules rules;
  EXPECT_EQ(evaluateAccess(rules, mic), pb::AGENT_PERMISSION_DECISION_DENY);

  rules.Add()->set_decision(pb::AGENT_PERMISSION_DECISION_ALLOW);  // rule without access is skipped
  auto* empty = rules.Add();
  empty->mutable_access();                                         // access of unknown kind never matches
  empty->set_decision(pb::AGENT_PERMISSION_DECISION_ALLOW);
  // Both rules so far say allow, but neither applies to the microphone, so the default decides.
  EXPECT_EQ(evaluateAccess(rules, mic), pb::AGENT_PERMISSION_DECISION_DENY);

  *rules.Add() = makePermissionRule(mic, pb::AGENT_PERMISSION_DECISION_ALLOW);
  *rules.Add() = makePermissionRule(device(pb::AGENT_DEVICE_KIND_CAMERA, pb::AGENT_DEVICE_OPERATION_CAPTURE),
                                    pb::AGENT_PERMISSION_DECISION_ASK);
  // The camera rule is the last one but names another kind. The search passes over it and finds
  // the allow before it.
  EXPECT_EQ(evaluateAccess(rules, mic), pb::AGENT_PERMISSION_DECISION_ALLOW);
  *rules.Add() = makePermissionRule(mic, pb::AGENT_PERMISSION_DECISION_DENY);
  // The allow is still in the list; the deny wins because it was added later.
  EXPECT_EQ(evaluateAccess(rules, mic), pb::AGENT_PERMISSION_DECISION_DENY);

  // An access of unknown kind is never allowed, even by a rule that is empty as well.
  EXPECT_EQ(evaluateAccess(rules, pb::AgentResourceAccess{}), pb::AGENT_PERMISSION_DECISION_DENY);
}

TEST(PermissionEvaluation, AccessesCompareByEncoding) {
  pb::AgentResourceAccess a;
  a.mutable_knowledge()->set_operation(pb::AGENT_KNOWLEDGE_OPERATION_SEARCH);
  pb::AgentResourceAccess b = a;
  EXPECT_TRUE(accessesEqual(a, b));
  // Setting one more field adds bytes to the encoding, which is enough to make the two differ.
  b.mutable_knowledge()->set_knowledge_base_id("kb-1");
  EXPECT_FALSE(accessesEqual(a, b));
  // An unknown enum number is kept and makes the encodings differ.
  pb::AgentResourceAccess unknown;
  // The length is given so that exactly these four bytes are parsed. The check is fatal because
  // the rest of the test reads the parsed message.
  ASSERT_TRUE(unknown.ParseFromString(std::string("\x2a\x02\x08\x09", 4)));  // knowledge { operation: 9 }
  // Reading through knownOrZero hides the 9 as unspecified, but the message itself still holds it,
  // as the two checks below show.
  EXPECT_EQ(knownOrZero<pb::AgentKnowledgeOperation>(unknown.knowledge().operation(),
                                                     pb::AgentKnowledgeOperation_IsValid),
            pb::AGENT_KNOWLEDGE_OPERATION_UNSPECIFIED);
  EXPECT_FALSE(accessesEqual(unknown, pb::AgentResourceAccess{}));
  // Encoding the message again gives back the same four bytes, so an unknown operation is not lost
  // on the way through the client.
  EXPECT_EQ(protocol::common::deterministicBytes(unknown), QByteArray("\x2a\x02\x08\x09", 4));
}

TEST(SpeechSummary, BuiltInsAreFixed) {
  EXPECT_EQ(speechSummaryForBuiltIn(pb::AGENT_BUILT_IN_PERMISSION_PROFILE_RESTRICTED),
            (SpeechPermissionSummary{pb::AGENT_PERMISSION_DECISION_DENY, pb::AGENT_PERMISSION_DECISION_ASK}));
  // The standard profile has no case of its own and is answered by the default branch, as a
  // missing reference is.
  EXPECT_EQ(speechSummaryForBuiltIn(pb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD),
            (SpeechPermissionSummary{pb::AGENT_PERMISSION_DECISION_ASK, pb::AGENT_PERMISSION_DECISION_ASK}));
  EXPECT_EQ(speechSummaryForBuiltIn(pb::AGENT_BUILT_IN_PERMISSION_PROFILE_AUTONOMOUS),
            (SpeechPermissionSummary{pb::AGENT_PERMISSION_DECISION_ASK, pb::AGENT_PERMISSION_DECISION_ALLOW}));
}

TEST(SpeechSummary, EngineIsLeastRestrictiveAndRecognitionIsBoundByMicrophone) {
  Rules rules;
  // Without rules each of the four lookups ends in deny, so both halves of the summary do too.
  EXPECT_EQ(speechSummaryForRules(rules),
            (SpeechPermissionSummary{pb::AGENT_PERMISSION_DECISION_DENY, pb::AGENT_PERMISSION_DECISION_DENY}));
  *rules.Add() = makePermissionRule(plugin(), pb::AGENT_PERMISSION_DECISION_ASK);
  *rules.Add() = makePermissionRule(compute(pb::AGENT_COMPUTE_OPERATION_REMOTE_INFERENCE),
                                    pb::AGENT_PERMISSION_DECISION_ALLOW);
  // Engine allow; no microphone rule, so recognition is denied.
  EXPECT_EQ(speechSummaryForRules(rules),
            (SpeechPermissionSummary{pb::AGENT_PERMISSION_DECISION_DENY, pb::AGENT_PERMISSION_DECISION_ALLOW}));
  *rules.Add() = makePermissionRule(device(pb::AGENT_DEVICE_KIND_MICROPHONE, pb::AGENT_DEVICE_OPERATION_CAPTURE),
                                    pb::AGENT_PERMISSION_DECISION_ASK);
  // Plugin ask is 1, remote inference allow is 2 and cloud speech has no rule, so 0: the engine
  // rank is 2. The microphone now has rank 1, which lifts recognition from deny to ask but no
  // further.
  EXPECT_EQ(speechSummaryForRules(rules),
            (SpeechPermissionSummary{pb::AGENT_PERMISSION_DECISION_ASK, pb::AGENT_PERMISSION_DECISION_ALLOW}));
}

TEST(HookEvaluations, TrustedOnlyWhenEveryPairEncodesIdentically) {
  Accesses required;
  *required.Add() = plugin();
  *required.Add() = compute(pb::AGENT_COMPUTE_OPERATION_LOCAL_INFERENCE);
  Rules evaluations;
  *evaluations.Add() = makePermissionRule(plugin(), pb::AGENT_PERMISSION_DECISION_ALLOW);
  EXPECT_FALSE(evaluationsMatchRequiredAccesses(required, evaluations));  // one short
  // Now the sizes agree, so the comparison gets as far as the second pair and fails on its missing
  // access.
  evaluations.Add()->set_decision(pb::AGENT_PERMISSION_DECISION_ALLOW);
  EXPECT_FALSE(evaluationsMatchRequiredAccesses(required, evaluations));  // no access
  *evaluations.Mutable(1)->mutable_access() = compute(pb::AGENT_COMPUTE_OPERATION_REMOTE_INFERENCE);
  // Same kind of access, but the operation differs, and so does the encoding.
  EXPECT_FALSE(evaluationsMatchRequiredAccesses(required, evaluations));  // another access
  *evaluations.Mutable(1)->mutable_access() = compute(pb::AGENT_COMPUTE_OPERATION_LOCAL_INFERENCE);
  // Only now do the size, the presence of each access and the bytes at both positions agree.
  EXPECT_TRUE(evaluationsMatchRequiredAccesses(required, evaluations));
}

TEST(ConfiguredProfiles, LabelAndListingRequest) {
  pb::AgentConfiguredPermissionProfile profile;
  profile.set_profile_id("p-1");
  // The display name is still empty here, so the id stands in for it.
  EXPECT_EQ(configuredProfileLabel(profile), QStringLiteral("p-1"));
  profile.set_display_name("Ops");
  EXPECT_EQ(configuredProfileLabel(profile), QStringLiteral("Ops"));
  const auto request = listConfiguredPermissionProfilesRequest(QStringLiteral("t2"));
  EXPECT_EQ(request.page_size(), 100);
  EXPECT_EQ(request.page_token(), "t2");
}

TEST(PermissionWire, ConfiguredProfileDecodesFromFieldNumbers) {
  // profile_id 1, display_name 2, revision 3, rules 4 (one deny rule on memory read), created_at 20.
  const std::string bytes("\x0a\x02p1\x12\x01N\x18\x07\x22\x06\x0a\x02\x32\x00\x10\x01\xa2\x01\x02\x08\x05", 22);
  // The data is given with its length, 22, because it holds a zero byte. The rule is 22 06, then
  // 0a 02 32 00 for an access whose field 6 is an empty message, then 10 01 for the decision. The
  // tag of field 20 takes two bytes, a2 01.
  pb::AgentConfiguredPermissionProfile profile;
  ASSERT_TRUE(profile.ParseFromString(bytes));
  EXPECT_EQ(profile.profile_id(), "p1");
  EXPECT_EQ(profile.display_name(), "N");
  EXPECT_EQ(profile.revision(), 7);
  // Fatal, since the rule is read by index below.
  ASSERT_EQ(profile.rules_size(), 1);
  // The memory message is empty, yet it counts as present because its tag was on the wire.
  EXPECT_TRUE(profile.rules(0).access().has_memory());
  EXPECT_EQ(profile.rules(0).decision(), pb::AGENT_PERMISSION_DECISION_DENY);
  EXPECT_EQ(profile.created_at().seconds(), 5);
  // The transfer member of a resource access is field 11.
  pb::AgentResourceAccess transfer;
  transfer.mutable_transfer()->set_operation(pb::AGENT_TRANSFER_OPERATION_CLOUD_SPEECH);
  // Tag 0x5a is 11 * 8 + 2: field 11 with a length. The two bytes after the length set the
  // operation to 5.
  EXPECT_EQ(protocol::common::deterministicBytes(transfer), QByteArray("\x5a\x02\x08\x05", 4));
}

TEST(RequestIdTable, ReusesIdsAndForgetsTheOldestBeyondCapacity) {
  int next = 0;
  // The generator counts its calls, so the ids show when a new one was made. It holds a reference
  // to the counter, which therefore has to outlive the table.
  RequestIdTable table(3, [&next] { return QString::number(++next); });
  EXPECT_EQ(table.idFor("a"), "1");
  // A known key gets its old id without a call to the generator, which is why "b" then gets 2 and
  // not 3.
  EXPECT_EQ(table.idFor("a"), "1");
  EXPECT_EQ(table.idFor("b"), "2");
  EXPECT_EQ(table.idFor("c"), "3");
  EXPECT_EQ(table.idFor("d"), "4");  // "a" goes
  EXPECT_FALSE(table.contains("a"));
  EXPECT_EQ(table.size(), 3);
  // Dropping "a" left the other keys with their ids.
  EXPECT_EQ(table.idFor("b"), "2");
  // A forgotten key is treated as new, so it gets the next number and not its earlier 1.
  EXPECT_EQ(table.idFor("a"), "5");
  // Without arguments the table uses a generator of its own, whose ids are 36 characters long.
  RequestIdTable real;
  EXPECT_EQ(real.idFor("x").size(), 36);
}

}  // namespace
}  // namespace protocol::llm
