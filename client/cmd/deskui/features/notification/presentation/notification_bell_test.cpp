/*
 * Drives a NotificationBell on a host widget against a scripted gateway and checks both what the
 * user sees and what the gateway is asked. Input enters through the gateway's unread and approval
 * streams and its queue of list pages; drainEvents() then lets queued work run before the results
 * are checked. Results are read back from the bell's button and dialogs, the gateway's recorded
 * calls, the app feedback provider, and the locations and URLs caught by the host callbacks. Pages
 * and failures have to be scripted before the action that consumes them. The last two tests build
 * the centre view and a tile directly to check their width limits.
 */
#include "features/notification/presentation/notification_bell.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/feedback/app_feedback.h"
#include "core/paging/reopen_policy.h"
#include "core/services/public_failure.h"
#include "core/widgets/unread_badge_button.h"
#include "features/notification/presentation/notification_dialog.h"
#include "features/notification/presentation/notification_tile.h"
#include "features/notification/presentation/tool_approval_dialog.h"
#include "features/notification/testing/notification_test_support.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace features::notification {
namespace {

using testing::approvableEvent;
using testing::notice;
using testing::page;

// The destructor body runs before the members are destroyed, so leftover dialogs go while host and
// scope still exist. Then the members go in reverse order of declaration: host, with the bell it
// owns, before scope.
class NotificationBellTest : public ::testing::Test {
 protected:
  NotificationBellTest() {
    // The scope is attached before the bell is created under host, so the bell finds the container
    // from its first lookup on.
    core::state::attachScope(host, scope.container);
    host.resize(1100, 760);
    bell = new NotificationBell(&host);
    // The callbacks only record what they are given. Returning true tells the caller that the link
    // was opened; a later test swaps in a host that returns false.
    bell->setHost({[this](const QString& location) { locations << location; },
                   [this](const QUrl& url) {
                     opened << url;
                     return true;
                   }});
    host.show();
    core::async::drainEvents();
  }
  ~NotificationBellTest() override {
    // Dialogs are windows of their own, so a test that ends with one open leaves it among the
    // top-level widgets. Deleting them here keeps them from showing up in the next test, which
    // searches the same application-wide list.
    for (auto* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QDialog*>(w) != nullptr) {
        delete w;
      }
    }
    core::async::drainEvents();
  }
  // Sends a count down the gateway's stream and drains, so a caller can check the button directly
  // after the call.
  void unread(int count) {
    scope.gateway->unread.add(count);
    core::async::drainEvents();
  }

  // Must stay declared above host: the widgets under host use the container, which therefore has
  // to be destroyed after them.
  testing::NotificationScope scope;
  QWidget host;
  // Owned by host through the Qt parent link, so the fixture never deletes it.
  NotificationBell* bell = nullptr;
  QStringList locations;
  QList<QUrl> opened;
};

TEST_F(NotificationBellTest, TheBadgeAndItsLabelFollowTheCount) {
  scope.signIn();
  // 99 and 100 lie on either side of the cap. At 100 the button still holds the number 100, and
  // only the text is cut to "99+".
  const std::tuple<int, const char*, bool> cases[] = {
      {0, "Notifications", false},
      {1, "Notifications, 1 unread", true},
      {99, "Notifications, 99 unread", true},
      {100, "Notifications, 99+ unread", true},
  };
  for (const auto& [count, tip, badge] : cases) {
    unread(count);
    EXPECT_EQ(bell->button()->unreadCount(), count);
    EXPECT_EQ(bell->button()->toolTip(), QString::fromLatin1(tip)) << count;
    EXPECT_EQ(bell->button()->accessibleName(), QString::fromLatin1(tip)) << count;
    // The description is filled only while there is something unread, so a screen reader gets no
    // badge text at zero.
    EXPECT_EQ(!bell->button()->accessibleDescription().isEmpty(), badge) << count;
  }
  EXPECT_EQ(core::widgets::unreadBadgeText(100), "99+");
}

