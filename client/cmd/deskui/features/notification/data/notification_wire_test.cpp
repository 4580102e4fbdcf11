/*
 * Builds protobuf messages in memory, maps them with the wire functions and compares the results
 * with the client's models, so no server or stream takes part. The table tests hand each row a
 * fresh message, let its edit change it and then check the mapped value, so rows cannot affect one
 * another. The approval checks start from one shared builder whose event is approvable as built,
 * and each row alters it. They run the mapping and hasValidHostMetadata together, so a change in
 * either can turn a row.
 */
#include "features/notification/data/notification_wire.h"

#include "features/notification/domain/approval_rules.h"

#include <gtest/gtest.h>

#include <google/protobuf/util/time_util.h>

#include <functional>

#include "vantrel/facade/llm/hooks.pb.h"

namespace features::notification::wire {
namespace {

namespace llm = ::vantrel::facade::llm;
using google::protobuf::util::TimeUtil;

TEST(NotificationWire, NoticesKeepWhatWasSentAndReadMissingPartsAsNone) {
  struct Case {
    const char* name;
    // The generic lambdas in the rows take their parameter type from this signature: `auto& n`
    // becomes pb::Notification&.
    std::function<void(pb::Notification&)> edit;
    std::function<void(const Notification&)> check;
  };
  const Case cases[] = {
      {"nothing set", [](auto&) {},
       [](const Notification& n) {
         EXPECT_TRUE(n.notificationId.isEmpty());
         EXPECT_EQ(n.type, NotificationType::unspecified);
         // An unset time must not read as a date: a default Timestamp would otherwise pass for 1
         // January 1970.
         EXPECT_FALSE(n.createdAt.has_value());
         EXPECT_TRUE(std::holds_alternative<std::monostate>(n.payload));
         EXPECT_TRUE(n.metadata.isEmpty());
       }},
      {"the texts and the read flag",
       [](auto& n) {
         n.set_notification_id("n-1");
         // Protobuf strings are UTF-8. These two characters take six bytes, so a byte-by-byte
         // reading would give a title of six characters and fail the comparison.
         n.set_title("标题");
         n.set_content("body");
         n.set_url("https://example.com");
         n.set_route("/settings");
         n.set_source("billing");
         n.set_is_read(true);
       },
       [](const Notification& n) {
         EXPECT_EQ(n.notificationId, "n-1");
         EXPECT_EQ(n.title, QStringLiteral("标题"));
         EXPECT_EQ(n.content, "body");
         EXPECT_EQ(n.url, "https://example.com");
         EXPECT_EQ(n.route, "/settings");
         EXPECT_EQ(n.source, "billing");
         EXPECT_TRUE(n.isRead);
       }},
      {"known enum values",
       [](auto& n) {
         // Numbers pass through unchanged, so comparing names on both sides shows that the
         // client's enumerators are numbered like the service's.
         n.set_type(pb::NOTIFICATION_TYPE_CERT_EXPIRED);
         n.set_level(pb::NOTIFICATION_LEVEL_WARNING);
         n.set_action(pb::NOTIFICATION_ACTION_OPEN_SERVER_DETAIL);
       },
       [](const Notification& n) {
         EXPECT_EQ(n.type, NotificationType::certExpired);
         EXPECT_EQ(n.level, NotificationLevel::warning);
         EXPECT_EQ(n.action, NotificationAction::openServerDetail);
       }},
      {"unknown enum numbers stay as sent",
       [](auto& n) {
         // Three different numbers, so that a mix-up between type, level and action shows as well
         // as a fall back to unspecified.
         n.set_type(static_cast<pb::NotificationType>(40));
         n.set_level(static_cast<pb::NotificationLevel>(41));
         n.set_action(static_cast<pb::NotificationAction>(42));
       },
       [](const Notification& n) {
         EXPECT_EQ(static_cast<int>(n.type), 40);
         EXPECT_EQ(static_cast<int>(n.level), 41);
         EXPECT_EQ(static_cast<int>(n.action), 42);
       }},
      {"the creation time to the millisecond",
       [](auto& n) { *n.mutable_created_at() = TimeUtil::NanosecondsToTimestamp(1700000000'123456789LL); },
       [](const Notification& n) {
         // A failed ASSERT returns from this lambda only: the dereference below is skipped on an
         // empty value, and the remaining rows still run.
         ASSERT_TRUE(n.createdAt.has_value());
         // 1700000000.123456789 s becomes 1700000000123 ms; the remaining 456789 ns are cut off.
         EXPECT_EQ(n.createdAt->toMSecsSinceEpoch(), 1700000000123LL);
       }},
      {"the metadata, an empty value included",
       [](auto& n) {
         (*n.mutable_metadata())["review_id"] = "";
         (*n.mutable_metadata())["k"] = "v";
       },
       [](const Notification& n) {
         // value() would give a default for a missing key as well, so contains() is what tells an
         // empty value from an absent one.
         EXPECT_TRUE(n.metadata.contains("review_id"));
         EXPECT_EQ(n.metadata.value("k"), "v");
       }},
      {"an empty payload is no payload", [](auto& n) { n.mutable_payload(); },
       [](const Notification& n) { EXPECT_TRUE(std::holds_alternative<std::monostate>(n.payload)); }},
      {"a review payload", [](auto& n) { n.mutable_payload()->mutable_review()->set_review_id("r-1"); },
       [](const Notification& n) {
         // Comparing the whole payload checks which alternative is held as well as the id inside
         // it.
         EXPECT_EQ(n.payload, NotificationPayload(ReviewNotificationPayload{QStringLiteral("r-1")}));
       }},
      {"a points payload keeps 64 bits",
       [](auto& n) { n.mutable_payload()->mutable_points_reward()->set_points(-(1LL << 40)); },
       [](const Notification& n) {
         // -(2^40) is -1099511627776, whose low 32 bits are all zero, so a pass through a 32-bit
         // integer would read 0.
         EXPECT_EQ(n.payload, NotificationPayload(PointsRewardNotificationPayload{-(1LL << 40)}));
       }},
      {"a server payload",
       [](auto& n) { n.mutable_payload()->mutable_server()->set_server_notification_id("s-1"); },
       [](const Notification& n) {
         EXPECT_EQ(n.payload, NotificationPayload(ServerNotificationPayload{QStringLiteral("s-1")}));
       }},
  };
  for (const auto& c : cases) {
    // The checks sit in lambdas away from this loop, so the trace is what names the failing row.
    SCOPED_TRACE(c.name);
    pb::Notification wire;
    c.edit(wire);
    c.check(notificationOf(wire));
  }
}

TEST(NotificationWire, TheLastPayloadMemberOnTheWireWins) {
  pb::Notification review;
  review.mutable_payload()->mutable_review()->set_review_id("r");
  pb::Notification violation;
  violation.mutable_payload()->mutable_violation()->set_violation_id("v");
  pb::Notification decoded;
  // Protobuf reads two encodings set end to end as one message and merges the repeated payload
  // field. The review is set first, then the violation displaces it, because a oneof holds one
  // member at a time; the mapping has to follow the member left set.
  ASSERT_TRUE(decoded.ParseFromString(review.SerializeAsString() + violation.SerializeAsString()));
  EXPECT_EQ(notificationOf(decoded).payload,
            NotificationPayload(ViolationNotificationPayload{QStringLiteral("v")}));
}

TEST(NotificationWire, ListAndDetailAnswers) {
  const auto request = listRequest(3, 20, static_cast<NotificationType>(99), true);
  EXPECT_EQ(request.page(), 3);
  EXPECT_EQ(request.page_size(), 20);
  EXPECT_TRUE(request.unread_only());
  EXPECT_EQ(static_cast<int>(request.type_filter()), 99);

  pb::ListNotificationsResponse response;
  response.add_notifications()->set_notification_id("a");
  // The same id twice on purpose: the page keeps both rows in order and does not merge duplicates.
  response.add_notifications()->set_notification_id("a");
  response.set_total_count(41);
  response.set_unread_count(7);
  response.set_has_more(true);
  const auto page = pageOf(response);
  ASSERT_EQ(page.notifications.size(), 2);
  EXPECT_EQ(page.notifications[1].notificationId, "a");
  // The total is the service's own figure, 41 here against two rows in the page, and is not
  // counted from the list.
  EXPECT_EQ(page.totalCount, 41);
  EXPECT_EQ(page.unreadCount, 7);
  // pageOf sees only the response, so these stay 0 although the request above asked for page 3
  // with 20 rows.
  EXPECT_EQ(page.page, 0);
  EXPECT_EQ(page.pageSize, 0);
  EXPECT_TRUE(page.hasMore);

  pb::GetNotificationDetailResponse detail;
  detail.mutable_notification()->set_content("full");
  // The found flag decides, not the presence of a notice: content is already set here and the
  // answer is still none.
  EXPECT_FALSE(detailOf(detail).has_value()) << "not found";
  detail.set_found(true);
  ASSERT_TRUE(detailOf(detail).has_value());
  EXPECT_EQ(detailOf(detail)->content, "full");
  detail.clear_notification();
  ASSERT_TRUE(detailOf(detail).has_value()) << "found without a notice";
  EXPECT_EQ(*detailOf(detail), Notification());
}

TEST(NotificationWire, RequestsCarryTheirFields) {
  const auto read = markAsReadRequest({QStringLiteral("a"), QStringLiteral("b")});
  ASSERT_EQ(read.notification_ids_size(), 2);
  EXPECT_EQ(read.notification_ids(1), "b");
  EXPECT_EQ(deleteRequest({QStringLiteral("c")}).notification_ids(0), "c");
  // approved and remember are neighbouring bools of opposite value, so swapping them fails the
  // checks below.
  const auto answer = respondRequest(QStringLiteral("ap-1"), true, false, QStringLiteral("space-a"));
  EXPECT_EQ(answer.approval_id(), "ap-1");
  EXPECT_TRUE(answer.approved());
  EXPECT_FALSE(answer.remember());
  EXPECT_EQ(answer.space_id(), "space-a");
  EXPECT_EQ(approvalsRequest(QStringLiteral("public")).space_id(), "public");
  pb::UnreadCountEvent count;
  count.set_count(12);
  EXPECT_EQ(unreadCountOf(count), 12);
}

// A lifecycle hook approval as a complete node agent sends it.
pb::ApprovalEvent hookEvent() {
  pb::ApprovalEvent e;
  e.set_approval_id("ap-1");
  e.set_kind(pb::APPROVAL_KIND_LIFECYCLE_HOOK);
  e.set_risk_level(pb::APPROVAL_RISK_LEVEL_LOW);
  e.set_source(pb::APPROVAL_CALL_SOURCE_RUNTIME);
  e.set_run_id("run-1");
  e.set_project_id("project-1");
  e.set_space_id("space-a");
  e.set_workspace("/w");
  e.add_risk_reasons(llm::TOOL_APPROVAL_RISK_REASON_NETWORK_ACCESS);
  auto* review = e.mutable_review();
  review->set_reviewer_kind(llm::RUN_APPROVAL_REVIEWER_KIND_ISOLATED_AGENT);
  review->set_recommendation(llm::RUN_APPROVAL_REVIEW_RECOMMENDATION_APPROVE);
  review->set_advisory_only(true);
  review->set_host_policy_final(true);
  review->add_reasons(llm::RUN_APPROVAL_REVIEW_REASON_PERMISSION_ASK);
  auto* safety = review->mutable_parameter_safety();
  safety->set_validation_kind(llm::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_HOST_POLICY_ANALYZED);
  // The counts run 1 to 3 here and 4 to 6 in the history below, all different, so a field mapped
  // from its neighbour shows as a wrong number where the tests read it.
  safety->set_top_level_field_count(1);
  safety->set_total_value_count(2);
  safety->set_maximum_depth(3);
  safety->set_raw_values_excluded(true);
  safety->set_secret_values_excluded(true);
  auto* history = review->mutable_history_evidence();
  history->set_identity_scope(llm::RUN_APPROVAL_HISTORY_IDENTITY_SCOPE_PROJECT_CAPABILITY);
  history->set_approved_count(4);
  history->set_rejected_count(5);
  history->set_cancelled_count(6);
  history->set_latest_decision(llm::RUN_APPROVAL_HISTORY_DECISION_REJECTED);
  *history->mutable_latest_resolved_at() = TimeUtil::SecondsToTimestamp(1700000000);
  history->set_observation_limit(50);
  history->set_advisory_only(true);
  // One value is copied into the event, the hook and the hook's permission rule, so all three
  // match until a row edits one of them.
  llm::AgentResourceAccess access;
  access.mutable_integration()->set_kind(llm::AGENT_INTEGRATION_KIND_EMAIL);
  access.mutable_integration()->set_operation(llm::AGENT_INTEGRATION_OPERATION_SEND);
  access.mutable_integration()->set_integration_id("mail-1");
  *e.add_required_accesses() = access;
  // The hook's parts are copies, its review being taken once the event's review is complete. Later
  // edits to the event's review do not reach the hook's copy.
  auto* hook = e.mutable_lifecycle_hook();
  hook->set_invocation_id("inv-1");
  hook->set_hook_id("notify");
  hook->set_handler_id("mailer");
  hook->set_event_kind(llm::LIFECYCLE_HOOK_EVENT_KIND_RUN_COMPLETED);
  *hook->add_required_accesses() = access;
  auto* rule = hook->add_permission_evaluations();
  *rule->mutable_access() = access;
  rule->set_decision(llm::AGENT_PERMISSION_DECISION_ASK);
  *hook->mutable_review() = e.review();
  return e;
}

TEST(NotificationWire, AnApprovalEventKeepsEveryPartTheDialogReads) {
  const auto e = approvalEventOf(hookEvent());
  EXPECT_EQ(e.approvalId, "ap-1");
  EXPECT_EQ(e.kind, ApprovalKind::lifecycleHook);
  EXPECT_EQ(e.riskLevel, ApprovalRiskLevel::low);
  EXPECT_EQ(e.source, ApprovalCallSource::runtime);
  EXPECT_EQ(e.workspace, "/w");
  EXPECT_EQ(e.riskReasons, QList<ToolApprovalRiskReason>{ToolApprovalRiskReason::networkAccess});
  ASSERT_EQ(e.requiredAccesses.size(), 1);
  EXPECT_EQ(e.requiredAccesses[0].resource, AgentResourceKind::integration);
  // The words follow the order kind, then operation; the integration id is not among them.
  EXPECT_EQ(resourceAccessWords(e.requiredAccesses[0]), (QStringList{"email", "send"}));
  ASSERT_TRUE(e.review.has_value());
  EXPECT_EQ(e.review->reviewerKind, ReviewerKind::isolatedAgent);
  EXPECT_EQ(e.review->recommendation, ReviewRecommendation::approve);
  ASSERT_TRUE(e.review->parameterSafety.has_value());
  EXPECT_EQ(e.review->parameterSafety->validationKind, ParameterValidationKind::hostPolicyAnalyzed);
  EXPECT_EQ(e.review->parameterSafety->maximumDepth, 3u);
  ASSERT_TRUE(e.review->historyEvidence.has_value());
  EXPECT_EQ(e.review->historyEvidence->rejectedCount, 5u);
  EXPECT_EQ(e.review->historyEvidence->cancelledCount, 6u);
  EXPECT_EQ(e.review->historyEvidence->latestDecision, HistoryDecision::rejected);
  EXPECT_TRUE(e.review->historyEvidence->latestResolvedAt.has_value());
  ASSERT_TRUE(e.lifecycleHook.has_value());
  EXPECT_EQ(e.lifecycleHook->hookId, "notify");
  EXPECT_EQ(e.lifecycleHook->handlerId, "mailer");
  EXPECT_EQ(e.lifecycleHook->invocationId, "inv-1");
  EXPECT_EQ(e.lifecycleHook->eventKind, LifecycleHookEventKind::runCompleted);
  // The name is the service's spelling of the enum value, carried beside the mapped eventKind.
  EXPECT_EQ(e.lifecycleHook->eventName, "LIFECYCLE_HOOK_EVENT_KIND_RUN_COMPLETED");
  EXPECT_TRUE(hasValidHostMetadata(e));
}

// The hook's review and accesses must be the event's own byte for byte, so a difference in a
// field the client does not model still tells them apart.
TEST(NotificationWire, ApprovalEventsAsTheChecksSeeThem) {
  using Edit = std::function<void(pb::ApprovalEvent&)>;
  struct Case {
    const char* name;
    Edit edit;
    bool approvable;
  };
  // approvable is what hasValidHostMetadata must return after the edit. Unknown numbers are judged
  // by field: 9 passes as a source or a recommendation but fails as a kind.
  const Case cases[] = {
      {"complete", [](auto&) {}, true},
      {"an unknown source is not the unspecified one",
       [](auto& e) { e.set_source(static_cast<pb::ApprovalCallSource>(9)); }, true},
      {"an unknown recommendation is not the unspecified one",
       [](auto& e) {
         e.mutable_review()->set_recommendation(static_cast<llm::RunApprovalReviewRecommendation>(9));
         *e.mutable_lifecycle_hook()->mutable_review() = e.review();
       },
       true},
      {"an unknown kind", [](auto& e) { e.set_kind(static_cast<pb::ApprovalKind>(9)); }, false},
      {"no review", [](auto& e) { e.clear_review(); }, false},
      {"no parameter summary",
       [](auto& e) {
         // Rows that edit the event's review copy it into the hook again. Without that the two
         // would differ, and the row would be refused for the mismatch instead of the missing
         // summary.
         e.mutable_review()->clear_parameter_safety();
         *e.mutable_lifecycle_hook()->mutable_review() = e.review();
       },
       false},
      {"no resolution time",
       [](auto& e) {
         // The counts and the latest decision stay set; losing the time alone is enough for a
         // refusal.
         e.mutable_review()->mutable_history_evidence()->clear_latest_resolved_at();
         *e.mutable_lifecycle_hook()->mutable_review() = e.review();
       },
       false},
      {"no hook details", [](auto& e) { e.clear_lifecycle_hook(); }, false},
      {"hook without its review", [](auto& e) { e.mutable_lifecycle_hook()->clear_review(); }, false},
      {"hook review with another reason",
       [](auto& e) {
         // Index 0 exists because hookEvent adds one reason; set_reasons must not be called past
         // the end.
         e.mutable_lifecycle_hook()->mutable_review()->set_reasons(0, llm::RUN_APPROVAL_REVIEW_REASON_HIGH_RISK);
       },
       false},
      {"hook review resolved a nanosecond later",
       [](auto& e) {
         auto* history = e.mutable_lifecycle_hook()->mutable_review()->mutable_history_evidence();
         // The builder's time has whole seconds, so nanos goes from 0 to 1. Both times are equal
         // to the millisecond, and only a comparison of the messages as sent can tell them apart.
         history->mutable_latest_resolved_at()->set_nanos(1);
       },
       false},
      {"hook access of another integration",
       [](auto& e) {
         auto* access = e.mutable_lifecycle_hook()->mutable_required_accesses(0);
         // Kind and operation stay email and send, so both accesses would be worded alike; the id
         // alone makes the difference.
         access->mutable_integration()->set_integration_id("mail-2");
       },
       false},
      {"permission rule without its access",
       [](auto& e) { e.mutable_lifecycle_hook()->mutable_permission_evaluations(0)->clear_access(); }, false},
      {"permission rule for an empty access of the same kind",
       [](auto& e) {
         // Clear() empties the integration, yet mutable_integration() keeps it as the chosen
         // member. The access is therefore present and still of the integration kind, unlike in
         // the row above, where it is gone.
         e.mutable_lifecycle_hook()->mutable_permission_evaluations(0)->mutable_access()->mutable_integration()->Clear();
       },
       false},
  };
  for (const auto& c : cases) {
    // A new event for each row, since the edits change it in place.
    auto wire = hookEvent();
    c.edit(wire);
    EXPECT_EQ(hasValidHostMetadata(approvalEventOf(wire)), c.approvable) << c.name;
  }
}

TEST(NotificationWire, ApprovalEnumsAndAccessesKeepUnknownNumbers) {
  pb::ApprovalEvent e;
  e.set_kind(static_cast<pb::ApprovalKind>(7));
  e.set_risk_level(static_cast<pb::ApprovalRiskLevel>(8));
  e.add_risk_reasons(static_cast<llm::ToolApprovalRiskReason>(77));
  e.add_required_accesses();  // nothing set
  e.add_required_accesses()->mutable_network()->set_operation(static_cast<llm::AgentNetworkOperation>(42));
  e.mutable_lifecycle_hook()->set_event_kind(static_cast<llm::LifecycleHookEventKind>(99));
  const auto mapped = approvalEventOf(e);
  EXPECT_EQ(static_cast<int>(mapped.kind), 7);
  // Level 8 is judged as high, so a level the client does not know cannot make a request look less
  // risky.
  EXPECT_EQ(effectiveRiskLevel(mapped), ApprovalRiskLevel::high);
  EXPECT_EQ(mapped.riskReasons, QList<ToolApprovalRiskReason>{static_cast<ToolApprovalRiskReason>(77)});
  ASSERT_EQ(mapped.requiredAccesses.size(), 2);
  // An access with no member set keeps its place in the list as unknown instead of being dropped,
  // so the dialog's list does not come out shorter than what was asked for.
  EXPECT_EQ(mapped.requiredAccesses[0].resource, AgentResourceKind::unknown);
  EXPECT_EQ(resourceAccessWords(mapped.requiredAccesses[0]), QStringList{"unknown"});
  // operation is a plain number, compared without a cast, because network and integration accesses
  // each have their own operation enum.
  EXPECT_EQ(mapped.requiredAccesses[1].operation, 42);
  EXPECT_FALSE(mapped.review.has_value());
  ASSERT_TRUE(mapped.lifecycleHook.has_value());
  EXPECT_EQ(static_cast<int>(mapped.lifecycleHook->eventKind), 99);
  // 99 has no name to carry, so the name is empty while eventKind still holds the number.
  EXPECT_TRUE(mapped.lifecycleHook->eventName.isEmpty());
  EXPECT_FALSE(mapped.lifecycleHook->review.has_value());
}

}  // namespace
}  // namespace features::notification::wire
