/*
 * Drives the LAN share notifier and the share list built on it against an in-memory gateway that
 * records its calls, with a clock and event loop the tests move by hand. A typical test listens to
 * lanShareConfigProvider so that it loads, lets the load land with settle(), starts a change
 * through notifier(), and compares what the gateway recorded with the state shown. Gates hold a
 * read or a write open, so a test can change the session, the space or the stored configuration
 * between question and answer.
 */
#include "features/lan/domain/config/lan_share_config.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/account/identity/testing/session_test_support.h"
#include "features/lan/domain/config/local_share_paths.h"
#include "testing/failing_calls.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace features::lan {
namespace {

using core::state::ProviderContainer;
using core::state::StateProvider;

// Answers from a configuration it keeps; a held call waits until the test lets it go.
class RecordingLanConfigGateway final : public LanGlobalConfigGateway {
 public:
  // The call is recorded before anything can suspend, so a held read already counts in calls. The
  // gate in holdLoad stays set and stops later reads too until it is completed, while a gate in
  // loadHolds is used up by one read. A read held by loadHolds returns its snapshot and skips
  // failLoads; the other path copies stored only once it resumes.
  QCoro::Task<LanGlobalConfig> getConfig() override {
    calls << QStringLiteral("get");
    if (holdLoad) co_await holdLoad->wait();
    // A held read answers what the node agent held when it was asked.
    if (!loadHolds.isEmpty()) {
      const auto asked = stored;
      auto gate = loadHolds.takeFirst();
      co_await gate->wait();
      co_return asked;
    }
    if (failLoads) throw core::services::StateError(QStringLiteral("down"));
    co_return std::as_const(stored);
  }
  // Records the key and leaves stored alone, so a change sent this way would show in calls but not
  // in a later read.
  QCoro::Task<void> updateSwitch(QString key, bool) override {
    calls << QStringLiteral("switch:") + key;
    co_return;
  }
  // The change is recorded on arrival, but failUpdates and stored are looked at only after the
  // gates open, so a test can decide the outcome while the write waits. An accepted change is
  // merged into whatever stored holds by then: an update that sets only shareCompute keeps a
  // peerCount moved in the meantime.
  QCoro::Task<LanGlobalConfig> updateConfig(LanConfigUpdate change) override {
    calls << QStringLiteral("update");
    updates.append(change);
    if (hold) co_await hold->wait();
    if (!updateHolds.isEmpty()) {
      auto gate = updateHolds.takeFirst();
      co_await gate->wait();
    }
    if (failUpdates) throw core::services::StateError(QStringLiteral("refused"));
    stored = stored.copyWith(change);
    // The change is already in stored when this throws, so the failure means written but not read
    // back. A refusal through failUpdates leaves stored as it was.
    if (failLoads) {
      throw LanConfigReadBackFailure(std::make_exception_ptr(core::services::StateError(QStringLiteral("down"))));
    }
    co_return std::as_const(stored);
  }
  // failPassword wins over passwordFailure, and both throw before stored is touched. This method
  // can turn hasPassword on but not off, so a test that needs it off again has to reset stored.
  QCoro::Task<void> setPassword(QString) override {
    calls << QStringLiteral("password");
    if (failPassword) throw core::services::StateError(QStringLiteral("refused"));
    if (passwordFailure) std::rethrow_exception(passwordFailure);
    if (takesPassword) stored.hasPassword = true;
    co_return;
  }
  QCoro::Task<void> setPeerNickname(QString, QString) override { co_return; }

