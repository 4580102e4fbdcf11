/*
 * Drives the members dialog through its real menus on a shown window and checks what reached the
 * service and which feedback was raised. The fixture puts a scripted service behind the service
 * provider, attaches the container to the window and collects the severity of feedback events. A
 * test sets up the fake, opens the dialog, settles so the list is loaded, triggers a menu entry
 * and settles again before it looks. Nothing may be checked before settling, because loading and
 * changes run as coroutines on the event loop.
 */
#include "features/account/spaces/presentation/space_members_dialog.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <stdexcept>

namespace features::space_management {
namespace {

// Listing and role changes are recorded and can be scripted; the other calls answer at once with
// default values, so a test about remarks or removal would have to extend them first.
class ScriptedMembers final : public SpaceManagementService {
 public:
  QCoro::Task<SpaceOverview> getOverview(QString) override { co_return SpaceOverview{}; }
  QCoro::Task<void> createSpace(QString) override { co_return; }
  QCoro::Task<void> renameSpace(QString, QString) override { co_return; }
  QCoro::Task<void> deleteSpace(QString) override { co_return; }
  QCoro::Task<QList<SpaceMember>> listMembers(QString spaceId) override {
    listed << spaceId;
    co_return members;
  }
  QCoro::Task<SpaceMember> updateMemberRole(QString spaceId, QString userId, SpaceRole role) override {
    // Recorded before the wait and the throw, so a held or refused change still counts as a call.
    roleChanges << std::tuple(spaceId, userId, role);
    if (hold) {
      co_await held.future();
    }
    // Read after the wait, so a change can be held first and then fail once it is released.
    if (failChanges) {
      throw std::runtime_error("refused");
    }
    co_return SpaceMember{.userId = userId, .role = role};
  }
  QCoro::Task<SpaceMember> setMemberRemark(QString, QString, QString) override { co_return SpaceMember{}; }
  QCoro::Task<void> removeMember(QString, QString) override { co_return; }
  QCoro::Task<SpaceInvite> createInvite(QString) override { co_return SpaceInvite{}; }
  QCoro::Task<void> acceptInvite(QString) override { co_return; }
  QCoro::Task<void> leaveSpace(QString) override { co_return; }
  QCoro::Task<void> unbindNode(QString) override { co_return; }

  // An owner and a plain member are the two cases the menus differ by: to a manager the first
  // offers one entry, the second five.
  QList<SpaceMember> members{{"u-owner", "owner@example.com", "Olga", SpaceRole::owner, ""},
                             {"u-ann", "ann@example.com", "Ann", SpaceRole::member, "Annie"}};
  QStringList listed;
  QList<std::tuple<QString, QString, SpaceRole>> roleChanges;
  bool failChanges = false;
  bool hold = false;
  // Awaited only while hold is set; completing it lets the pending role change go on.
  core::async::Completer<void> held;
};

class SpaceMembersDialogTest : public ::testing::Test {
 protected:
  SpaceMembersDialogTest() {
    // Listening starts before a dialog is opened, so no notice of a test is missed. The feedback
    // value is optional, and an empty one is skipped because it has no severity to record.
    notices_ = container_.listen(core::feedback::appFeedbackProvider,
                                 [this](const std::optional<core::feedback::AppFeedbackEvent>*,
                                        const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                   if (e) {
                                     notices.push_back(e->severity);
                                   }
                                 });
    core::state::attachScope(window_, container_);
    window_.resize(1000, 800);
    window_.show();
  }
  // One pass may resume a coroutine that posts further events, so the loop is drained six times.
  // This is a fixed number and not a wait for a condition: a longer chain of steps would need more
  // passes.
  void settle() {
    for (int i = 0; i < 6; ++i) {
      core::async::drainEvents();
    }
  }
  // The answer is empty when the member has no button, too, so a non-empty answer also proves that
  // the member's tile exists.
  QStringList menuOf(const QString& userId) {
    QStringList entries;
    if (auto* more = window_.findChild<QToolButton*>(QStringLiteral("space_member_actions_") + userId)) {
      for (auto* action : more->menu()->actions()) {
        entries << action->text();
      }
    }
    return entries;
  }
  // ASSERT_NE and FAIL leave only this helper: the calling test is marked as failed but runs on.
  void trigger(const QString& userId, const QString& text) {
    auto* more = window_.findChild<QToolButton*>(QStringLiteral("space_member_actions_") + userId);
    ASSERT_NE(more, nullptr);
    for (auto* action : more->menu()->actions()) {
      if (action->text() == text) {
        action->trigger();
        return;
      }
    }
    FAIL() << "no entry " << text.toStdString();
  }

