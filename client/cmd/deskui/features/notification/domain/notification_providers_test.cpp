#include "features/notification/domain/notification_providers.h"

#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/paging/reopen_policy.h"
#include "core/state/session.h"
#include "features/notification/testing/notification_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace features::notification {
namespace {

using testing::NotificationScope;
using testing::notice;
using testing::page;

// The list once the reads on their way answered.
NotificationListState settled(NotificationScope& s) {
  for (int i = 0; i < 4; ++i) core::async::drainEvents();
  return s.container.read(notificationListProvider).valueOrNone().value_or(NotificationListState{});
}

TEST(NotificationList, SignedOutAsksNothingAndSigningInLoadsTheFirstPage) {
  NotificationScope s;
  auto listening = s.container.listen(notificationListProvider, [](const auto&) {});
  EXPECT_TRUE(settled(s).notifications.isEmpty());
  EXPECT_TRUE(s.gateway->listCalls.isEmpty());
  s.gateway->pages.push_back(page({notice("a")}, false, 1));
  s.signIn();
  const auto state = settled(s);
  ASSERT_EQ(s.gateway->listCalls.size(), 1);
  const auto call = s.gateway->listCalls[0];
  EXPECT_EQ(call.page, 1);
  EXPECT_EQ(call.pageSize, 20);
  EXPECT_EQ(call.typeFilter, NotificationType::unspecified);
  EXPECT_FALSE(call.unreadOnly);
  EXPECT_EQ(state.notifications.size(), 1);
}

TEST(NotificationList, PagesAppendAndAZeroPageKeepsTheOneAskedFor) {
  NotificationScope s;
  s.signIn();
  s.gateway->pages.push_back(page({notice("a"), notice("b")}, true, 5, /*page=*/0));
  auto listening = s.container.listen(notificationListProvider, [](const auto&) {});
  auto first = settled(s);
  EXPECT_EQ(first.page, 1);
  s.gateway->pages.push_back(page({notice("b"), notice("c")}, false, 5, 0));
  core::async::blockingWait(s.list().loadMore());
  auto second = settled(s);
  EXPECT_EQ(s.gateway->listCalls.last().page, 2);
  // Appended as received, a repeated notice included.
  ASSERT_EQ(second.notifications.size(), 4);
  EXPECT_EQ(second.notifications[2].notificationId, "b");
  EXPECT_EQ(second.page, 2);
  EXPECT_FALSE(second.hasMore);
  EXPECT_EQ(second.totalCount, 5);
  // Without a further page nothing is asked.
  core::async::blockingWait(s.list().loadMore());
  EXPECT_EQ(s.gateway->listCalls.size(), 2);
}

// A node agent that answers a page number that does not move on: the rows of that answer are not
// appended again, the list says why and asks for no further page.
TEST(NotificationList, APageNumberThatDoesNotMoveOnAddsNoRowsAndEndsTheList) {
  struct Case {
    const char* name;
    int first;
    int second;
  } const cases[] = {{"repeated", 1, 1}, {"backwards", 3, 2}};
  for (const auto& c : cases) {
    NotificationScope s;
    s.signIn();
    s.gateway->pages.push_back(page({notice("a"), notice("b")}, true, 40, c.first));
    auto listening = s.container.listen(notificationListProvider, [](const auto&) {});
    (void)settled(s);
    s.gateway->pages.push_back(page({notice("a"), notice("b")}, true, 40, c.second));
    core::async::blockingWait(s.list().loadMore());
    const auto after = settled(s);
    EXPECT_EQ(after.notifications.size(), 2) << c.name;
    EXPECT_FALSE(after.hasMore) << c.name;
    EXPECT_FALSE(after.isLoadingMore) << c.name;
    const auto told = s.container.read(core::feedback::appFeedbackProvider);
    ASSERT_TRUE(told.has_value()) << c.name;
    EXPECT_EQ(told->severity, core::feedback::AppFeedbackSeverity::error) << c.name;
    core::async::blockingWait(s.list().loadMore());
    EXPECT_EQ(s.gateway->listCalls.size(), 2) << c.name;
    // A refresh starts the listing over.
    s.gateway->pages.push_back(page({notice("a")}, true, 40, 1));
    core::async::blockingWait(s.list().refresh());
    s.gateway->pages.push_back(page({notice("c")}, false, 40, 2));
    core::async::blockingWait(s.list().loadMore());
    EXPECT_EQ(settled(s).notifications.size(), 2) << c.name;
  }
}

TEST(NotificationList, FiltersReloadPageOneAndTheSameFilterAsksNothing) {
  NotificationScope s;
  s.signIn();
  auto listening = s.container.listen(notificationListProvider, [](const auto&) {});
  (void)settled(s);
  core::async::blockingWait(s.list().setTypeFilter(NotificationType::violation));
  core::async::blockingWait(s.list().setTypeFilter(NotificationType::violation));
  core::async::blockingWait(s.list().setUnreadOnly(true));
  core::async::blockingWait(s.list().setUnreadOnly(true));
  ASSERT_EQ(s.gateway->listCalls.size(), 3);
  EXPECT_EQ(s.gateway->listCalls[1].typeFilter, NotificationType::violation);
  EXPECT_EQ(s.gateway->listCalls[2].typeFilter, NotificationType::violation);
  EXPECT_TRUE(s.gateway->listCalls[2].unreadOnly);
  EXPECT_EQ(s.gateway->listCalls[2].page, 1);
  // Filters do not re-read the badge; a refresh does.
  EXPECT_EQ(s.gateway->unreadRefreshes, 0);
  core::async::blockingWait(s.list().refresh());
  EXPECT_EQ(s.gateway->unreadRefreshes, 1);
  EXPECT_TRUE(s.gateway->listCalls.last().unreadOnly);
}

// A second filter set while the first one's list is on its way keeps the first: whichever answer
// comes last, the list and the last request hold both filters.
TEST(NotificationList, AFilterSetWhileAnotherLoadsKeepsTheOtherOne) {
  for (const bool newestFirst : {false, true}) {
    SCOPED_TRACE(newestFirst ? "newest answers first" : "oldest answers first");
    NotificationScope s;
    s.signIn();
    auto listening = s.container.listen(notificationListProvider, [](const auto&) {});
    (void)settled(s);
    s.gateway->holdList = true;
    auto type = s.list().setTypeFilter(NotificationType::violation);
    auto unread = s.list().setUnreadOnly(true);
    ASSERT_EQ(s.gateway->heldLists.size(), 2u);
    EXPECT_EQ(s.gateway->listCalls.last().typeFilter, NotificationType::violation);
    EXPECT_TRUE(s.gateway->listCalls.last().unreadOnly);
    auto held = s.gateway->heldLists;
    if (newestFirst) std::reverse(held.begin(), held.end());
    for (const auto& gate : held) gate->complete();
    core::async::blockingWait(std::move(type));
    core::async::blockingWait(std::move(unread));
    const auto shown = settled(s);
    EXPECT_EQ(shown.typeFilter, NotificationType::violation);
    EXPECT_TRUE(shown.unreadOnly);
  }
}

TEST(NotificationList, AfterAFailureWithoutDataRefreshStartsFromTheInitialFilters) {
  NotificationScope s;
  s.signIn();
  s.gateway->failList = true;
  auto listening = s.container.listen(notificationListProvider, [](const auto&) {});
  core::async::drainEvents();
  EXPECT_TRUE(s.container.read(notificationListProvider).hasError());
  s.gateway->failList = false;
  core::async::blockingWait(s.list().refresh());
  const auto& last = s.gateway->listCalls.last();
  EXPECT_EQ(last.page, 1);
  EXPECT_EQ(last.pageSize, 20);
  EXPECT_EQ(last.typeFilter, NotificationType::unspecified);
  EXPECT_FALSE(last.unreadOnly);
  EXPECT_FALSE(s.container.read(notificationListProvider).hasError());
}

// Each change sends only what it changed of the list as read, and the list is read again after
// the answer, also when it says no (refused: the caller is told) or fails (it may have been taken).
TEST(NotificationList, MutationsReloadAfterTheAnswerEvenWhenItSaysNo) {
  NotificationScope s;
  s.signIn();
  for (int i = 0; i < 6; ++i) s.gateway->pages.push_back(page({notice("a"), notice("b", true)}, false, 2));
  auto listening = s.container.listen(notificationListProvider, [](const auto&) {});
  (void)settled(s);
  s.gateway->mutationSuccess = false;
  EXPECT_THROW(core::async::blockingWait(s.list().markAsRead({QStringLiteral("a"), QStringLiteral("b")})),
               NotificationActionRefused);
  EXPECT_THROW(core::async::blockingWait(s.list().markAllAsRead({QStringLiteral("a")})), NotificationActionRefused);
  EXPECT_THROW(core::async::blockingWait(s.list().deleteNotifications({QStringLiteral("a")})), NotificationActionRefused);
  EXPECT_EQ(s.gateway->markReadCalls, (QList<QStringList>{QStringList{QStringLiteral("a")}, QStringList{QStringLiteral("a")}}));
  EXPECT_EQ(s.gateway->deleteCalls, QList<QStringList>{QStringList{QStringLiteral("a")}});
  EXPECT_EQ(s.gateway->listCalls.size(), 4);
  // A failed mutation reaches the caller; the list is read again all the same.
  s.gateway->failMutations = true;
  EXPECT_THROW(core::async::blockingWait(s.list().markAsRead({QStringLiteral("a")})), std::runtime_error);
  EXPECT_EQ(s.gateway->listCalls.size(), 5);
  EXPECT_EQ(settled(s).notifications.size(), 2);
}

// A node agent of 25 notices (pages of 20) whose changes wait until the test answers them.
struct Inbox {
  NotificationScope s;
  core::state::ProviderSubscription listening = s.container.listen(notificationListProvider, [](const auto&) {});

