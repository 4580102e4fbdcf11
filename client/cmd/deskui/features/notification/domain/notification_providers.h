#pragma once

// What the bell, the centre and the approval dialog read: the paged, filtered list of notices,
// the live unread count, the latest approval request of the active space, and whether any of
// these may run (only while signed in).

#include "core/async/stream.h"
#include "core/paging/pager.h"
#include "core/paging/paging_failure_text.h"
#include "core/state/record_store.h"
#include "core/state/state.h"
#include "features/notification/domain/notification_gateway.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace features::notification {

inline constexpr int kNotificationPageSize = 20;

// The notices loaded so far; an immutable value.
struct NotificationListState {
  QList<Notification> notifications;
  int page = 1;
  int pageSize = kNotificationPageSize;
  int totalCount = 0;
  // Of the whole listing, as the node agent counted it.
  int unreadCount = 0;
  bool hasMore = false;
  bool unreadOnly = false;
  NotificationType typeFilter = NotificationType::unspecified;
  bool isLoadingMore = false;
  // What the user did that a write carries, by id, whatever page the notice was on; never so in
  // a read. Marked read one by one; 全部已读 pressed, with the notices it named (those the centre
  // showed unread, never one it did not show); deleted:
  QStringList markedRead;
  bool markedAllRead = false;
  QStringList markedAllShown;
  QStringList deleted;
  // A change of the user's is on its way (as shown only).
  bool changing = false;

  [[nodiscard]] NotificationListState copyWith(bool loadingMore) const {
    auto next = *this;
    next.isLoadingMore = loadingMore;
    return next;
  }
  bool operator==(const NotificationListState&) const = default;
};

// The node agent answered that it did not do what was asked (its success flag false).
class NotificationActionRefused final : public std::runtime_error {
 public:
  NotificationActionRefused() : std::runtime_error("the node agent did not do it") {}
};

// Nothing changed: the node agent answered success with no notice affected, or there was no
// notice to name (全部已读 with none shown unread).
class NotificationActionChangedNothing final : public std::runtime_error {
 public:
  NotificationActionChangedNothing() : std::runtime_error("no notice changed") {}
};

// True while a session is signed in: the node agent followed said who is.
extern const core::state::Provider<bool> notificationStreamsEnabledProvider;