TEST_F(NotificationBellTest, ApprovalsOpenOneAtATimeInArrivalOrderAndOnlyOnce) {
  scope.signIn();
  scope.setSpace(QStringLiteral("space-a"));
  auto* container = &scope.container;
  (void)container->read(approvalEventProvider);
  core::async::drainEvents();
  // Drains after every event, so each approval is fully handled before the next arrives and the
  // arrival order is the order of the calls.
  auto push = [this](const ApprovalEvent& e) {
    scope.gateway->approvals.add(e);
    core::async::drainEvents();
  };
  push(approvableEvent("ap-1"));
  push(approvableEvent("ap-1"));
  push(approvableEvent(""));
  push(approvableEvent("ap-2"));
  push(approvableEvent("ap-3"));
  push(approvableEvent("ap-2"));
  ASSERT_NE(bell->approvalDialog(), nullptr);
  EXPECT_EQ(bell->approvalDialog()->event().approvalId, "ap-1");
  // Six events leave one dialog and two in the queue (ap-2, ap-3): the second ap-1, the event with
  // an empty id and the second ap-2 add nothing.
  EXPECT_EQ(bell->pendingApprovalCount(), 2);
  QStringList shown{"ap-1"};
  // Each rejection closes the dialog on screen and lets the next in the queue open. The loop ends
  // when none follows, so a repeated approval would show up as an extra entry in shown.
  while (bell->approvalDialog() != nullptr) {
    bell->approvalDialog()->rejectButton()->click();
    core::async::drainEvents();
    core::async::drainEvents();
    if (bell->approvalDialog() != nullptr) {
      shown << bell->approvalDialog()->event().approvalId;
    }
  }
  EXPECT_EQ(shown, (QStringList{"ap-1", "ap-2", "ap-3"}));
  // One answer for each of the three distinct ids; the duplicates and the empty id never got as
  // far as a response.
  ASSERT_EQ(scope.gateway->respondCalls.size(), 3);
  EXPECT_EQ(scope.gateway->respondCalls[0].spaceId, "space-a");
  // After a reconnect the same approval arrives again: it is not shown twice.
  push(approvableEvent("ap-2"));
  EXPECT_EQ(bell->approvalDialog(), nullptr);
}

// Escape is no answer: the run still waits, so the approval stays where the user finds it.
TEST_F(NotificationBellTest, AnApprovalClosedWithoutAnAnswerWaitsInTheCentre) {
  scope.signIn();
  scope.setSpace(QStringLiteral("space-a"));
  (void)scope.container.read(approvalEventProvider);
  core::async::drainEvents();
  unread(2);
  scope.gateway->approvals.add(approvableEvent("ap-esc", ApprovalKind::terminalCommand));
  scope.gateway->approvals.add(approvableEvent("ap-next"));
  core::async::drainEvents();
  ASSERT_NE(bell->approvalDialog(), nullptr);
  // QDialog turns Escape into reject(), the same way out as closing the window. It must not be
  // taken for the reject button, which does send an answer.
  QTest::keyClick(bell->approvalDialog(), Qt::Key_Escape);
  core::async::drainEvents();
  core::async::drainEvents();
  EXPECT_TRUE(scope.gateway->respondCalls.isEmpty());
  // The queue goes on; the closed one waits and the badge counts it.
  ASSERT_NE(bell->approvalDialog(), nullptr);
  EXPECT_EQ(bell->approvalDialog()->event().approvalId, "ap-next");
  ASSERT_EQ(bell->waitingApprovals().size(), 1);
  // Two unread notices plus one waiting approval make 3. The approval on screen is not counted.
  EXPECT_EQ(bell->button()->unreadCount(), 3);
  EXPECT_TRUE(bell->button()->toolTip().contains("1 approvals waiting")) << bell->button()->toolTip().toStdString();
  bell->approvalDialog()->rejectButton()->click();
  core::async::drainEvents();
  core::async::drainEvents();
  ASSERT_EQ(scope.gateway->respondCalls.size(), 1);

  // An empty page with nothing more to load. It is queued before the click because opening the
  // centre reads the list.
  scope.gateway->pages.push_back(page({}, false, 0));
  bell->button()->click();
  core::async::drainEvents();
  ASSERT_NE(bell->centre(), nullptr);
  // findChild returns the first match, and with one approval waiting that is the button of ap-esc.
  auto* review = bell->centre()->findChild<QPushButton*>(QStringLiteral("notification_waiting_approval_review"));
  ASSERT_NE(review, nullptr);
  review->click();
  core::async::drainEvents();
  ASSERT_NE(bell->approvalDialog(), nullptr);
  EXPECT_EQ(bell->approvalDialog()->event().approvalId, "ap-esc");
  // Opening it again takes it off the waiting list, so it is not counted while it is on screen.
  EXPECT_TRUE(bell->waitingApprovals().isEmpty());
  bell->approvalDialog()->approveButton()->click();
  core::async::drainEvents();
  core::async::drainEvents();
  ASSERT_EQ(scope.gateway->respondCalls.size(), 2);
  // Entry 0 is the rejection of ap-next; entry 1 is the approval of ap-esc, sent only now although
  // that one arrived first.
  EXPECT_TRUE(scope.gateway->respondCalls[1].approved);
  EXPECT_EQ(bell->approvalDialog(), nullptr);
  EXPECT_TRUE(bell->waitingApprovals().isEmpty());
  EXPECT_EQ(bell->button()->unreadCount(), 2);
}

