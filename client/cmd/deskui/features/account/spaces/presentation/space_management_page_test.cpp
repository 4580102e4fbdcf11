/*
 * Drives the real page against a scripted service whose answers the tests release by hand. Each
 * test completes or replaces a completer, lets the event loop settle and then reads the widgets,
 * found by their debug keys or object names. This makes the moments between request and answer
 * observable: the loading state, a page deleted during a change, and cards that must survive a
 * reload.
 */
#include "features/account/spaces/presentation/space_management_page.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "features/account/auth/domain/auth_gateway.h"
#include "features/account/auth/testing/fake_auth_gateway.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QMenu>
#include <QToolButton>

namespace features::space_management {
namespace {

using core::debug::MCPDebugKeys;

// Two completers decide when calls end: answer for the overview, held for creating a space or an
// invite. The other calls return at once with empty results.
class ScriptedSpaces final : public SpaceManagementService {
 public:
  QCoro::Task<SpaceOverview> getOverview(QString node) override {
    // Recorded before the wait, so a test can check which node was asked for even while the answer
    // is pending.
    nodes << node;
    co_return co_await answer.future();
  }
  QCoro::Task<void> createSpace(QString) override { co_await held.future(); }
  QCoro::Task<void> renameSpace(QString, QString) override { co_return; }
  QCoro::Task<void> deleteSpace(QString) override { co_return; }
  QCoro::Task<QList<SpaceMember>> listMembers(QString) override { co_return QList<SpaceMember>{}; }
  QCoro::Task<SpaceMember> updateMemberRole(QString, QString, SpaceRole) override { co_return SpaceMember{}; }
  QCoro::Task<SpaceMember> setMemberRemark(QString, QString, QString) override { co_return SpaceMember{}; }
  QCoro::Task<void> removeMember(QString, QString) override { co_return; }
  QCoro::Task<SpaceInvite> createInvite(QString) override {
    co_await held.future();
    co_return SpaceInvite{};
  }
  QCoro::Task<void> acceptInvite(QString) override { co_return; }
  QCoro::Task<void> leaveSpace(QString) override { co_return; }
  QCoro::Task<void> unbindNode(QString) override { co_return; }

  QStringList nodes;
  // Once completed it answers later requests at once too; a test that needs a pending reload
  // assigns a new one first.
  core::async::Completer<SpaceOverview> answer;
  // Holds the calls of a change until the test ends them.
  core::async::Completer<void> held;
};

class SpaceManagementPageTest : public ::testing::Test {
 protected:
  SpaceManagementPageTest() {
    // Set before the page is built, because the page's first overview request already carries this
    // node id.
    auth_->status = features::auth::AuthStatus{.loggedIn = true, .nodeId = "node-1"};
    core::state::attachScope(window_, container_);
    page_ = new SpaceManagementPage(&window_);
    window_.resize(1100, 900);
    page_->resize(1100, 900);
    window_.show();
    settle();
  }
  void settle() {
    // One round can queue work for the next, such as a coroutine that resumes and then makes the
    // page update, so a single drain could stop halfway.
    for (int i = 0; i < 6; ++i) {
      core::async::drainEvents();
    }
  }
  // Returns the entry texts in menu order. A missing button gives an empty list just as an empty
  // menu does, so a test that means "no button" has to look the button up itself.
  QStringList menuOf(const QString& spaceId) {
    auto* button = page_->findChild<QToolButton*>(MCPDebugKeys::spaceActions(spaceId));
    if (button == nullptr) {
      return {};
    }
    QStringList entries;
    for (auto* action : button->menu()->actions()) {
      entries << action->text();
    }
    return entries;
  }

