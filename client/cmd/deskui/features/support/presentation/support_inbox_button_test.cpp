#include "features/support/presentation/support_inbox_button.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "features/auth/domain/auth_providers.h"
#include "features/auth/testing/fake_auth_gateway.h"
#include "core/widgets/unread_badge_button.h"
#include "features/support/domain/support_inbox.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using core::widgets::unreadBadgeText;
using features::support::SupportInboxButton;

class SupportInboxButtonTest : public ::testing::Test {
 protected:
  SupportInboxButtonTest() {
    core::state::attachScope(window_, container_);
    window_.show();
  }
  SupportInboxButton* mount() {
    auto* button = new SupportInboxButton(std::chrono::seconds(30), nullptr, &window_);
    button->show();
    core::async::drainEvents();
    return button;
  }
  void signIn(bool in) {
    gateway_->status = in ? features::auth::AuthStatus{.loggedIn = true} : features::auth::AuthStatus::signedOut();
    container_.invalidate(features::auth::authStatusProvider);
    core::async::drainEvents();
  }
  int unread() { return container_.read(features::support::supportInboxProvider).unreadCount; }

  core::async::FakeClock clock_;
  core::async::ScopedClockOverride useClock_{clock_};
  std::shared_ptr<int> reads_ = std::make_shared<int>(0);
  std::shared_ptr<features::auth::testing::FakeAuthGateway> gateway_ =
      std::make_shared<features::auth::testing::FakeAuthGateway>();
  core::state::ProviderContainer container_{{
      features::auth::authGatewayProvider.overrideWithValue(std::shared_ptr<features::auth::AuthGateway>(gateway_)),
      features::support::supportInboxUnreadSourceProvider.overrideWithValue(
          [reads = reads_]() -> QCoro::Task<int> { co_return 100 + ++*reads; }),
  }};
  QWidget window_;
};

TEST(UnreadBadgeText, CountsAboveNinetyNineReadNinetyNinePlus) {
  EXPECT_EQ(unreadBadgeText(7), "7");
  EXPECT_EQ(unreadBadgeText(99), "99");
  EXPECT_EQ(unreadBadgeText(100), "99+");
}

TEST_F(SupportInboxButtonTest, RefreshesAfterTheFirstFrameEveryIntervalAndOnSignIn) {
  auto* button = mount();
  EXPECT_EQ(*reads_, 1);
  EXPECT_EQ(button->button()->unreadCount(), 101);
  EXPECT_EQ(button->button()->objectName(), "top_bar_support_inbox");

  clock_.advance(std::chrono::seconds(29));
  EXPECT_EQ(*reads_, 1);
  clock_.advance(std::chrono::seconds(1));
  EXPECT_EQ(*reads_, 2);

  signIn(true);
  EXPECT_EQ(*reads_, 3);
  signIn(false);
  EXPECT_EQ(unread(), 0);
  EXPECT_EQ(*reads_, 3);

  button->button()->click();
  core::async::drainEvents();
  EXPECT_EQ(*reads_, 4);
}

}  // namespace