// What waits on the bell belongs to the session and to the node agent that asked: a sign-out
// clears it (the dialog on screen included); after the node agent's return only what it
// announces again waits again, without popping up a second time.
TEST_F(NotificationBellTest, WaitingApprovalsLeaveWithTheSessionAndWithTheNodeAgentThatAsked) {
  // Leaves ap-1 and ap-2 waiting by closing each with Escape as it appears. An ASSERT inside the
  // lambda returns from the lambda only, which is why it has to return void.
  auto waitTwo = [&] {
    scope.gateway->approvals.add(approvableEvent("ap-1"));
    core::async::drainEvents();
    ASSERT_NE(bell->approvalDialog(), nullptr);
    QTest::keyClick(bell->approvalDialog(), Qt::Key_Escape);
    core::async::drainEvents();
    scope.gateway->approvals.add(approvableEvent("ap-2"));
    core::async::drainEvents();
    ASSERT_NE(bell->approvalDialog(), nullptr);
    QTest::keyClick(bell->approvalDialog(), Qt::Key_Escape);
    core::async::drainEvents();
    ASSERT_EQ(bell->waitingApprovals().size(), 2);
  };
  scope.signIn();
  (void)scope.container.read(approvalEventProvider);
  core::async::drainEvents();
  waitTwo();
  EXPECT_TRUE(bell->button()->toolTip().contains("2 approvals waiting"));

  scope.nodeAgentBack();
  EXPECT_TRUE(bell->waitingApprovals().isEmpty());
  EXPECT_EQ(bell->button()->unreadCount(), 0);
  // ap-2 has been on screen in this session, so the new announcement puts it straight among the
  // waiting ones. ap-1 is not announced again and stays gone, hence a size of 1.
  scope.gateway->approvals.add(approvableEvent("ap-2"));
  core::async::drainEvents();
  EXPECT_EQ(bell->approvalDialog(), nullptr) << "announced again, it waits where it waited";
  ASSERT_EQ(bell->waitingApprovals().size(), 1);
  EXPECT_EQ(bell->waitingApprovals()[0].approvalId, "ap-2");
  // ap-3 has not been shown before, so it pops up. It is left open on purpose, to have a dialog on
  // screen when the session ends.
  scope.gateway->approvals.add(approvableEvent("ap-3"));
  core::async::drainEvents();
  ASSERT_NE(bell->approvalDialog(), nullptr);

  // Signing out with one dialog open and ap-2 waiting: both have to go, and the count and tooltip
  // with them.
  scope.signIn(false);
  EXPECT_EQ(bell->approvalDialog(), nullptr);
  EXPECT_TRUE(bell->waitingApprovals().isEmpty());
  EXPECT_EQ(bell->button()->unreadCount(), 0);
  EXPECT_FALSE(bell->button()->toolTip().contains("waiting"));
  // Signed in again, an approval the node agent still asks for opens again.
  scope.signIn();
  (void)scope.container.read(approvalEventProvider);
  core::async::drainEvents();
  // ap-1 was shown and put away in the previous session. That it opens now proves that the memory
  // of shown ids ends with the session, unlike on a node agent's return, where it is kept.
  scope.gateway->approvals.add(approvableEvent("ap-1"));
  core::async::drainEvents();
  ASSERT_NE(bell->approvalDialog(), nullptr);
  EXPECT_EQ(bell->approvalDialog()->event().approvalId, "ap-1");
}

