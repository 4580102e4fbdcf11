/*
 * Checks the approval rules with tables of small changes to messages that pass, so that a failing
 * row points to one rule. The fixtures supply a fresh passing message for each case, and the
 * review fixture is put together from the other two. The last two tests parse bytes written by
 * hand, which ties field numbers and the handling of undefined enumeration numbers to the wire
 * format.
 */
#include "protocol/llm/run_approvals.h"

#include <gtest/gtest.h>

#include <functional>

#include "protocol/llm/wire_fixture.h"

namespace protocol::llm {
namespace {

using namespace protocol::llm::testing;
namespace pb = ::vantrel::facade::llm;

// Evidence without decisions: counts, latest decision and time stay unset. The limit sits on its
// upper bound of 100, so that 101 is the smallest step out of range.
pb::RunApprovalHistoryEvidence quietHistory() {
  pb::RunApprovalHistoryEvidence evidence;
  evidence.set_identity_scope(pb::RUN_APPROVAL_HISTORY_IDENTITY_SCOPE_PROJECT_CAPABILITY);
  evidence.set_observation_limit(100);
  evidence.set_advisory_only(true);
  return evidence;
}

// Nine fields are fine for a bounded structure but not for the not applicable kind, so cases that
// switch to that kind must reset the count first.
pb::RunApprovalParameterSafetySummary boundedSummary() {
  pb::RunApprovalParameterSafetySummary summary;
  summary.set_validation_kind(pb::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_BOUNDED_STRUCTURE);
  summary.set_maximum_depth(3);
  summary.set_top_level_field_count(9);
  summary.set_raw_values_excluded(true);
  summary.set_secret_values_excluded(true);
  return summary;
}

// Passes as it stands; a test that takes away or alters one part therefore shows that this part
// alone turns the answer.
pb::RunApprovalReview trustedReview() {
  pb::RunApprovalReview review;
  review.set_reviewer_kind(pb::RUN_APPROVAL_REVIEWER_KIND_HOST_RULES);
  review.set_recommendation(pb::RUN_APPROVAL_REVIEW_RECOMMENDATION_REQUIRE_USER_REVIEW);
  review.set_advisory_only(true);
  review.set_host_policy_final(true);
  *review.mutable_parameter_safety() = boundedSummary();
  *review.mutable_history_evidence() = quietHistory();
  return review;
}

TEST(HistoryEvidenceTrust, CountsLatestDecisionAndTimeAgree) {
  struct Case {
    const char* name;
    std::function<void(pb::RunApprovalHistoryEvidence&)> change;
    bool trusted;
  };
  const std::vector<Case> cases = {
      {"no decisions yet", [](auto&) {}, true},
      {"observation limit 0", [](auto& e) { e.set_observation_limit(0); }, false},
      {"observation limit 101", [](auto& e) { e.set_observation_limit(101); }, false},
      {"observation limit 1", [](auto& e) { e.set_observation_limit(1); }, true},
      {"not advisory", [](auto& e) { e.set_advisory_only(false); }, false},
      {"no counts but a resolution time", [](auto& e) { e.mutable_latest_resolved_at()->set_seconds(5); }, false},
      {"one approval without a time",
       [](auto& e) {
         // The count gives one decision, which requires both a latest decision and a time; the
         // missing time alone causes the refusal.
         e.set_approved_count(1);
         e.set_latest_decision(pb::RUN_APPROVAL_HISTORY_DECISION_APPROVED);
       },
       false},
      {"one approval with its time",
       [](auto& e) {
         e.set_approved_count(1);
         e.set_latest_decision(pb::RUN_APPROVAL_HISTORY_DECISION_APPROVED);
         e.mutable_latest_resolved_at()->set_seconds(5);
       },
       true},
      {"counts whose 32-bit sum wraps to zero",
       [](auto& e) {
         // In 64 bits the sum is 4294967296, so a latest decision is required and its absence
         // gives false. A 32-bit sum would be 0, and the evidence would pass as having no
         // decisions.
         e.set_approved_count(0xFFFFFFFFu);
         e.set_rejected_count(1);
       },
       false},
  };
  for (const auto& c : cases) {
    // Built anew in each round so that one case's change cannot leak into the next.
    auto evidence = quietHistory();
    c.change(evidence);
    EXPECT_EQ(isTrustedProjection(evidence), c.trusted) << c.name;
  }
}

// Covers the three accepted kinds at the edges of their depth rule, then the refusals that hold
// for a bounded structure too: a missing exclusion flag is enough.
TEST(ParameterSafetyTrust, DependsOnKindDepthAndExclusions) {
  struct Case {
    const char* name;
    std::function<void(pb::RunApprovalParameterSafetySummary&)> change;
    bool trusted;
  };
  const std::vector<Case> cases = {
      {"bounded, depth 3, any counts", [](auto&) {}, true},
      {"bounded, depth 0", [](auto& s) { s.set_maximum_depth(0); }, false},
      {"host policy analysed, depth 1",
       [](auto& s) {
         // Depth 1 is the smallest that passes for this kind.
         s.set_validation_kind(pb::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_HOST_POLICY_ANALYZED);
         s.set_maximum_depth(1);
       },
       true},
      {"not applicable with depth 1",
       [](auto& s) {
         s.set_validation_kind(pb::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_NOT_APPLICABLE);
         // Cleared from nine so that the depth of 1 is the only thing left to refuse.
         s.set_top_level_field_count(0);
         s.set_maximum_depth(1);
       },
       false},
      {"not applicable, all zero",
       [](auto& s) {
         // The fixture never sets the total value count, so resetting the two values below brings
         // the three counters to zero.
         s.set_validation_kind(pb::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_NOT_APPLICABLE);
         s.set_top_level_field_count(0);
         s.set_maximum_depth(0);
       },
       true},
      {"unspecified kind", [](auto& s) { s.set_validation_kind(pb::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_UNSPECIFIED); },
       false},
      {"secrets not excluded", [](auto& s) { s.set_secret_values_excluded(false); }, false},
      {"raw values not excluded", [](auto& s) { s.set_raw_values_excluded(false); }, false},
  };
  for (const auto& c : cases) {
    auto summary = boundedSummary();
    c.change(summary);
    EXPECT_EQ(isTrustedProjection(summary), c.trusted) << c.name;
  }
}

TEST(ReviewTrust, NeedsEveryPartTrusted) {
  EXPECT_TRUE(isTrustedProjection(trustedReview()));

  auto noHistory = trustedReview();
  noHistory.clear_history_evidence();
  EXPECT_FALSE(isTrustedProjection(noHistory));

  // The evidence is present and would pass its own check, which does not read the scope. The
  // review fails because keepsHistoryEvidence refuses the unspecified scope.
  auto unscoped = trustedReview();
  unscoped.mutable_history_evidence()->set_identity_scope(pb::RUN_APPROVAL_HISTORY_IDENTITY_SCOPE_UNSPECIFIED);
  EXPECT_FALSE(keepsHistoryEvidence(unscoped));
  EXPECT_FALSE(isTrustedProjection(unscoped));

  // An absent summary is refused as such, before its content is looked at.
  auto noSafety = trustedReview();
  noSafety.clear_parameter_safety();
  EXPECT_FALSE(isTrustedProjection(noSafety));

  auto notFinal = trustedReview();
  notFinal.set_host_policy_final(false);
  EXPECT_FALSE(isTrustedProjection(notFinal));

  auto noReviewer = trustedReview();
  noReviewer.set_reviewer_kind(pb::RUN_APPROVAL_REVIEWER_KIND_UNSPECIFIED);
  EXPECT_FALSE(isTrustedProjection(noReviewer));
}

TEST(ApprovalEnumLists, UnknownNumbersParseButAreLeftOut) {
  pb::RunToolApprovalDetails details;
  // Field 9 carries 1, 99 and 4 in one packed block. Parsing succeeds despite the undefined 99,
  // and the filter then leaves two reasons in their original order.
  ASSERT_TRUE(details.ParseFromString(bytesField(9, varint(1) + varint(99) + varint(4))));
  const auto reasons = knownRiskReasons(details);
  ASSERT_EQ(reasons.size(), 2);
  EXPECT_EQ(reasons[0], pb::TOOL_APPROVAL_RISK_REASON_NOT_WHITELISTED);
  EXPECT_EQ(reasons[1], pb::TOOL_APPROVAL_RISK_REASON_PATH_OUTSIDE_WORKSPACE);

  pb::RunApprovalReview review;
  // Here the numbers come as two separate entries instead of a packed block; protobuf parsers
  // accept both forms for a repeated enumeration. One of the two numbers is defined, so one reason
  // remains.
  ASSERT_TRUE(review.ParseFromString(varintField(3, 14) + varintField(3, 15)));
  EXPECT_EQ(knownReviewReasons(review), QList<pb::RunApprovalReviewReason>{
                                            pb::RUN_APPROVAL_REVIEW_REASON_ISOLATED_AGENT_UNAVAILABLE});
}

// Three detail messages are set at once and can still be read, which would fail if they shared a
// oneof, where the last one parsed replaces the others.
TEST(RunApprovalWire, DetailFieldsAreIndependent) {
  pb::RunApproval approval;
  ASSERT_TRUE(approval.ParseFromString(varintField(4, 5) + bytesField(16, bytesField(2, "shell")) +
                                       bytesField(23, varintField(3, 2)) + bytesField(24, bytesField(1, "act"))));
  EXPECT_EQ(approval.type(), pb::RUN_APPROVAL_TYPE_TOOL_EXECUTION);
  EXPECT_EQ(approval.tool_execution().tool_name(), "shell");
  EXPECT_EQ(approval.file_changes().total_files(), 2);
  EXPECT_EQ(approval.connector_action().action_id(), "act");
  EXPECT_FALSE(approval.has_lifecycle_hook());
}

}  // namespace
}  // namespace protocol::llm