  LanGlobalConfig stored;
  QStringList calls;
  QList<LanConfigUpdate> updates;
  std::shared_ptr<core::async::Completer<void>> hold;
  std::shared_ptr<core::async::Completer<void>> holdLoad;
  QList<std::shared_ptr<core::async::Completer<void>>> loadHolds;
  // Used up one per updateConfig call, in the order of the calls; once the list is empty, writes
  // pass without waiting here.
  QList<std::shared_ptr<core::async::Completer<void>>> updateHolds;
  bool failLoads = false;
  bool failUpdates = false;
  bool failPassword = false;
  std::exception_ptr passwordFailure;
  // False: the call answers without an error but the password is not kept.
  bool takesPassword = true;
};

// Tests set these two through their notifiers. The fixture's overrides watch them, so one setState
// moves the derived session or the active space with it.
inline const StateProvider<bool> lanTestSignedIn([](auto&) { return true; }, {.name = "lanTestSignedIn"});
inline const StateProvider<QString> lanTestSpace([](auto&) { return QStringLiteral("space-1"); }, {.name = "lanTestSpace"});

// Signed in while lanTestSignedIn holds, the session derived as App derives it.
std::vector<core::state::Override> signedInScope(std::vector<core::state::Override> overrides) {
  for (auto& entry : identity::testing::sessionFollowing(lanTestSignedIn)) overrides.push_back(std::move(entry));
  return overrides;
}

// The order of the members matters: clock comes before the override that uses it, and gateway
// before container, whose overrides copy that pointer during construction. Destruction runs the
// other way, so the container goes while the clock and the gateway still exist.
class LanShareConfigTest : public ::testing::Test {
 protected:
  LanShareConfigTest()
      : use(clock),
        container(signedInScope(
            {lanGlobalConfigServiceProvider.overrideWithValue(std::shared_ptr<LanGlobalConfigGateway>(gateway)),
             identity::activeSpaceIdProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(lanTestSpace); })})) {
    // Set before a listener starts the first load. Being nonzero and nonempty, these values let a
    // test tell a field that was carried over from one that fell back to its default.
    gateway->stored.peerCount = 4;
    gateway->stored.securityNotice = QStringLiteral("notice");
    gateway->stored.passwordHint = QStringLiteral("hint");
  }

  // The clock advances by zero, so work that is due now can run while no later timer comes due;
  // several rounds let the result of one step start the next. A state without a value comes back
  // as a default LanGlobalConfig, so a result equal to the default does not rule out an error or a
  // load still running. Tests that care about the difference read the provider itself.
  LanGlobalConfig settle() {
    for (int i = 0; i < 4; ++i) {
      clock.advance(core::async::Duration(0));
      core::async::drainEvents();
    }
    return container.read(lanShareConfigProvider).valueOrNone().value_or(LanGlobalConfig{});
  }
  LanShareNotifier& notifier() { return container.read(lanShareConfigProvider.notifier()); }

  core::async::FakeClock clock;
  core::async::ScopedClockOverride use;
  std::shared_ptr<RecordingLanConfigGateway> gateway = std::make_shared<RecordingLanConfigGateway>();
  ProviderContainer container;
};

TEST_F(LanShareConfigTest, OutsideASignedInSpaceTheDefaultStandsWithoutACallButRefreshAsks) {
  // A space id of two blanks counts as no space, so the default is shown and calls stays empty.
  container.read(lanTestSpace.notifier()).setState(QStringLiteral("  "));
  auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
  EXPECT_EQ(settle(), LanGlobalConfig{});
  EXPECT_TRUE(gateway->calls.isEmpty());

  // An explicit refresh() reads even without a space: its single get is the only call recorded,
  // and it brings enabled in as true.
  gateway->stored.enabled = true;
  core::async::blockingWait(notifier().refresh());
  EXPECT_TRUE(settle().enabled);
  EXPECT_EQ(gateway->calls, QStringList{QStringLiteral("get")});
}

TEST_F(LanShareConfigTest, AFailedLoadIsTheErrorStateAndNoChangeIsSentOverIt) {
  gateway->stored.enabled = true;
  gateway->stored.hasPassword = true;
  gateway->failLoads = true;
  auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
  settle();
  // Read directly, because settle() would turn an error without a value into a default
  // configuration.
  const auto state = container.read(lanShareConfigProvider);
  EXPECT_TRUE(state.hasError());
  EXPECT_FALSE(knownLanConfig(state).has_value());

  // Cleared so that the get of the failed load does not count. The five changes below must then
  // add nothing at all, neither a write nor another read.
  gateway->calls.clear();
  core::async::blockingWait(notifier().toggle(QStringLiteral("enabled"), false));
  core::async::blockingWait(notifier().enableWithPassword(QStringLiteral("new-one")));
  core::async::blockingWait(notifier().setPassword(QStringLiteral("new-one")));
  core::async::blockingWait(notifier().setGrpcPort(9000));
  core::async::blockingWait(notifier().setLocalDisplayName(QStringLiteral("Desk")));
  EXPECT_TRUE(gateway->calls.isEmpty());

  // The retry reads again and shows what the node agent holds.
  gateway->failLoads = false;
  core::async::blockingWait(notifier().refresh());
  EXPECT_TRUE(settle().hasPassword);
}