// An approval on screen belongs to the node agent that asked: when the node agent returns the
// dialog closes unanswered, its countdown answers nothing to the one that answers now, and it
// waits again only if that one announces it; a new approval pops up; the open centre reads the
// list again.
TEST_F(NotificationBellTest, AnApprovalOnScreenLeavesWithItsNodeAgentAndIsNeverAnsweredToTheNextOne) {
  // The fake clock is in place before anything is signed in or opened, so the dialog's countdown
  // runs on it. The override is declared after the clock and therefore removed before the clock is
  // destroyed.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  scope.signIn();
  (void)scope.container.read(approvalEventProvider);
  core::async::drainEvents();
  scope.gateway->pages.push_back(page({notice("old")}, false, 1));
  bell->button()->click();
  core::async::drainEvents();
  ASSERT_NE(bell->centre(), nullptr);
  // Taken after the centre's first load, so the one extra call expected below can only come from
  // the node agent's return.
  const auto listsBefore = scope.gateway->listCalls.size();
  // ap-old takes the screen and ap-queued waits behind it, so the return has to clear both a
  // dialog and a queue.
  scope.gateway->approvals.add(approvableEvent("ap-old"));
  scope.gateway->approvals.add(approvableEvent("ap-queued"));
  core::async::drainEvents();
  ASSERT_NE(bell->approvalDialog(), nullptr);
  // A QPointer turns null when the dialog is deleted, so the check below holds whether the dialog
  // has been deleted or merely hidden.
  QPointer<ToolApprovalDialog> old = bell->approvalDialog();

  // Queued before the return, since the open centre reads the list again because of it.
  scope.gateway->pages.push_back(page({notice("new")}, false, 1));
  scope.nodeAgentBack();
  core::async::drainEvents();
  EXPECT_TRUE(old.isNull() || !old->isVisible());
  EXPECT_EQ(bell->approvalDialog(), nullptr);
  EXPECT_EQ(bell->pendingApprovalCount(), 0);
  EXPECT_TRUE(bell->waitingApprovals().isEmpty());
  EXPECT_EQ(scope.gateway->listCalls.size(), listsBefore + 1);
  // Lets time pass for any countdown that survived the dialog. An automatic answer to ap-old would
  // then appear in respondCalls.
  clock.advance(std::chrono::minutes(5));
  core::async::drainEvents();
  EXPECT_TRUE(scope.gateway->respondCalls.isEmpty());

  scope.gateway->approvals.add(approvableEvent("ap-old"));
  core::async::drainEvents();
  EXPECT_EQ(bell->approvalDialog(), nullptr) << "announced again, it waits";
  ASSERT_EQ(bell->waitingApprovals().size(), 1);
  // ap-old waits because it had been shown; ap-new is unknown and pops up. Neither step sends an
  // answer.
  scope.gateway->approvals.add(approvableEvent("ap-new"));
  core::async::drainEvents();
  ASSERT_NE(bell->approvalDialog(), nullptr);
  EXPECT_EQ(bell->approvalDialog()->event().approvalId, "ap-new");
  EXPECT_TRUE(scope.gateway->respondCalls.isEmpty());
}

// The end of the approvals watch's row is told with a retry that starts it again.
TEST_F(NotificationBellTest, TheApprovalWatchsEndOffersARetry) {
  scope.signIn();
  (void)scope.container.read(approvalEventProvider);
  core::async::drainEvents();
  // The stream delivers a failure in place of an approval. What the user then gets is read from
  // the feedback provider, and running its action must refresh the approvals exactly once.
  scope.gateway->approvals.addError(std::make_exception_ptr(
      core::paging::ReopenFailure(core::paging::ReopenCause::failed, QStringLiteral("WatchApprovals"), 10)));
  core::async::drainEvents();
  const auto shown = scope.container.read(core::feedback::appFeedbackProvider);
  ASSERT_TRUE(shown.has_value());
  ASSERT_TRUE(shown->hasAction());
  (*shown->onAction)();
  EXPECT_EQ(scope.gateway->approvalRefreshes, 1);
}

TEST_F(NotificationBellTest, TheCentreReloadsAndATapOpensWhatTheNoticeOffers) {
  scope.signIn();
  auto link = notice("link");
  link.action = NotificationAction::openUrl;
  link.url = QStringLiteral("https://example.com/news");
  // Already read, like the two notices after it, so pressing it causes no mark-read call. Its
  // address is not a web one, so opened must not grow.
  auto unsafe = notice("unsafe", true);
  unsafe.action = NotificationAction::openUrl;
  unsafe.url = QStringLiteral("file:///etc/passwd");
  auto review = notice("review", true);
  review.type = NotificationType::review;
  review.metadata.insert(QStringLiteral("review_id"), QStringLiteral("r-7"));
  auto approval = notice("approval", true);
  approval.action = NotificationAction::respondApproval;
  const auto listed = page({link, unsafe, review, approval}, false, 4);
  // The same page several times over: once for opening the centre, the others for the reloads that
  // follow a notice being marked read.
  for (int i = 0; i < 4; ++i) {
    scope.gateway->pages.push_back(listed);
  }
  bell->button()->click();
  core::async::drainEvents();
  ASSERT_NE(bell->centre(), nullptr);
  auto* view = static_cast<NotificationDialog*>(bell->centre())->view();
  auto tiles = view->tiles();
  ASSERT_EQ(tiles.size(), 4);
  const auto callsBefore = scope.gateway->listCalls.size();

  tiles[0]->activatePrimary();  // unread: marked read first, then opened
  core::async::drainEvents();
  EXPECT_EQ(scope.gateway->markReadCalls.size(), 1);
  EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.com/news")});
  EXPECT_GT(scope.gateway->listCalls.size(), callsBefore);

  // Asked for again after the reload, so that the pointers belong to the rows now shown.
  tiles = view->tiles();
  tiles[1]->activatePrimary();  // not a web address: shown, never launched
  tiles[2]->activatePrimary();
  tiles[3]->activatePrimary();  // answered through the approval dialog only
  core::async::drainEvents();
  EXPECT_EQ(opened.size(), 1);
  // The review id from the metadata ends up in the query of an in-app location, which goes through
  // the location callback and not through the URL one.
  EXPECT_EQ(locations, QStringList{"/text-analysis/classifier?review=r-7"});
  EXPECT_EQ(scope.gateway->markReadCalls.size(), 1);
}

