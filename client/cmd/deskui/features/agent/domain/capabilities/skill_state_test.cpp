/*
 * Tests the selection rules on hand-built states, and the notifiers and project stores through a
 * provider container whose gateways are replaced by fakes. The builders at the top make skills,
 * statuses and inspections with fixed secret fields, so that a case spells out only what it is
 * about. Asynchronous calls are run to their end with blockingWait; work that nobody awaits, such
 * as a reload started by a listener, is let through with drainEvents before the calls are counted.
 * The project tests use a gateway that records each list it is asked to save and can hold or
 * refuse a save.
 */
#include "features/agent/domain/capabilities/skill_state.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "features/agent/domain/capabilities/testing/fake_capability_gateways.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::FakeSkillGateway;

// The valid length for a consumer digest; a case below uses 31 bytes to make the same secret
// unusable.
const QByteArray kDigest(32, 'c');

SkillDependency secretDependency(const char* id, bool optional) {
  return SkillDependency{QString::fromLatin1(id), optional,
                         SkillSecretDependency{QStringLiteral("TOKEN"), QStringLiteral("API_TOKEN"), QStringLiteral("run.py")}};
}
SkillDependency toolDependency(const char* id, bool optional) {
  return SkillDependency{QString::fromLatin1(id), optional, SkillToolDependency{}};
}
SkillDependencyStatus status(std::optional<SkillDependency> dependency, SkillDependencyState state,
                             SkillDependencyReason reason, QByteArray digest = {}) {
  return SkillDependencyStatus{std::move(dependency), state, reason, std::move(digest)};
}
// The one combination here that counts as waiting for input: a secret dependency,
// userInputRequired, secretRequired and a digest of 32 bytes. The digest is a parameter so that a
// case can break just that part.
SkillDependencyStatus waitingSecret(const char* id, bool optional = false, QByteArray digest = kDigest) {
  return status(secretDependency(id, optional), SkillDependencyState::userInputRequired,
                SkillDependencyReason::secretRequired, std::move(digest));
}
SkillInfo skill(const char* id, QList<SkillDependency> dependencies = {}, int tokens = 0) {
  SkillInfo s;
  s.skillId = QString::fromLatin1(id);
  // The title differs from the id, so a requirement that mixed up the two fields would be noticed.
  s.title = s.skillId.toUpper();
  s.dependencies = std::move(dependencies);
  s.tokenEstimate = tokens;
  return s;
}
SkillDependencyInspection inspection(const char* id, bool ready, QList<SkillDependencyStatus> statuses) {
  return SkillDependencyInspection{QString::fromLatin1(id), ready, false, std::move(statuses), {}};
}

TEST(SkillSelection, CanSelectCases) {
  // Optional, so it must neither block a selection nor make one possible by itself.
  const auto missingTool = status(toolDependency("t", true), SkillDependencyState::missing,
                                  SkillDependencyReason::toolUnavailable);
  // Each row gives one skill and its inspection. An absent inspection stands for a skill that was
  // never inspected, which differs from an inspection without statuses.
  struct Case {
    const char* name;
    SkillInfo skill;
    std::optional<SkillDependencyInspection> inspection;
    bool selectable;
  } cases[] = {
      {"no dependencies, no inspection", skill("a"), std::nullopt, true},
      {"dependencies, no inspection", skill("a", {toolDependency("t", false)}), std::nullopt, false},
      {"ready", skill("a", {toolDependency("t", false)}), inspection("a", true, {}), true},
      {"only optional statuses", skill("a", {toolDependency("t", true)}), inspection("a", false, {missingTool}), false},
      {"required secret and optional missing tool", skill("a", {secretDependency("s", false), toolDependency("t", true)}),
       inspection("a", false, {waitingSecret("s"), missingTool}), true},
      {"secret with a 31-byte digest", skill("a", {secretDependency("s", false)}),
       inspection("a", false, {waitingSecret("s", false, QByteArray(31, 'c'))}), false},
      {"status without a dependency only", skill("a", {toolDependency("t", false)}),
       inspection("a", false, {status(std::nullopt, SkillDependencyState::missing, SkillDependencyReason::none)}), false},
      {"a required missing tool", skill("a", {secretDependency("s", false), toolDependency("t", false)}),
       inspection("a", false,
                  {waitingSecret("s"), status(toolDependency("t", false), SkillDependencyState::missing,
                                              SkillDependencyReason::toolUnavailable)}),
       false},
  };
  for (const auto& c : cases) {
    AvailableSkillsState state;
    state.skills = {c.skill};
    // Inserted only when the row has one, so the lookup in canSelect really misses for the
    // uninspected rows.
    if (c.inspection) state.inspections.insert(c.inspection->skillId, *c.inspection);
    EXPECT_EQ(state.canSelect(c.skill), c.selectable) << c.name;
  }
}

