/*
 * Drives the button and the inbox notifier against a fake repository and a fake clock, so time
 * passes only when a test advances it. Sign-in is a provider that the tests flip, and the session
 * follows it. The first two tests mount the button and watch its counts and list calls, the third
 * puts it beside the support page in a scope of its own for each case, and the last calls the
 * notifier directly. Advancing the clock fires due timers, and drainEvents then lets the work they
 * started run, so the assertions depend on that order.
 */
#include "features/support/presentation/support_inbox_button.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/services/public_failure.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/unread_badge_button.h"
#include "features/account/identity/testing/session_test_support.h"
#include "features/support/domain/support_inbox.h"
#include "features/support/presentation/support_labels.h"
#include "features/support/presentation/support_page.h"
#include "features/support/testing/fake_support_repository.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace {

using features::support::SupportInboxButton;
using features::support::supportInboxProvider;
using features::support::testing::FakeSupportRepository;
using features::support::SupportCase;
using features::support::SupportCaseDeliveryRole;

inline const core::state::StateProvider<bool> signedIn([](core::state::Ref&) { return true; });

// Signed in while `signedIn` holds, with the session derived as App derives it.
std::vector<core::state::Override> signedInWith(std::shared_ptr<features::support::SupportRepository> repository) {
  auto overrides = features::identity::testing::sessionFollowing(signedIn);
  overrides.push_back(features::support::supportRepositoryProvider.overrideWithValue(std::move(repository)));
  return overrides;
}

// The unread cases come first: cases(60, 5) makes c0 to c59 unacknowledged and c60 to c64
// acknowledged. Ids restart at c0 on each call, so lists made for the two roles share ids.
QList<SupportCase> cases(int unread, int read) {
  QList<SupportCase> out;
  for (int i = 0; i < unread + read; ++i) {
    SupportCase c;
    c.caseId = QStringLiteral("c%1").arg(i);
    c.acknowledged = i >= unread;
    out.append(c);
  }
  return out;
}

class SupportInboxTest : public ::testing::Test {
 protected:
  SupportInboxTest() {
    core::state::attachScope(window_, container_);
    window_.show();
  }
  // Draining the events runs the refresh that waits for the first frame, so a test gets the button
  // back with one refresh already done. There is no router, so a press does not navigate.
  SupportInboxButton* mount() {
    auto* button = new SupportInboxButton(std::chrono::seconds(30), nullptr, &window_);
    button->show();
    core::async::drainEvents();
    return button;
  }
  void signIn(bool in) {
    container_.read(signedIn.notifier()).setState(in);
    core::async::drainEvents();
  }
  features::support::SupportInboxState inbox() { return container_.read(supportInboxProvider); }
  // One refresh reads one page of each role.
  int refreshes() const { return static_cast<int>(fake_->listCalls.size()) / 2; }

  // Order matters in these members. The clock override is in place before the container and the
  // window are built, and since destruction runs backwards, the window with its button goes first,
  // while the container and the clock still exist.
  core::async::FakeClock clock_;
  core::async::ScopedClockOverride useClock_{clock_};
  std::shared_ptr<FakeSupportRepository> fake_ = std::make_shared<FakeSupportRepository>();
  core::state::ProviderContainer container_{signedInWith(fake_)};
  QWidget window_;
};

TEST_F(SupportInboxTest, CountsUnacknowledgedCasesOfBothRolesAndCapsTheBadge) {
  fake_->setCases(SupportCaseDeliveryRole::reporter, cases(60, 5));
  fake_->setCases(SupportCaseDeliveryRole::target, cases(39, 1));
  auto* button = mount();
  EXPECT_EQ(inbox(), features::support::SupportInboxState::of(60, 39, false));
  // 60 + 39 = 99, the last number the badge writes out; the 5 and 1 acknowledged cases are not
  // counted.
  EXPECT_EQ(button->button()->unreadCount(), 99);
  EXPECT_EQ(core::widgets::unreadBadgeText(99), "99");
  EXPECT_EQ(button->button()->objectName(), "top_bar_support_inbox");
  EXPECT_EQ(button->button()->accessibleName(),
            features::support::supportText(button, "support.inbox.open_unread", {{"count", "99"}}));
  EXPECT_NE(button->button()->accessibleName(), features::support::supportText(button, "support.inbox.open"));

  fake_->setCases(SupportCaseDeliveryRole::target, cases(40, 0));
  clock_.advance(std::chrono::seconds(30));
  core::async::drainEvents();
  // 60 + 40 = 100. The button keeps the exact count, and only the badge text is capped.
  EXPECT_EQ(button->button()->unreadCount(), 100);
  EXPECT_EQ(core::widgets::unreadBadgeText(100), "99+");

  fake_->setCases(SupportCaseDeliveryRole::reporter, {});
  fake_->setCases(SupportCaseDeliveryRole::target, {});
  clock_.advance(std::chrono::seconds(30));
  core::async::drainEvents();
  EXPECT_EQ(button->button()->unreadCount(), 0);
  EXPECT_EQ(button->button()->accessibleName(), features::support::supportText(button, "support.inbox.open"));
}