// A reload after a notice is marked read, with the user down the list on another notice's
// button: the rows are the same widgets, the read one shows it, and focus and scroll stay. The
// waiting approvals keep their rows the same way.
TEST_F(NotificationBellTest, AReloadUpdatesTheRowsInPlace) {
  scope.signIn();
  NotificationPage listed;
  for (int i = 0; i < 12; ++i) listed.notifications.append(notice(("n" + std::to_string(i)).c_str()));
  listed.totalCount = 12;
  // A copy that differs only in n8 being read. The first load gets the unread version and every
  // later load gets this one, as a node agent would answer after the change.
  auto after = listed;
  after.notifications[8].isRead = true;
  scope.gateway->pages.push_back(listed);
  for (int i = 0; i < 4; ++i) scope.gateway->pages.push_back(after);
  bell->button()->click();
  core::async::drainEvents();
  auto* view = static_cast<NotificationDialog*>(bell->centre())->view();
  const auto before = view->tiles();
  ASSERT_EQ(before.size(), 12);
  // QPointers rather than plain pointers: a tile deleted and replaced by a new one at the same
  // address would leave null here, and the comparison below would fail as it should.
  QList<QPointer<NotificationTile>> kept(before.begin(), before.end());
  auto* list = view->findChild<QScrollArea*>(QStringLiteral("notification_list"));
  ASSERT_NE(list, nullptr);
  // The focus goes to row 9, the neighbour of the row that changes. Row 8's own button is no use
  // for this, since marking the notice read changes that row.
  QPointer<QToolButton> focused = before[9]->findChild<QToolButton*>(QStringLiteral("notification_mark_read"));
  ASSERT_TRUE(focused);
  list->ensureWidgetVisible(before[9]);
  focused->setFocus();
  core::async::drainEvents();
  const int position = list->verticalScrollBar()->value();
  // At position 0 the later comparison would hold even if the reload had thrown the list back to
  // the top.
  ASSERT_GT(position, 0);

  before[8]->markRead();
  core::async::drainEvents();
  ASSERT_EQ(scope.gateway->markReadCalls.size(), 1);
  const auto now = view->tiles();
  ASSERT_EQ(now.size(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(now[i], kept[i].data()) << i;
  EXPECT_TRUE(now[8]->notification().isRead);
  ASSERT_TRUE(focused);
  EXPECT_TRUE(focused->hasFocus());
  EXPECT_EQ(list->verticalScrollBar()->value(), position);

  view->setWaitingApprovals({approvableEvent("a1"), approvableEvent("a2")}, {});
  QPointer<QWidget> second = view->findChild<QWidget*>(QStringLiteral("notification_waiting_approval_a2"));
  ASSERT_TRUE(second);
  // a1, ahead of a2, is dropped. The row for a2 has to move up as the same widget and not be built
  // anew from its position.
  view->setWaitingApprovals({approvableEvent("a2")}, {});
  EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("notification_waiting_approval_a2")), second.data());
}

