/*
 * Converts between the protobuf messages and the domain types of the notification feature, with no
 * state and no calls. Requests are built field by field from Qt values; answers are taken apart
 * from the outside in, so an approval event pulls in its accesses, its review and its hook through
 * the helpers above it. Enums cross by number, which ties both definitions together. Accesses and
 * reviews also keep their serialized form next to the mapped fields, and resourceAccessesOf()
 * turns stored access bytes back into domain values.
 */
#include "features/notification/data/notification_wire.h"

#include "features/notification/domain/resource_access_list.h"

#include "protocol/common/wire.h"

#include "vantrel/facade/llm/hooks.pb.h"
#include "vantrel/facade/llm/permissions.pb.h"

namespace features::notification::wire {

namespace {

namespace llm = ::vantrel::facade::llm;
using protocol::common::fromStd;
using protocol::common::toStd;

// Carries an enum across by its number. Nothing checks that E names the value, so the domain
// enumerators must keep the same numbers as the proto; renumbering one side would change meanings
// without a compile error.
template <class E>
[[nodiscard]] E number(int value) {
  return static_cast<E>(value);
}

// Joins seconds and nanoseconds to milliseconds in UTC. 5 s and 250000000 ns give 5250 ms; what is
// below a millisecond is dropped, so 999999 ns add 0.
QDateTime timeOf(const google::protobuf::Timestamp& t) {
  return QDateTime::fromMSecsSinceEpoch(t.seconds() * 1000 + t.nanos() / 1000000, Qt::UTC);
}

// Picks the domain type by the member set in the oneof and copies the one value kept for that
// kind.
NotificationPayload payloadOf(const pb::NotificationPayload& p) {
  switch (p.kind_case()) {
    case pb::NotificationPayload::kReview:
      return ReviewNotificationPayload{fromStd(p.review().review_id())};
    case pb::NotificationPayload::kViolation:
      return ViolationNotificationPayload{fromStd(p.violation().violation_id())};
    case pb::NotificationPayload::kPointsReward:
      return PointsRewardNotificationPayload{p.points_reward().points()};
    case pb::NotificationPayload::kBenefit:
      return BenefitNotificationPayload{fromStd(p.benefit().benefit_name())};
    case pb::NotificationPayload::kApproval:
      return ApprovalNotificationPayload{fromStd(p.approval().approval_id())};
    case pb::NotificationPayload::kServer:
      return ServerNotificationPayload{fromStd(p.server().server_notification_id())};
    default:
      // Covers both a payload with no member set and a kind not listed above. The notice is still
      // shown, without a typed payload.
      return std::monostate();
  }
}

AgentResourceAccess accessOf(const llm::AgentResourceAccess& a) {
  AgentResourceAccess out;
  // The oneof case is the field number of the member that is set, so the values of
  // AgentResourceKind have to equal those field numbers.
  out.resource = number<AgentResourceKind>(a.resource_case());
  switch (a.resource_case()) {
    case llm::AgentResourceAccess::kFileSystem:
      // Operation and scope stay plain numbers, because each resource has its own set of them.
      // They can be read only together with resource.
      out.operation = a.file_system().operation();
      out.scope = a.file_system().scope();
      break;
    case llm::AgentResourceAccess::kNetwork:
      out.operation = a.network().operation();
      out.scope = a.network().scope();
      break;
    case llm::AgentResourceAccess::kIntegration:
      // Integration and device have a kind but no scope; the cases below them fill in the
      // operation alone.
      out.kind = a.integration().kind();
      out.operation = a.integration().operation();
      break;
    case llm::AgentResourceAccess::kDevice:
      out.kind = a.device().kind();
      out.operation = a.device().operation();
      break;
    case llm::AgentResourceAccess::kKnowledge:
      out.operation = a.knowledge().operation();
      break;
    case llm::AgentResourceAccess::kMemory:
      out.operation = a.memory().operation();
      break;
    case llm::AgentResourceAccess::kPlugin:
      out.operation = a.plugin().operation();
      break;
    case llm::AgentResourceAccess::kCompute:
      out.operation = a.compute().operation();
      break;
    case llm::AgentResourceAccess::kCollaboration:
      out.operation = a.collaboration().operation();
      break;
    case llm::AgentResourceAccess::kLocalProcess:
      out.operation = a.local_process().operation();
      break;
    case llm::AgentResourceAccess::kTransfer:
      out.operation = a.transfer().operation();
      break;
    default:
      // Replaces the number cast above, so an access with no resource set, or one not listed here,
      // does not carry a value that the domain enum may not name.
      out.resource = AgentResourceKind::unknown;
      break;
  }
  // Serializes the whole message and not just the fields copied above, so details without a domain
  // field stay available, also for an unknown resource.
  out.encoded = protocol::common::deterministicBytes(a);
  return out;
}

template <class Repeated>
QList<AgentResourceAccess> accessesOf(const Repeated& accesses) {
  QList<AgentResourceAccess> out;
  out.reserve(accesses.size());
  // Keeps order and duplicates; each message gives one entry.
  for (const auto& a : accesses) {
    out.append(accessOf(a));
  }
  return out;
}

// Maps a review, leaving the optional parts empty when the message does not have them, so that
// missing evidence is not mistaken for evidence full of zeros.
ApprovalReview reviewOf(const llm::RunApprovalReview& r) {
  ApprovalReview out;
  out.reviewerKind = number<ReviewerKind>(r.reviewer_kind());
  out.recommendation = number<ReviewRecommendation>(r.recommendation());
  out.advisoryOnly = r.advisory_only();
  out.hostPolicyFinal = r.host_policy_final();
  if (r.has_parameter_safety()) {
    const auto& s = r.parameter_safety();
    // Filled by position: three counts in a row, then two flags. Swapping neighbours of the same
    // type would still compile and show the wrong figures.
    out.parameterSafety = ParameterSafetySummary{number<ParameterValidationKind>(s.validation_kind()),
                                                 s.top_level_field_count(),
                                                 s.total_value_count(),
                                                 s.maximum_depth(),
                                                 s.raw_values_excluded(),
                                                 s.secret_values_excluded()};
  }
  if (r.has_history_evidence()) {
    const auto& h = r.history_evidence();
    HistoryEvidence history;
    history.identityScope = number<HistoryIdentityScope>(h.identity_scope());
    history.approvedCount = h.approved_count();
    history.rejectedCount = h.rejected_count();
    history.cancelledCount = h.cancelled_count();
    history.latestDecision = number<HistoryDecision>(h.latest_decision());
    // Without this check a missing time would be read as zero seconds and shown as a decision made
    // in 1970.
    if (h.has_latest_resolved_at()) {
      history.latestResolvedAt = timeOf(h.latest_resolved_at());
    }
    history.observationLimit = h.observation_limit();
    history.advisoryOnly = h.advisory_only();
    out.historyEvidence = history;
  }
  // The bytes cover the complete review, including whatever has no field in ApprovalReview.
  out.encoded = protocol::common::deterministicBytes(r);
  return out;
}

LifecycleHookApprovalDetails hookOf(const llm::RunLifecycleHookApprovalDetails& h) {
  LifecycleHookApprovalDetails out;
  out.invocationId = fromStd(h.invocation_id());
  out.hookId = fromStd(h.hook_id());
  out.handlerId = fromStd(h.handler_id());
  out.eventKind = number<LifecycleHookEventKind>(h.event_kind());
  // The name is looked up from the same value as the kind above. For a number the proto does not
  // name, protobuf returns an empty text, while eventKind still holds the number.
  out.eventName = fromStd(llm::LifecycleHookEventKind_Name(h.event_kind()));
  out.requiredAccesses = accessesOf(h.required_accesses());
  out.permissionEvaluations.reserve(h.permission_evaluations_size());
  for (const auto& rule : h.permission_evaluations()) {
    AgentPermissionRule r;
    // An evaluation without an access still adds a rule, with a default access, so the list keeps
    // its length and order.
    if (rule.has_access()) {
      r.access = accessOf(rule.access());
    }
    out.permissionEvaluations.append(std::move(r));
  }
  if (h.has_review()) {
    out.review = reviewOf(h.review());
  }
  return out;
}

}  // namespace

Notification notificationOf(const pb::Notification& n) {
  Notification out;
  out.notificationId = fromStd(n.notification_id());
  out.type = number<NotificationType>(n.type());
  out.level = number<NotificationLevel>(n.level());
  out.title = fromStd(n.title());
  out.content = fromStd(n.content());
  out.url = fromStd(n.url());
  out.isRead = n.is_read();
  // Left unset when missing, for otherwise the notice would carry the date 1970-01-01.
  if (n.has_created_at()) {
    out.createdAt = timeOf(n.created_at());
  }
  out.source = fromStd(n.source());
  // A protobuf map has no fixed order, so nothing may depend on the order in which these entries
  // are inserted.
  for (const auto& [key, value] : n.metadata()) {
    out.metadata.insert(fromStd(key), fromStd(value));
  }
  out.action = number<NotificationAction>(n.action());
  out.route = fromStd(n.route());
  if (n.has_payload()) {
    out.payload = payloadOf(n.payload());
  }
  return out;
}

pb::ListNotificationsRequest listRequest(int page, int pageSize, NotificationType typeFilter, bool unreadOnly) {
  pb::ListNotificationsRequest request;
  request.set_page_size(pageSize);
  request.set_page(page);
  request.set_unread_only(unreadOnly);
  // The inverse of number(): the domain value goes out under the same number, so violation is sent
  // as the proto's violation type.
  request.set_type_filter(static_cast<pb::NotificationType>(typeFilter));
  return request;
}

NotificationPage pageOf(const pb::ListNotificationsResponse& response) {
  NotificationPage out;
  out.notifications.reserve(response.notifications_size());
  for (const auto& n : response.notifications()) {
    // The notices stay in the order in which the server sent them. The totals below are the
    // server's own figures and are not computed from this list.
    out.notifications.append(notificationOf(n));
  }
  out.totalCount = response.total_count();
  out.unreadCount = response.unread_count();
  out.page = response.page();
  out.pageSize = response.page_size();
  out.hasMore = response.has_more();
  return out;
}

pb::GetNotificationDetailRequest detailRequest(const QString& notificationId) {
  pb::GetNotificationDetailRequest request;
  request.set_notification_id(toStd(notificationId));
  return request;
}

// Turns found false into an empty optional. The caller first has to rule out an error and a found
// notice without content: protobuf returns a default message for a missing field, which would pass
// here as an empty notice.
std::optional<Notification> detailOf(const pb::GetNotificationDetailResponse& response) {
  if (!response.found()) {
    return std::nullopt;
  }
  return notificationOf(response.notification());
}

pb::MarkAsReadRequest markAsReadRequest(const QStringList& notificationIds) {
  pb::MarkAsReadRequest request;
  // The ids go out in the given order, duplicates included; an empty list gives a request without
  // ids.
  for (const auto& id : notificationIds) {
    request.add_notification_ids(toStd(id));
  }
  return request;
}

pb::DeleteNotificationsRequest deleteRequest(const QStringList& notificationIds) {
  pb::DeleteNotificationsRequest request;
  for (const auto& id : notificationIds) {
    request.add_notification_ids(toStd(id));
  }
  return request;
}

pb::RespondToApprovalRequest respondRequest(const QString& approvalId, bool approved, bool remember,
                                            const QString& spaceId) {
  pb::RespondToApprovalRequest request;
  request.set_approval_id(toStd(approvalId));
  request.set_approved(approved);
  request.set_remember(remember);
  // The space is sent as given. The trimming and the fallback to the public space belong to the
  // approvals watch and are not applied here.
  request.set_space_id(toStd(spaceId));
  return request;
}

int unreadCountOf(const pb::UnreadCountEvent& event) { return event.count(); }

pb::WatchApprovalsRequest approvalsRequest(const QString& spaceId) {
  pb::WatchApprovalsRequest request;
  // Expects a space that is already normalised: the service passes the key of its watch, which
  // went through approvalSpaceFor().
  request.set_space_id(toStd(spaceId));
  return request;
}

// Maps an approval with everything the user needs to decide. nodeAgent is not part of the message
// and is left for the service to set when the event arrives.
ApprovalEvent approvalEventOf(const pb::ApprovalEvent& e) {
  ApprovalEvent out;
  out.approvalId = fromStd(e.approval_id());
  out.command = fromStd(e.command());
  out.workspace = fromStd(e.workspace());
  out.kind = number<ApprovalKind>(e.kind());
  out.riskLevel = number<ApprovalRiskLevel>(e.risk_level());
  out.toolName = fromStd(e.tool_name());
  out.arguments = fromStd(e.arguments());
  out.source = number<ApprovalCallSource>(e.source());
  out.runId = fromStd(e.run_id());
  out.projectId = fromStd(e.project_id());
  out.toolCallId = fromStd(e.tool_call_id());
  out.spaceId = fromStd(e.space_id());
  out.riskReasons.reserve(e.risk_reasons_size());
  // A repeated enum is stored as plain ints, so each reason goes through number(), and one this
  // client does not name still takes its place in the list.
  for (const int reason : e.risk_reasons()) {
    out.riskReasons.append(number<ToolApprovalRiskReason>(reason));
  }
  out.requiredAccesses = accessesOf(e.required_accesses());
  // Review and hook are optional: an event without them leaves both unset instead of holding empty
  // objects.
  if (e.has_review()) {
    out.review = reviewOf(e.review());
  }
  if (e.has_lifecycle_hook()) {
    out.lifecycleHook = hookOf(e.lifecycle_hook());
  }
  return out;
}

}  // namespace features::notification::wire

namespace features::notification {

// Rebuilds accesses from their serialized form. The result has one entry per input in the same
// order, so callers can match the two lists by index.
QList<AgentResourceAccess> resourceAccessesOf(const QList<QByteArray>& encoded) {
  QList<AgentResourceAccess> out;
  out.reserve(encoded.size());
  for (const QByteArray& bytes : encoded) {
    ::vantrel::facade::llm::AgentResourceAccess message;
    // On success encoded is written anew from the parsed message by accessOf(), not copied from
    // the input.
    if (message.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size()))) {
      out.append(wire::accessOf(message));
    } else {
      // Bytes that do not parse are kept as an entry with default fields and the raw bytes.
      // Skipping them would shorten the list and hide that an access was asked for.
      out.append(AgentResourceAccess{.encoded = bytes});
    }
  }
  return out;
}

}  // namespace features::notification