// The notices of the signed-in session: the one store of the list (core/state/record_store.h),
// which the bell, the centre and its tiles share. Page 1 is read when first watched; a sign-out
// or another account starts it from nothing, what the last session had on its way lands nowhere
// and nothing more of it is sent, and while signed out nothing is listed. Marking read and
// deleting are the user's actions on the list: one write at a time, each sends the ids the user
// acted on and nothing else (a notice new at the top, or one that moved up from page 2, is never
// named; a delete is one call per notice), the list is read again after it (also after a failure:
// a call past its deadline may have been taken), and no read that started before a write's answer
// lands over it. Each press hears of its own action only. A filter set while a write is on its way
// is read once the write has ended.
class NotificationListNotifier final
    : public core::state::RecordStore<NotificationListState, core::state::AsyncValue<NotificationListState>> {
 public:
  // Page 1 again with the filters in force; then the badge is re-read.
  QCoro::Task<void> refresh();
  QCoro::Task<void> setTypeFilter(NotificationType type);
  QCoro::Task<void> setUnreadOnly(bool unreadOnly);
  // The next page appended; nothing while one loads or when there is none. A page number that
  // does not move forward adds nothing: the list stays, says why, and offers no more.
  QCoro::Task<void> loadMore();

  // Shown at once as the user set it, the list read again once the node agent has answered. Each
  // throws NotificationActionRefused when the node agent did not do it, the transport failure when
  // the call failed; the list then shows what the node agent holds. When the session or the store
  // ended first they answer nothing (false): the node agent did not refuse, the user left.
  // Answers true once the node agent marked them (a press that goes on to open one needs to know).
  QCoro::Task<bool> markAsRead(QStringList notificationIds);
  // 全部已读: marks read those of shownIds (what the centre showed unread) that the list does not
  // already hold read, by id in one call. Throws NotificationActionChangedNothing when none was
  // marked.
  QCoro::Task<void> markAllAsRead(QStringList shownIds);
  // Throws NotificationActionChangedNothing when the node agent deleted none.
  QCoro::Task<void> deleteNotifications(QStringList notificationIds);

  // The notice with its detail, or none when the node agent knows no such notice.
  QCoro::Task<std::optional<Notification>> getDetail(QString notificationId);
  // Whether the node agent accepted the answer; the list is reloaded when it did.
  QCoro::Task<bool> respondToApproval(QString approvalId, bool approved, bool remember, QString spaceId,
                                      std::optional<std::uint64_t> nodeAgent = std::nullopt);

 protected:
  // Page 1 with the filters in force.
  QCoro::Task<NotificationListState> readRecord() override;
  // The user's actions the list asked carries (notices read, those 全部已读 named, notices
  // deleted), while the session they belong to lasts; then page 1 again.
  QCoro::Task<NotificationListState> writeRecord(NotificationListState asked) override;
  // The calls' own answers say whether they were done (a refusal fails the write): page 1 read
  // back cannot show a notice gone or read beyond it.
  [[nodiscard]] bool holds(const NotificationListState&, const NotificationListState&) const override { return true; }
  [[nodiscard]] bool heldDespiteFailure(const NotificationListState&, const NotificationListState&,
                                        const NotificationListState&) const override {
    return false;
  }
  [[nodiscard]] bool readsWhenBuilt() const override { return true; }
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }
  // Signed in (and none while signed out).
  [[nodiscard]] std::optional<QString> recordScope() override;
  [[nodiscard]] core::state::AsyncValue<NotificationListState> present(
      const core::state::RecordState<NotificationListState>& record) const override;

 private:
  struct Filters {
    int pageSize = kNotificationPageSize;
    NotificationType typeFilter = NotificationType::unspecified;
    bool unreadOnly = false;
    bool operator==(const Filters&) const = default;
  };
  // One page with the filters given, appended to those before.
  static QCoro::Task<NotificationListState> fetch(std::shared_ptr<NotificationGateway> gateway, Filters filters, int page,
                                                  QList<Notification> existing);
  // A filter set while a write is on its way is read once it ended: a read meanwhile would be
  // dropped under the write's answer.
  QCoro::Task<void> reload(bool refreshBadge);
  // One change of the list, whose actions are `keys`: false when the session or the store ended
  // first; what became of these actions rethrown when they were not kept.
  QCoro::Task<bool> act(std::function<void(NotificationListState&)> edit, QStringList keys);
  void republish() { setState(present(record())); }

  // What the next read of page 1 asks: a filter set while another list is on its way is built on
  // it, not on the list shown, which still holds the filters before.
  Filters filters_;
  bool loadingMore_ = false;
  std::optional<core::state::AsyncError> moreError_;
  bool signedIn_ = false;
  std::optional<core::state::SessionScope> session_;
};

class UnreadCountNotifier final : public core::state::Notifier<int> {
 public:
  int build() override;
  void refresh();

 private:
  // The end of the watch's row, which leaves with the next count.
  core::paging::WatchEndNotice endNotice_;
};

extern const core::state::NotifierProvider<NotificationListNotifier> notificationListProvider;
extern const core::state::NotifierProvider<UnreadCountNotifier> unreadCountProvider;

// The stream behind approvalEventProvider: nothing while signed out, else the approvals watch
// of the active space (rebuilt, and so re-subscribed, when either changes).
struct ApprovalStreamNotifier {
  static core::async::Stream<ApprovalEvent> build(core::state::Ref& ref);
};

extern const core::state::StreamProvider<ApprovalEvent> approvalEventProvider;

}  // namespace features::notification