// A password change answers how it ended: set only when the configuration read back reports it.
TEST_F(LanShareConfigTest, APasswordChangeAnswersItsFailureAndSetOnlyWhenTheConfigurationSaysSo) {
  auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
  settle();
  auto ways = deskui_testing::transportFailures();
  ways.push_back({"a bad answer", std::make_exception_ptr(core::services::CommonPublicFailure(
                                      1500, core::services::CommonPublicFailureKind::internal, false))});
  // With a null error the gateway's setPassword returns normally while takesPassword is false, so
  // only the configuration read back can reveal that the password was not kept.
  ways.push_back({"an answer without the value", nullptr});
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    gateway->passwordFailure = way.error;
    gateway->takesPassword = false;
    const auto failure = core::async::blockingWait(notifier().setPassword(QStringLiteral("correct-horse")));
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->text.isEmpty());
    EXPECT_FALSE(settle().hasPassword);
  }
  gateway->passwordFailure = nullptr;
  gateway->takesPassword = true;
  // The success has to come after the loop: the gateway does not turn hasPassword off again, so an
  // earlier success would break the loop's check that no password shows as set.
  EXPECT_FALSE(core::async::blockingWait(notifier().setPassword(QStringLiteral("correct-horse"))).has_value());
  EXPECT_TRUE(settle().hasPassword);
  // Taken, but the configuration cannot be read back: not told as set.
  gateway->failLoads = true;
  // stored already has hasPassword from the step before, yet a failed read confirms nothing. The
  // answer is therefore a failure, and its text says that the password was sent, not that it was
  // refused.
  const auto unconfirmed = core::async::blockingWait(notifier().setPassword(QStringLiteral("staple")));
  ASSERT_TRUE(unconfirmed.has_value());
  EXPECT_TRUE(unconfirmed->text.startsWith(QStringLiteral("全局 LAN 密码已发送"))) << unconfirmed->text.toStdString();
}

TEST_F(LanShareConfigTest, AChangeTakenButNotReadBackIsTheErrorStateNotTheOldConfiguration) {
  auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
  settle();
  // The password and the switch go through; reading the configuration back fails.
  gateway->failLoads = true;
  // The gateway's setPassword does not look at failLoads, so the password is kept. updateConfig
  // then stores enabled and throws LanConfigReadBackFailure. The state from before, with enabled
  // false, no longer matches stored, so the error state must take its place.
  core::async::blockingWait(notifier().enableWithPassword(QStringLiteral("correct-horse")));
  EXPECT_TRUE(gateway->stored.enabled);
  EXPECT_TRUE(container.read(lanShareConfigProvider).hasError());

  gateway->failLoads = false;
  core::async::blockingWait(notifier().refresh());
  const auto config = settle();
  EXPECT_TRUE(config.enabled);
  EXPECT_TRUE(config.hasPassword);
}

TEST_F(LanShareConfigTest, SignInAndSpaceChangedInOneTurnReloadOnceAndAnEqualSpaceNotAtAll) {
  container.read(lanTestSignedIn.notifier()).setState(false);
  auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
  settle();
  ASSERT_TRUE(gateway->calls.isEmpty());

  // Both changes are made before the event loop turns, and a single get shows that they were
  // joined into one reload. A settle() between them would let space-1 load first and space-2 load
  // after it.
  container.read(lanTestSignedIn.notifier()).setState(true);
  container.read(lanTestSpace.notifier()).setState(QStringLiteral("space-2"));
  settle();
  EXPECT_EQ(gateway->calls, QStringList{QStringLiteral("get")});

  container.read(lanTestSpace.notifier()).setState(QStringLiteral("space-2"));
  settle();
  EXPECT_EQ(gateway->calls.size(), 1);

  // Signing out goes back to the default without asking the gateway, so the count stays at 1.
  container.read(lanTestSignedIn.notifier()).setState(false);
  EXPECT_EQ(settle(), LanGlobalConfig{});
  EXPECT_EQ(gateway->calls.size(), 1);
}