TEST(SkillSelection, SecretRequirementsOfASelection) {
  const auto missingTool = status(toolDependency("t", true), SkillDependencyState::missing,
                                  SkillDependencyReason::toolUnavailable);
  // An optional secret that is not waiting for input: it must be left out of the requirements
  // without making the selection unusable.
  const auto optionalMissingSecret = status(secretDependency("o", true), SkillDependencyState::missing,
                                            SkillDependencyReason::secretRequired);
  AvailableSkillsState state;
  // The id plain is listed twice, with 100 and 7 tokens, to show that the id lookup takes one
  // skill while the token sum takes both. The skill stale gets no inspection.
  state.skills = {skill("plain", {}, 100),
                  skill("secret", {secretDependency("s", false), toolDependency("t", true), secretDependency("o", true)},
                        250),
                  skill("ready", {secretDependency("r", false)}, 40),
                  skill("stale", {secretDependency("x", false)}),
                  skill("plain", {}, 7)};
  // Of the three statuses only s gives a requirement: t is no secret, and o is optional and not
  // waiting.
  state.inspections.insert("secret", inspection("secret", false, {waitingSecret("s"), missingTool, optionalMissingSecret}));
  state.inspections.insert("ready", inspection("ready", true,
                                               {status(secretDependency("r", false), SkillDependencyState::available,
                                                       SkillDependencyReason::none)}));

  // Selecting nothing is a valid selection without secrets, so the answer is an empty list and not
  // nullopt.
  EXPECT_EQ(state.secretInputRequirements({}), QList<SkillSecretInputRequirement>());
  const auto requirements = state.secretInputRequirements({"plain", "secret"});
  ASSERT_TRUE(requirements.has_value());
  // The plain skill has no dependencies and is passed over without an inspection.
  ASSERT_EQ(requirements->size(), 1);
  EXPECT_EQ(requirements->at(0), (SkillSecretInputRequirement{"secret", "SECRET", "s", "TOKEN", "API_TOKEN", "run.py",
                                                              kDigest, false}));
  // One unknown id voids the whole answer, even though the secret skill before it already gave a
  // requirement.
  EXPECT_EQ(state.secretInputRequirements({"secret", "gone"}), std::nullopt);
  EXPECT_EQ(state.secretInputRequirements({"stale"}), std::nullopt);
  // Ready for selection, yet its required secret is reported available: no usable requirement.
  EXPECT_TRUE(state.canSelect(state.skills[2]));
  // Being selectable is not enough here: the required secret r is not waiting for input, so the
  // answer is nullopt.
  EXPECT_EQ(state.secretInputRequirements({"ready"}), std::nullopt);
  // The later skill of one id replaces the earlier; tokens count every listed skill of the set.
  EXPECT_EQ(state.totalTokens({"plain", "secret", "unknown"}), 100 + 250 + 7);
}

// The member order matters: the container is built with the gateway's address and the notifier
// from the container. Destruction runs in reverse, so the gateway outlives both.
struct Skills {
  Skills()
      : container({skillGatewayProvider.overrideWithValue(&gateway)}),
        notifier(container.read(availableSkillsProvider.notifier())) {}
  // Returns a copy, so a state taken before a call can be compared with the one after it.
  AvailableSkillsState state() { return container.read(availableSkillsProvider); }

  FakeSkillGateway gateway;
  core::state::ProviderContainer container;
  AvailableSkillsNotifier& notifier;
};

