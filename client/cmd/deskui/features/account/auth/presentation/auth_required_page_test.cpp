#include "features/account/auth/presentation/auth_required_page.h"

#include "core/async/event_loop.h"
#include "core/router/router.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/presentation/auth_login_dialog.h"
#include "features/account/auth/testing/fake_auth_gateway.h"
#include "features/account/auth/testing/login_form_driver.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <memory>

namespace {

using namespace features::auth;
using features::auth::testing::FakeAuthGateway;

TEST(AuthReturnTarget, OnlyPathsOfThisAppOtherThanThePageItself) {
  struct Case {
    const char* returnTo;
    const char* expected;
  };
  const Case cases[] = {
      {"", "/"},
      {"   ", "/"},
      {" /llm?prompt=a+b ", "/llm?prompt=a+b"},
      {"/settings/profile", "/settings/profile"},
      {"settings", "/"},
      {"//evil.example/x", "/"},
      {"https://evil.example/", "/"},
      {"/auth/required", "/"},
      {"/auth/required?returnTo=%2Fllm", "/"},
      {"/auth/required/", "/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalizedAuthReturnTarget(QString::fromUtf8(c.returnTo)), QString::fromUtf8(c.expected)) << c.returnTo;
  }
}

core::router::Route labelRoute(const QString& path) {
  core::router::Route route;
  route.path = path;
  route.builder = [](const core::router::RouteState& state) { return new QLabel(state.location.toString()); };
  return route;
}

// Both the status change and the dialog's callback ask for the return; the page goes back once.
TEST(AuthRequiredPageFlow, SigningInThroughThePageReturnsExactlyOnce) {
  auto gateway = std::make_shared<FakeAuthGateway>();
  core::state::ProviderContainer container{
      {authGatewayProvider.overrideWithValue(std::shared_ptr<AuthGateway>(gateway))}};
  core::router::RouterConfig config;
  config.branches.push_back({{labelRoute(QStringLiteral("/"))}, {}});
  config.branches.push_back({{labelRoute(QStringLiteral("/llm"))}, {}});
  core::router::Router router(std::move(config));
  QStringList visits;
  QObject::connect(&router, &core::router::Router::locationChanged,
                   [&visits](const core::router::Location& location) { visits << location.toString(); });

  QWidget window;
  window.resize(900, 700);
  core::state::attachScope(window, container);
  auto* page = new AuthRequiredPage(QStringLiteral("/llm?prompt=a+b"), QString(), &router, &window);
  page->resize(window.size());
  window.show();
  core::async::drainEvents();
  visits.clear();

  auto* login = page->findChild<QPushButton*>(QStringLiteral("auth_required_login"));
  ASSERT_NE(login, nullptr);
  EXPECT_TRUE(login->isVisible());  // signed out: the prompt
  login->click();
  core::async::drainEvents();
  ASSERT_TRUE(isAuthLoginDialogOpen());
  gateway->status = AuthStatus{.loggedIn = true, .displayName = QStringLiteral("Ann")};
  ASSERT_TRUE(features::auth::testing::submitLoginDialog());
  core::async::drainEvents();
  EXPECT_FALSE(isAuthLoginDialogOpen());
  EXPECT_EQ(visits, QStringList{QStringLiteral("/llm?prompt=a+b")});
  // Later status reloads change nothing.
  container.invalidate(authStatusProvider);
  core::async::drainEvents();
  EXPECT_EQ(visits.size(), 1);
}

}  // namespace