TEST_F(LanShareConfigTest, ToggleShowsAtOnceSendsOneFieldAndComesBackOnFailure) {
  auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
  settle();
  // The hold keeps the write unanswered while the optimistic state is checked. failUpdates is read
  // only after the hold opens, so the refusal comes after those checks.
  gateway->hold = std::make_shared<core::async::Completer<void>>();
  gateway->failUpdates = true;
  auto task = notifier().toggle(QStringLiteral("enabled"), true);
  core::async::drainEvents();
  const auto shown = container.read(lanShareConfigProvider).requireValue();
  EXPECT_TRUE(shown.enabled);
  // What only the node agent knows is carried into the optimistic state.
  EXPECT_EQ(shown.peerCount, 4);
  EXPECT_EQ(shown.securityNotice, QStringLiteral("notice"));
  EXPECT_EQ(shown.passwordHint, QStringLiteral("hint"));
  gateway->hold->complete();
  core::async::blockingWait(task);
  // The refused write left stored untouched, so enabled has to fall back from the optimistic true
  // to false.
  EXPECT_FALSE(settle().enabled);
  ASSERT_EQ(gateway->updates.size(), 1);
  // Equality with an update in which only enabled was set proves that no other field was sent
  // along, not even the ones carried into the optimistic state.
  LanConfigUpdate expected;
  expected.enabled = true;
  EXPECT_EQ(gateway->updates.first(), expected);
}

TEST_F(LanShareConfigTest, ToggleKeysMapToTheirOwnFieldAndUnknownKeysSendNothing) {
  // Pairs a toggle key with the member it has to change; the pointer to member lets one loop check
  // the five switches.
  struct Case {
    const char* key;
    bool LanGlobalConfig::*field;
  };
  const Case cases[] = {{"enabled", &LanGlobalConfig::enabled},
                        {"share_compute", &LanGlobalConfig::shareCompute},
                        {"allow_api_key_sharing", &LanGlobalConfig::allowApiKeySharing},
                        {"share_knowledge", &LanGlobalConfig::shareKnowledge},
                        {"share_analysis_asset_sync", &LanGlobalConfig::shareAnalysisAssetSync}};
  auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
  settle();
  // Switches stay on from one round to the next, but a wrong mapping still fails: if share_compute
  // changed enabled instead, shareCompute would still be false when its own round checks it.
  for (const auto& c : cases) {
    core::async::blockingWait(notifier().toggle(QString::fromLatin1(c.key), true));
    EXPECT_TRUE(settle().*c.field) << c.key;
  }
  EXPECT_EQ(gateway->updates.size(), 5);
  // A key outside the table is dropped before the gateway, so the count stays at five.
  core::async::blockingWait(notifier().toggle(QStringLiteral("share_files"), true));
  EXPECT_EQ(gateway->updates.size(), 5);
}

TEST_F(LanShareConfigTest, NothingIsSentWhileTheConfigurationLoads) {
  // Keeps the first read open, so there is no known configuration that a change could be built on.
  gateway->holdLoad = std::make_shared<core::async::Completer<void>>();
  auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
  settle();
  ASSERT_TRUE(container.read(lanShareConfigProvider).isLoading());
  core::async::blockingWait(notifier().toggle(QStringLiteral("share_compute"), true));
  core::async::blockingWait(notifier().setGrpcPort(9000));
  EXPECT_TRUE(gateway->updates.isEmpty());
  // Opens the gate so that the read can finish instead of staying suspended when the test ends.
  gateway->holdLoad->complete();
}

TEST_F(LanShareConfigTest, PortZeroIsSentAsAPresentZero) {
  gateway->stored.grpcPort = 45000;
  auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
  settle();
  // Zero must not be mistaken for a port that was not given. A present 0 in the update turns 45000
  // into 0, while an empty optional would leave 45000 in place.
  core::async::blockingWait(notifier().setGrpcPort(0));
  ASSERT_EQ(gateway->updates.size(), 1);
  EXPECT_EQ(gateway->updates.first().grpcPort, std::optional<int>(0));
  EXPECT_EQ(settle().grpcPort, 0);
}