TEST(SkillState, LoadsKeepTheShownSkillsWhenTheInspectionFails) {
  Skills f;
  f.gateway.skills = {skill("a", {toolDependency("t", false)}), skill("b")};
  f.gateway.inspections.insert("a", inspection("a", true, {}));
  core::async::blockingWait(f.notifier.load());
  // Skill b has no dependencies but its id is sent too: load asks for the inspection of the whole
  // list.
  EXPECT_EQ(f.gateway.inspectedIds, (QStringList{"a", "b"}));
  EXPECT_EQ(f.state().skills.size(), 2);
  EXPECT_EQ(f.state().inspections.size(), 1);
  EXPECT_FALSE(f.state().error.has_value());

  // The second load fetches c and then fails on the inspection. Skills a and b must stay, because
  // c was never published.
  f.gateway.skills = {skill("c")};
  f.gateway.failing = {"inspectSkillDependencies"};
  core::async::blockingWait(f.notifier.load());
  const auto after = f.state();
  EXPECT_FALSE(after.isLoading);
  ASSERT_EQ(after.skills.size(), 2);
  EXPECT_EQ(after.skills[0].skillId, "a");
  // The inspections go although the skills stay, so a, which has a dependency, cannot be selected
  // until a load succeeds.
  EXPECT_TRUE(after.inspections.isEmpty());
  ASSERT_TRUE(after.error.has_value());
  EXPECT_TRUE(after.error->contains(QStringLiteral("VT-2000")));
}

TEST(SkillState, ACapabilityRevisionChangeReloadsOnce) {
  Skills f;
  auto&& revision = f.container.read(hostCapabilityRevisionProvider.notifier());
  revision.setState(3);
  core::async::drainEvents();
  // The baseline is taken after the first change has settled, so the test does not depend on how
  // many loads led up to it.
  const int before = f.gateway.calls.count(QStringLiteral("listSkills"));
  revision.setState(4);
  core::async::drainEvents();
  EXPECT_EQ(f.gateway.calls.count(QStringLiteral("listSkills")), before + 1);
  // The same value again is no change and must not load.
  revision.setState(4);
  core::async::drainEvents();
  EXPECT_EQ(f.gateway.calls.count(QStringLiteral("listSkills")), before + 1);
}

TEST(SkillState, DependencyInstallReplacesOneInspection) {
  Skills f;
  f.gateway.skills = {skill("a", {secretDependency("s", false)})};
  core::async::blockingWait(f.notifier.load());
  f.gateway.installResult = SkillDependencyInstallResult{inspection("a", true, {})};
  const auto [plan, prepareError] = core::async::blockingWait(f.notifier.prepareDependencyInstall("a", "s"));
  ASSERT_TRUE(plan.has_value());
  EXPECT_FALSE(prepareError.has_value());
  EXPECT_EQ(core::async::blockingWait(f.notifier.installDependency(*plan, {})), std::nullopt);
  EXPECT_TRUE(f.state().inspections.value("a").readyForSelection);
  // Still the one load from the beginning: the install patches the state from its own answer and
  // does not fetch the list again.
  EXPECT_EQ(f.gateway.calls.count(QStringLiteral("listSkills")), 1);

  f.gateway.failing = {"installDependency", "prepareDependencyInstall"};
  // A whole copy: the comparison at the end covers skills, inspections, loading flag and error, so
  // neither failure may leave a trace in the state.
  const auto before = f.state();
  EXPECT_TRUE(core::async::blockingWait(f.notifier.installDependency(*plan, {})).has_value());
  EXPECT_TRUE(core::async::blockingWait(f.notifier.prepareDependencyInstall("a", "s")).second.has_value());
  EXPECT_EQ(f.state(), before);
}

