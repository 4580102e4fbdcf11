#include "features/notification/domain/notification_providers.h"

#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/paging_failure_text.h"
#include "core/paging/reopen_policy.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"

#include <utility>

namespace features::notification {

using core::state::AsyncValue;

const core::state::Provider<bool> notificationStreamsEnabledProvider(
    [](core::state::Ref& ref) { return ref.watch(features::auth::isLoggedInProvider); },
    {.name = "notificationStreamsEnabledProvider"});

namespace {

void tellFailure(core::state::Ref& ref, const std::exception_ptr& failure) {
  core::paging::publishPagingFailure(ref.read(core::feedback::appFeedbackProvider.notifier()),
                                     core::paging::listFailureText(ref.read(core::i18n::effectiveI18nProvider), failure));
}

bool isReopenEnd(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const core::paging::ReopenFailure&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

QCoro::Task<NotificationListState> NotificationListNotifier::build() {
  const bool enabled = ref().watch(notificationStreamsEnabledProvider);
  const quint64 generation = ++listGeneration_;
  requested_.reset();
  pages_.restart();
  if (!enabled) {
    co_return NotificationListState{};
  }
  auto first = co_await fetch(1, kNotificationPageSize, NotificationType::unspecified, false, {});
  if (generation == listGeneration_) {
    startListing(core::state::AsyncValue<NotificationListState>::data(first));
  }
  co_return first;
}

void NotificationListNotifier::startListing(const core::state::AsyncValue<NotificationListState>& first) {
  pages_.restart();
  if (first.hasValue() && !first.hasError()) {
    // The first continuation of a listing cannot repeat one.
    (void)pages_.tryAdvance(first.requireValue().page);
  }
}

NotificationListState NotificationListNotifier::currentOrInitial() const {
  if (requested_) return *requested_;
  const auto& value = state().valueOrNone();
  return value ? *value : NotificationListState{};
}

QCoro::Task<NotificationListState> NotificationListNotifier::fetch(int page, int pageSize, NotificationType typeFilter,
                                                                   bool unreadOnly, QList<Notification> existing) {
  auto gateway = ref().read(notificationGatewayProvider);
  const auto response = co_await gateway->listNotifications(page, pageSize, typeFilter, unreadOnly);
  NotificationListState next;
  next.notifications = std::move(existing);
  next.notifications.append(response.notifications);
  next.page = response.page != 0 ? response.page : page;
  next.pageSize = response.pageSize != 0 ? response.pageSize : pageSize;
  next.totalCount = response.totalCount;
  next.hasMore = response.hasMore;
  next.unreadOnly = unreadOnly;
  next.typeFilter = typeFilter;
  next.isLoadingMore = false;
  co_return next;
}

QCoro::Task<void> NotificationListNotifier::reloadWith(NotificationListState filters, bool refreshBadge) {
  auto alive = token();
  const quint64 generation = ++listGeneration_;
  requested_ = filters;
  setState(AsyncValue<NotificationListState>::loading().copyWithPrevious(state(), /*isRefresh=*/true));
  auto work = [this, filters] {
    return fetch(1, filters.pageSize, filters.typeFilter, filters.unreadOnly, {});
  };
  auto next = co_await core::state::guard<NotificationListState>(work);
  if (!alive.isAlive() || generation != listGeneration_) {
    co_return;
  }
  requested_.reset();
  startListing(next);
  const bool ok = next.hasValue() && !next.hasError();
  setState(std::move(next));
  if (ok && refreshBadge) {
    ref().read(unreadCountProvider.notifier()).refresh();
  }
}

QCoro::Task<void> NotificationListNotifier::refresh() { co_await reloadWith(currentOrInitial(), true); }

QCoro::Task<void> NotificationListNotifier::setTypeFilter(NotificationType type) {
  auto current = currentOrInitial();
  if (current.typeFilter == type) {
    co_return;
  }
  current.typeFilter = type;
  co_await reloadWith(current, false);
}

QCoro::Task<void> NotificationListNotifier::setUnreadOnly(bool unreadOnly) {
  auto current = currentOrInitial();
  if (current.unreadOnly == unreadOnly) {
    co_return;
  }
  current.unreadOnly = unreadOnly;
  co_await reloadWith(current, false);
}

QCoro::Task<void> NotificationListNotifier::loadMore() {
  const auto& value = state().valueOrNone();
  if (!value || !value->hasMore || value->isLoadingMore) {
    co_return;
  }
  const auto current = *value;
  auto alive = token();
  const quint64 generation = listGeneration_;
  setState(AsyncValue<NotificationListState>::data(current.copyWith(true)));
  auto work = [this, current] {
    return fetch(current.page + 1, current.pageSize, current.typeFilter, current.unreadOnly, current.notifications);
  };
  auto next = co_await core::state::guard<NotificationListState>(work);
  if (!alive.isAlive() || generation != listGeneration_) {
    co_return;
  }
  if (next.hasValue() && !next.hasError()) {
    if (const auto failure = pages_.tryAdvance(next.requireValue().page)) {
      auto kept = current;
      kept.hasMore = false;
      setState(AsyncValue<NotificationListState>::data(std::move(kept)));
      tellFailure(ref(), failure);
      co_return;
    }
  }
  setState(std::move(next));
}

QCoro::Task<bool> NotificationListNotifier::markAsRead(QStringList notificationIds) {
  auto gateway = ref().read(notificationGatewayProvider);
  auto alive = token();
  const bool marked = co_await gateway->markAsRead(std::move(notificationIds));
  if (alive.isAlive()) {
    co_await refresh();
  }
  co_return marked;
}

QCoro::Task<void> NotificationListNotifier::markAllAsRead() {
  auto gateway = ref().read(notificationGatewayProvider);
  auto alive = token();
  (void)co_await gateway->markAllAsRead();
  if (alive.isAlive()) {
    co_await refresh();
  }
}

QCoro::Task<void> NotificationListNotifier::deleteNotifications(QStringList notificationIds) {
  auto gateway = ref().read(notificationGatewayProvider);
  auto alive = token();
  (void)co_await gateway->deleteNotifications(std::move(notificationIds));
  if (alive.isAlive()) {
    co_await refresh();
  }
}

QCoro::Task<std::optional<Notification>> NotificationListNotifier::getDetail(QString notificationId) {
  auto gateway = ref().read(notificationGatewayProvider);
  co_return co_await gateway->getNotificationDetail(std::move(notificationId));
}

QCoro::Task<bool> NotificationListNotifier::respondToApproval(QString approvalId, bool approved, bool remember,
                                                              QString spaceId, std::optional<std::uint64_t> nodeAgent) {
  auto gateway = ref().read(notificationGatewayProvider);
  auto alive = token();
  const bool accepted =
      co_await gateway->respondToApproval(std::move(approvalId), approved, remember, std::move(spaceId), nodeAgent);
  if (accepted && alive.isAlive()) {
    co_await refresh();
  }
  co_return accepted;
}

int UnreadCountNotifier::build() {
  if (!ref().watch(notificationStreamsEnabledProvider)) {
    return 0;
  }
  auto gateway = ref().read(notificationGatewayProvider);
  std::weak_ptr<NotificationGateway> weakGateway = gateway;
  auto reopen = [weakGateway] {
    if (auto g = weakGateway.lock()) {
      g->refreshUnreadCountWatch();
    }
  };
  auto subscription = std::make_shared<core::async::Subscription>(gateway->watchUnreadCount().listen(
      [this, alive = token()](const int& count) {
        if (alive.isCurrent()) {
          endNotice_.withdraw(ref().read(core::feedback::appFeedbackProvider.notifier()));
          setState(count);
        }
      },
      // The count keeps its last value; the watch reconnects by itself, past the end of a row too.
      [this, alive = token(), reopen](std::exception_ptr error) {
        if (alive.isCurrent() && isReopenEnd(error)) {
          endNotice_.tell(ref().read(core::feedback::appFeedbackProvider.notifier()),
                          ref().read(core::i18n::effectiveI18nProvider), error, [alive, reopen] {
                            if (alive.isCurrent()) reopen();
                          });
        }
      }));
  ref().onDispose([subscription] { subscription->cancel(); });
  return 0;
}

void UnreadCountNotifier::refresh() { ref().read(notificationGatewayProvider)->refreshUnreadCountWatch(); }

core::async::Stream<ApprovalEvent> ApprovalStreamNotifier::build(core::state::Ref& ref) {
  if (!ref.watch(notificationStreamsEnabledProvider)) {
    return core::async::Stream<ApprovalEvent>([](core::async::StreamHandlers<ApprovalEvent> h) {
      if (h.onDone) {
        core::async::post(std::move(h.onDone));
      }
      return core::async::Subscription();
    });
  }
  const QString spaceId = ref.watch(features::identity::activeSpaceIdProvider);
  return ref.read(notificationGatewayProvider)->watchApprovals(spaceId);
}

const core::state::StreamProvider<ApprovalEvent> approvalEventProvider(
    [](core::state::Ref& ref) { return ApprovalStreamNotifier::build(ref); }, {.name = "approvalEventProvider"});

}  // namespace features::notification

namespace features::notification {

const core::state::AsyncNotifierProvider<NotificationListNotifier> notificationListProvider(
    {.name = "notificationListProvider"});

const core::state::NotifierProvider<UnreadCountNotifier> unreadCountProvider({.name = "unreadCountProvider"});

}  // namespace features::notification
