#pragma once

// What the bell, the centre and the approval dialog read: the paged, filtered list of notices,
// the live unread count, the latest approval request of the active space, and whether any of
// these may run (only while signed in).

#include "core/async/stream.h"
#include "core/paging/pager.h"
#include "core/paging/paging_failure_text.h"
#include "core/state/state.h"
#include "features/notification/domain/notification_gateway.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

namespace features::notification {

inline constexpr int kNotificationPageSize = 20;

// The notices loaded so far; an immutable value.
struct NotificationListState {
  QList<Notification> notifications;
  int page = 1;
  int pageSize = kNotificationPageSize;
  int totalCount = 0;
  bool hasMore = false;
  bool unreadOnly = false;
  NotificationType typeFilter = NotificationType::unspecified;
  bool isLoadingMore = false;

  [[nodiscard]] NotificationListState copyWith(bool loadingMore) const {
    auto next = *this;
    next.isLoadingMore = loadingMore;
    return next;
  }
};

// True while the user is signed in.
extern const core::state::Provider<bool> notificationStreamsEnabledProvider;

class NotificationListNotifier final : public core::state::AsyncNotifier<NotificationListState> {
 public:
  QCoro::Task<NotificationListState> build() override;

  // Page 1 again with the filters in force; then the badge is re-read.
  QCoro::Task<void> refresh();
  QCoro::Task<void> setTypeFilter(NotificationType type);
  QCoro::Task<void> setUnreadOnly(bool unreadOnly);
  // The next page appended; nothing while one loads or when there is none. A page number that
  // does not move forward adds nothing: the list stays, says why, and offers no more.
  QCoro::Task<void> loadMore();

  // Not applied ahead of the answer: the list is reloaded once the node agent has answered.
  // A failure reaches the caller and leaves the list as it was. Answers whether the node agent
  // reports the notices marked (a press that goes on to open one needs to know).
  QCoro::Task<bool> markAsRead(QStringList notificationIds);
  QCoro::Task<void> markAllAsRead();
  QCoro::Task<void> deleteNotifications(QStringList notificationIds);

  // The notice with its detail, or none when the node agent knows no such notice.
  QCoro::Task<std::optional<Notification>> getDetail(QString notificationId);
  // Whether the node agent accepted the answer; the list is reloaded when it did.
  QCoro::Task<bool> respondToApproval(QString approvalId, bool approved, bool remember, QString spaceId,
                                      std::optional<std::uint64_t> nodeAgent = std::nullopt);

 private:
  [[nodiscard]] NotificationListState currentOrInitial() const;
  QCoro::Task<void> reloadWith(NotificationListState filters, bool refreshBadge);
  QCoro::Task<NotificationListState> fetch(int page, int pageSize, NotificationType typeFilter, bool unreadOnly,
                                           QList<Notification> existing);
  // Takes a first page's answer as the start of the listing.
  void startListing(const core::state::AsyncValue<NotificationListState>& first);

  // The answered page numbers of the listing shown.
  core::paging::SequenceCursor pages_{QStringLiteral("ListNotifications")};
  // Each first-page load's number: a page answered for an older listing is dropped.
  quint64 listGeneration_ = 0;
  // The filters of the reload on its way: a filter set meanwhile is built on them, not on the
  // list shown, which still holds the filters before.
  std::optional<NotificationListState> requested_;
};

class UnreadCountNotifier final : public core::state::Notifier<int> {
 public:
  int build() override;
  void refresh();

 private:
  // The end of the watch's row, which leaves with the next count.
  core::paging::WatchEndNotice endNotice_;
};

extern const core::state::AsyncNotifierProvider<NotificationListNotifier> notificationListProvider;
extern const core::state::NotifierProvider<UnreadCountNotifier> unreadCountProvider;

// The stream behind approvalEventProvider: nothing while signed out, else the approvals watch
// of the active space (rebuilt, and so re-subscribed, when either changes).
struct ApprovalStreamNotifier {
  static core::async::Stream<ApprovalEvent> build(core::state::Ref& ref);
};

extern const core::state::StreamProvider<ApprovalEvent> approvalEventProvider;

}  // namespace features::notification
