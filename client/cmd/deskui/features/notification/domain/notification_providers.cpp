#include "features/notification/domain/notification_providers.h"

#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/paging_failure_text.h"
#include "core/paging/reopen_policy.h"
#include "core/state/session.h"
#include "features/account/identity/domain/profile_space_controller.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace features::notification {

using core::state::AsyncValue;

const core::state::Provider<bool> notificationStreamsEnabledProvider(
    [](core::state::Ref& ref) { return ref.watch(core::state::sessionScopeProvider).has_value(); },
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

std::optional<QString> NotificationListNotifier::recordScope() {
  const bool signedIn = ref().watch(notificationStreamsEnabledProvider);
  const auto session = ref().watch(core::state::sessionScopeProvider);
  // The filters and the paging of a session leave with it.
  if (signedIn != signedIn_ || session != session_) {
    signedIn_ = signedIn;
    session_ = session;
    filters_ = {};
    loadingMore_ = false;
    moreError_.reset();
  }
  if (!signedIn) return std::nullopt;
  return QString();
}

QCoro::Task<NotificationListState> NotificationListNotifier::fetch(std::shared_ptr<NotificationGateway> gateway,
                                                                   Filters filters, int page,
                                                                   QList<Notification> existing) {
  const auto response = co_await gateway->listNotifications(page, filters.pageSize, filters.typeFilter, filters.unreadOnly);
  NotificationListState next;
  next.notifications = std::move(existing);
  next.notifications.append(response.notifications);
  next.page = response.page != 0 ? response.page : page;
  next.pageSize = response.pageSize != 0 ? response.pageSize : filters.pageSize;
  next.totalCount = response.totalCount;
  next.unreadCount = response.unreadCount;
  next.hasMore = response.hasMore;
  next.unreadOnly = filters.unreadOnly;
  next.typeFilter = filters.typeFilter;
  next.isLoadingMore = false;
  co_return next;
}

namespace {

// The keys of the user's actions in a write, so that each press hears of its own.
QString readKey(const QString& id) { return QStringLiteral("read:") + id; }
QString deleteKey(const QString& id) { return QStringLiteral("delete:") + id; }
const QString kAllReadKey = QStringLiteral("all-read");

// A write of which some actions were not kept; those absent were done.
class ListWriteNotKept final : public std::runtime_error {
 public:
  enum class Fate { refused, changedNothing, failed };
  ListWriteNotKept() : std::runtime_error("a change of the list was not kept") {}
  QHash<QString, Fate> fates;
  // The call that failed, for it and for those never sent after it.
  std::exception_ptr failure;
};

// The press's own outcome in a write not kept: returns when its actions were done, throws what
// became of them otherwise.
void rethrowOwn(const ListWriteNotKept& notKept, const QStringList& keys) {
  std::optional<ListWriteNotKept::Fate> worst;
  for (const auto& key : keys) {
    const auto found = notKept.fates.constFind(key);
    if (found != notKept.fates.constEnd() && (!worst || *found > *worst)) worst = *found;
  }
  if (!worst) return;
  switch (*worst) {
    case ListWriteNotKept::Fate::failed:
      std::rethrow_exception(notKept.failure);
    case ListWriteNotKept::Fate::refused:
      throw NotificationActionRefused();
    case ListWriteNotKept::Fate::changedNothing:
      throw NotificationActionChangedNothing();
  }
}

bool endedTheSession(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const core::state::SessionEnded&) {
    return true;
  } catch (...) {
    return false;
  }
}

// One call of a write: the notices it names and the actions it carries.
struct ListCall {
  enum class Kind { markRead, markAllRead, remove } kind;
  QStringList ids;
  QStringList keys;
};

// The user's actions the list carries, sent as the node agent's calls while the session lasts;
// then page 1 again. A notice marked read that the user deleted too is only deleted, and one
// marked by itself is not named again by 全部已读. A call refused or that changed nothing does not
// stop the others; one that failed does (those after it are not sent). An action not kept fails
// the write: the list is read again after it.
QCoro::Task<NotificationListState> sendListActions(std::shared_ptr<NotificationGateway> gateway,
                                                   NotificationListState asked,
                                                   std::function<QCoro::Task<NotificationListState>()> relist,
                                                   std::function<bool()> sessionLasts) {
  std::vector<ListCall> plan;
  QStringList read;
  for (const auto& id : asked.markedRead) {
    if (!asked.deleted.contains(id) && !read.contains(id)) read.append(id);
  }
  if (!read.isEmpty()) {
    QStringList keys;
    for (const auto& id : read) keys.append(readKey(id));
    plan.push_back({ListCall::Kind::markRead, read, keys});
  }
  if (asked.markedAllRead) {
    QStringList all;
    for (const auto& id : asked.markedAllShown) {
      if (!asked.deleted.contains(id) && !read.contains(id) && !all.contains(id)) all.append(id);
    }
    plan.push_back({ListCall::Kind::markAllRead, all, {kAllReadKey}});
  }
  for (const auto& id : asked.deleted) plan.push_back({ListCall::Kind::remove, {id}, {deleteKey(id)}});

  ListWriteNotKept notKept;
  const auto settle = [&notKept](const QStringList& keys, ListWriteNotKept::Fate fate) {
    for (const auto& key : keys) notKept.fates.insert(key, fate);
  };
  for (const auto& call : plan) {
    if (!sessionLasts()) throw core::state::SessionEnded();
    if (notKept.failure) {
      settle(call.keys, ListWriteNotKept::Fate::failed);
      continue;
    }
    // 全部已读 with nothing shown unread to name: nothing to ask.
    if (call.ids.isEmpty()) {
      settle(call.keys, ListWriteNotKept::Fate::changedNothing);
      continue;
    }
    std::optional<NotificationChangeAnswer> answer;
    try {
      answer = call.kind == ListCall::Kind::remove ? co_await gateway->deleteNotifications(call.ids)
                                                   : co_await gateway->markAsRead(call.ids);
    } catch (...) {
      notKept.failure = std::current_exception();
      settle(call.keys, ListWriteNotKept::Fate::failed);
      continue;
    }
    if (!answer->success) {
      settle(call.keys, ListWriteNotKept::Fate::refused);
    } else if (answer->affectedCount == 0 && call.kind != ListCall::Kind::markRead) {
      // A notice marked read by itself that was read already is what the user asked; a delete or
      // a 全部已读 that changed nothing is not.
      settle(call.keys, ListWriteNotKept::Fate::changedNothing);
    }
  }
  if (!sessionLasts()) throw core::state::SessionEnded();
  if (!notKept.fates.isEmpty()) throw notKept;
  co_return co_await relist();
}

}  // namespace

