/*
 * Tests the draft's checks and how the controller handles conflicts and late answers. The first
 * test walks a table of drafts that each break one rule. The second drives the controller through
 * a gateway whose answers the test completes by hand, draining the event loop so that posted work
 * runs before the state is looked at. The current scope comes from a provider the test can change,
 * so the scope can switch while a load is still open.
 */
#include "features/account/identity/domain/self_profile.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "features/account/identity/domain/identity_failure.h"
#include "features/account/identity/domain/self_profile_controller.h"

#include <gtest/gtest.h>

namespace features::identity {
namespace {

using core::services::ProfileIdentityScope;

TEST(UserSelfProfileDraft, ValidateChecksTheNormalisedCopyInFieldOrder) {
  // This character takes three bytes in UTF-8, so 42 of them make 126 bytes and stay within the
  // limit of 128. The first case below adds one more and reaches 129.
  const QString chinese42 = QString(42, QChar(0x4e2d));
  UserSelfProfileDraft good{.commonName = chinese42, .timeZone = " Asia/Shanghai ", .selfDescription = "a\r\nb\r\tc"};
  EXPECT_EQ(good.validate(), QString());
  EXPECT_EQ(good.normalized().selfDescription, "a\nb\n\tc");
  EXPECT_EQ(good.normalized().timeZone, "Asia/Shanghai");

  struct Case {
    const char* name;
    UserSelfProfileDraft draft;
    const char* code;
  };
  const auto explicitWith = [](QString language) {
    return UserSelfProfileDraft{.languagePolicy = SelfLanguagePolicy::explicitLanguage,
                                .explicitLanguage = std::move(language)};
  };
  for (const auto& c : std::initializer_list<Case>{
           {"43 characters, 129 bytes", {.commonName = chinese42 + QChar(0x4e2d)}, "common_name"},
           {"automatic with a language", {.explicitLanguage = "zh-CN"}, "explicit_language"},
           {"explicit without a language", explicitWith("  "), "explicit_language"},
           {"explicit with 33 bytes", explicitWith(QString(33, 'a')), "explicit_language"},
           {"time zone with a tab", {.timeZone = "Asia/\tShanghai"}, "time_zone"},
           {"occupation of 257 bytes", {.occupationRole = QString(257, 'a')}, "occupation_role"},
           {"description with a bell", {.selfDescription = "ding\a"}, "self_description"},
       }) {
    EXPECT_EQ(c.draft.validate(), QString::fromLatin1(c.code)) << c.name;
  }
  // Blanks around an explicit tag are trimmed before the check, so they don't make it invalid.
  EXPECT_EQ(explicitWith(" en-US ").validate(), QString());
}

const ProfileIdentityScope kScope{"p1", 3};

// Holds the current scope for this test; changing it later makes the controller of kScope stale.
inline const core::state::StateProvider<std::optional<ProfileIdentityScope>> testScopeProvider(
    [](core::state::Ref&) { return std::optional<ProfileIdentityScope>(kScope); });

// Answers only when the test completes loaded or saved, so the controller can be held in a waiting
// phase. The revisions list shows which updates reached the gateway.
class ScriptedSelfProfileGateway final : public UserSelfProfileGateway {
 public:
  QCoro::Task<UserSelfProfileSnapshot> get(ProfileIdentityScope) override { co_return co_await loaded.future(); }
  QCoro::Task<UserSelfProfileSnapshot> update(UserSelfProfileDraft, qint64 expectedRevision, QString,
                                              ProfileIdentityScope) override {
    revisions.push_back(expectedRevision);
    co_return co_await saved.future();
  }
  core::async::Completer<UserSelfProfileSnapshot> loaded;
  core::async::Completer<UserSelfProfileSnapshot> saved;
  std::vector<qint64> revisions;
};

TEST(UserSelfProfileController, ConflictsKeepTheOldSnapshotAndStaleLoadsAreDropped) {
  auto gateway = std::make_shared<ScriptedSelfProfileGateway>();
  core::state::ProviderContainer container(
      {userSelfProfileGatewayProvider.overrideWithValue(std::shared_ptr<UserSelfProfileGateway>(gateway)),
       core::services::profileIdentityScopeProvider.overrideWith(
           [](core::state::Ref& ref) { return ref.watch(testScopeProvider); })});
  auto keep = container.listen(userSelfProfileProvider(kScope), [](const SelfProfileState*, const SelfProfileState&) {});
  auto& controller = container.read(userSelfProfileProvider(kScope).notifier());
  const auto state = [&] { return container.read(userSelfProfileProvider(kScope)); };
  // Runs the reload that build() posted, up to its wait for loaded.
  core::async::drainEvents();
  gateway->loaded.complete(UserSelfProfileSnapshot{kScope, {.commonName = "Ann"}, 4});
  core::async::drainEvents();
  ASSERT_EQ(state().phase, SelfProfilePhase::ready);

  // The task runs up to its first wait as soon as it is called, so the saving phase is visible
  // before the gateway has answered.
  auto save = controller.save(UserSelfProfileDraft{.commonName = "Anna"});
  EXPECT_EQ(state().phase, SelfProfilePhase::saving);
  gateway->saved.completeError(std::make_exception_ptr(IdentityFailure(IdentityFailureReason::revisionConflict, {})));
  EXPECT_FALSE(core::async::blockingWait(save));
  EXPECT_EQ(state().phase, SelfProfilePhase::conflict);
  // The conflict leaves the loaded snapshot in place: the name is still "Ann", not the refused
  // "Anna", and the update carried the loaded revision 4.
  EXPECT_EQ(state().snapshot->draft.commonName, "Ann");
  EXPECT_EQ(gateway->revisions, std::vector<qint64>{4});
  // A language under the automatic policy is invalid, so save() returns false before it reaches
  // the gateway.
  EXPECT_FALSE(core::async::blockingWait(controller.save(UserSelfProfileDraft{.explicitLanguage = "x"})));
  EXPECT_EQ(gateway->revisions.size(), 1u);  // invalid: nothing sent

  // Two reloads in a row: only the later one's answer counts, here a later scope's failure.
  gateway->loaded = {};
  // The scope changes while this reload waits. When the answer for kScope arrives, isCurrent() is
  // false and "Late" never reaches the state.
  controller.reload();
  container.read(testScopeProvider.notifier()).setState(ProfileIdentityScope{"p2", 1});
  gateway->loaded.complete(UserSelfProfileSnapshot{kScope, {.commonName = "Late"}, 9});
  core::async::drainEvents();
  // The reload set the loading phase before it waited, and the dropped answer leaves it there.
  EXPECT_EQ(state().phase, SelfProfilePhase::loading);
}

}  // namespace
}  // namespace features::identity