TEST_F(SupportInboxTest, RefreshesAfterTheFirstFrameEveryIntervalOnSignInAndAfterAPress) {
  auto* button = mount();
  EXPECT_EQ(refreshes(), 1);
  // One second short of the interval, so no tick is due; the further second below completes the
  // 30.
  clock_.advance(std::chrono::seconds(29));
  EXPECT_EQ(refreshes(), 1);
  clock_.advance(std::chrono::seconds(1));
  core::async::drainEvents();
  EXPECT_EQ(refreshes(), 2);

  signIn(false);
  EXPECT_EQ(inbox(), features::support::SupportInboxState());
  // Signed out: a tick asks nothing.
  clock_.advance(std::chrono::seconds(30));
  core::async::drainEvents();
  EXPECT_EQ(refreshes(), 2);
  signIn(true);
  // The clock has not moved since the sign-in, so this refresh comes from the session listener and
  // not from the timer.
  EXPECT_EQ(refreshes(), 3);

  button->button()->click();
  EXPECT_EQ(refreshes(), 3);  // one loop turn later
  // Advancing by zero is enough to fire the zero-delay timer that the click has set.
  clock_.advance(std::chrono::milliseconds(0));
  core::async::drainEvents();
  EXPECT_EQ(refreshes(), 4);
}

// What the node agent gets of the support lists while the top bar's button and the page's case tab
// both poll every 30 s: signed out nothing, however long; a node agent without the support service
// one refresh; one whose listings fail a schedule of refreshes that ends. A sign-in, or the node
// agent's return, starts the asks again.
TEST_F(SupportInboxTest, TheListsAreNotPolledSignedOutNorWithoutEndByANodeAgentThatCannotAnswer) {
  enum class NodeAgent { signedOut, unimplemented, failing };
  struct Case {
    NodeAgent agent;
    // ListSupportCases calls (one per role) in the first ten minutes, and in the hour after.
    int inTenMinutes;
  };
  // The numbers are calls, made in pairs of one per role: 2 is one such pair and 10 is five.
  const Case cases[] = {{NodeAgent::signedOut, 0}, {NodeAgent::unimplemented, 2}, {NodeAgent::failing, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.agent));
    // Each case has its own repository, container and window, so a schedule that ended in one case
    // does not affect the next.
    auto fake = std::make_shared<FakeSupportRepository>();
    core::state::ProviderContainer scope(signedInWith(fake));
    QWidget window;
    core::state::attachScope(window, scope);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new SupportInboxButton(std::chrono::seconds(30), nullptr, &window));
    auto* page = new features::support::SupportPage(std::chrono::seconds(30));
    column->addWidget(page);
    window.show();
    // The tab has to be selected for its listing to start; its two calls join the two of the
    // button's first refresh to make the 4 expected below.
    page->tabs()->setCurrentIndex(features::support::SupportPage::mineTab);
    core::async::drainEvents();
    ASSERT_EQ(fake->listCalls.size(), 4) << "the button's first refresh and the tab's listing";

    // The state changes only after a first successful listing, so each case begins with polling
    // under way.
    switch (c.agent) {
      case NodeAgent::signedOut:
        scope.read(signedIn.notifier()).setState(false);
        core::async::drainEvents();
        break;
      case NodeAgent::unimplemented:
        fake->listFailure = std::make_exception_ptr(
            core::services::GrpcPublicFailure(2001, core::services::GrpcPublicFailureKind::unsupported, false, false));
        break;
      case NodeAgent::failing:
        fake->listFailure = std::make_exception_ptr(std::runtime_error("internal"));
        break;
    }
    // Taken after the sign-out has been drained, so the difference below holds only what the
    // passing time causes.
    const auto before = fake->listCalls.size();
    clock_.advance(std::chrono::minutes(10));
    core::async::drainEvents();
    EXPECT_EQ(fake->listCalls.size() - before, c.inTenMinutes);
    clock_.advance(std::chrono::hours(1));
    core::async::drainEvents();
    // Measured from the same start as the ten-minute check, so it passes only if the extra hour
    // adds no call at all.
    EXPECT_EQ(fake->listCalls.size() - before, c.inTenMinutes) << "nothing more";

    fake->listFailure = nullptr;
    const auto stopped = fake->listCalls.size();
    if (c.agent == NodeAgent::signedOut) {
      scope.read(signedIn.notifier()).setState(true);
    } else {
      auto& returns = scope.read(core::connection::nodeAgentReturnsProvider.notifier());
      // The return of the node agent is signalled by a change of this number, hence the step of
      // one from whatever it was.
      returns.setState(returns.state() + 1);
    }
    core::async::drainEvents();
    // Gives an ask that waits for the next tick its time as well, so the check accepts an
    // immediate or a scheduled one.
    clock_.advance(std::chrono::seconds(30));
    core::async::drainEvents();
    EXPECT_GT(fake->listCalls.size(), stopped) << "asked again";
  }
}

