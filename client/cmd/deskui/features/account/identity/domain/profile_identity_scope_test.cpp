#include "features/account/identity/domain/profile_identity_scope.h"

#include "core/async/wait.h"
#include "features/account/auth/testing/fake_auth_gateway.h"

#include <gtest/gtest.h>

namespace {

using features::auth::AuthStatus;
using features::auth::ProfileRuntimeState;
using core::services::ProfileIdentityScope;
using features::identity::profileIdentityScopeOf;
using Value = core::state::AsyncValue<AuthStatus>;

AuthStatus ready() {
  AuthStatus s;
  s.loggedIn = true;
  s.activeProfileId = QStringLiteral(" p1");
  s.profileRuntimeState = ProfileRuntimeState::ready;
  s.profileGeneration = 3;
  return s;
}

TEST(ProfileIdentityScope, OnlyASettledSignedInReadyProfileHasAScope) {
  EXPECT_EQ(profileIdentityScopeOf(Value::data(ready())), (ProfileIdentityScope{" p1", 3}));  // id kept as given
  struct Case {
    const char* name;
    std::function<void(AuthStatus&)> change;
  };
  for (const Case& c : {
           Case{"signed out", [](AuthStatus& s) { s.loggedIn = false; }},
           Case{"generation 0", [](AuthStatus& s) { s.profileGeneration = 0; }},
           Case{"blank profile id", [](AuthStatus& s) { s.activeProfileId = QString::fromUtf8(" \u3000\uFEFF"); }},
           Case{"runtime switching", [](AuthStatus& s) { s.profileRuntimeState = ProfileRuntimeState::switching; }},
           Case{"runtime logged out", [](AuthStatus& s) { s.profileRuntimeState = ProfileRuntimeState::loggedOut; }},
           Case{"runtime unspecified", [](AuthStatus& s) { s.profileRuntimeState = ProfileRuntimeState::unspecified; }},
       }) {
    auto status = ready();
    c.change(status);
    EXPECT_EQ(profileIdentityScopeOf(Value::data(status)), std::nullopt) << c.name;
  }
  // Nothing known yet, or an error after a value: none. A reload or refresh over a known value keeps
  // that value's scope, and over a signed-out one stays without.
  EXPECT_EQ(profileIdentityScopeOf(Value::loading()), std::nullopt);
  EXPECT_EQ(profileIdentityScopeOf(Value::loading().copyWithPrevious(Value::data(ready()), true)),
            (ProfileIdentityScope{" p1", 3}));
  EXPECT_EQ(profileIdentityScopeOf(Value::loading().copyWithPrevious(Value::data(ready()), false)),
            (ProfileIdentityScope{" p1", 3}));
  EXPECT_EQ(profileIdentityScopeOf(Value::loading().copyWithPrevious(Value::data(AuthStatus{}), false)), std::nullopt);
  const auto failed =
      Value::error(std::make_exception_ptr(std::runtime_error("down"))).withPreviousValue(Value::data(ready()));
  EXPECT_EQ(profileIdentityScopeOf(failed), std::nullopt);
}

TEST(ProfileIdentityScope, HoldsThroughAReloadOfTheSameAccountAndMovesOnItsAnswer) {
  auto gateway = std::make_shared<features::auth::testing::FakeAuthGateway>();
  gateway->status = ready();
  core::state::ProviderContainer container(
      {features::auth::authGatewayProvider.overrideWithValue(std::shared_ptr<features::auth::AuthGateway>(gateway)),
       features::identity::signedInProfileIdentityScope()});
  std::vector<std::optional<ProfileIdentityScope>> seen;
  auto subscription = container.listen(
      core::services::profileIdentityScopeProvider,
      [&seen](const std::optional<ProfileIdentityScope>& scope) { seen.push_back(scope); }, {.fireImmediately = true});
  (void)core::async::blockingWait(container.read(features::auth::authStatusProvider.future()));
  core::async::drainEvents();
  ASSERT_EQ(seen.back(), (ProfileIdentityScope{" p1", 3}));
  seen.clear();
  gateway->hold("status");
  container.invalidate(features::auth::authStatusProvider);
  core::async::drainEvents();
  gateway->release("status");
  (void)core::async::blockingWait(container.read(features::auth::authStatusProvider.future()));
  core::async::drainEvents();
  // Held through the reload of the same account: no change at all.
  EXPECT_TRUE(seen.empty());
  // A reload that answers another generation moves the scope once, when the answer arrives.
  auto next = ready();
  next.profileGeneration = 4;
  gateway->status = next;
  gateway->hold("status");
  container.invalidate(features::auth::authStatusProvider);
  core::async::drainEvents();
  EXPECT_TRUE(seen.empty());
  gateway->release("status");
  (void)core::async::blockingWait(container.read(features::auth::authStatusProvider.future()));
  core::async::drainEvents();
  EXPECT_EQ(seen, (std::vector<std::optional<ProfileIdentityScope>>{ProfileIdentityScope{" p1", 4}}));
}

}  // namespace