TEST_F(NotificationBellTest, AServerNoticeShowsItsFetchedDetailOrItselfWhenNoneIsFound) {
  scope.signIn();
  auto server = notice("srv", true);
  server.action = NotificationAction::openServerDetail;
  server.content = QStringLiteral("listed text");
  for (int i = 0; i < 4; ++i) {
    scope.gateway->pages.push_back(page({server}, false, 1));
  }
  bell->button()->click();
  core::async::drainEvents();
  auto* view = static_cast<NotificationDialog*>(bell->centre())->view();
  ASSERT_EQ(view->tiles().size(), 1);
  auto detailText = [] {
    for (auto* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == QLatin1String("notification_detail_dialog") && w->isVisible()) {
        auto* content = w->findChild<QLabel*>(QStringLiteral("notification_detail_content"));
        const QString text = content != nullptr ? content->text() : QString();
        static_cast<QDialog*>(w)->close();
        core::async::drainEvents();
        return text;
      }
    }
    return QStringLiteral("<none>");
  };
  scope.gateway->detail = Notification();
  scope.gateway->detail->content = QStringLiteral("full text");
  view->tiles()[0]->activatePrimary();
  core::async::drainEvents();
  EXPECT_EQ(detailText(), "full text");
  // With no detail to be had the dialog falls back to the text from the list; the gateway is asked
  // all the same, as detailCalls shows.
  scope.gateway->detail.reset();
  view->tiles()[0]->activatePrimary();
  core::async::drainEvents();
  EXPECT_EQ(detailText(), "listed text");
  EXPECT_EQ(scope.gateway->detailCalls, (QStringList{"srv", "srv"}));
}

// A press on a notice whose mark-read or detail fetch fails opens nothing and says why, whatever
// failed; it offers nothing to press that would change the notice. A node agent that answers
// "not marked" opens nothing either.
TEST_F(NotificationBellTest, APressThatCannotMarkTheNoticeReadOrFetchItsDetailSaysWhyAndOpensNothing) {
  using core::services::CommonPublicFailure;
  using core::services::CommonPublicFailureKind;
  using core::services::GrpcStatusError;
  // Each row holds what goes wrong and the id the message must carry. The last row has neither:
  // nothing is thrown, the gateway just answers that nothing was marked.
  const struct {
    const char* name;
    std::exception_ptr failure;  // none: the node agent answers that it did not mark it
    const char* id;
  } failures[] = {
      {"unavailable", std::make_exception_ptr(core::services::grpcPublicFailureFromError(GrpcStatusError(14, "down"))),
       "VT-4001"},
      {"past its deadline", std::make_exception_ptr(core::services::grpcPublicFailureFromError(GrpcStatusError(4, "late"))),
       "VT-4003"},
      {"bad answer", std::make_exception_ptr(CommonPublicFailure(1402, CommonPublicFailureKind::plugin, false)), "VT-1402"},
      {"answer without the value", nullptr, nullptr},
  };
  scope.signIn();
  auto server = notice("srv");
  server.action = NotificationAction::openServerDetail;
  for (int i = 0; i < 40; ++i) scope.gateway->pages.push_back(page({server}, false, 1));
  bell->button()->click();
  core::async::drainEvents();
  auto* view = static_cast<NotificationDialog*>(bell->centre())->view();
  ASSERT_EQ(view->tiles().size(), 1);
  const auto detailShown = [] {
    for (auto* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == QLatin1String("notification_detail_dialog") && w->isVisible()) return true;
    }
    return false;
  };
  // Falls back to a default event while nothing has been said, so the sequence can be compared
  // before the first message too.
  const auto event = [&] {
    const auto current = scope.container.read(core::feedback::appFeedbackProvider);
    return current.value_or(core::feedback::AppFeedbackEvent{});
  };
  // Each press must say something of its own.
  const auto press = [&] {
    const auto before = event().sequence;
    auto* tile = view->tiles()[0];
    // A real mouse click instead of activatePrimary(), so the tile's own mouse handling is covered
    // as well.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 3, tile->height() / 2));
    core::async::drainEvents();
    // The sequence must grow on every press. Comparing texts would not do, because two failures in
    // a row may read alike.
    EXPECT_GT(event().sequence, before) << "the press said nothing";
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    // The mark-read before the detail.
    scope.gateway->markFailure = f.failure;
    // Success is switched off only for the row without an exception, so each round has exactly one
    // cause of failure.
    scope.gateway->mutationSuccess = f.failure != nullptr;
    const auto details = scope.gateway->detailCalls.size();
    press();
    EXPECT_EQ(scope.gateway->detailCalls.size(), details) << "nothing is opened";
    EXPECT_FALSE(detailShown());
    auto shown = event();
    EXPECT_EQ(shown.severity, core::feedback::AppFeedbackSeverity::error);
    EXPECT_TRUE(shown.message.startsWith(QStringLiteral("通知未能标为已读，没有打开"))) << shown.message.toStdString();
    EXPECT_FALSE(shown.hasAction());
    if (f.id) EXPECT_TRUE(shown.message.contains(QString::fromLatin1(f.id))) << shown.message.toStdString();
    scope.gateway->markFailure = nullptr;
    scope.gateway->mutationSuccess = true;

    // The detail of a notice already read.
    if (!f.failure) continue;
    scope.gateway->detailFailure = f.failure;
    auto read = server;
    read.isRead = true;
    // Put in front of the unread pages still queued, so the refresh below gets the read notice
    // first.
    for (int i = 0; i < 4; ++i) scope.gateway->pages.push_front(page({read}, false, 1));
    scope.list().refresh();
    core::async::drainEvents();
    ASSERT_TRUE(view->tiles()[0]->notification().isRead);
    // For a notice already read the press goes directly to the detail fetch. An unchanged count
    // proves that the message comes from that fetch and not from marking.
    const auto marks = scope.gateway->markReadCalls.size();
    press();
    EXPECT_EQ(scope.gateway->markReadCalls.size(), marks);
    EXPECT_FALSE(detailShown()) << "no listed text passed off as the detail";
    shown = event();
    EXPECT_TRUE(shown.message.startsWith(QStringLiteral("无法加载通知详情"))) << shown.message.toStdString();
    EXPECT_TRUE(shown.message.contains(QString::fromLatin1(f.id))) << shown.message.toStdString();
    EXPECT_FALSE(shown.hasAction());
    scope.gateway->detailFailure = nullptr;
    // Puts the unread notice back, because the next round starts with the mark-read again.
    for (int i = 0; i < 4; ++i) scope.gateway->pages.push_front(page({server}, false, 1));
    scope.list().refresh();
    core::async::drainEvents();
  }
}

