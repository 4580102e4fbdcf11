#include "features/notification/domain/notification_providers.h"

#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/paging/reopen_policy.h"
#include "core/state/session.h"
#include "features/notification/testing/notification_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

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
  EXPECT_FALSE(core::async::blockingWait(s.list().markAsRead({QStringLiteral("a"), QStringLiteral("b")})));
  EXPECT_THROW(core::async::blockingWait(s.list().markAllAsRead()), NotificationActionRefused);
  EXPECT_THROW(core::async::blockingWait(s.list().deleteNotifications({QStringLiteral("a")})), NotificationActionRefused);
  EXPECT_EQ(s.gateway->markReadCalls, QList<QStringList>{QStringList{QStringLiteral("a")}});
  EXPECT_EQ(s.gateway->markAllCalls, 1);
  EXPECT_EQ(s.gateway->deleteCalls, QList<QStringList>{QStringList{QStringLiteral("a")}});
  EXPECT_EQ(s.gateway->listCalls.size(), 4);
  // A failed mutation reaches the caller; the list is read again all the same.
  s.gateway->failMutations = true;
  EXPECT_THROW(core::async::blockingWait(s.list().markAsRead({QStringLiteral("a")})), std::runtime_error);
  EXPECT_EQ(s.gateway->listCalls.size(), 5);
  EXPECT_EQ(settled(s).notifications.size(), 2);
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
  EXPECT_THROW(core::async::blockingWait(s.list().markAllAsRead()), core::state::SessionEnded);
  EXPECT_EQ(s.gateway->listCalls.size(), calls);
  EXPECT_EQ(s.gateway->markAllCalls, 0);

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
