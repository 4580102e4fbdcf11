/*
 * Pins how goals are shown, edited and turned into requests, with messages built in memory or
 * parsed from raw bytes. Criteria travel from editor lines into a draft, from the draft into
 * create and update requests, and from a goal plus typed evidence into a completion outcome; the
 * cases check what is trimmed, dropped or carried over on the way. Updates and status changes take
 * their expected version from the goal passed in, so they must be built from the copy the user was
 * looking at. The last case compares exact bytes, which holds field numbers in place as well as
 * values.
 */
#include "protocol/llm/goal_rules.h"

#include "protocol/llm/permission_rules.h"
#include "protocol/common/wire.h"
#include "protocol/llm/wire_bytes.h"

#include <gtest/gtest.h>

namespace protocol::llm {
namespace {

// The defaults equal what an unset field reads as, so a caller that omits them gets a criterion
// without state of its own. Some callers pass {} for the verification, which gives the same zero
// value.
pb::GoalCriterion criterion(const char* id, const char* description,
                            pb::GoalCriterionVerification verification = pb::GOAL_CRITERION_VERIFICATION_UNSPECIFIED,
                            pb::GoalCriterionStatus status = pb::GOAL_CRITERION_STATUS_UNSPECIFIED) {
  pb::GoalCriterion c;
  c.set_criterion_id(id);
  c.set_description(description);
  c.set_verification(verification);
  c.set_status(status);
  return c;
}

TEST(GoalCriteria, DefinitionsTakeTheStateOfTheirEntry) {
  pb::Goal goal;
  auto* def = goal.add_completion_criteria();
  *def = criterion("c1", "tests pass", pb::GOAL_CRITERION_VERIFICATION_SYSTEM);
  // Set on the definition alone, to show that a matching progress entry is laid over the
  // definition and does not replace it.
  def->mutable_system_verifier()->set_require_run_completed(true);
  *goal.add_completion_criteria() = criterion("c2", "docs", pb::GOAL_CRITERION_VERIFICATION_USER);
  *goal.add_completion_criteria() = criterion("", "no id");

  auto* progress = goal.mutable_progress()->add_criteria();
  *progress = criterion("c1", "  ", pb::GOAL_CRITERION_VERIFICATION_UNSPECIFIED, pb::GOAL_CRITERION_STATUS_PENDING);
  // The opposite direction: run ids exist on the entry alone and must reach the shown criterion.
  progress->add_run_ids("r1");
  *goal.mutable_progress()->add_criteria() = criterion("zz", "orphan", {}, pb::GOAL_CRITERION_STATUS_FAILED);
  *goal.mutable_progress()->add_criteria() = criterion("", "no id", {}, pb::GOAL_CRITERION_STATUS_FAILED);

  // Three definitions meet three progress entries. c1 pairs with its entry, c2 has none, zz has no
  // definition, and the two blank ids stay apart, so three rows come back in definition order.
  auto shown = displayedCriteria(goal);
  ASSERT_EQ(shown.size(), 3u);  // the orphan entry is not shown
  EXPECT_EQ(shown[0].status(), pb::GOAL_CRITERION_STATUS_PENDING);
  EXPECT_EQ(shown[0].description(), "tests pass");  // blank entry text keeps the definition's
  EXPECT_EQ(shown[0].verification(), pb::GOAL_CRITERION_VERIFICATION_SYSTEM);
  EXPECT_TRUE(shown[0].system_verifier().require_run_completed());
  EXPECT_EQ(shown[0].run_ids(0), "r1");
  EXPECT_EQ(shown[1].status(), pb::GOAL_CRITERION_STATUS_UNSPECIFIED);
  EXPECT_EQ(shown[2].status(), pb::GOAL_CRITERION_STATUS_UNSPECIFIED);  // empty ids never match

  // Outcome entries take over once there are any.
  *goal.mutable_outcome()->add_criteria() =
      criterion("c2", "docs written", pb::GOAL_CRITERION_VERIFICATION_UNSPECIFIED, pb::GOAL_CRITERION_STATUS_SATISFIED);
  shown = displayedCriteria(goal);
  // Progress still says c1 is pending, but one outcome entry is enough to set the whole progress
  // list aside. c1 has no outcome entry, so it falls back to its bare definition.
  EXPECT_EQ(shown[0].status(), pb::GOAL_CRITERION_STATUS_UNSPECIFIED);
  EXPECT_EQ(shown[1].status(), pb::GOAL_CRITERION_STATUS_SATISFIED);
  EXPECT_EQ(shown[1].description(), "docs written");

  // Without definitions the entries stand alone.
  goal.clear_completion_criteria();
  shown = displayedCriteria(goal);
  // One row, because the outcome holds one entry; the three progress entries are still in the goal
  // and are not mixed in.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].criterion_id(), "c2");
}

TEST(GoalRequests, CreateAndUpdateCarryTheFixedValues) {
  GoalDefinitionDraft draft;
  draft.objective = QStringLiteral("  ship it \n");
  // The blank first criterion must vanish and the second must lose its padding and its satisfied
  // status, leaving one entry that reads "works".
  draft.criteria = {criterion("", "   "), criterion("c1", " works ", pb::GOAL_CRITERION_VERIFICATION_USER,
                                                    pb::GOAL_CRITERION_STATUS_SATISFIED)};
  draft.priority = pb::GOAL_PRIORITY_HIGH;
  draft.permissionProfile = makePermissionProfileRef(pb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);

  const auto create = createGoalRequest(QStringLiteral("req"), QStringLiteral("p1"), draft);
  EXPECT_EQ(create.objective(), "ship it");
  ASSERT_EQ(create.completion_criteria_size(), 1);
  EXPECT_EQ(create.completion_criteria(0).description(), "works");
  EXPECT_EQ(create.completion_criteria(0).status(), pb::GOAL_CRITERION_STATUS_UNSPECIFIED);  // definitions only
  // The draft sets no limit, so this tests presence: the budget message is sent even when its
  // limits are zero.
  EXPECT_TRUE(create.has_budget());  // all five limits, zeros included
  EXPECT_TRUE(create.has_permission_profile());
  EXPECT_FALSE(create.has_deadline_at());

  pb::Goal goal;
  goal.set_goal_id("g1");
  goal.set_version(41);
  goal.mutable_deadline_at()->set_seconds(1700000000);
  auto update = updateGoalRequest(QStringLiteral("req2"), goal, draft);
  // The version is echoed from the goal, here 41, and not raised by the client.
  EXPECT_EQ(update.expected_version(), 41);
  EXPECT_EQ(update.revision_source(), pb::GOAL_REVISION_SOURCE_USER);
  EXPECT_EQ(update.revision_reason(), "Goal definition updated by the user.");
  EXPECT_EQ(update.deadline_at().seconds(), 1700000000);  // the current deadline stays
  // The odd half second checks the split into two fields: 1800000000500 ms becomes 1800000000 s
  // and 500 * 1000000 = 500000000 ns. A deadline in the draft wins over the goal's own.
  draft.deadline = QDateTime::fromMSecsSinceEpoch(1800000000500, Qt::UTC);
  update = updateGoalRequest(QStringLiteral("req3"), goal, draft);
  EXPECT_EQ(update.deadline_at().seconds(), 1800000000);
  EXPECT_EQ(update.deadline_at().nanos(), 500000000);
  // With no deadline in the goal or the draft the field must stay absent; a present but zero
  // timestamp would mean the start of 1970.
  goal.clear_deadline_at();
  draft.deadline.reset();
  EXPECT_FALSE(updateGoalRequest(QStringLiteral("req4"), goal, draft).has_deadline_at());

  // Nothing but blank criteria is accepted and gives an empty list, not an error.
  draft.criteria = {criterion("", " "), criterion("", "")};
  EXPECT_EQ(createGoalRequest(QStringLiteral("r"), QStringLiteral("p"), draft).completion_criteria_size(), 0);

  const auto list = listGoalsRequest(QStringLiteral("p1"), {});
  EXPECT_EQ(list.page_size(), 100);
  EXPECT_EQ(list.status(), pb::GOAL_STATUS_UNSPECIFIED);
  EXPECT_TRUE(list.page_token().empty());
}

TEST(GoalRequests, StatusChangesAndCompletion) {
  pb::Goal goal;
  goal.set_goal_id("g1");
  goal.set_version(3);
  auto* system = goal.add_completion_criteria();
  *system = criterion("c1", "built", pb::GOAL_CRITERION_VERIFICATION_SYSTEM);
  *goal.add_completion_criteria() = criterion("c2", "reviewed", pb::GOAL_CRITERION_VERIFICATION_SYSTEM);
  *goal.mutable_progress()->add_criteria() = criterion("c1", "", {}, pb::GOAL_CRITERION_STATUS_SATISFIED);
  // The artifact id is on the progress entry, not the definition, so the outcome below has to be
  // built from both.
  goal.mutable_progress()->mutable_criteria(0)->add_artifact_ids("a9");

  // Evidence is keyed by criterion id; the padding around "log" is there to be trimmed.
  QHash<QString, QString> evidence{{QStringLiteral("c1"), QStringLiteral(" log ")}};
  EXPECT_FALSE(completionAcceptable(goal, QStringLiteral("done"), evidence));  // c2 lacks evidence
  evidence.insert(QStringLiteral("c2"), QStringLiteral("read it"));
  EXPECT_FALSE(completionAcceptable(goal, QStringLiteral("  "), evidence));
  EXPECT_TRUE(completionAcceptable(goal, QStringLiteral("done"), evidence));

  // An empty summary goes through here although completionAcceptable refuses a blank one. Building
  // the outcome does not repeat that check, so callers have to ask first.
  const auto outcome = completionOutcome(goal, QString(), evidence);
  EXPECT_TRUE(outcome.verified());
  EXPECT_EQ(outcome.summary(), "");
  ASSERT_EQ(outcome.criteria_size(), 2);
  EXPECT_EQ(outcome.criteria(0).verification(), pb::GOAL_CRITERION_VERIFICATION_SYSTEM);
  EXPECT_EQ(outcome.criteria(0).evidence_summary(), "log");
  EXPECT_EQ(outcome.criteria(0).artifact_ids(0), "a9");
  // Both criteria are defined as system verified. c1 already counts as satisfied and keeps that,
  // while c2 is satisfied by the user's evidence alone and is therefore marked as verified by the
  // user.
  EXPECT_EQ(outcome.criteria(1).verification(), pb::GOAL_CRITERION_VERIFICATION_USER);  // not yet satisfied
  for (const auto& c : outcome.criteria()) EXPECT_EQ(c.status(), pb::GOAL_CRITERION_STATUS_SATISFIED);
  EXPECT_FALSE(outcome.has_completed_at());

  const auto complete = setGoalStatusRequest(QStringLiteral("r"), goal, pb::GOAL_STATUS_COMPLETED, outcome);
  EXPECT_EQ(complete.expected_version(), 3);
  EXPECT_TRUE(complete.has_outcome());
  // The same outcome is passed in but dropped, since it belongs to a completed goal and not to a
  // paused one.
  EXPECT_FALSE(setGoalStatusRequest(QStringLiteral("r"), goal, pb::GOAL_STATUS_PAUSED, outcome).has_outcome());
  EXPECT_THROW((void)setGoalStatusRequest(QStringLiteral("r"), goal, pb::GOAL_STATUS_BLOCKED), ArgumentError);
}

TEST(GoalEditor, LinesKeepIdentityByPosition) {
  const std::vector<pb::GoalCriterion> existing{criterion("c1", "old", pb::GOAL_CRITERION_VERIFICATION_SYSTEM)};
  // Splitting at the line breaks gives five pieces, of which two hold text. The first takes over
  // c1 with its system verification although the wording changed from "old" to "first".
  const auto criteria = criteriaFromLines(QStringLiteral("  first \n\n second\n   \n"), existing);
  ASSERT_EQ(criteria.size(), 2u);
  EXPECT_EQ(criteria[0].criterion_id(), "c1");
  EXPECT_EQ(criteria[0].verification(), pb::GOAL_CRITERION_VERIFICATION_SYSTEM);
  EXPECT_EQ(criteria[0].description(), "first");
  // The second line has no existing criterion to inherit from, so its id stays blank and its
  // verification starts as user.
  EXPECT_EQ(criteria[1].criterion_id(), "");
  EXPECT_EQ(criteria[1].verification(), pb::GOAL_CRITERION_VERIFICATION_USER);

  pb::GoalConstraint old;
  old.set_constraint_id("k1");
  const auto constraints =
      constraintsFromLines(QStringLiteral("a\nb"), pb::GOAL_CONSTRAINT_KIND_COST, true, {old});
  ASSERT_EQ(constraints.size(), 2u);
  EXPECT_EQ(constraints[0].constraint_id(), "k1");
  // The second constraint has no predecessor, so its mandatory flag and kind can only come from
  // the arguments.
  EXPECT_TRUE(constraints[1].mandatory());
  EXPECT_EQ(constraints[1].kind(), pb::GOAL_CONSTRAINT_KIND_COST);

  EXPECT_EQ(budgetLimitFromText(QStringLiteral(" 120 ")), 120);
  // Text that is not a plain whole number reads as 0, and "1.5" is not rounded to 1. The streamed
  // value names the failing input.
  for (const char* bad : {"", "abc", "-5", "1.5"}) EXPECT_EQ(budgetLimitFromText(QString::fromLatin1(bad)), 0) << bad;
}

TEST(GoalWire, UnknownStatusIsKeptAndTimestampsSitAtTwenty) {
  // status 5 = 9 (unknown), version 9 = 2, deadline absent.
  pb::Goal goal;
  // A tag byte is the field number times 8 plus the wire type: 5 * 8 + 0 = 0x28 and 9 * 8 + 0 =
  // 0x48, both varints.
  ASSERT_TRUE(goal.ParseFromString(std::string("\x28\x09\x48\x02", 4)));
  // The fallback applies to the value being read and leaves the message alone, which the byte
  // comparison below relies on.
  EXPECT_EQ(knownOrZero<pb::GoalStatus>(goal.status(), pb::GoalStatus_IsValid), pb::GOAL_STATUS_UNSPECIFIED);
  EXPECT_EQ(goal.version(), 2);
  EXPECT_FALSE(goal.has_deadline_at());
  EXPECT_FALSE(goal.has_budget());
  // Reading an absent message gives its defaults, so a zero limit does not tell whether a budget
  // was sent; has_budget does.
  EXPECT_EQ(goal.budget().max_runs(), 0);
  EXPECT_EQ(protocol::common::deterministicBytes(goal), QByteArray("\x28\x09\x48\x02", 4));  // the unknown number is written back
  EXPECT_FALSE(goalResponseAccepted(pb::GoalResponse{}));

  // The goal's timestamps are fields 20 to 22.
  pb::Goal stamped;
  stamped.mutable_completed_at()->set_seconds(1);
  // Field 22 with wire type 2 gives 22 * 8 + 2 = 178, too big for one varint byte, hence 0xb2
  // 0x01. Then come the length 2 and seconds = 1.
  EXPECT_EQ(protocol::common::deterministicBytes(stamped), QByteArray("\xb2\x01\x02\x08\x01", 5));
}

}  // namespace
}  // namespace protocol::llm