QCoro::Task<NotificationListState> NotificationListNotifier::readRecord() {
  return fetch(ref().read(notificationGatewayProvider), filters_, 1, {});
}

QCoro::Task<NotificationListState> NotificationListNotifier::writeRecord(NotificationListState asked) {
  auto gateway = ref().read(notificationGatewayProvider);
  const auto filters = filters_;
  auto relist = [gateway, filters] { return fetch(gateway, filters, 1, {}); };
  // Another build is another session (or none): nothing more of this one goes out.
  auto sessionLasts = [this, alive = token(), session = session_] {
    return alive.isCurrent() && ref().read(core::state::sessionScopeProvider) == session;
  };
  return sendListActions(gateway, std::move(asked), std::move(relist), std::move(sessionLasts));
}

core::state::AsyncValue<NotificationListState> NotificationListNotifier::present(
    const core::state::RecordState<NotificationListState>& record) const {
  using Value = core::state::AsyncValue<NotificationListState>;
  // Signed out nothing of the last session shows.
  if (outOfScope()) return Value::data(NotificationListState{});
  auto shown = record.shown();
  if (shown) {
    shown->isLoadingMore = loadingMore_;
    shown->changing = record.writing;
  }
  if (record.reading) return shown ? Value::loading().copyWithPrevious(Value::data(*shown), true) : Value::loading();
  if (record.readError) return Value::error(*record.readError);
  if (moreError_) return Value::error(*moreError_);
  return shown ? Value::data(*shown) : Value::loading();
}

QCoro::Task<void> NotificationListNotifier::reload(bool refreshBadge) {
  auto alive = token();
  moreError_.reset();
  while (record().writing) {
    co_await written();
    if (!alive.isAlive()) co_return;
  }
  co_await read();
  if (alive.isAlive() && refreshBadge && record().stored && !record().readError) {
    ref().read(unreadCountProvider.notifier()).refresh();
  }
}

QCoro::Task<void> NotificationListNotifier::refresh() { return reload(true); }

QCoro::Task<void> NotificationListNotifier::setTypeFilter(NotificationType type) {
  if (filters_.typeFilter == type) return []() -> QCoro::Task<void> { co_return; }();
  filters_.typeFilter = type;
  return reload(false);
}

QCoro::Task<void> NotificationListNotifier::setUnreadOnly(bool unreadOnly) {
  if (filters_.unreadOnly == unreadOnly) return []() -> QCoro::Task<void> { co_return; }();
  filters_.unreadOnly = unreadOnly;
  return reload(false);
}