TEST_F(LanShareConfigTest, EnableWithPasswordSetsThenSwitchesThenReloads) {
  auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
  settle();
  // Cleared so that the get of the first load does not stand in front of the three calls compared.
  // The password must come before the update, or the channel could be on without the password
  // having been accepted.
  gateway->calls.clear();
  core::async::blockingWait(notifier().enableWithPassword(QStringLiteral("correct-horse")));
  EXPECT_EQ(gateway->calls, (QStringList{QStringLiteral("password"), QStringLiteral("update"), QStringLiteral("get")}));
  const auto config = settle();
  EXPECT_TRUE(config.enabled);
  EXPECT_TRUE(config.hasPassword);

  // A refused password sends no switch; what the node agent holds is read again.
  gateway->stored = LanGlobalConfig{};
  core::async::blockingWait(notifier().refresh());
  gateway->calls.clear();
  gateway->failPassword = true;
  const auto noPassword = core::async::blockingWait(notifier().enableWithPassword(QStringLiteral("correct-horse")));
  EXPECT_EQ(gateway->calls, (QStringList{QStringLiteral("password"), QStringLiteral("get")}));
  EXPECT_EQ(settle(), LanGlobalConfig{});
  ASSERT_TRUE(noPassword.has_value());
  EXPECT_TRUE(noPassword->text.startsWith(QStringLiteral("全局 LAN 密码设置失败"))) << noPassword->text.toStdString();

  // The switch refused after the password was taken: half done, said so, the password shows as set.
  gateway->failPassword = false;
  // The password is accepted again, so the gateway sets hasPassword before it refuses the update.
  // The state shown afterwards must hold that first half without the second.
  gateway->failUpdates = true;
  const auto half = core::async::blockingWait(notifier().enableWithPassword(QStringLiteral("correct-horse")));
  const auto refused = settle();
  EXPECT_FALSE(refused.enabled);
  EXPECT_TRUE(refused.hasPassword);
  ASSERT_TRUE(half.has_value());
  EXPECT_TRUE(half->text.startsWith(QStringLiteral("全局 LAN 密码已设置，但 LAN 通道未能开启"))) << half->text.toStdString();
}

TEST_F(LanShareConfigTest, DisplayNameGoesThroughTheGatewayAndIsReloaded) {
  auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
  settle();
  // The name is merged into stored by the gateway, so the state can be checked against what was
  // kept as well as against the update sent.
  core::async::blockingWait(notifier().setLocalDisplayName(QStringLiteral("Studio Mac")));
  ASSERT_EQ(gateway->updates.size(), 1);
  EXPECT_EQ(gateway->updates.first().displayName, std::optional<QString>(QStringLiteral("Studio Mac")));
  EXPECT_EQ(settle().displayName, QStringLiteral("Studio Mac"));
}

// Makes a gate that is not yet completed: a call waiting on it stays suspended until the test
// calls complete().
std::shared_ptr<core::async::Completer<void>> gate() { return std::make_shared<core::async::Completer<void>>(); }

// Two switches turned off, the first refused, and a read of the page that answers last with what
// the node agent held before: the page shows what it holds (the re-read after the refusal), never
// the old read, and the second switch, built on the refused one, is refused with it.
TEST_F(LanShareConfigTest, ARefusedSwitchAndALateReadShowWhatTheNodeAgentHolds) {
  gateway->stored.enabled = true;
  gateway->stored.shareKnowledge = true;
  gateway->stored.shareCompute = true;
  auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
  settle();
  // refresh() takes this gate with a snapshot in which the three switches are on, and later reads
  // find loadHolds empty and answer without waiting. stored may therefore change only after
  // refresh() has been called.
  const auto slowRead = gate();
  gateway->loadHolds = {slowRead};
  auto refresh = notifier().refresh();
  const auto first = gate();
  gateway->updateHolds = {first};
  auto knowledgeOff = notifier().toggle(QStringLiteral("share_knowledge"), false);
  auto computeOff = notifier().toggle(QStringLiteral("share_compute"), false);
  auto shown = container.read(lanShareConfigProvider).requireValue();
  EXPECT_FALSE(shown.shareKnowledge);
  EXPECT_FALSE(shown.shareCompute);
  // Both switches already show as off, yet only one write has gone out; the second waits until the
  // first has its answer.
  ASSERT_EQ(gateway->updates.size(), 1);
  // Refused past its deadline, yet taken: the node agent holds knowledge sharing off, and the
  // configuration read back says so.
  gateway->stored.shareKnowledge = false;
  gateway->failUpdates = true;
  first->complete();
  // No failure is reported although the write was refused: the read that follows finds
  // shareKnowledge off, which is what was asked for.
  EXPECT_FALSE(core::async::blockingWait(knowledgeOff).has_value());
  // The switch that waited behind it is sent, built on what was read back, and refused itself.
  const auto refused = core::async::blockingWait(computeOff);
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->text.startsWith(QStringLiteral("共享算力保存失败"))) << refused->text.toStdString();
  ASSERT_EQ(gateway->updates.size(), 2);
  LanConfigUpdate compute;
  compute.shareCompute = false;
  EXPECT_EQ(gateway->updates[1], compute);
  settle();
  // The held read now answers after the newer ones, still with shareKnowledge on from its
  // snapshot, so letting it land would undo what the page shows.
  slowRead->complete();
  core::async::blockingWait(refresh);
  shown = settle();
  EXPECT_FALSE(shown.shareKnowledge) << "the read that started before the switch lands nowhere";
  EXPECT_TRUE(shown.shareCompute);
  // Four reads: the first load, the held refresh, and one after each of the two refusals.
  EXPECT_EQ(gateway->calls.count(QStringLiteral("get")), 4);
}

