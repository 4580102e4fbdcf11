#include "features/notification/presentation/notification_dialog.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/feedback/app_feedback.h"
#include "core/widgets/unread_badge_button.h"
#include "features/notification/presentation/notification_bell.h"
#include "features/notification/presentation/notification_tile.h"
#include "features/notification/testing/notification_test_support.h"
#include "testing/qt_print.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <chrono>
#include <utility>

namespace features::notification {
namespace {

using namespace std::chrono_literals;
using testing::notice;

QString idOf(int i) { return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')); }

// The centre opened from the bell on a node agent of 25 notices (pages of 20), which answers
// after `answerAfter` on the fake clock, or, with holdChanges, when the test answers. The pointer
// is moved and pressed on the centre's window, so that whatever is under it takes the press.
class CentreTest : public ::testing::Test {
 protected:
  CentreTest() {
    core::state::attachScope(host, scope.container);
    host.resize(1100, 760);
    bell = new NotificationBell(&host);
    bell->setHost({[this](const QString& location) { locations << location; },
                   [this](const QUrl& url) {
                     opened << url;
                     return true;
                   }});
    host.show();
    QList<Notification> all;
    for (int i = 1; i <= 25; ++i) all.append(notice(idOf(i).toLatin1().constData()));
    scope.gateway->inbox = all;
    core::async::drainEvents();
  }
  ~CentreTest() override {
    for (auto* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QDialog*>(w) != nullptr) delete w;
    }
    core::async::drainEvents();
  }
  void open() {
    scope.signIn();
    bell->button()->click();
    core::async::drainEvents();
    ASSERT_NE(bell->centre(), nullptr);
    view = static_cast<NotificationDialog*>(bell->centre())->view();
    list = view->findChild<QScrollArea*>(QStringLiteral("notification_list"));
    arrivals = view->findChild<QPushButton*>(QStringLiteral("notification_new_arrivals"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(arrivals, nullptr);
    ASSERT_EQ(view->tiles().size(), 20);
    ASSERT_TRUE(view->tiles()[0]->showsButtons());
  }
  void unread(int count) {
    scope.gateway->unread.add(count);
    core::async::drainEvents();
  }
  void answerAll() {
    while (answered < scope.gateway->heldChanges.size()) {
      scope.gateway->heldChanges.at(answered++)->complete();
      core::async::drainEvents();
    }
    core::async::drainEvents();
  }
  void settle() {
    core::async::drainEvents();
    QApplication::processEvents();
    list->widget()->layout()->activate();
  }

  // A point of w, in the centre's window.
  QPoint on(const QWidget* w, std::optional<QPoint> at = std::nullopt) const {
    return w->mapTo(w->window(), at.value_or(w->rect().center()));
  }
  QWindow* window() const { return view->window()->windowHandle(); }
  void moveTo(QPoint p) {
    QCursor::setPos(window()->mapToGlobal(p));
    QTest::mouseMove(window(), p);
    settle();
  }
  void pressAt(QPoint p) {
    moveTo(p);
    QTest::mouseClick(window(), Qt::LeftButton, {}, p);
    settle();
  }
  QPoint deleteOf(const QString& id) {
    settle();
    auto* b = tileOf(id)->findChild<QToolButton*>(QStringLiteral("notification_delete"));
    return on(b);
  }
  QPoint markReadOf(const QString& id) {
    settle();
    auto* b = tileOf(id)->findChild<QToolButton*>(QStringLiteral("notification_mark_read"));
    return on(b);
  }
  // The header: off the list.
  QPoint offTheList() const { return on(view->findChild<QWidget*>(QStringLiteral("notification_title"))); }
  // Where a tile sits on the screen.
  int top(const NotificationTile* tile) {
    settle();
    return tile->mapToGlobal(QPoint(0, 0)).y();
  }
  NotificationTile* tileOf(const QString& id) const {
    for (auto* tile : view->tiles()) {
      if (tile->notification().notificationId == id) return tile;
    }
    return nullptr;
  }
  QStringList shownIds() const {
    QStringList ids;
    for (auto* tile : view->tiles()) ids << tile->notification().notificationId;
    return ids;
  }
  std::optional<core::feedback::AppFeedbackEvent> said() {
    core::async::drainEvents();
    return scope.container.read(core::feedback::appFeedbackProvider);
  }
  void arrives(const char* id) { scope.gateway->inbox->prepend(notice(id)); }
  bool unreadAtTheNodeAgent(const QString& id) const {
    for (const auto& n : *scope.gateway->inbox) {
      if (n.notificationId == id) return !n.isRead;
    }
    return false;
  }

  testing::NotificationScope scope;
  QWidget host;
  NotificationBell* bell = nullptr;
  QStringList locations;
  QList<QUrl> opened;
  NotificationCentreView* view = nullptr;
  QScrollArea* list = nullptr;
  QPushButton* arrivals = nullptr;
  std::size_t answered = 0;
};

// The same centre on a node agent that answers after the given time.
class CentreAnsweringAfter : public CentreTest, public ::testing::WithParamInterface<std::chrono::milliseconds> {};

// 删除 on 02, then, 0.35 s later, 删除 where 03 was shown, with the pointer on the list all along:
// the second press lands on 03 whether the node agent answered the first meanwhile (50 ms) or not
// (3 s). The removed row stays blank in its place whatever the write answered, until the pointer
// leaves the list; then the rows close up.
TEST_P(CentreAnsweringAfter, ARowRemovedKeepsItsPlaceUntilThePointerLeavesWhateverTheAnswer) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  open();
  const auto listsAtOpen = scope.gateway->listCalls.size();
  scope.gateway->answerAfter = GetParam();
  const QPoint second = deleteOf(QStringLiteral("02"));
  const QPoint third = deleteOf(QStringLiteral("03"));
  const int secondTop = top(tileOf(QStringLiteral("02")));
  const int fourthTop = top(tileOf(QStringLiteral("04")));

  pressAt(second);
  clock.advance(350ms);
  const bool answered = GetParam() < 350ms;
  EXPECT_EQ(scope.gateway->listCalls.size(), listsAtOpen + (answered ? 1 : 0)) << "the list read again after the answer";
  EXPECT_EQ(tileOf(QStringLiteral("02")), nullptr);
  EXPECT_EQ(top(tileOf(QStringLiteral("04"))), fourthTop) << "nothing moved under the pointer";
  pressAt(third);
  clock.advance(20s);
  EXPECT_EQ(scope.gateway->calls, (QStringList{"DeleteNotifications[02]", "DeleteNotifications[03]"}));
  EXPECT_EQ(top(tileOf(QStringLiteral("04"))), fourthTop) << "answered, the rows still hold under the pointer";

  moveTo(offTheList());
  EXPECT_EQ(top(tileOf(QStringLiteral("04"))), secondTop) << "the pointer left: the rows closed up";
  EXPECT_EQ(shownIds().mid(0, 3), (QStringList{"01", "04", "05"}));
  EXPECT_EQ(view->tiles().size(), 20);
}

INSTANTIATE_TEST_SUITE_P(Responsive, CentreAnsweringAfter, ::testing::Values(50ms));
INSTANTIATE_TEST_SUITE_P(Slow, CentreAnsweringAfter, ::testing::Values(3000ms));

// With a 3-s node agent, a notice that arrives during the hold waits above the list as a line that
// says how many are new, and no row moves for it (nor for the header's count that comes with it):
// 删除 where 05 was shown deletes 05. Pressing the line brings the new notices in; the next one
// joins when the pointer leaves the list.
TEST_F(CentreTest, AnArrivalWaitsAboveTheListUntilThePointerLeavesOrTheLineIsPressed) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  open();
  const auto listsAtOpen = scope.gateway->listCalls.size();
  unread(0);
  scope.gateway->answerAfter = 3000ms;
  const QPoint fifth = deleteOf(QStringLiteral("05"));
  const int fifthTop = top(tileOf(QStringLiteral("05")));
  const int listTop = list->mapToGlobal(QPoint(0, 0)).y();

  pressAt(deleteOf(QStringLiteral("02")));
  clock.advance(1s);
  arrives("new");
  unread(26);
  clock.advance(6s);
  ASSERT_EQ(scope.gateway->listCalls.size(), listsAtOpen + 1) << "the list was read again with the new notice";
  EXPECT_EQ(tileOf(QStringLiteral("new")), nullptr);
  EXPECT_TRUE(arrivals->isVisible());
  EXPECT_EQ(arrivals->text(), QStringLiteral("有 1 条新通知"));
  EXPECT_EQ(list->mapToGlobal(QPoint(0, 0)).y(), listTop) << "the header's count did not push the list down";
  EXPECT_EQ(top(tileOf(QStringLiteral("05"))), fifthTop);
  pressAt(fifth);
  clock.advance(10s);
  EXPECT_EQ(scope.gateway->calls, (QStringList{"DeleteNotifications[02]", "DeleteNotifications[05]"}));

  // Pressed, the line brings it in: the pointer is still over the list.
  pressAt(on(arrivals));
  EXPECT_FALSE(arrivals->isVisible());
  EXPECT_EQ(shownIds().mid(0, 3), (QStringList{"new", "01", "03"}));

  // Another arrives while the pointer is on the list (the node agent came back: the list is read
  // again); it joins when the pointer leaves.
  moveTo(deleteOf(QStringLiteral("03")));
  arrives("newer");
  scope.nodeAgentBack();
  clock.advance(10s);
  EXPECT_TRUE(arrivals->isVisible());
  EXPECT_EQ(tileOf(QStringLiteral("newer")), nullptr);
  moveTo(offTheList());
  EXPECT_FALSE(arrivals->isVisible());
  EXPECT_EQ(shownIds().first(), QStringLiteral("newer"));
}

// 全部已读 names the notices the centre shows unread: never one that arrived at the node agent and
// was not listed, nor one of a page not loaded.
TEST_F(CentreTest, AllReadNamesNoNoticeThatWasNeverListed) {
  open();
  unread(25);
  arrives("unlisted");
  pressAt(on(view->findChild<QPushButton*>(QStringLiteral("notification_mark_all_read"))));
  QStringList firstPage;
  for (int i = 1; i <= 20; ++i) firstPage << idOf(i);
  EXPECT_EQ(scope.gateway->calls, QStringList{"MarkAsRead[" + firstPage.join(',') + "]"});
  EXPECT_TRUE(unreadAtTheNodeAgent(QStringLiteral("unlisted")));
  EXPECT_TRUE(unreadAtTheNodeAgent(QStringLiteral("21")));
  EXPECT_FALSE(unreadAtTheNodeAgent(QStringLiteral("20")));
  EXPECT_FALSE(said().has_value());
}

// Nor one held back above the list: the pointer stays on the list and 全部已读 is pressed from the
// keyboard.
TEST_F(CentreTest, AllReadNamesNoNoticeHeldAboveTheList) {
  open();
  unread(25);
  moveTo(deleteOf(QStringLiteral("03")));
  arrives("held");
  scope.nodeAgentBack();
  ASSERT_TRUE(arrivals->isVisible());
  auto* markAll = view->findChild<QPushButton*>(QStringLiteral("notification_mark_all_read"));
  markAll->setFocus();
  QTest::keyClick(markAll, Qt::Key_Space);
  core::async::drainEvents();
  QStringList firstPage;
  for (int i = 1; i <= 20; ++i) firstPage << idOf(i);
  EXPECT_EQ(scope.gateway->calls, QStringList{"MarkAsRead[" + firstPage.join(',') + "]"});
  EXPECT_TRUE(unreadAtTheNodeAgent(QStringLiteral("held")));
}

// A 删除 the node agent answers with success and nothing deleted is said, and its row is back in
// its place, not shown removed as if done (the pointer on the list all along).
TEST_F(CentreTest, ADeleteThatTookNothingIsSaidAndItsRowIsBack) {
  open();
  scope.gateway->takesNothing = true;
  const int thirdTop = top(tileOf(QStringLiteral("03")));
  pressAt(deleteOf(QStringLiteral("03")));
  const auto shown = said();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->message, QStringLiteral("节点代理没有删除任何通知"));
  EXPECT_EQ(shown->severity, core::feedback::AppFeedbackSeverity::warning);
  ASSERT_NE(tileOf(QStringLiteral("03")), nullptr);
  EXPECT_EQ(top(tileOf(QStringLiteral("03"))), thirdTop);
  EXPECT_EQ(scope.gateway->calls, QStringList{"DeleteNotifications[03]"});
}

// 标为已读 pressed, or a press on an unread link, just before a sign-out: the node agent refused
// nothing, so nothing is said; nothing of the session is sent or read after it, and the link
// does not open.
TEST_F(CentreTest, ASignOutDuringAWriteSaysNothingAndActsOnNothing) {
  (*scope.gateway->inbox)[0].action = NotificationAction::openUrl;
  (*scope.gateway->inbox)[0].url = QStringLiteral("https://example.com/news");
  open();
  scope.gateway->holdChanges = true;
  const auto before = said();
  pressAt(markReadOf(QStringLiteral("02")));
  pressAt(on(tileOf(QStringLiteral("01")), QPoint(tileOf(QStringLiteral("01"))->width() / 3, 20)));
  ASSERT_EQ(scope.gateway->calls, QStringList{"MarkAsRead[02]"});
  const auto lists = scope.gateway->listCalls.size();
  scope.signIn(false);
  answerAll();
  EXPECT_EQ(scope.gateway->calls, QStringList{"MarkAsRead[02]"});
  EXPECT_EQ(scope.gateway->listCalls.size(), lists);
  EXPECT_TRUE(opened.isEmpty());
  const auto after = said();
  EXPECT_EQ(after.has_value(), before.has_value());
  if (after && before) EXPECT_EQ(after->sequence, before->sequence) << after->message.toStdString();
}

// A 删除 the node agent fails says so, also when its row went meanwhile, and the notice is back.
TEST_F(CentreTest, AFailedDeleteIsSaidAndTheNoticeComesBack) {
  open();
  scope.gateway->holdChanges = true;
  tileOf(QStringLiteral("03"))->remove();
  core::async::drainEvents();
  EXPECT_EQ(tileOf(QStringLiteral("03")), nullptr);
  scope.gateway->failMutations = true;
  answerAll();
  const auto shown = said();
  ASSERT_TRUE(shown.has_value());
  EXPECT_TRUE(shown->message.startsWith(QStringLiteral("通知未能删除"))) << shown->message.toStdString();
  EXPECT_NE(tileOf(QStringLiteral("03")), nullptr);
}

// A filter chip pressed while a change is on its way shows what is applied: the list is read with
// it once the change ended, and the chip then shows it. Every accessible action of a chip does
// what its click does.
TEST_F(CentreTest, AChipPressedDuringAChangeIsAppliedWhenItEndsAndItsAccessibleActionsPressIt) {
  open();
  scope.gateway->holdChanges = true;
  auto* unreadChip = view->findChild<QPushButton*>(QStringLiteral("notification_filter_unread_only"));
  auto* violations = view->findChild<QPushButton*>(QStringLiteral("notification_filter_violation"));
  ASSERT_NE(unreadChip, nullptr);
  ASSERT_NE(violations, nullptr);
  auto* iface = QAccessible::queryAccessibleInterface(unreadChip);
  ASSERT_NE(iface, nullptr);
  ASSERT_NE(iface->actionInterface(), nullptr);
  const auto actions = iface->actionInterface()->actionNames();
  EXPECT_TRUE(actions.contains(QAccessibleActionInterface::pressAction()));
  EXPECT_TRUE(iface->state().checkable);

  tileOf(QStringLiteral("02"))->remove();
  core::async::drainEvents();
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  core::async::drainEvents();
  EXPECT_FALSE(unreadChip->isChecked()) << "not applied while the change is on its way";
  answerAll();
  EXPECT_TRUE(scope.gateway->listCalls.last().unreadOnly);
  EXPECT_TRUE(unreadChip->isChecked());
  EXPECT_TRUE(iface->state().checked);
  // Each other action a chip offers does what a click does too.
  for (const auto& action : actions) {
    if (action == QAccessibleActionInterface::pressAction() || action == QAccessibleActionInterface::setFocusAction()) continue;
    ADD_FAILURE() << "an action that is no click: " << action.toStdString();
  }
  auto* type = QAccessible::queryAccessibleInterface(violations);
  type->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  core::async::drainEvents();
  EXPECT_EQ(scope.gateway->listCalls.last().typeFilter, NotificationType::violation);
  EXPECT_TRUE(violations->isChecked());
}

}  // namespace
}  // namespace features::notification
