/*
 * Checks the policy mapping in both directions against protobuf messages filled by hand.
 * PolicyFromWire runs a table of cases and compares the whole resulting model, so a forgotten or
 * misplaced field shows up as an inequality. RulesToWire compares an approval rule by its
 * serialized bytes and a jurisdiction rule field by field. The gateway's calls are not part of
 * these tests.
 */
#include "features/settings/data/p2p_download_policy_wire.h"

#include "vantrel/facade/lan_share/p2p_approval.pb.h"

#include <gtest/gtest.h>

#include <functional>

namespace features::settings {
namespace {

namespace ls = ::vantrel::facade::lan_share;

TEST(P2PDownloadPolicyWireTest, PolicyFromWire) {
  struct Case {
    const char* name;
    // Receives a fresh message to change in place; whatever it leaves unset must come out as the
    // model's default.
    std::function<void(ls::P2PFileDownloadApprovalPolicy&)> fill;
    P2PDownloadPolicy expected;
  };
  const Case cases[] = {
      {"empty message", [](auto&) {}, {}},
      {"every field the settings read",
       [](ls::P2PFileDownloadApprovalPolicy& p) {
         p.set_revision(12);
         p.set_mode(ls::P2P_FILE_DOWNLOAD_APPROVAL_MODE_ALWAYS_ALLOW);
         auto* rule = p.add_auto_approval_rules();
         rule->set_rule_id("r1");
         rule->add_space_ids("s");
         // One space but two peers: mixing up the repeated fields, or stopping after the first
         // entry, would change the result.
         rule->add_provider_peer_ids("p1");
         rule->add_provider_peer_ids("p2");
         rule->set_maximum_size_bytes(1048576);
         rule->add_allowed_destination_roots("/in");
         rule->set_lan_only(true);
         auto* compliance = p.mutable_compliance_policy();
         compliance->set_allow_manual_review_when_location_unknown(true);
         auto* region = compliance->add_jurisdiction_rules();
         // The two codes differ, so swapping source and destination in the mapping would fail the
         // comparison.
         region->set_source_country_code("CN");
         region->set_destination_country_code("DE");
         region->set_decision(ls::CROSS_BORDER_DECISION_DENY);
       },
       {.revision = 12,
        .mode = P2PDownloadApprovalMode::alwaysAllow,
        .autoApprovalRules = {{.ruleId = "r1",
                               .spaceIds = {"s"},
                               .providerPeerIds = {"p1", "p2"},
                               .maximumSizeBytes = 1048576,
                               .allowedDestinationRoots = {"/in"},
                               .lanOnly = true}},
        .allowManualReviewWhenLocationUnknown = true,
        .jurisdictionRules = {{"CN", "DE", P2PCrossBorderDecision::deny}}}},
      {"unknown numbers kept as sent",
       [](ls::P2PFileDownloadApprovalPolicy& p) {
         // Neither 9 here nor 7 below has a named value, so a mapping that fell back to
         // unspecified would fail this case.
         p.set_mode(static_cast<ls::P2PFileDownloadApprovalMode>(9));
         // Calling mutable_compliance_policy() creates the part, so it counts as present although
         // its flag was never set.
         p.mutable_compliance_policy()->add_jurisdiction_rules()->set_decision(static_cast<ls::CrossBorderDecision>(7));
       },
       {.mode = static_cast<P2PDownloadApprovalMode>(9),
        .jurisdictionRules = {{{}, {}, static_cast<P2PCrossBorderDecision>(7)}}}},
      {"compliance part present but empty: no review, no rules",
       [](ls::P2PFileDownloadApprovalPolicy& p) { p.mutable_compliance_policy()->set_schema_version(1); }, {}},
  };
  for (const auto& c : cases) {
    ls::P2PFileDownloadApprovalPolicy wire;
    c.fill(wire);
    // All cases fail on this same line, so the name tells which one it was; EXPECT lets the loop
    // go on to the others.
    EXPECT_EQ(p2pDownloadPolicyFromWire(wire), c.expected) << c.name;
  }
}

// Only the fields the settings own are sent; the rest of a rule stays at the wire's defaults.
TEST(P2PDownloadPolicyWireTest, RulesToWire) {
  const P2PAutoApprovalRule rule{.ruleId = "r",
                                 .spaceIds = {"s1"},
                                 .providerPeerIds = {"peer"},
                                 .maximumSizeBytes = 5 * 1048576,
                                 .allowedDestinationRoots = {"/a", "/b"},
                                 .lanOnly = true};
  ls::P2PFileDownloadAutoApprovalRule expected;
  expected.set_rule_id("r");
  expected.add_space_ids("s1");
  expected.add_provider_peer_ids("peer");
  expected.set_maximum_size_bytes(5 * 1048576);
  expected.add_allowed_destination_roots("/a");
  expected.add_allowed_destination_roots("/b");
  expected.set_lan_only(true);
  // Protobuf messages have no operator==, so the bytes are compared. This covers the whole
  // message: a field set beyond the expected six would fail too.
  EXPECT_EQ(p2pAutoApprovalRuleToWire(rule).SerializeAsString(), expected.SerializeAsString());
  // Fields at their wire defaults take up no bytes, so a default rule must serialize to length
  // zero. A model default other than zero, false or empty would show up here.
  EXPECT_EQ(p2pAutoApprovalRuleToWire({}).ByteSizeLong(), 0U);

  struct RegionCase {
    P2PCrossBorderDecision decision;
    // An int, so that 11, which has no named value, can be expected in the same way as the named
    // decisions.
    int wire;
  };
  for (const auto& c : {RegionCase{P2PCrossBorderDecision::allow, ls::CROSS_BORDER_DECISION_ALLOW},
                        RegionCase{P2PCrossBorderDecision::requireManualApproval,
                                   ls::CROSS_BORDER_DECISION_REQUIRE_MANUAL_APPROVAL},
                        RegionCase{static_cast<P2PCrossBorderDecision>(11), 11}}) {
    const auto wire = p2pJurisdictionRuleToWire({"CN", "US", c.decision});
    EXPECT_EQ(wire.source_country_code(), "CN");
    EXPECT_EQ(wire.destination_country_code(), "US");
    EXPECT_EQ(static_cast<int>(wire.decision()), c.wire);
  }
}

}  // namespace
}  // namespace features::settings