TEST(SkillRepoSync, FinishedSyncReloadsAndAStreamClosedWhileRunningFailsPlainly) {
  Skills f;
  auto& sync = f.container.read(skillRepoSyncProvider.notifier());
  // The first answer is already final, so sync must end without opening the progress stream and
  // must reload the skills once.
  f.gateway.syncAnswers = {RepoSyncState{RepoSyncStatus::done, "ok", 12}};
  core::async::blockingWait(sync.sync());
  core::async::drainEvents();
  EXPECT_EQ(f.container.read(skillRepoSyncProvider), (RepoSyncState{RepoSyncStatus::done, "ok", 12}));
  EXPECT_FALSE(f.gateway.calls.contains(QStringLiteral("watchSyncStatus")));
  EXPECT_EQ(f.gateway.calls.count(QStringLiteral("listSkills")), 1);

  // Cleared so that the checks below count only the calls of the following syncs.
  f.gateway.calls.clear();
  f.gateway.syncAnswers = {RepoSyncState{RepoSyncStatus::cloning, "clone", 0}};
  // The stream gives one running event and then closes without a final one.
  f.gateway.streamEvents = {RepoSyncState{RepoSyncStatus::pulling, "pull", 3}};
  core::async::blockingWait(sync.sync());
  core::async::drainEvents();
  // The stream closed on a running sync: it no longer reads as running, and says why.
  EXPECT_EQ(f.container.read(skillRepoSyncProvider).status, RepoSyncStatus::failed);
  EXPECT_TRUE(f.container.read(skillRepoSyncProvider).message.contains(QStringLiteral("不再跟随")));
  // Only a sync that ended as done reloads the skills.
  EXPECT_FALSE(f.gateway.calls.contains(QStringLiteral("listSkills")));

  // The event after done arrives late and must change nothing: the state stays done with 9 skills,
  // and there is one reload.
  f.gateway.streamEvents = {RepoSyncState{RepoSyncStatus::pulling, "pull", 3},
                            RepoSyncState{RepoSyncStatus::done, "done", 9},
                            RepoSyncState{RepoSyncStatus::failed, "late", 0}};
  core::async::blockingWait(sync.sync());
  core::async::drainEvents();
  EXPECT_EQ(f.container.read(skillRepoSyncProvider), (RepoSyncState{RepoSyncStatus::done, "done", 9}));
  EXPECT_EQ(f.gateway.calls.count(QStringLiteral("listSkills")), 1);

  // The failure now comes from the first call, before any stream is opened.
  f.gateway.failing = {"syncSkillRepo"};
  core::async::blockingWait(sync.sync());
  EXPECT_EQ(f.container.read(skillRepoSyncProvider).status, RepoSyncStatus::failed);
  // The count falls from 9 to 0, because the failed state is built anew and not derived from the
  // last one.
  EXPECT_EQ(f.container.read(skillRepoSyncProvider).skillCount, 0);
  // A failed status query is silent.
  core::async::blockingWait(sync.checkStatus());
  EXPECT_EQ(f.container.read(skillRepoSyncProvider).status, RepoSyncStatus::failed);
}

TEST(ToolCatalogue, AFailedLoadKeepsTheToolsUntilTheNextSuccess) {
  testing::FakeToolGateway tools;
  core::state::ProviderContainer container({toolGatewayProvider.overrideWithValue(&tools)});
  auto& notifier = container.read(availableToolsProvider.notifier());
  // The tool without a name is counted as well: the notifier passes the list on as the gateway
  // gives it.
  tools.tools = {ToolInfo{"search", "web"}, ToolInfo{QString(), "nameless"}};
  core::async::blockingWait(notifier.load());
  EXPECT_EQ(container.read(availableToolsProvider).tools.size(), 2);
  tools.failing = {"listAvailableTools"};
  core::async::blockingWait(notifier.load());
  EXPECT_EQ(container.read(availableToolsProvider).tools.size(), 2);
  EXPECT_TRUE(container.read(availableToolsProvider).error.has_value());
  // The next success must clear the error as well as deliver the tools.
  tools.failing.clear();
  core::async::blockingWait(notifier.load());
  EXPECT_FALSE(container.read(availableToolsProvider).error.has_value());
}

// A project selection held in memory. Reads give what is stored; a save of skills is recorded
// first, may then wait for the test, and may be refused before anything is stored. Saves of tool
// ids are recorded and stored at once.
class RecordingSelection final : public ProjectSelectionGateway {
 public:
  bool refuse = false;
  QStringList saved;
  // Holds each list of skills sent, refused ones included, whereas saved has only the last
  // accepted one.
  QList<QStringList> asked;
  QList<QStringList> askedToolIds;
  ProjectSelection stored{.skillIds = {"x"}};
  // Held saves answer when the test completes them, in turn.
  QList<std::shared_ptr<core::async::Completer<>>> holds;
  // A copy: co_return of a member moves it out.
  QCoro::Task<ProjectSelection> readSelection(QString) override {
    auto copy = stored;
    co_return copy;
  }
  QCoro::Task<ProjectSelection> saveSelectedSkills(QString, QStringList ids) override {
    asked.append(ids);
    if (!holds.isEmpty()) {
      // Taken off the list before waiting, so each hold delays a single save and the next save
      // finds the next hold or none.
      auto hold = holds.takeFirst();
      co_await hold->wait();
    }
    // Thrown before the assignments, so a refused save leaves stored and saved as they were.
    if (refuse) throw testing::TestFailure();
    saved = ids;
    stored.skillIds = ids;
    auto copy = stored;
    co_return copy;
  }
  QCoro::Task<ProjectSelection> saveSelectedToolIds(QString, QStringList ids) override {
    askedToolIds.append(ids);
    stored.toolIds = ids;
    auto copy = stored;
    co_return copy;
  }
};