  // The order of these members matters. The container's overrides use spaces_, so it comes first;
  // destruction runs backwards, so the window and the subscription go before the container, and
  // the subscription before the vector its callback writes to.
  std::shared_ptr<ScriptedMembers> spaces_ = std::make_shared<ScriptedMembers>();
  // Without an i18n service the menu texts come out as their translation keys, which is what the
  // tests compare with.
  core::state::ProviderContainer container_{
      {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
       spaceManagementServiceProvider.overrideWithValue(std::shared_ptr<SpaceManagementService>(spaces_))}};
  std::vector<core::feedback::AppFeedbackSeverity> notices;
  core::state::ProviderSubscription notices_;
  QWidget window_;
  const SpaceSummary space_{"s-team", "Team", SpaceRole::admin, 2, 10};
};

TEST_F(SpaceMembersDialogTest, ManagersChangeRolesOfNonOwnersAndTheListIsFetchedAgain) {
  openSpaceMembersDialog(&window_, space_, true);
  settle();
  EXPECT_EQ(spaces_->listed, QStringList{"s-team"});
  EXPECT_EQ(menuOf("u-owner"), QStringList{"space_management.member.remark"});
  // A manager is offered all three roles, including the one Ann already holds.
  EXPECT_EQ(menuOf("u-ann"), (QStringList{"space_management.member.remark", "space_management.member.make_admin",
                                          "space_management.member.make_member", "space_management.member.make_viewer",
                                          "space_management.member.remove"}));

  trigger("u-ann", "space_management.member.make_admin");
  settle();
  ASSERT_EQ(spaces_->roleChanges.size(), 1);
  EXPECT_EQ(spaces_->roleChanges[0], std::tuple(QString("s-team"), QString("u-ann"), SpaceRole::admin));
  // One fetch from opening the dialog and one after the change.
  EXPECT_EQ(spaces_->listed.size(), 2);
  EXPECT_EQ(notices, std::vector{core::feedback::AppFeedbackSeverity::success});
}

// The list fetched again after a change: the tiles of the members still there are the same
// widgets, showing the new role, and the focus stays on the button it was on.
TEST_F(SpaceMembersDialogTest, AChangeUpdatesTheTilesInPlace) {
  openSpaceMembersDialog(&window_, space_, true);
  settle();
  // A QPointer turns null when its button is destroyed, so the checks below can tell a kept tile
  // from one built anew.
  QPointer<QToolButton> more = window_.findChild<QToolButton*>(QStringLiteral("space_member_actions_u-ann"));
  ASSERT_TRUE(more);
  more->setFocus();
  // Given anew: the fake's list is moved out by the answer it gave.
  spaces_->members = {{"u-owner", "owner@example.com", "Olga", SpaceRole::owner, ""},
                      {"u-ann", "ann@example.com", "Ann", SpaceRole::admin, "Annie"},
                      {"u-bo", "bo@example.com", "Bo", SpaceRole::viewer, ""}};
  trigger("u-ann", "space_management.member.make_admin");
  settle();
  ASSERT_EQ(spaces_->listed.size(), 2);
  ASSERT_TRUE(more);
  EXPECT_EQ(window_.findChild<QToolButton*>(QStringLiteral("space_member_actions_u-ann")), more.data());
  EXPECT_TRUE(more->hasFocus());
  auto* tile = window_.findChild<QWidget*>(QStringLiteral("space_member_u-ann"));
  ASSERT_NE(tile, nullptr);
  QStringList texts;
  for (auto* label : tile->findChildren<QLabel*>()) {
    texts << label->text();
  }
  EXPECT_TRUE(texts.contains(QStringLiteral("Ann · ") + core::i18n::tr(&window_, spaceRoleKey(SpaceRole::admin))));
  // Bo was not in the first list: five entries show that the second fetch added a tile with the
  // full manager's menu.
  EXPECT_EQ(menuOf("u-bo").size(), 5);
}

TEST_F(SpaceMembersDialogTest, ARefusedChangeIsAnErrorAndKeepsTheList) {
  spaces_->failChanges = true;
  openSpaceMembersDialog(&window_, space_, true);
  settle();
  trigger("u-ann", "space_management.member.make_viewer");
  settle();
  // Still the one fetch from opening: a refused change does not load the list again.
  EXPECT_EQ(spaces_->listed.size(), 1);
  EXPECT_EQ(notices, std::vector{core::feedback::AppFeedbackSeverity::error});
  EXPECT_FALSE(menuOf("u-ann").isEmpty());
}

TEST_F(SpaceMembersDialogTest, ClosedWhileAChangeRunsItStillReportsTheChangesFailure) {
  spaces_->hold = true;
  spaces_->failChanges = true;
  openSpaceMembersDialog(&window_, space_, true);
  settle();
  trigger("u-ann", "space_management.member.make_viewer");
  settle();
  // Dialogs are windows of their own, so the open one is found among the top-level widgets.
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
      dialog->reject();
    }
  }
  // Delivers the pending deletions now, so the dialog is really gone before the held change goes
  // on; the check on the list widget below confirms it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  settle();
  ASSERT_EQ(window_.findChild<QWidget*>(QStringLiteral("space_members_list")), nullptr);
  // The change resumes here and throws, with no dialog left. One error notice must still arrive,
  // and the list must not be fetched again.
  spaces_->held.complete();
  settle();
  EXPECT_EQ(notices, std::vector{core::feedback::AppFeedbackSeverity::error});
  EXPECT_EQ(spaces_->listed.size(), 1);
}

TEST_F(SpaceMembersDialogTest, OthersSeeOnlyTheirOwnRemark) {
  // The space's own role is still admin here, so it is the false mayManage that leaves the remark
  // as the single entry.
  openSpaceMembersDialog(&window_, space_, false);
  settle();
  EXPECT_EQ(menuOf("u-ann"), QStringList{"space_management.member.remark"});
}

}  // namespace
}  // namespace features::space_management
