/*
 * Checks the skill gateway against a fake node agent whose answers are scripted in JSON per
 * method, and against a connector with no agent behind it. Each test sets up its answers first,
 * then runs the gateway's tasks to their end and compares both the converted values and the
 * request bodies the agent recorded. Many scripted answers report success but carry one broken
 * part, so the checks the gateway makes on a reply are covered as well as the conversion. A
 * smaller test covers the rules of the domain types without any agent.
 */
#include "features/agent/data/services/capabilities/skill_grpc_service.h"

#include "core/async/event_loop.h"
#include "core/services/public_failure.h"
#include "features/agent/data/services/capabilities/capability_test_support.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::failureOf;

QString skillMethod(const char* name) { return testing::capabilityMethod("SkillService", name); }

using OnAgent = testing::CapabilityOnFakeAgent<SkillGrpcService>;
using Offline = testing::CapabilityOffline<SkillGrpcService>;

// The 32-byte digest is the accepted one. The 31-byte one is used for a rejected install plan and
// the 16-byte one for a rejected removal plan.
constexpr char kDigest32[] = "MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY=";  // 32 bytes
constexpr char kDigest31[] = "MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZQ==";  // 31 bytes
constexpr char kDigest16[] = "MDEyMzQ1Njc4OWFiY2RlZg==";                      // 16 bytes

// Runs the task to its end and turns the outcome into a number: 0 for success, the failure's own
// code for a CommonPublicFailure, -1 for anything else thrown. Expecting 2000 therefore checks the
// exception type along with the code.
template <class T>
int code(QCoro::Task<T>&& task) {
  try {
    core::async::blockingWait(std::move(task));
  } catch (const core::services::CommonPublicFailure& failure) {
    return failure.code();
  } catch (...) {
    return -1;
  }
  return 0;
}

TEST(SkillModel, ShortDescriptionAndHostInstallability) {
  SkillInfo skill;
  // The two heading lines are dropped and the first two lines of text are trimmed and joined with
  // a space, so "third" is left out.
  skill.content = QStringLiteral("# Title\n\n  first line\n# Second heading\nsecond line\nthird");
  EXPECT_EQ(skill.shortDescription(), "first line second line");
  // Only a '#' in the first column marks a line to drop: the indented "#tag word" stays as text,
  // while "#skip" goes.
  skill.content = QStringLiteral("  #tag word\n#skip\nnext");
  EXPECT_EQ(skill.shortDescription(), "#tag word next");
  skill.description = QStringLiteral("Given");
  EXPECT_EQ(skill.shortDescription(), "Given");
  EXPECT_EQ(SkillInfo().shortDescription(), "");

  // The server id here is three spaces, which counts as no server, so the missing dependency can
  // be installed by the host. Setting "s1" below turns that off.
  SkillDependencyStatus status{SkillDependency{"d", false, SkillMcpDependency{"   ", " market ", "search"}},
                               SkillDependencyState::missing, SkillDependencyReason::mcpServerUnavailable, {}};
  EXPECT_TRUE(status.isHostInstallable());
  std::get<SkillMcpDependency>(status.dependency->requirement).serverId = QStringLiteral("s1");
  EXPECT_FALSE(status.isHostInstallable());

  EXPECT_EQ(skillDependencyStateFromWire(3), SkillDependencyState::incompatible);
  EXPECT_EQ(skillDependencyStateFromWire(4), SkillDependencyState::userInputRequired);
  EXPECT_EQ(skillDependencyReasonFromWire(2), SkillDependencyReason::invalidDeclaration);
  EXPECT_EQ(skillDependencyReasonFromWire(9), SkillDependencyReason::secretRequired);
  // Zero is a runtime kind of its own here and gives python, whereas the category 9 below gives
  // unspecified.
  EXPECT_EQ(skillRuntimeKindFromWire(0), SkillRuntimeKind::python);
  EXPECT_EQ(skillRuntimeKindFromWire(7), SkillRuntimeKind::bun);
  EXPECT_EQ(repoSyncStatusFromWire(1), RepoSyncStatus::idle);
  EXPECT_EQ(repoSyncStatusFromWire(5), RepoSyncStatus::failed);
  EXPECT_EQ(skillCategoryFromWire(9), SkillCategory::unspecified);
}