// A link this machine cannot open is a local refusal: no service's id, and a step about the
// system's opener; the notice was marked read before and stays so.
TEST_F(NotificationBellTest, ALinkThatCannotBeOpenedIsRefusedHereWithoutAServicesId) {
  scope.signIn();
  auto link = notice("link");
  link.action = NotificationAction::openUrl;
  link.url = QStringLiteral("https://example.com/news");
  for (int i = 0; i < 4; ++i) scope.gateway->pages.push_back(page({link}, false, 1));
  // Replaced before the centre is opened: the view keeps the host it was constructed with, so a
  // later change would not reach it. Returning false reports that the link could not be opened.
  bell->setHost({[](const QString&) {}, [](const QUrl&) { return false; }});
  bell->button()->click();
  core::async::drainEvents();
  auto* view = static_cast<NotificationDialog*>(bell->centre())->view();
  ASSERT_EQ(view->tiles().size(), 1);
  view->tiles()[0]->activatePrimary();
  core::async::drainEvents();
  EXPECT_EQ(scope.gateway->markReadCalls.size(), 1);
  const auto shown = *scope.container.read(core::feedback::appFeedbackProvider);
  EXPECT_EQ(shown.message, QStringLiteral("无法打开这个链接"));
  EXPECT_FALSE(shown.diagnosticId);
  ASSERT_TRUE(shown.errorGuidance);
  EXPECT_EQ(shown.errorGuidance->localNextStep, core::feedback::LocalNextStep::checkSystemOpener);
  EXPECT_EQ(shown.errorGuidance->dataState, core::feedback::AppFeedbackDataState::existingResultsPreserved);
}