TEST(SelectionChanges, AreWhatTheUserTickedAndUnticked) {
  // The list after has c before a, which shows that a new order alone is neither a tick nor an
  // untick.
  const auto changes = selectionChanges({"a", "b", "c"}, {"c", "d", "a", "e"});
  EXPECT_EQ(changes.ticked, (QStringList{"d", "e"}));
  EXPECT_EQ(changes.unticked, QStringList{"b"});
  // The same changes, tick d and e and untick b, are applied to lists that have moved on since the
  // picker opened.
  const struct {
    QStringList held;
    QStringList expected;
  } cases[] = {
      {{"a", "b", "c"}, {"a", "c", "d", "e"}},
      {{"b", "z", "a"}, {"z", "a", "d", "e"}},  // z chosen elsewhere stays, in its place
      {{"e", "b"}, {"e", "d"}},                 // e ticked elsewhere too: held once
      {{}, {"d", "e"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(changes.appliedTo(c.held), c.expected) << c.held.join(",").toStdString();
    EXPECT_TRUE(changes.heldBy(c.expected));
  }
  // The first list has both ticks but also the unticked b; the second lacks e.
  EXPECT_FALSE(changes.heldBy({"d", "e", "b"}));
  EXPECT_FALSE(changes.heldBy({"d"}));
  EXPECT_TRUE(selectionChanges({"a"}, {"a"}).isEmpty());
  EXPECT_EQ(changes.prefixed("kb/").unticked, QStringList{"kb/b"});
}

TEST(ProjectSkills, ARefusedSaveKeepsTheStoredSelection) {
  RecordingSelection selection;
  core::state::ProviderContainer container({projectSelectionGatewayProvider.overrideWithValue(&selection)});
  selection.refuse = true;
  // The stored list is x, so the store asks for x, a and the gateway throws.
  const auto refused = core::async::blockingWait(updateProjectSelectedSkills(container, "p1", {.ticked = {"a"}}));
  EXPECT_EQ(refused.refusal, core::state::RecordRefusal::failed);
  EXPECT_TRUE(refused.error);
  // The refused a must not stay visible: the store is back at the list the gateway holds.
  EXPECT_EQ(container.read(projectSkillsStoreProvider("p1")).shown(), QStringList{"x"});
  selection.refuse = false;
  // Unticking the last id is an ordinary save of an empty list, and it must go through after the
  // earlier failure.
  const auto cleared = core::async::blockingWait(updateProjectSelectedSkills(container, "p1", {.unticked = {"x"}}));
  EXPECT_TRUE(cleared.saved());
  EXPECT_EQ(cleared.stored, QStringList{});
  EXPECT_TRUE(selection.saved.isEmpty());
}

// A picker confirmed while the save of the one before still runs starts from that selection, and
// its save follows the first: the node agent and the project end with both changes.
TEST(ProjectSkills, ASaveMadeWhileAnotherRunsFollowsItAndTheLastStays) {
  RecordingSelection selection;
  core::state::ProviderContainer container({projectSelectionGatewayProvider.overrideWithValue(&selection)});
  const auto first = std::make_shared<core::async::Completer<>>();
  // Only the first save is held; the second finds no hold and runs through as soon as it is sent.
  selection.holds = {first};
  const auto shown = [&container](const QString& id) { return container.read(projectSkillsStoreProvider(id)).shown(); };
  auto saving = updateProjectSelectedSkills(container, "p1", {.ticked = {"a"}});
  // The change is shown at once, while its save is still waiting.
  EXPECT_EQ(shown("p1"), (QStringList{"x", "a"}));
  // Each project id has its own store, and nothing was read or changed for p2.
  EXPECT_FALSE(shown("p2"));
  // Starts from the shown x, a and not from the stored x: without x and with b it becomes a, b.
  auto next = updateProjectSelectedSkills(container, "p1", {.ticked = {"b"}, .unticked = {"x"}});
  // The second save must not be sent while the first is unanswered.
  EXPECT_EQ(selection.asked.size(), 1);
  EXPECT_EQ(shown("p1"), (QStringList{"a", "b"}));
  first->complete();
  // The first change was overtaken by the second, so its outcome is not the newest, and a caller
  // can tell that its answer is outdated.
  EXPECT_FALSE(core::async::blockingWait(saving).newest);
  const auto last = core::async::blockingWait(next);
  EXPECT_TRUE(last.newest);
  EXPECT_EQ(last.stored, (QStringList{"a", "b"}));
  // When the second save reads the gateway it finds x, a from the first; unticking x and ticking b
  // gives a, b.
  EXPECT_EQ(selection.asked, (QList<QStringList>{{"x", "a"}, {"a", "b"}}));
  EXPECT_EQ(selection.saved, (QStringList{"a", "b"}));
  EXPECT_FALSE(container.read(projectSkillsStoreProvider("p1")).writing);
}

// Another device changes the project's skills (or tool ids) after the store last read them: the
// user's tick or untick is sent on what the node agent holds then, and the other device's choice
// stays. A change that the node agent already holds sends nothing.
TEST(ProjectSkills, AnotherDevicesChoiceStaysUnderTheUsersChange) {
  // In each row the store has read sk-1 and the gateway then holds the list in elsewhere. In the
  // third row sk-1 is gone by then: only the tick of sk-3 is sent, so the id removed elsewhere
  // does not come back.
  const struct {
    const char* name;
    QStringList elsewhere;
    SelectionChanges changes;
    // Absent when no save may be sent.
    std::optional<QStringList> sent;
  } cases[] = {
      {"added sk-2, ticks sk-3", {"sk-1", "sk-2"}, {.ticked = {"sk-3"}}, QStringList{"sk-1", "sk-2", "sk-3"}},
      {"added sk-2, unticks sk-1", {"sk-1", "sk-2"}, {.unticked = {"sk-1"}}, QStringList{"sk-2"}},
      {"removed sk-1, ticks sk-3", {}, {.ticked = {"sk-3"}}, QStringList{"sk-3"}},
      {"ticked sk-3 too", {"sk-1", "sk-3"}, {.ticked = {"sk-3"}}, std::nullopt},
  };
  // Skills and tool ids go through separate but parallel code, so each row runs against both.
  for (const bool tools : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (tools ? " (tool ids)" : " (skills)"));
      RecordingSelection selection;
      selection.stored = {.skillIds = {"sk-1"}, .toolIds = {"sk-1"}};
      core::state::ProviderContainer container({projectSelectionGatewayProvider.overrideWithValue(&selection)});
      // Reads first, so that the store knows sk-1 as its basis before the gateway's list changes.
      if (tools) {
        core::async::blockingWait(container.read(projectToolIdsStoreProvider("p1").notifier()).read());
      } else {
        core::async::blockingWait(container.read(projectSkillsStoreProvider("p1").notifier()).read());
      }
      // Changed directly in the fake, so the store gets no notice and still holds the old list.
      selection.stored = {.skillIds = c.elsewhere, .toolIds = c.elsewhere};
      const auto change = core::async::blockingWait(
          tools ? updateProjectSelectedToolIds(container, "p1", c.changes) : updateProjectSelectedSkills(container, "p1", c.changes));
      // Also true for the row that sends nothing: a change the gateway already holds counts as
      // saved.
      EXPECT_TRUE(change.saved());
      const auto& sent = tools ? selection.askedToolIds : selection.asked;
      if (c.sent) {
        EXPECT_EQ(sent, QList<QStringList>{*c.sent});
      } else {
        EXPECT_TRUE(sent.isEmpty());
      }
      // Without a save, the list chosen elsewhere must remain as it is and also be what the change
      // reports.
      const auto expected = c.sent.value_or(c.elsewhere);
      EXPECT_EQ(tools ? selection.stored.toolIds : selection.stored.skillIds, expected);
      EXPECT_EQ(change.stored, expected);
    }
  }
}

}  // namespace
}  // namespace features::agent