// 共享算力 refused, 共享知识库检索 pressed 0.2 s later: the second is sent on the configuration as
// stored and told by its own outcome; the refusal names only what it refused.
TEST_F(LanShareConfigTest, ASwitchPressedBehindARefusedOneIsSentAndEachSaysItsOwn) {
  auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
  settle();
  const auto first = gate();
  const auto second = gate();
  // Gates go to the writes in the order they are sent, so first holds the shareCompute write and
  // second the shareKnowledge one.
  gateway->updateHolds = {first, second};
  gateway->failUpdates = true;
  auto compute = notifier().toggle(QStringLiteral("share_compute"), true);
  clock.advance(std::chrono::milliseconds(200));
  auto knowledge = notifier().toggle(QStringLiteral("share_knowledge"), true);
  first->complete();
  // Lets the first write resume while failUpdates is still true. The gateway reads that flag only
  // after its gate, so without this turn the flag could be cleared too early and the first write
  // accepted.
  core::async::drainEvents();
  gateway->failUpdates = false;
  second->complete();
  const auto refused = core::async::blockingWait(compute);
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->text.startsWith(QStringLiteral("共享算力保存失败"))) << refused->text.toStdString();
  EXPECT_FALSE(refused->text.contains(QStringLiteral("共享知识库检索")));
  EXPECT_FALSE(core::async::blockingWait(knowledge).has_value());
  ASSERT_EQ(gateway->updates.size(), 2);
  LanConfigUpdate pressed;
  pressed.shareKnowledge = true;
  EXPECT_EQ(gateway->updates[1], pressed) << "only the switch pressed, on the configuration as stored";
  const auto shown = settle();
  EXPECT_FALSE(shown.shareCompute);
  EXPECT_TRUE(shown.shareKnowledge);
}