TEST(SkillGateway, ListsInspectionsAndDependencies) {
  // Of the three dependencies only "s" and "r" name a requirement; "x" has none and is dropped
  // from the converted skill, which leaves two.
  OnAgent f({{skillMethod("ListSkills"),
              R"([{"response": {"success": true, "skills": [{"skillId": "a", "tokenEstimate": 120, "category": 4,
                   "dependencies": [{"dependencyId": "x"}, {"dependencyId": "s", "secret": {"key": "K", "environmentName": "E",
                                    "scriptRelativePath": "run.py"}}, {"dependencyId": "r", "runtime": {"kind": 2}}]}]}}])"},
             {skillMethod("InspectSkillDependencies"),
              R"([{"response": {"success": true, "inspections": [
                  {"skillId": "a", "readyForSelection": false, "statuses": [{"state": 2}]},
                  {"skillId": "a", "readyForSelection": true, "requiredAccesses": [{}],
                   "statuses": [{"state": 4, "reason": 9, "resolvedConsumerSha256": "MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY=",
                                 "dependency": {"dependencyId": "s", "secret": {"key": "K"}}},
                                {"state": 1, "dependency": {"dependencyId": "n"}}]}]}}])"}});
  auto& g = *f.capability;
  const auto skills = core::async::blockingWait(g.listSkills());
  ASSERT_EQ(skills.size(), 1);
  EXPECT_EQ(skills[0].category, SkillCategory::coding);
  ASSERT_EQ(skills[0].dependencies.size(), 2);
  EXPECT_EQ(skills[0].dependencies[0].secret()->scriptRelativePath, "run.py");
  EXPECT_EQ(std::get<SkillRuntimeDependency>(skills[0].dependencies[1].requirement).kind, SkillRuntimeKind::node);

  // With nothing to inspect the gateway answers by itself, so the agent must not have recorded a
  // request.
  EXPECT_TRUE(core::async::blockingWait(g.inspectSkillDependencies({})).isEmpty());
  EXPECT_TRUE(f.bodies(skillMethod("InspectSkillDependencies")).empty());
  // "gone" is sent to the agent like "a", but the agent says nothing about it, so the result has
  // one entry and not an empty inspection for the second id.
  const auto inspections = core::async::blockingWait(g.inspectSkillDependencies({"a", "gone"}));
  ASSERT_EQ(inspections.size(), 1);
  const auto& a = inspections.value("a");
  EXPECT_TRUE(a.readyForSelection);
  ASSERT_EQ(a.statuses.size(), 2);
  EXPECT_TRUE(a.statuses[0].awaitsSecretInput());
  // A status whose dependency names no requirement is kept, but without the dependency, so the
  // count of statuses still matches the reply.
  EXPECT_FALSE(a.statuses[1].dependency.has_value());
  EXPECT_EQ(a.requiredAccesses.size(), 1);
  EXPECT_EQ(f.bodies(skillMethod("InspectSkillDependencies")).at(0).value("skillIds").toArray().size(), 2);

  // The availability check comes before the shortcut for an empty list: the same call that needs
  // no request above still fails here.
  Offline offline;
  EXPECT_EQ(failureOf(offline.capability->inspectSkillDependencies({})), "gRPC service unavailable");
}

TEST(SkillGateway, InstallPlansAreCheckedBeforeUse) {
  // The match on the dependency id lets one script hold a different answer for each call. The last
  // placeholder takes the nested server plan with its leading comma, or nothing at all.
  const QString plan = QStringLiteral(
      R"({"match": {"request": {"dependencyId": "%1"}}, "response": {"success": true, "plan": {"skillId": "a",
          "dependencyId": "%1", "dependencyDigest": "%2", "kind": %3 %4}}})");
  const QString mcpPlan = QStringLiteral(R"(, "mcpServerPlan": {"marketId": "m", "targetOs": "linux", "planDigest": "AAEC"})");
  // One sound plan and three that each differ in a single point: a digest one byte short, a kind
  // of 0, and no nested server plan.
  OnAgent f({{skillMethod("PrepareSkillDependencyInstall"),
              QStringLiteral("[%1, %2, %3, %4]")
                  .arg(plan.arg("good", kDigest32, "1", mcpPlan), plan.arg("short", kDigest31, "1", mcpPlan),
                       plan.arg("kind", kDigest32, "0", mcpPlan), plan.arg("nomcp", kDigest32, "1", ""))},
             {skillMethod("InstallSkillDependency"),
              R"([{"match": {"request": {"dependencyId": "good"}}, "response": {"success": true, "inspection": {"skillId": "a", "readyForSelection": true}}},
                  {"response": {"success": true}}])"}});
  auto& g = *f.capability;
  const auto good = core::async::blockingWait(g.prepareDependencyInstall("a", "good"));
  EXPECT_EQ(good.dependencyDigest.size(), 32);
  EXPECT_EQ(good.mcpServerPlan.marketId, "m");
  EXPECT_EQ(failureOf(g.prepareDependencyInstall("a", "short")), "Invalid Skill dependency install plan");
  EXPECT_EQ(failureOf(g.prepareDependencyInstall("a", "kind")), "Invalid Skill dependency install plan");
  // The missing nested plan is told apart by its code, not by the message the two cases above
  // share.
  EXPECT_EQ(code(g.prepareDependencyInstall("a", "nomcp")), 2000);

  // The request must return the plan's digest and target system as the agent gave them, and the
  // gateway itself adds the user's approval.
  const auto installed = core::async::blockingWait(g.installDependency(good, {{"K", "v"}}));
  EXPECT_TRUE(installed.inspection.readyForSelection);
  const auto sent = f.bodies(skillMethod("InstallSkillDependency")).at(0);
  EXPECT_EQ(sent.value("mcpPlanDigest").toString(), "AAEC");
  EXPECT_EQ(sent.value("targetOs").toString(), "linux");
  EXPECT_TRUE(sent.value("userApproved").toBool());
  EXPECT_EQ(sent.value("secrets").toArray().size(), 1);
  // The changed id no longer matches the first scripted answer, so the second one is served. It
  // reports success without an inspection, and that must count as a failure.
  auto other = good;
  other.dependencyId = QStringLiteral("other");
  EXPECT_EQ(code(g.installDependency(other, {})), 2000);
}