QCoro::Task<void> NotificationListNotifier::loadMore() {
  const auto& stored = record().stored;
  if (!stored || !stored->hasMore || loadingMore_ || record().reading || record().writing || outOfScope()) co_return;
  const auto current = *stored;
  const Filters filters{current.pageSize, current.typeFilter, current.unreadOnly};
  auto alive = token();
  // A read or a write that answers meanwhile is newer than this page: it is dropped.
  const auto ticket = core::state::nextRecordTicket();
  loadingMore_ = true;
  moreError_.reset();
  republish();
  std::optional<NotificationListState> next;
  std::exception_ptr failure;
  try {
    next = co_await fetch(ref().read(notificationGatewayProvider), filters, current.page + 1, current.notifications);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) co_return;
  loadingMore_ = false;
  if (failure) {
    moreError_ = core::state::makeAsyncError(failure);
    republish();
    co_return;
  }
  // The page numbers of a listing move forward: one that does not adds no rows and ends it.
  core::paging::SequenceCursor pages(QStringLiteral("ListNotifications"));
  (void)pages.tryAdvance(current.page);
  if (const auto refused = pages.tryAdvance(next->page)) {
    auto kept = current;
    kept.hasMore = false;
    offer(ticket, std::move(kept));
    republish();
    tellFailure(ref(), refused);
    co_return;
  }
  offer(ticket, *std::move(next));
  republish();
}

QCoro::Task<bool> NotificationListNotifier::act(std::function<void(NotificationListState&)> edit, QStringList keys) {
  auto alive = token();
  moreError_.reset();
  auto task = change(std::move(edit));
  const auto outcome = co_await std::move(task);
  // The session ended (or the store went) before the node agent answered: nobody refused.
  if (outcome.refusal == core::state::RecordRefusal::gone || (outcome.error && endedTheSession(outcome.error))) {
    co_return false;
  }
  if (!outcome.saved()) {
    try {
      std::rethrow_exception(outcome.error ? outcome.error : std::make_exception_ptr(NotificationActionRefused()));
    } catch (const ListWriteNotKept& notKept) {
      // Another action of the same write was not kept; this one's own outcome decides.
      rethrowOwn(notKept, keys);
    }
  }
  if (alive.isAlive()) ref().read(unreadCountProvider.notifier()).refresh();
  co_return true;
}

namespace {

// The notices named read in the list, and each id not yet read noted in `marked` for the write.
void markShownRead(NotificationListState& list, const QStringList& ids, QStringList& marked) {
  for (const auto& id : ids) {
    const auto n = std::find_if(list.notifications.begin(), list.notifications.end(),
                                [&](const Notification& each) { return each.notificationId == id; });
    // Read already in the newest list: the node agent holds what the user asked.
    if (n != list.notifications.end() && n->isRead) continue;
    if (n != list.notifications.end()) {
      n->isRead = true;
      list.unreadCount = std::max(0, list.unreadCount - 1);
    }
    if (!marked.contains(id)) marked.append(id);
  }
}

}  // namespace

QCoro::Task<bool> NotificationListNotifier::markAsRead(QStringList notificationIds) {
  QStringList keys;
  for (const auto& id : notificationIds) keys.append(readKey(id));
  return act(
      [ids = std::move(notificationIds)](NotificationListState& list) { markShownRead(list, ids, list.markedRead); },
      std::move(keys));
}

QCoro::Task<void> NotificationListNotifier::markAllAsRead(QStringList shownIds) {
  (void)co_await act(
      [ids = std::move(shownIds)](NotificationListState& list) {
        list.markedAllRead = true;
        markShownRead(list, ids, list.markedAllShown);
      },
      {kAllReadKey});
}

QCoro::Task<void> NotificationListNotifier::deleteNotifications(QStringList notificationIds) {
  QStringList keys;
  for (const auto& id : notificationIds) keys.append(deleteKey(id));
  (void)co_await act(
      [ids = std::move(notificationIds)](NotificationListState& list) {
        const auto before = list.notifications.size();
        list.notifications.removeIf([&](const Notification& n) { return ids.contains(n.notificationId); });
        list.totalCount = std::max<int>(0, list.totalCount - static_cast<int>(before - list.notifications.size()));
        // By id, also one the newest list no longer shows (it moved to another page).
        for (const auto& id : ids) {
          if (!list.deleted.contains(id)) list.deleted.append(id);
        }
      },
      std::move(keys));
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
    [](core::state::Ref& ref) { return ApprovalStreamNotifier::build(ref); },
    {.name = "approvalEventProvider", .sessionScoped = true});

}  // namespace features::notification

namespace features::notification {

const core::state::NotifierProvider<NotificationListNotifier> notificationListProvider(
    {.name = "notificationListProvider"});

const core::state::NotifierProvider<UnreadCountNotifier> unreadCountProvider(
    {.name = "unreadCountProvider", .sessionScoped = true});

}  // namespace features::notification
