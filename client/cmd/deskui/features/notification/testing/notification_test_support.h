#pragma once

// A provider scope for notification tests: the fake gateway, a sign-in switch and the active
// space, and the texts of one language when asked for.

#include "core/async/event_loop.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/state.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/notification/domain/notification_providers.h"
#include "features/notification/testing/fake_notification_gateway.h"

#include <google/protobuf/util/time_util.h>

#include <memory>
#include <optional>

namespace features::notification::testing {

extern const core::state::StateProvider<bool> testSignedIn;
extern const core::state::StateProvider<QString> testActiveSpace;

struct NotificationScope {
  explicit NotificationScope(std::optional<core::i18n::I18nService> texts = std::nullopt)
      : container({
            notificationGatewayProvider.overrideWithValue(std::shared_ptr<NotificationGateway>(gateway)),
            features::auth::isLoggedInProvider.overrideWith(
                [](core::state::Ref& ref) { return ref.watch(testSignedIn); }),
            features::identity::activeSpaceIdProvider.overrideWith(
                [](core::state::Ref& ref) { return ref.watch(testActiveSpace); }),
            core::i18n::effectiveI18nProvider.overrideWithValue(texts),
        }) {}
  ~NotificationScope() { core::async::drainEvents(); }

  void signIn(bool signedIn = true) {
    container.read(testSignedIn.notifier()).setState(signedIn);
    core::async::drainEvents();
  }
  void setSpace(const QString& space) {
    container.read(testActiveSpace.notifier()).setState(space);
    core::async::drainEvents();
  }
  NotificationListNotifier& list() { return container.read(notificationListProvider.notifier()); }

  std::shared_ptr<FakeNotificationGateway> gateway = std::make_shared<FakeNotificationGateway>();
  core::state::ProviderContainer container;
};

inline pb::Notification notice(const char* id, bool read = false) {
  pb::Notification n;
  n.set_notification_id(id);
  n.set_title(std::string("Notice ") + id);
  n.set_is_read(read);
  return n;
}

inline pb::ListNotificationsResponse page(std::initializer_list<pb::Notification> items, bool hasMore, int total,
                                          int pageNumber = 0) {
  pb::ListNotificationsResponse r;
  for (const auto& n : items) {
    *r.add_notifications() = n;
  }
  r.set_has_more(hasMore);
  r.set_total_count(total);
  r.set_page(pageNumber);
  return r;
}

// An approval whose host metadata passes every check, of the given kind.
inline pb::ApprovalEvent approvableEvent(const char* id, pb::ApprovalKind kind = pb::APPROVAL_KIND_TOOL_CALL) {
  namespace llm = ::vantrel::facade::llm;
  pb::ApprovalEvent e;
  e.set_approval_id(id);
  e.set_kind(kind);
  e.set_risk_level(pb::APPROVAL_RISK_LEVEL_MEDIUM);
  e.set_source(pb::APPROVAL_CALL_SOURCE_MODEL);
  e.set_run_id("run-1");
  e.set_project_id("project-1");
  e.set_space_id("space-a");
  auto* review = e.mutable_review();
  review->set_reviewer_kind(llm::RUN_APPROVAL_REVIEWER_KIND_HOST_RULES);
  review->set_recommendation(llm::RUN_APPROVAL_REVIEW_RECOMMENDATION_REQUIRE_USER_REVIEW);
  review->set_advisory_only(true);
  review->set_host_policy_final(true);
  auto* safety = review->mutable_parameter_safety();
  safety->set_validation_kind(llm::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_BOUNDED_STRUCTURE);
  safety->set_top_level_field_count(2);
  safety->set_total_value_count(3);
  safety->set_maximum_depth(2);
  safety->set_raw_values_excluded(true);
  safety->set_secret_values_excluded(true);
  auto* history = review->mutable_history_evidence();
  history->set_identity_scope(llm::RUN_APPROVAL_HISTORY_IDENTITY_SCOPE_PROJECT_CAPABILITY);
  history->set_advisory_only(true);
  history->set_observation_limit(50);
  history->set_approved_count(2);
  history->set_latest_decision(llm::RUN_APPROVAL_HISTORY_DECISION_APPROVED);
  *history->mutable_latest_resolved_at() = google::protobuf::util::TimeUtil::SecondsToTimestamp(1700000000);
  switch (kind) {
    case pb::APPROVAL_KIND_TERMINAL_COMMAND:
      e.set_command("npm test -- --watch=false");
      e.set_tool_name("shell");
      e.set_tool_call_id("call-1");
      e.set_workspace("/home/ann/projects/corvane");
      break;
    case pb::APPROVAL_KIND_LIFECYCLE_HOOK: {
      llm::AgentResourceAccess access;
      access.mutable_file_system()->set_operation(llm::AGENT_FILE_SYSTEM_OPERATION_WRITE);
      access.mutable_file_system()->set_scope(llm::AGENT_FILE_SYSTEM_SCOPE_PROJECT_WORKSPACE);
      *e.add_required_accesses() = access;
      auto* hook = e.mutable_lifecycle_hook();
      hook->set_invocation_id("inv-1");
      hook->set_hook_id("format-on-save");
      hook->set_handler_id("prettier");
      hook->set_event_kind(llm::LIFECYCLE_HOOK_EVENT_KIND_TOOL_COMPLETED);
      *hook->add_required_accesses() = access;
      *hook->add_permission_evaluations()->mutable_access() = access;
      *hook->mutable_review() = e.review();
      break;
    }
    default:
      e.set_tool_name("web_search");
      e.set_tool_call_id("call-1");
      e.set_arguments(R"({"query": "weather"})");
      break;
  }
  return e;
}

}  // namespace features::notification::testing