  explicit Inbox(int count = 25) {
    QList<Notification> all;
    for (int i = 1; i <= count; ++i) all.append(notice(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData()));
    s.gateway->inbox = all;
    s.signIn();
    (void)settled(s);
    s.gateway->holdChanges = true;
  }
  // The change on its way answered, and every one the store sends after it.
  void answerAll() {
    while (answered < s.gateway->heldChanges.size()) answerNext();
  }
  void answerNext() {
    s.gateway->heldChanges.at(answered++)->complete();
    core::async::drainEvents();
  }
  std::size_t answered = 0;
  void arrives(const char* id) { s.gateway->inbox->prepend(notice(id)); }
  QStringList shownIds() {
    QStringList ids;
    for (const auto& n : settled(s).notifications) ids << n.notificationId;
    return ids;
  }
};

// Whatever the answer of a change brought (a notice new at the top, one moved up from page 2),
// the next write names only what the user acted on.
TEST(NotificationList, AWriteNamesOnlyTheNoticesTheUserActedOn) {
  using Step = std::function<void(Inbox&, std::vector<QCoro::Task<void>>&)>;
  const auto del = [](const char* id) -> Step {
    return [id](Inbox& in, std::vector<QCoro::Task<void>>& presses) {
      presses.push_back(in.s.list().deleteNotifications({QString::fromLatin1(id)}));
    };
  };
  const auto read = [](const char* id) -> Step {
    return [id](Inbox& in, std::vector<QCoro::Task<void>>& presses) {
      presses.push_back([](NotificationListNotifier& list, QString id) -> QCoro::Task<void> {
        (void)co_await list.markAsRead({id});
      }(in.s.list(), QString::fromLatin1(id)));
    };
  };
  const Step arrives = [](Inbox& in, std::vector<QCoro::Task<void>>&) { in.arrives("fresh"); };
  // 全部已读 names what the list shows at the press.
  const Step markAll = [](Inbox& in, std::vector<QCoro::Task<void>>& presses) {
    presses.push_back(in.s.list().markAllAsRead(in.shownIds()));
  };
  // The ids 01..20 but those given, as one call names them.
  const auto firstPageBut = [](QStringList left) {
    QStringList ids;
    for (int i = 1; i <= 20; ++i) {
      const QString id = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
      if (!left.contains(id)) ids << id;
    }
    return ids.join(QLatin1Char(','));
  };
  const Step loadPage2 = [](Inbox& in, std::vector<QCoro::Task<void>>&) {
    in.s.gateway->holdChanges = false;
    core::async::blockingWait(in.s.list().loadMore());
    in.s.gateway->holdChanges = true;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;  // the first press's write stays on its way until all are done
    QStringList calls;
  };
  const std::vector<Case> cases = {
      {"two tiles deleted 0.3 s apart", {del("04"), del("02")}, {"DeleteNotifications[04]", "DeleteNotifications[02]"}},
      {"a notice arrives between two deletes", {del("04"), arrives, del("02")},
       {"DeleteNotifications[04]", "DeleteNotifications[02]"}},
      {"a delete, then 全部已读", {del("04"), markAll},
       {"DeleteNotifications[04]", "MarkAsRead[" + firstPageBut({"04"}) + "]"}},
      {"全部已读 with a notice that arrived and was never shown", {del("04"), arrives, markAll},
       {"DeleteNotifications[04]", "MarkAsRead[" + firstPageBut({"04"}) + "]"}},
      {"two 标为已读 with a notice arriving between", {read("03"), arrives, read("05")},
       {"MarkAsRead[03]", "MarkAsRead[05]"}},
      {"a notice of page 2 deleted behind one of page 1", {loadPage2, del("04"), del("23")},
       {"DeleteNotifications[04]", "DeleteNotifications[23]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Inbox in;
    std::vector<QCoro::Task<void>> presses;
    for (const auto& step : c.steps) step(in, presses);
    in.answerAll();
    for (auto& press : presses) core::async::blockingWait(press);
    EXPECT_EQ(in.s.gateway->calls, c.calls);
    // Nothing the user did not act on is gone, and the list shows what the node agent holds.
    for (int i = 1; i <= 25; ++i) {
      const QString id = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
      const bool deleted = std::any_of(c.calls.cbegin(), c.calls.cend(), [&](const QString& call) {
        return call.startsWith(QLatin1String("Delete")) && call.contains(id);
      });
      EXPECT_EQ(std::any_of(in.s.gateway->inbox->cbegin(), in.s.gateway->inbox->cend(),
                            [&](const Notification& n) { return n.notificationId == id; }),
                !deleted)
          << id.toStdString();
    }
    EXPECT_EQ(in.shownIds().first(), in.s.gateway->inbox->first().notificationId);
    EXPECT_FALSE(settled(in.s).changing);
  }
}

// A delete refused or failed is said by its own press, and a press that waited behind it is sent.
TEST(NotificationList, AChangeBehindAFailedOneIsSentAndTheFailureReachesItsPress) {
  Inbox in;
  auto first = in.s.list().deleteNotifications({QStringLiteral("04")});
  auto second = in.s.list().deleteNotifications({QStringLiteral("02")});
  in.s.gateway->failMutations = true;
  in.answerNext();
  in.s.gateway->failMutations = false;
  // The first is read back before its outcome; then the second goes, built on that list.
  in.answerAll();
  EXPECT_THROW(core::async::blockingWait(first), std::runtime_error);
  core::async::blockingWait(second);
  EXPECT_EQ(in.s.gateway->calls, (QStringList{"DeleteNotifications[04]", "DeleteNotifications[02]"}));
  const auto shown = in.shownIds();
  EXPECT_TRUE(shown.contains(QStringLiteral("04")));
  EXPECT_FALSE(shown.contains(QStringLiteral("02")));
}

// An answer of success that changed nothing is no success for a delete or 全部已读, and each press
// of a write hears of its own action: in one write, 全部已读 is kept while the delete of a notice
// the node agent no longer holds took nothing. A notice marked read by itself that was read
// already is what the user asked.
TEST(NotificationList, AnAnswerThatTookNothingReachesOnlyItsOwnPress) {
  {
    Inbox in;
    in.s.gateway->holdChanges = false;
    in.s.gateway->takesNothing = true;
    EXPECT_THROW(core::async::blockingWait(in.s.list().deleteNotifications({QStringLiteral("03")})),
                 NotificationActionChangedNothing);
    EXPECT_THROW(core::async::blockingWait(in.s.list().markAllAsRead(in.shownIds())), NotificationActionChangedNothing);
    EXPECT_TRUE(core::async::blockingWait(in.s.list().markAsRead({QStringLiteral("05")})));
    const auto shown = settled(in.s);
    EXPECT_TRUE(in.shownIds().contains(QStringLiteral("03"))) << "not shown removed as if done";
    EXPECT_TRUE(std::none_of(shown.notifications.cbegin(), shown.notifications.cend(),
                             [](const Notification& n) { return n.isRead; }));
    // Nothing shown unread: there is nothing to name, and nothing is sent.
    const auto sent = in.s.gateway->calls.size();
    EXPECT_THROW(core::async::blockingWait(in.s.list().markAllAsRead({})), NotificationActionChangedNothing);
    EXPECT_EQ(in.s.gateway->calls.size(), sent);
  }
  Inbox in;
  auto first = in.s.list().deleteNotifications({QStringLiteral("01")});
  auto all = in.s.list().markAllAsRead({QStringLiteral("02"), QStringLiteral("03")});
  in.s.gateway->inbox->removeIf([](const Notification& n) { return n.notificationId == QLatin1String("04"); });
  auto gone = in.s.list().deleteNotifications({QStringLiteral("04")});
  in.answerAll();
  EXPECT_NO_THROW(core::async::blockingWait(first));
  EXPECT_NO_THROW(core::async::blockingWait(all));
  EXPECT_THROW(core::async::blockingWait(gone), NotificationActionChangedNothing);
  EXPECT_EQ(in.s.gateway->calls,
            (QStringList{"DeleteNotifications[01]", "MarkAsRead[02,03]", "DeleteNotifications[04]"}));
}

// A sign-out while a write is on its way: what the session still had to send is not sent, nothing
// is read for it, and its presses hear no refusal.
TEST(NotificationList, NothingOfAWriteGoesOutAfterTheSignOut) {
  Inbox in;
  auto first = in.s.list().deleteNotifications({QStringLiteral("01")});
  auto read = in.s.list().markAsRead({QStringLiteral("02")});
  auto del = in.s.list().deleteNotifications({QStringLiteral("03")});
  in.answerNext();
  // The second write is on its way with 标为已读 and a delete behind it in the same write.
  ASSERT_EQ(in.s.gateway->calls, (QStringList{"DeleteNotifications[01]", "MarkAsRead[02]"}));
  const auto lists = in.s.gateway->listCalls.size();
  in.s.signIn(false);
  in.answerAll();
  EXPECT_NO_THROW(core::async::blockingWait(first));
  EXPECT_FALSE(core::async::blockingWait(read));
  EXPECT_NO_THROW(core::async::blockingWait(del));
  EXPECT_EQ(in.s.gateway->calls, (QStringList{"DeleteNotifications[01]", "MarkAsRead[02]"}));
  EXPECT_EQ(in.s.gateway->listCalls.size(), lists);
  EXPECT_TRUE(settled(in.s).notifications.isEmpty());
}

// A filter pressed while a change is on its way is read once the change ended, and shows on the list.
TEST(NotificationList, AFilterPressedDuringAWriteIsAppliedWhenItEnds) {
  Inbox in;
  for (auto& n : *in.s.gateway->inbox) n.isRead = n.notificationId.toInt() % 2 == 0;
  auto del = in.s.list().deleteNotifications({QStringLiteral("03")});
  auto filter = in.s.list().setUnreadOnly(true);
  EXPECT_FALSE(filter.isReady());
  in.answerAll();
  core::async::blockingWait(del);
  core::async::blockingWait(filter);
  const auto shown = settled(in.s);
  EXPECT_TRUE(shown.unreadOnly);
  EXPECT_TRUE(std::all_of(shown.notifications.cbegin(), shown.notifications.cend(), [](const Notification& n) { return !n.isRead; }));
  EXPECT_TRUE(in.s.gateway->listCalls.last().unreadOnly);
  // Pressed again, it is undone.
  core::async::blockingWait(in.s.list().setUnreadOnly(false));
  EXPECT_FALSE(settled(in.s).unreadOnly);
}

// What a session listed leaves with its sign-out: the list shows nothing of it, a read still on its
// way lands nowhere, and signed out nothing is listed or changed; the next sign-in reads anew.
TEST(NotificationList, NothingOfTheLastSessionStaysAndNothingIsListedSignedOut) {
  NotificationScope s;
  s.signIn();
  s.gateway->pages.push_back(page({notice("a")}, true, 30));
  auto listening = s.container.listen(notificationListProvider, [](const auto&) {});
  ASSERT_EQ(settled(s).notifications.size(), 1);
  s.gateway->holdList = true;
  auto late = s.list().refresh();
  ASSERT_EQ(s.gateway->heldLists.size(), 1u);
  s.signIn(false);
  EXPECT_TRUE(settled(s).notifications.isEmpty());
  s.gateway->holdList = false;
  s.gateway->pages.push_back(page({notice("old")}, false, 1));
  s.gateway->heldLists[0]->complete();
  core::async::blockingWait(std::move(late));
  EXPECT_TRUE(settled(s).notifications.isEmpty());
  const auto calls = s.gateway->listCalls.size();
  core::async::blockingWait(s.list().refresh());
  core::async::blockingWait(s.list().loadMore());
  core::async::blockingWait(s.list().setUnreadOnly(true));
  // Nobody refused it: nothing is sent and nothing is said.
  EXPECT_NO_THROW(core::async::blockingWait(s.list().markAllAsRead({QStringLiteral("a")})));
  EXPECT_EQ(s.gateway->listCalls.size(), calls);
  EXPECT_TRUE(s.gateway->calls.isEmpty());

  s.gateway->pages.push_back(page({notice("mine")}, false, 1));
  s.signIn();
  const auto next = settled(s);
  ASSERT_EQ(next.notifications.size(), 1);
  EXPECT_EQ(next.notifications[0].notificationId, "mine");
  EXPECT_EQ(s.gateway->listCalls.size(), calls + 1);
}

TEST(NotificationList, AnApprovalAnswerReloadsOnlyWhenAccepted) {
  NotificationScope s;
  s.signIn();
  auto listening = s.container.listen(notificationListProvider, [](const auto&) {});
  (void)settled(s);
  s.gateway->respondHandler = []() -> QCoro::Task<bool> { co_return false; };
  EXPECT_FALSE(core::async::blockingWait(
      s.list().respondToApproval(QStringLiteral("ap"), true, false, QStringLiteral("space-a"))));
  EXPECT_EQ(s.gateway->listCalls.size(), 1);
  s.gateway->respondHandler = {};
  EXPECT_TRUE(core::async::blockingWait(
      s.list().respondToApproval(QStringLiteral("ap"), false, false, QStringLiteral("space-a"))));
  EXPECT_EQ(s.gateway->listCalls.size(), 2);
}

TEST(UnreadCount, FollowsTheWatchWhileSignedInAndKeepsItsValueOnErrors) {
  NotificationScope s;
  auto listening = s.container.listen(unreadCountProvider, [](const int&) {});
  EXPECT_FALSE(s.gateway->unread.hasListeners());
  s.signIn();
  (void)s.container.read(unreadCountProvider);
  EXPECT_TRUE(s.gateway->unread.hasListeners());
  s.gateway->unread.add(12);
  EXPECT_EQ(s.container.read(unreadCountProvider), 12);
  s.gateway->unread.addError(std::make_exception_ptr(std::runtime_error("x")));
  EXPECT_EQ(s.container.read(unreadCountProvider), 12);
  EXPECT_FALSE(s.container.read(core::feedback::appFeedbackProvider).has_value()) << "it reconnects by itself";
  // The end of its reopens is told: the count no longer follows.
  s.gateway->unread.addError(std::make_exception_ptr(
      core::paging::ReopenFailure(core::paging::ReopenCause::ended, QStringLiteral("WatchUnreadCount"), 10)));
  const auto notice = s.container.read(core::feedback::appFeedbackProvider);
  ASSERT_TRUE(notice.has_value());
  EXPECT_TRUE(notice->message.contains(QStringLiteral("10")));
  EXPECT_EQ(s.container.read(unreadCountProvider), 12);
  // Its retry starts the watch again.
  ASSERT_TRUE(notice->hasAction());
  (*notice->onAction)();
  EXPECT_EQ(s.gateway->unreadRefreshes, 1);
  s.signIn(false);
  EXPECT_EQ(s.container.read(unreadCountProvider), 0);
  EXPECT_FALSE(s.gateway->unread.hasListeners());
}

TEST(ApprovalEvents, FollowTheSignInAndTheActiveSpace) {
  NotificationScope s;
  int events = 0;
  auto listening = s.container.listen(approvalEventProvider, [&](const core::state::AsyncValue<ApprovalEvent>& v) {
    events += v.hasValue() && !v.isLoading() ? 1 : 0;
  });
  core::async::drainEvents();
  EXPECT_TRUE(s.gateway->approvalSpaces.isEmpty());
  s.signIn();
  (void)s.container.read(approvalEventProvider);
  EXPECT_EQ(s.gateway->approvalSpaces, QStringList{QString()});
  s.setSpace(QStringLiteral("space-b"));
  (void)s.container.read(approvalEventProvider);
  EXPECT_EQ(s.gateway->approvalSpaces.last(), "space-b");
  s.gateway->approvals.add(testing::approvableEvent("ap-1"));
  EXPECT_EQ(events, 1);
  // The same request sent again is news again: the bell decides what a repeat means.
  s.gateway->approvals.add(testing::approvableEvent("ap-1"));
  EXPECT_EQ(events, 2);
  s.signIn(false);
  (void)s.container.read(approvalEventProvider);
  EXPECT_FALSE(s.gateway->approvals.hasListeners());
}

}  // namespace
}  // namespace features::notification