// A switch pressed while another is written goes next with only its own field, whatever the
// answer brought from elsewhere (another device's switch, the node agent's own fields).
TEST_F(LanShareConfigTest, ASwitchWaitingBehindAnotherSendsOnlyItsFieldWhateverTheAnswerMoved) {
  const struct {
    const char* name;
    // Run on stored while the first write is held, as if someone else had changed it in between.
    std::function<void(LanGlobalConfig&)> elsewhere;
  } cases[] = {
      {"another switch set elsewhere", [](LanGlobalConfig& c) { c.allowApiKeySharing = true; }},
      {"the node agent's own fields moved", [](LanGlobalConfig& c) { c.peerCount = 9; c.passwordHint = QStringLiteral("new"); }},
      {"the channel switched off elsewhere", [](LanGlobalConfig& c) { c.enabled = false; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The gateway and the container live through the three cases, so the switches are put back by
    // hand. peerCount and passwordHint keep what the second case gave them, which does no harm
    // because the final comparison is with stored itself.
    gateway->stored.enabled = true;
    gateway->stored.allowApiKeySharing = false;
    gateway->stored.shareCompute = false;
    gateway->stored.shareKnowledge = false;
    gateway->updates.clear();
    auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
    core::async::blockingWait(notifier().refresh());
    settle();
    const auto first = gate();
    gateway->updateHolds = {first};
    auto compute = notifier().toggle(QStringLiteral("share_compute"), true);
    auto knowledge = notifier().toggle(QStringLiteral("share_knowledge"), true);
    // updateConfig merges only after its gate opens, so the first answer carries both shareCompute
    // and the change made here. Were the second write to send a whole configuration from before,
    // the last case would find enabled switched on again.
    c.elsewhere(gateway->stored);
    first->complete();
    EXPECT_FALSE(core::async::blockingWait(compute).has_value());
    EXPECT_FALSE(core::async::blockingWait(knowledge).has_value());
    ASSERT_EQ(gateway->updates.size(), 2);
    LanConfigUpdate second;
    second.shareKnowledge = true;
    EXPECT_EQ(gateway->updates[1], second);
    auto expected = gateway->stored;
    EXPECT_EQ(settle(), expected);
  }
}

// What a session or a space still had on its way lands in no other: a read of the last space, a
// switch answered after a sign-out.
TEST_F(LanShareConfigTest, NoAnswerOfTheLastSessionOrSpaceLands) {
  auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
  settle();
  gateway->stored.enabled = true;
  const auto oldRead = gate();
  // refresh() uses up this gate with enabled true in its snapshot. The read for space-2 then finds
  // no gate left and can answer false while the old one still waits.
  gateway->loadHolds = {oldRead};
  auto late = notifier().refresh();
  container.read(lanTestSpace.notifier()).setState(QStringLiteral("space-2"));
  gateway->stored.enabled = false;
  settle();
  oldRead->complete();
  core::async::blockingWait(late);
  EXPECT_FALSE(settle().enabled) << "the answer of space-1's read is not space-2's";

  const auto write = gate();
  gateway->updateHolds = {write};
  auto on = notifier().toggle(QStringLiteral("share_compute"), true);
  container.read(lanTestSignedIn.notifier()).setState(false);
  EXPECT_EQ(settle(), LanGlobalConfig{});
  // The gateway now merges shareCompute into stored, but the session that asked is over. The
  // toggle ends without a failure, and the signed-out default must stay as it is.
  write->complete();
  EXPECT_FALSE(core::async::blockingWait(on).has_value());
  EXPECT_EQ(settle(), LanGlobalConfig{});
}

// The shares of the settings: not asked for while the channel is off.
class FixedSharePaths final : public LanSharePathService {
 public:
  QCoro::Task<QList<SharePathEntry>> listSharePaths() override {
    // Counting the calls lets the test tell a list that was never asked for from one that was
    // asked for and came back empty.
    ++lists;
    co_return QList<SharePathEntry>{{QStringLiteral("s1"), QStringLiteral("Docs"), QStringLiteral("/docs"), false, {}}};
  }
  QCoro::Task<void> createSharePath(bool, QString, QString, QString) override { co_return; }
  QCoro::Task<void> deleteSharePath(QString) override { co_return; }
  int lists = 0;
};

TEST_F(LanShareConfigTest, SettingsSharesStayEmptyWhileTheChannelIsOff) {
  auto shares = std::make_shared<FixedSharePaths>();
  // A separate container, since the share service has to be overridden as well and the session and
  // the space can be fixed values here. It shares the fixture's gateway, whose configuration
  // starts with the channel off.
  ProviderContainer scoped({lanGlobalConfigServiceProvider.overrideWithValue(std::shared_ptr<LanGlobalConfigGateway>(gateway)),
                            lanSharePathServiceProvider.overrideWithValue(std::shared_ptr<LanSharePathService>(shares)),
                            auth::isLoggedInProvider.overrideWithValue(true),
                            identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("space-1"))});
  auto sub = scoped.listen(lanSharePathsForSettingsProvider, [](const auto&) {});
  // settle() reads the fixture's container, so the turns for this one are run by hand.
  for (int i = 0; i < 3; ++i) {
    clock.advance(core::async::Duration(0));
    core::async::drainEvents();
  }
  auto value = scoped.read(lanSharePathsForSettingsProvider);
  // Off means a loaded empty list, not a loading or an error state, and lists at 0 shows that the
  // service was not asked for it.
  ASSERT_TRUE(value.hasValue());
  EXPECT_TRUE(value.requireValue().isEmpty());
  EXPECT_EQ(shares->lists, 0);

  // Once enabled is true, the settings provider watches localSharePathsProvider for the first
  // time, and building that makes the single listing counted below.
  core::async::blockingWait(scoped.read(lanShareConfigProvider.notifier()).toggle(QStringLiteral("enabled"), true));
  for (int i = 0; i < 3; ++i) {
    clock.advance(core::async::Duration(0));
    core::async::drainEvents();
  }
  value = scoped.read(lanSharePathsForSettingsProvider);
  ASSERT_TRUE(value.hasValue());
  EXPECT_EQ(value.requireValue().size(), 1);
  EXPECT_EQ(shares->lists, 1);
}

}  // namespace
}  // namespace features::lan