TEST_F(SupportInboxTest, AFailedOrOverlappingRefreshKeepsTheCountsAndASignOutMeanwhileClearsThem) {
  fake_->setCases(SupportCaseDeliveryRole::reporter, cases(2, 0));
  auto& notifier = container_.read(supportInboxProvider.notifier());
  core::async::blockingWait(notifier.refresh());
  EXPECT_EQ(inbox().total(), 2);

  fake_->listFailure = std::make_exception_ptr(std::runtime_error("down"));
  core::async::blockingWait(notifier.refresh());
  // The failed refresh leaves the 2 reporter cases as they were and ends with loading off.
  EXPECT_EQ(inbox(), features::support::SupportInboxState::of(2, 0, false));
  fake_->listFailure = nullptr;

  // The second listing waits; a sign-out while it does ends with nothing counted, and a refresh
  // started meanwhile is dropped.
  auto gate = std::make_shared<core::async::Completer<void>>();
  fake_->setCases(SupportCaseDeliveryRole::target, cases(3, 0));
  // Holds each listing at the gate until the test opens it, then answers from the stored pages; a
  // role or token without a page yields an empty default one.
  struct Gated final : FakeSupportRepository {
    std::shared_ptr<core::async::Completer<void>> gate;
    QCoro::Task<features::support::SupportCasePage> listCases(SupportCaseDeliveryRole role, QString token) override {
      co_await gate->future();
      co_return pages.value(role).value(token);
    }
  };
  auto gated = std::make_shared<Gated>();
  // The copied pages hold 2 reporter and 3 target cases, so a result applied after the sign-out
  // would show up as counts in the last check.
  gated->pages = fake_->pages;
  gated->gate = gate;
  core::state::ProviderContainer scope(signedInWith(gated));
  auto& gatedInbox = scope.read(supportInboxProvider.notifier());
  auto running = gatedInbox.refresh();
  // The refresh has already run as far as the gate, so the loading flag is visible without
  // draining any events.
  EXPECT_TRUE(scope.read(supportInboxProvider).loading);
  auto dropped = gatedInbox.refresh();
  // Signs out while the listing is still held, and only then opens the gate, so the answer arrives
  // for a session that has ended.
  scope.read(signedIn.notifier()).setState(false);
  gate->complete();
  core::async::blockingWait(std::move(running));
  // Both tasks are awaited, the dropped one too, so neither is still running when the scope is
  // destroyed.
  core::async::blockingWait(std::move(dropped));
  EXPECT_EQ(scope.read(supportInboxProvider), features::support::SupportInboxState());
}

}  // namespace