  std::shared_ptr<features::auth::testing::FakeAuthGateway> auth_ =
      std::make_shared<features::auth::testing::FakeAuthGateway>();
  std::shared_ptr<ScriptedSpaces> spaces_ = std::make_shared<ScriptedSpaces>();
  // Built from auth_ and spaces_, which therefore have to be declared above it. The i18n service
  // is overridden with an empty optional: a text then shows as its key, or as the fallback given
  // in code, which is why the expected menus mix keys and Chinese words.
  core::state::ProviderContainer container_{
      {features::auth::authGatewayProvider.overrideWithValue(std::shared_ptr<features::auth::AuthGateway>(auth_)),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
       spaceManagementServiceProvider.overrideWithValue(std::shared_ptr<SpaceManagementService>(spaces_))}};
  // Declared after the container, so it is destroyed first and takes its child page with it while
  // the providers still exist.
  QWidget window_;
  SpaceManagementPage* page_ = nullptr;
};

TEST_F(SpaceManagementPageTest, CardsOfferWhatTheRoleAllowsAndTheCurrentMachineCannotBeUnbound) {
  EXPECT_EQ(page_->bodyState(), "loading");
  // Three roles and two machines cover the cases: a plain member, an admin and an owner, then the
  // current machine without a name and another one with a name but no version.
  spaces_->answer.complete(SpaceOverview{
      {2, 1, 3, 0},
      {{"public", "Public", SpaceRole::member, 40, 0}, {"s-team", "Team", SpaceRole::admin, 3, 10},
       {"s-mine", "Mine", SpaceRole::owner, 1, 5}},
      {{"n1", "", "1.2.0", true, true}, {"n2", "Laptop", "", false, false}}});
  settle();
  ASSERT_EQ(page_->bodyState(), "overview");
  // Exactly one entry: building and showing the page asks for the overview once.
  EXPECT_EQ(spaces_->nodes, QStringList{"node-1"});

  EXPECT_EQ(page_->findChild<QToolButton*>(MCPDebugKeys::spaceActions("public")), nullptr);
  // Admin and owner share the first two entries and differ in the last: an admin can leave the
  // space, an owner can delete it.
  EXPECT_EQ(menuOf("s-team"), (QStringList{"space_management.invite", QString::fromUtf8("重命名"), "space_management.leave"}));
  EXPECT_EQ(menuOf("s-mine"), (QStringList{"space_management.invite", QString::fromUtf8("重命名"), QString::fromUtf8("删除")}));

  auto* current = page_->findChild<QWidget*>(MCPDebugKeys::loginMachineCard("n1"));
  ASSERT_NE(current, nullptr);
  // The card has no tool button at all, rather than one that is disabled.
  EXPECT_EQ(current->findChild<QToolButton*>(), nullptr);
  auto* other = page_->findChild<QWidget*>(MCPDebugKeys::loginMachineCard("n2"));
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->findChild<QToolButton*>(), nullptr);
  QStringList texts;
  for (auto* label : current->findChildren<QLabel*>()) {
    texts << label->text();
  }
  EXPECT_TRUE(texts.contains("n1"));  // no device name: the node id
  EXPECT_TRUE(texts.contains("space_management.machine.current · space_management.machine.active · v1.2.0"));
}

TEST_F(SpaceManagementPageTest, EmptyListsShowTheirEmptyStatesAndRefreshShowsLoading) {
  // A default overview has no spaces and no machines, so both empty states have to appear
  // together.
  spaces_->answer.complete(SpaceOverview{});
  settle();
  QStringList texts;
  for (auto* label : page_->findChildren<QLabel*>()) {
    texts << label->text();
  }
  EXPECT_TRUE(texts.contains("space_management.spaces.empty"));
  EXPECT_TRUE(texts.contains("space_management.machines.empty"));
  // Leaves the refresh pending. With the completed answer still in place the reload would finish
  // within settle, and the loading state would be over before the check.
  spaces_->answer = {};
  page_->findChild<QToolButton*>("space_management_refresh")->click();
  settle();
  EXPECT_EQ(page_->bodyState(), "loading");
}

// Closed while its change is held, the page is gone when the change fails: nothing of it is
// touched and nothing is reported.
TEST_F(SpaceManagementPageTest, APageClosedWhileItsChangeRunsReportsNothingWhenTheChangeFails) {
  int notices = 0;
  auto subscription = container_.listen(core::feedback::appFeedbackProvider,
                                        [&notices](const std::optional<core::feedback::AppFeedbackEvent>&) { ++notices; });
  // Handed straight to the page, so no overview has to be loaded: answer stays pending throughout
  // this test.
  const SpaceSummary team{"s-team", "Team", SpaceRole::admin, 3, 10};
  // Two ways into a held call: creating a space, which first asks for a name, and inviting, which
  // reaches the service without a prompt.
  const std::function<void(SpaceManagementPage*)> starts[] = {
      [](SpaceManagementPage* page) {
        (void)page->createSpace();
        // Lets the prompt appear before it is searched for; confirming it is what takes
        // createSpace on to the held service call.
        core::async::drainEvents();
        for (auto* top : QApplication::topLevelWidgets()) {
          if (top->isVisible() && top->objectName() == QLatin1String("space_management_prompt")) {
            top->findChild<QLineEdit*>(QStringLiteral("space_management_prompt_field"))->setText(QStringLiteral("New"));
            top->findChild<QPushButton*>(QStringLiteral("space_management_prompt_confirm"))->click();
          }
        }
      },
      [&team](SpaceManagementPage* page) { (void)page->runSpaceAction(team, SpaceAction::invite); },
  };
  for (const auto& start : starts) {
    // A new completer for each round, as the one before has already ended with an error.
    spaces_->held = {};
    auto* page = new SpaceManagementPage(&window_);
    settle();
    start(page);
    settle();
    // The change is suspended in the service at this point, so its coroutine outlives the page.
    delete page;
    // Counted after the deletion, so only a notice caused by the failure itself can change it.
    const int before = notices;
    spaces_->held.completeError(std::make_exception_ptr(std::runtime_error("refused")));
    settle();
    EXPECT_EQ(notices, before);
  }
}

// A fresh answer while the user is down the list with the focus on a card: the cards stay the
// same widgets with their new figures, a space that went goes alone, and focus and scroll stay.
TEST_F(SpaceManagementPageTest, AFreshAnswerUpdatesTheCardsInPlace) {
  // Low enough for eight cards to overflow the view; without a scroll range the position check at
  // the end would prove nothing.
  window_.resize(1100, 420);
  page_->resize(1100, 420);
  SpaceOverview overview{{2, 1, 3, 0}, {}, {{"n1", "", "1.2.0", true, true}, {"n2", "Laptop", "", false, false}}};
  for (int i = 0; i < 8; ++i) {
    overview.spaces.append({QStringLiteral("s-%1").arg(i), QStringLiteral("Space %1").arg(i), SpaceRole::owner, 1, 5});
  }
  spaces_->answer.complete(overview);
  settle();
  ASSERT_EQ(page_->bodyState(), "overview");
  // QPointers turn null when their widget is deleted, so the second assertion on them catches a
  // card that was rebuilt instead of updated.
  QPointer<QWidget> card = page_->findChild<QWidget*>(MCPDebugKeys::spaceCard("s-6"));
  QPointer<QPushButton> manage = page_->findChild<QPushButton*>("space_management_members_" + MCPDebugKeys::slug("s-6"));
  QPointer<QWidget> machine = page_->findChild<QWidget*>(MCPDebugKeys::loginMachineCard("n2"));
  ASSERT_TRUE(card && manage && machine);
  auto* scroll = page_->findChild<QScrollArea*>();
  scroll->ensureWidgetVisible(manage);
  manage->setFocus();
  settle();
  const int position = scroll->verticalScrollBar()->value();
  ASSERT_GT(position, 0);

  // Changed before the removal below, while index 6 is still s-6; once s-0 is gone, s-6 sits at
  // index 5.
  overview.spaces[6].currentUserRole = SpaceRole::admin;
  overview.spaces.removeAt(0);
  overview.nodes[1].active = true;
  // The reload is first left pending and settled, so the cards have to survive the wait as well as
  // the new answer.
  spaces_->answer = {};
  container_.invalidate(spaceOverviewProvider);
  settle();
  spaces_->answer.complete(overview);
  settle();
  ASSERT_TRUE(card && manage && machine);
  EXPECT_EQ(page_->findChild<QWidget*>(MCPDebugKeys::spaceCard("s-6")), card.data());
  EXPECT_EQ(page_->findChild<QWidget*>(MCPDebugKeys::spaceCard("s-0")), nullptr);
  const auto texts = [](QWidget* w) {
    QStringList out;
    for (auto* label : w->findChildren<QLabel*>()) out << label->text();
    return out.join('|');
  };
  EXPECT_TRUE(texts(card).contains(spaceRoleKey(SpaceRole::admin)));
  // The kept card's menu follows the new role: as admin the user gets leave where the owner had
  // delete.
  EXPECT_EQ(menuOf("s-6"), (QStringList{"space_management.invite", QString::fromUtf8("重命名"), "space_management.leave"}));
  EXPECT_TRUE(texts(machine).contains("space_management.machine.active"));
  EXPECT_TRUE(manage->hasFocus());
  // Compares the scroll value itself; with s-0 gone, the focused card may sit higher in the view
  // than before.
  EXPECT_EQ(scroll->verticalScrollBar()->value(), position);
}

}  // namespace
}  // namespace features::space_management