// 全部已读, 标为已读 and 删除 that the node agent refuses, that fail, or that it answers with
// success and nothing changed are said; the list shows what the node agent holds, read again.
TEST_F(NotificationBellTest, AChangeOfTheListThatIsNotKeptIsSaid) {
  scope.signIn();
  unread(1);
  for (int i = 0; i < 10; ++i) scope.gateway->pages.push_back(page({notice("a")}, false, 1));
  bell->button()->click();
  core::async::drainEvents();
  ASSERT_NE(bell->centre(), nullptr);
  auto* view = static_cast<NotificationDialog*>(bell->centre())->view();
  ASSERT_EQ(view->tiles().size(), 1);
  // Drains first, so the reply and its message have arrived. Without a message it returns an empty
  // text, which equals none of the expected ones.
  const auto said = [this] {
    core::async::drainEvents();
    const auto shown = scope.container.read(core::feedback::appFeedbackProvider);
    return shown ? std::pair(shown->message, shown->severity) : std::pair(QString(), core::feedback::AppFeedbackSeverity::info);
  };
  using core::feedback::AppFeedbackSeverity;
  auto* markAll = view->findChild<QPushButton*>(QStringLiteral("notification_mark_all_read"));
  ASSERT_NE(markAll, nullptr);
  scope.gateway->mutationSuccess = false;
  markAll->click();
  EXPECT_EQ(said(), std::pair(QStringLiteral("节点代理未能将通知全部标为已读"), AppFeedbackSeverity::error));
  // Marking everything sends the ids on screen, here just "a", and uses the same call as marking a
  // single notice.
  EXPECT_EQ(scope.gateway->calls, QStringList{"MarkAsRead[a]"});
  view->tiles()[0]->markRead();
  EXPECT_EQ(said(), std::pair(QStringLiteral("节点代理未能将这条通知标为已读"), AppFeedbackSeverity::error));
  view->tiles()[0]->remove();
  EXPECT_EQ(said(), std::pair(QStringLiteral("节点代理未能删除这条通知"), AppFeedbackSeverity::error));
  EXPECT_EQ(scope.gateway->deleteCalls.size(), 1);
  scope.gateway->mutationSuccess = true;

  // The gateway now reports success but changes nothing. That is told as a warning, where the
  // refusals above are errors.
  scope.gateway->takesNothing = true;
  markAll->click();
  EXPECT_EQ(said(), std::pair(QStringLiteral("没有通知被标为已读"), AppFeedbackSeverity::warning));
  view->tiles()[0]->remove();
  EXPECT_EQ(said(), std::pair(QStringLiteral("节点代理没有删除任何通知"), AppFeedbackSeverity::warning));
  ASSERT_EQ(view->tiles().size(), 1) << "the notice the node agent kept is not shown removed";
  EXPECT_FALSE(view->tiles()[0]->notification().isRead);
  scope.gateway->takesNothing = false;

  scope.gateway->markFailure = std::make_exception_ptr(std::runtime_error("down"));
  view->tiles()[0]->markRead();
  EXPECT_TRUE(said().first.startsWith(QStringLiteral("通知未能标为已读"))) << said().first.toStdString();
  ASSERT_EQ(view->tiles().size(), 1);
  EXPECT_FALSE(view->tiles()[0]->notification().isRead) << "the list shows what the node agent holds";
  // Six actions, six calls in the order they were made: none was repeated by itself after failing,
  // and none was dropped.
  EXPECT_EQ(scope.gateway->calls,
            (QStringList{"MarkAsRead[a]", "MarkAsRead[a]", "DeleteNotifications[a]", "MarkAsRead[a]",
                         "DeleteNotifications[a]", "MarkAsRead[a]"}));
}

TEST_F(NotificationBellTest, TheHeaderShowsTheTextButtonFromExactly420Wide) {
  scope.signIn();
  // Needs a count above zero, as both forms of the button are hidden when nothing is unread.
  unread(3);
  NotificationCentreView view({}, &host);
  view.show();
  core::async::drainEvents();
  auto* text = view.findChild<QPushButton*>(QStringLiteral("notification_mark_all_read"));
  auto* compact = view.findChild<QToolButton*>(QStringLiteral("notification_mark_all_read_compact"));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(compact, nullptr);
  // 420 is the first width with the text button and 419 the last with the compact one. Exactly one
  // of the two shows at either width.
  for (const auto& [width, wide] : {std::pair{420, true}, std::pair{419, false}}) {
    view.resize(width, 600);
    core::async::drainEvents();
    EXPECT_EQ(!text->isHidden(), wide) << width;
    EXPECT_EQ(!compact->isHidden(), !wide) << width;
  }
  unread(0);
  EXPECT_TRUE(text->isHidden());
  EXPECT_TRUE(compact->isHidden());
}

TEST(NotificationTile, ButtonsFromExactly440WideAndAMenuBelow) {
  auto n = notice("n1");
  n.action = NotificationAction::openUrl;
  NotificationTile tile(n, {});
  tile.show();
  // 440 is the first width with buttons. Going on to 900 after 439 checks that the tile comes back
  // from the menu as well.
  for (const auto& [width, buttons] : {std::pair{440, true}, std::pair{439, false}, std::pair{900, true}}) {
    tile.resize(width, 80);
    core::async::drainEvents();
    EXPECT_EQ(tile.showsButtons(), buttons) << width;
  }
  // An open-link notice without its address offers nothing to open.
  auto* open = tile.findChild<QToolButton*>(QStringLiteral("notification_open"));
  ASSERT_NE(open, nullptr);
  EXPECT_FALSE(open->isEnabled());
}

}  // namespace
}  // namespace features::notification