TEST(SkillGateway, RemovalImpactsAndSync) {
  // The requested and the answered server id are separate placeholders, so that an answer about a
  // different server can be scripted.
  const QString answer = QStringLiteral(
      R"({"match": {"request": {"serverId": "%1"}}, "response": {"success": true, "plan": {"serverId": "%2",
          "impactDigest": "%3", "impacts": [%4]}}})");
  const QString impact = QStringLiteral(
      R"({"skillId": "a", "skillTitle": "A", "dependencyId": "d", "toolName": "%1", "bindingKind": %2, "required": true})");
  // After the sound answer come four that fail in one way each: a foreign server id, a short
  // digest, a tool name of one space, and a binding kind of 0.
  OnAgent f({{skillMethod("AnalyzeMCPServerRemoval"),
              QStringLiteral("[%1, %2, %3, %4, %5]")
                  .arg(answer.arg("ok", "ok", kDigest32, impact.arg("search", "1")),
                       answer.arg("other", "someone-else", kDigest32, ""), answer.arg("short", "short", kDigest16, ""),
                       answer.arg("blank", "blank", kDigest32, impact.arg(" ", "2")),
                       answer.arg("unbound", "unbound", kDigest32, impact.arg("search", "0")))},
             {skillMethod("SyncSkillRepo"),
              R"([{"response": {"success": false, "status": "SYNC_STATUS_FAILED", "message": "git clone failed", "skillCount": 0}}])"},
             {skillMethod("WatchSyncStatus"),
              R"([{"stream": [{"message": {"status": "SYNC_STATUS_PULLING", "skillCount": 1}},
                             {"message": {"status": "SYNC_STATUS_DONE", "message": "ok", "skillCount": 5}}]}])"}});
  auto& g = *f.capability;
  const auto plan = core::async::blockingWait(g.analyzeMCPServerRemoval("ok"));
  EXPECT_EQ(plan.impactDigest.size(), 32);
  EXPECT_EQ(plan.impacts.at(0), (SkillMCPRemovalImpact{"a", "A", "d", true, "search"}));
  EXPECT_EQ(code(g.analyzeMCPServerRemoval("other")), 2000);
  EXPECT_EQ(code(g.analyzeMCPServerRemoval("short")), 2000);
  EXPECT_EQ(failureOf(g.analyzeMCPServerRemoval("blank")), "MCP removal impact is incomplete");
  EXPECT_EQ(failureOf(g.analyzeMCPServerRemoval("unbound")), "MCP removal impact binding is unspecified");
  // A blank server id is refused before anything is sent. The count of five requests below, one
  // for each earlier call, confirms it.
  EXPECT_EQ(failureOf(g.analyzeMCPServerRemoval("   ")), "must not be empty");
  EXPECT_TRUE(f.bodies(skillMethod("AnalyzeMCPServerRemoval")).size() == 5U);

  // An unsuccessful sync is a state to show, not an exception: the status, message and count
  // arrive as a normal value.
  EXPECT_EQ(core::async::blockingWait(g.syncSkillRepo(true)),
            (RepoSyncState{RepoSyncStatus::failed, "git clone failed", 0}));
  EXPECT_TRUE(f.bodies(skillMethod("SyncSkillRepo")).at(0).value("force").toBool());

  // Both variables are declared before the subscription whose callbacks write to them, so they
  // outlive it.
  QList<RepoSyncState> events;
  bool ended = false;
  const auto subscription = g.watchSyncStatus().listen([&](const RepoSyncState& s) { events.append(s); }, {},
                                                       [&] { ended = true; });
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return ended; }));
  EXPECT_EQ(events, (QList<RepoSyncState>{{RepoSyncStatus::pulling, "", 1}, {RepoSyncStatus::done, "ok", 5}}));
  // The tolerance of 2 seconds allows for the time that passes between setting the deadline and
  // reading it.
  EXPECT_NEAR(f.deadlineSeconds(skillMethod("WatchSyncStatus")), 300.0, 2.0);

  Offline offline;
  bool offlineEnded = false;
  // Without an agent the stream still has to end, or a listener would wait for it without limit.
  const auto none = offline.capability->watchSyncStatus().listen([](const RepoSyncState&) {}, {},
                                                                  [&] { offlineEnded = true; });
  core::async::drainEvents();
  EXPECT_TRUE(offlineEnded);
}

}  // namespace
}  // namespace features::agent
