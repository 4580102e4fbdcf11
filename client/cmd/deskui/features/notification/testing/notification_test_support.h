/*
 * Builds a provider container with its gateway, session, active space and texts replaced, and
 * makes the notices, pages and approvals that tests feed into it. NotificationScope creates the
 * fake gateway first and hands it to the container through overrides(); a test then scripts the
 * gateway's fields and works with the list through list(). Sign-in and space are providers that
 * the overrides follow, so setting one reaches whatever depends on it. The methods that change
 * state drain the event loop before returning, so the caller sees the result of queued work.
 */
#pragma once

// A provider scope for notification tests: the fake gateway, a sign-in switch and the active
// space, and the texts of one language when asked for.

#include "core/async/event_loop.h"
#include "core/connection/connection_providers.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/state.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/account/identity/testing/session_test_support.h"
#include "features/notification/domain/notification_providers.h"
#include "features/notification/testing/fake_notification_gateway.h"

#include <memory>
#include <optional>
#include <vector>

namespace features::notification::testing {

// Declared extern with one definition in the .cpp, because a plain const at namespace scope would
// be a separate object in each file that includes this header.
extern const core::state::StateProvider<bool> testSignedIn;
extern const core::state::StateProvider<QString> testActiveSpace;

struct NotificationScope {
  explicit NotificationScope(std::optional<core::i18n::I18nService> texts = std::nullopt)
      : container(overrides(std::move(texts))) {}
  // Runs before the members are destroyed, so queued work still finds the container and the
  // gateway alive.
  ~NotificationScope() { core::async::drainEvents(); }

  void signIn(bool signedIn = true) {
    container.read(testSignedIn.notifier()).setState(signedIn);
    core::async::drainEvents();
  }
  void setSpace(const QString& space) {
    container.read(testActiveSpace.notifier()).setState(space);
    core::async::drainEvents();
  }
  // The node agent back after an outage or a restart, as the connector publishes it.
  void nodeAgentBack() {
    auto& returns = container.read(core::connection::nodeAgentReturnsProvider.notifier());
    // Raising the count gives each return a value different from the last, so repeated returns can
    // be told apart.
    returns.setState(returns.state() + 1);
    core::async::drainEvents();
  }
  NotificationListNotifier& list() { return container.read(notificationListProvider.notifier()); }

  // The sign-in switch gives the account status, and the session derives from it as in App.
  std::vector<core::state::Override> overrides(std::optional<core::i18n::I18nService> texts) {
    auto all = features::identity::testing::sessionFollowing(testSignedIn);
    // The cast shares ownership, so the container and the test hold the same fake, one through the
    // interface and the other through its concrete type.
    all.push_back(notificationGatewayProvider.overrideWithValue(std::shared_ptr<NotificationGateway>(gateway)));
    // Watches the test provider, so a later setSpace() also changes the active space id seen by
    // the code under test.
    all.push_back(features::identity::activeSpaceIdProvider.overrideWith(
        [](core::state::Ref& ref) { return ref.watch(testActiveSpace); }));
    // The override applies even without texts; the provider then holds nullopt.
    all.push_back(core::i18n::effectiveI18nProvider.overrideWithValue(std::move(texts)));
    return all;
  }

  // Must stay above container: members are initialised in declaration order, and overrides()
  // copies this pointer while the container is being built.
  std::shared_ptr<FakeNotificationGateway> gateway = std::make_shared<FakeNotificationGateway>();
  core::state::ProviderContainer container;
};

// Id and title come from the same text: notice("04") is unread and titled "Notice 04". The other
// fields keep their defaults.
inline Notification notice(const char* id, bool read = false) {
  Notification n;
  n.notificationId = QString::fromLatin1(id);
  n.title = QStringLiteral("Notice ") + QString::fromLatin1(id);
  n.isRead = read;
  return n;
}

// The total and hasMore are taken as given and not checked against the items, so a test can
// describe part of a longer list, such as two items out of 45. The unread count and page size keep
// their defaults.
inline NotificationPage page(std::initializer_list<Notification> items, bool hasMore, int total, int pageNumber = 0) {
  NotificationPage r;
  r.notifications = items;
  r.hasMore = hasMore;
  r.totalCount = total;
  r.page = pageNumber;
  return r;
}

// An approval whose host metadata passes every check, of the given kind.
inline ApprovalEvent approvableEvent(const char* id, ApprovalKind kind = ApprovalKind::toolCall) {
  ApprovalEvent e;
  e.approvalId = QString::fromLatin1(id);
  e.kind = kind;
  e.riskLevel = ApprovalRiskLevel::medium;
  e.source = ApprovalCallSource::model;
  e.runId = QStringLiteral("run-1");
  e.projectId = QStringLiteral("project-1");
  // The dialog test expects this id back in the answer it records.
  e.spaceId = QStringLiteral("space-a");
  ApprovalReview review;
  review.reviewerKind = ReviewerKind::hostRules;
  review.recommendation = ReviewRecommendation::requireUserReview;
  review.advisoryOnly = true;
  // The dialog depends on this flag: with it false in a lifecycle hook's review, only rejection is
  // possible.
  review.hostPolicyFinal = true;
  review.parameterSafety = ParameterSafetySummary{.validationKind = ParameterValidationKind::boundedStructure,
                                                  .topLevelFieldCount = 2,
                                                  .totalValueCount = 3,
                                                  .maximumDepth = 2,
                                                  .rawValuesExcluded = true,
                                                  .secretValuesExcluded = true};
  HistoryEvidence history;
  history.identityScope = HistoryIdentityScope::projectCapability;
  history.advisoryOnly = true;
  history.observationLimit = 50;
  // Count and latest decision agree: two approvals, the newest entry also an approval, and both
  // within the limit of 50 observations.
  history.approvedCount = 2;
  history.latestDecision = HistoryDecision::approved;
  // A fixed instant keeps the history the same on every run.
  history.latestResolvedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  review.historyEvidence = history;
  // Set before the switch, because the lifecycle hook branch copies it into the hook.
  e.review = review;
  switch (kind) {
    case ApprovalKind::terminalCommand:
      e.command = QStringLiteral("npm test -- --watch=false");
      e.toolName = QStringLiteral("shell");
      e.toolCallId = QStringLiteral("call-1");
      e.workspace = QStringLiteral("/home/ann/projects/corvane");
      break;
    case ApprovalKind::lifecycleHook: {
      AgentResourceAccess access;
      access.resource = AgentResourceKind::fileSystem;
      access.operation = 2;  // write
      access.scope = 1;      // the project workspace
      // The same access goes on the event, on the hook and into its permission rule, so the three
      // agree. They are copies: a test that changes one leaves the others as they were.
      e.requiredAccesses = {access};
      LifecycleHookApprovalDetails hook;
      hook.invocationId = QStringLiteral("inv-1");
      hook.hookId = QStringLiteral("format-on-save");
      hook.handlerId = QStringLiteral("prettier");
      hook.eventKind = LifecycleHookEventKind::toolCompleted;
      hook.eventName = QStringLiteral("LIFECYCLE_HOOK_EVENT_KIND_TOOL_COMPLETED");
      hook.requiredAccesses = {access};
      hook.permissionEvaluations = {AgentPermissionRule{access}};
      hook.review = e.review;
      e.lifecycleHook = hook;
      break;
    }
    // Also takes any kind without a branch of its own, which then gets the fields of a tool call.
    default:
      e.toolName = QStringLiteral("web_search");
      e.toolCallId = QStringLiteral("call-1");
      e.arguments = QStringLiteral(R"({"query": "weather"})");
      break;
  }
  return e;
}

}  // namespace features::notification::testing
