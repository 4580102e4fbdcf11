/*
 * Runs gateway operations against a fake node agent and checks both ends: what the caller gets
 * back or catches, and what the agent's journal says was sent. A test hands GatewayOnFakeAgent
 * JSON rules for the method paths it needs, waits on the gateway's task with blockingWait or
 * failureOf, then reads request bodies, deadlines or counts. Fixtures are built inside a test or
 * block, so journals don't mix between cases. Within one fixture the journal keeps growing, so the
 * order of calls decides which index a request has. The case without a channel uses a bare
 * connector and no agent.
 */
#include "features/agent/data/services/runtime/llm_test_support.h"

#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "protocol/llm/wire_bytes.h"

#include <QUuid>

#include <algorithm>
#include <functional>

namespace features::agent {
namespace {

using core::connection::testing::LogCapture;
using testing::GatewayOnFakeAgent;
using testing::failureOf;
using testing::threadMethod;

// The same path serves twice: as the key of a scenario's rules and as the filter when the journal
// is read back.
const QString kListThreads = threadMethod("ListThreads");
const QString kUpdateThread = threadMethod("UpdateThread");

// One scenario rule: a request carrying token is answered with threads and the token next. threads
// is a comma-separated run of JSON objects without brackets, and the arguments are pasted in
// unescaped, so they must already be valid inside JSON.
QString page(const QString& token, const QString& threads, const QString& next) {
  return QStringLiteral(R"({"match": {"request": {"pageToken": "%1"}}, "response": {"success": true, "threads": [%2], "nextPageToken": "%3"}})")
      .arg(token, threads, next);
}

// t1 comes back on the second page with the same contents, which is harmless: it stays once, at
// its first position. The listing follows "" to "p2" and stops at the empty token, hence two
// requests.
TEST(ThreadListing, PagesUntilAnEmptyTokenAndKeepsEachThreadOnce) {
  GatewayOnFakeAgent f({{kListThreads,
                         QStringLiteral("[%1, %2]").arg(
                             page(QString(), R"({"threadId": "t1", "kind": "THREAD_KIND_USER"}, {"threadId": "t2", "kind": "THREAD_KIND_AGENT"})", "p2"),
                             page(QStringLiteral("p2"),
                                  R"({"threadId": "t1", "kind": "THREAD_KIND_USER"}, {"threadId": "t3", "kind": "THREAD_KIND_USER", "parentThreadId": "t1"}, {"threadId": "t4", "kind": "THREAD_KIND_USER"})",
                                  ""))}});
  const auto all = core::async::blockingWait(f.gateway->listProjectThreads(QStringLiteral("p")));
  QStringList ids;
  for (const auto& t : all) {
    ids.append(QString::fromStdString(t.thread_id()));
  }
  EXPECT_EQ(ids, (QStringList{"t1", "t2", "t3", "t4"}));
  const auto bodies = f.bodies(kListThreads);
  ASSERT_EQ(bodies.size(), 2U);
  EXPECT_EQ(bodies[0].value("pageSize").toInt(), 100);
  // The JSON form omits a field left at its default, so absence shows that archived threads were
  // not asked for.
  EXPECT_FALSE(bodies[0].contains("includeArchived"));
  // The tolerance allows for time that passes before the agent notes the remaining deadline.
  EXPECT_NEAR(f.deadlineSeconds(kListThreads), 15.0, 1.0);

  // The same four threads are now narrowed to roots of the user: t2 drops out by its kind and t3
  // by its parent, which leaves t1 and t4.
  const auto roots = core::async::blockingWait(f.gateway->listUserThreads(QStringLiteral("p")));
  ASSERT_EQ(roots.size(), 2);
  EXPECT_EQ(roots[0].thread_id(), "t1");
  EXPECT_EQ(roots[1].thread_id(), "t4");
  // back() takes the newest request, which belongs to this second listing; the earlier bodies come
  // from the first.
  EXPECT_EQ(f.bodies(kListThreads).back().value("lifecycleFilter").toString(), "THREAD_LIFECYCLE_FILTER_ACTIVE");
}

TEST(ThreadListing, RepeatedOrBlankTokensAndConflictingSnapshotsFailTheWholeListing) {
  {
    // A blank token trims to the first page's: more is promised that nothing can ask for.
    GatewayOnFakeAgent f({{kListThreads, QStringLiteral("[%1]").arg(page(QString(), R"({"threadId": "t1"})", "  "))}});
    // failureOf gives the message in place of a result, so the t1 already received is not handed
    // out as a partial list.
    EXPECT_EQ(failureOf(f.gateway->listProjectThreads(QStringLiteral("p"))), "listThreads returned a blank page token");
    EXPECT_EQ(f.agent.requests(kListThreads).size(), 1U);
  }
  {
    // " a " trims to "a", which was already used for the second page. Tokens are thus compared in
    // trimmed form; comparing the raw text would miss the loop.
    GatewayOnFakeAgent f({{kListThreads, QStringLiteral("[%1, %2]").arg(
                                             page(QString(), R"({"threadId": "t1"})", "a"),
                                             page(QStringLiteral("a"), R"({"threadId": "t2"})", " a "))}});
    EXPECT_EQ(failureOf(f.gateway->listProjectThreads(QStringLiteral("p"))),
              "listThreads returned a repeated page token");
  }
  {
    // Unlike the harmless repeat in the test before, t1 here has the title A on one page and B on
    // the next, and neither can be preferred.
    GatewayOnFakeAgent f({{kListThreads, QStringLiteral("[%1, %2]").arg(
                                             page(QString(), R"({"threadId": "t1", "title": "A"})", "a"),
                                             page(QStringLiteral("a"), R"({"threadId": "t1", "title": "B"})", ""))}});
    EXPECT_EQ(failureOf(f.gateway->listProjectThreads(QStringLiteral("p"))),
              "listThreads returned conflicting snapshots for one thread");
  }
}

// The configured permission profiles a thread may take: a node agent that names a page again, or
// one after another without end, fails the listing after as many requests as it named new pages.
TEST(PermissionProfileListing, ARepeatedOrEndlessTokenFailsTheListingPlainly) {
  const QString method = QStringLiteral("/vantrel.facade.llm.PermissionProfileService/ListConfiguredPermissionProfiles");
  // The token also goes into the profile id, so the pages differ in content: "" yields "p-" and
  // "a" yields "p-a". A failure in the looping cases therefore comes from the token, not from
  // equal profiles.
  const auto profilesPage = [](const QString& token, const QString& next) {
    return QStringLiteral(
               R"({"match": {"request": {"pageToken": "%1"}}, "response": {"success": true, "profiles": [{"profileId": "p-%1"}], "nextPageToken": "%2"}})")
        .arg(token, next);
  };
  {
    // Page "a" names itself as the next one. The first request has no token and the second carries
    // "a"; the third is never sent.
    GatewayOnFakeAgent f({{method, QStringLiteral("[%1, %2]").arg(profilesPage(QString(), "a"), profilesPage("a", "a"))}});
    EXPECT_EQ(failureOf(f.gateway->listConfiguredPermissionProfiles()),
              "listConfiguredPermissionProfiles returned a repeated page token");
    EXPECT_EQ(f.agent.requests(method).size(), 2U);
  }
  {
    // A loop of two pages, "" to a to b and back to a. Checking against the previous token alone
    // would not catch it, so this case holds the gateway to remembering the earlier ones.
    GatewayOnFakeAgent f({{method, QStringLiteral("[%1, %2, %3]")
                                       .arg(profilesPage(QString(), "a"), profilesPage("a", "b"), profilesPage("b", "a"))}});
    EXPECT_EQ(failureOf(f.gateway->listConfiguredPermissionProfiles()),
              "listConfiguredPermissionProfiles returned a repeated page token");
    EXPECT_EQ(f.agent.requests(method).size(), 3U);
  }
  {
    // The counterpart that ends properly: the pages "" and "a" give one profile each, so two in
    // total.
    GatewayOnFakeAgent f({{method, QStringLiteral("[%1, %2]").arg(profilesPage(QString(), "a"), profilesPage("a", ""))}});
    EXPECT_EQ(core::async::blockingWait(f.gateway->listConfiguredPermissionProfiles()).size(), 2);
  }
}

TEST(ThreadOperations, InputChecksSendNothing) {
  GatewayOnFakeAgent f({});
  auto& g = *f.gateway;
  // Three ways for a profile reference to name nothing: no member set, the built-in member set to
  // its unspecified value, and a configured id of blanks. The gateway has to refuse them alike.
  llm_pb::AgentPermissionProfileRef none;
  llm_pb::AgentPermissionProfileRef unspecified;
  unspecified.set_built_in(llm_pb::AGENT_BUILT_IN_PERMISSION_PROFILE_UNSPECIFIED);
  llm_pb::AgentPermissionProfileRef blankId;
  blankId.set_configured_profile_id("  ");
  // run is a closure so that a gateway call starts inside the loop, next to the message it is
  // compared with.
  struct Case {
    std::string message;
    std::function<std::string()> run;
  };
  // The rename rows show the pattern. Version 0 is refused with a good id and title; with version
  // 3 the blank title and then the blank id are what fails. The messages are compared in full, so
  // a change of wording in the gateway has to be made here too.
  const std::vector<Case> cases = {
      {"invalid Thread rename", [&] { return failureOf(g.renameThread("t", 0, "x")); }},
      {"invalid Thread rename", [&] { return failureOf(g.renameThread("t", 3, "  ")); }},
      {"invalid Thread rename", [&] { return failureOf(g.renameThread(" ", 3, "x")); }},
      {"invalid Thread permission profile mutation", [&] { return failureOf(g.setThreadPermissionProfile("t", 1, none)); }},
      {"invalid Thread permission profile mutation",
       [&] { return failureOf(g.setThreadPermissionProfile("t", 1, unspecified)); }},
      {"invalid Thread permission profile mutation",
       [&] { return failureOf(g.setThreadPermissionProfile("t", 1, blankId)); }},
      {"invalid Thread tool approval policy mutation",
       [&] { return failureOf(g.setThreadToolApprovalPolicy("t", 1, llm_pb::THREAD_TOOL_APPROVAL_POLICY_UNSPECIFIED)); }},
      {"invalid Thread memory mode mutation",
       [&] { return failureOf(g.setThreadMemoryMode("t", 1, llm_pb::THREAD_MEMORY_MODE_UNSPECIFIED)); }},
      {"invalid Thread lifecycle mutation",
       [&] { return failureOf(g.mutateThreadLifecycle({llm_pb::THREAD_LIFECYCLE_ACTION_ARCHIVE, 1, " ", "t"})); }},
      {"invalid Thread fork request", [&] { return failureOf(g.forkThread({"r", "t", "", "title"})); }},
      {"invalid checkpoint restore preview request",
       [&] { return failureOf(g.previewThreadCheckpointRestore("", "t")); }},
      {"invalid checkpoint restore request", [&] { return failureOf(g.restoreThreadCheckpoint({"c", -1, 2, "r", "t"})); }},
      {"invalid checkpoint restore request", [&] { return failureOf(g.restoreThreadCheckpoint({"c", 0, 0, "r", "t"})); }},
      {"invalid checkpoint retry request", [&] { return failureOf(g.retryThreadCheckpoint({0, "c", "r", "t"})); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.run(), c.message);
  }
  // The connector may have made requests of its own while connecting, so the journal need not be
  // empty; it must just hold no call under the facade's package.
  for (const auto& request : f.agent.requests()) {
    EXPECT_FALSE(request.value("method").toString().startsWith("/vantrel.facade.llm")) << request.value("method").toString().toStdString();
  }
}

TEST(ThreadOperations, RequestsAreTrimmedAndCarryTheirDeadlines) {
  // The version is written as a string because the JSON form of protobuf carries 64-bit integers
  // that way; the expectedVersion check below reads a string for the same reason.
  const QString ok = QStringLiteral(R"([{"response": {"success": true, "thread": {"threadId": "t", "version": "4"}}}])");
  GatewayOnFakeAgent f({{kUpdateThread, ok},
                        {threadMethod("CompactThread"), R"([{"response": {"success": true, "checkpoint": {"checkpointId": "c"}}}])"},
                        {threadMethod("ForkThread"), ok}});
  const auto renamed = core::async::blockingWait(f.gateway->renameThread(" t ", 3, " New "));
  EXPECT_EQ(renamed.version(), 4);
  const auto update = f.bodies(kUpdateThread).front();
  EXPECT_EQ(update.value("threadId").toString(), "t");
  EXPECT_EQ(update.value("title").toString(), "New");
  EXPECT_EQ(update.value("expectedVersion").toString(), "3");
  // The caller gives renameThread no request id, so the gateway must make one. fromString yields a
  // null id for text that is no UUID, which covers a missing field as well.
  EXPECT_FALSE(QUuid::fromString(update.value("requestId").toString()).isNull());

  // A request id of blanks counts as none and is replaced by a random UUID, while " r-1 " is kept
  // and trimmed. The two calls are read back below as entries 0 and 1, in this order.
  core::async::blockingWait(f.gateway->compactThread(2, "t", "   "));
  core::async::blockingWait(f.gateway->compactThread(2, "t", " r-1 "));
  const auto compacts = f.bodies(threadMethod("CompactThread"));
  EXPECT_EQ(QUuid::fromString(compacts[0].value("requestId").toString()).version(), QUuid::Random);
  EXPECT_EQ(compacts[1].value("requestId").toString(), "r-1");
  EXPECT_NEAR(f.deadlineSeconds(threadMethod("CompactThread")), 120.0, 2.0);

  core::async::blockingWait(f.gateway->forkThread({" r ", " t ", " m ", " "}));
  const auto fork = f.bodies(threadMethod("ForkThread")).front();
  EXPECT_EQ(fork.value("sourceThreadId").toString(), "t");
  EXPECT_EQ(fork.value("throughMessageId").toString(), "m");
  // The title was a single blank. It is optional, so the fork goes ahead and the field is left
  // out, whereas a blank message id makes the gateway refuse the fork.
  EXPECT_FALSE(fork.contains("title"));
  EXPECT_NEAR(f.deadlineSeconds(threadMethod("ForkThread")), 30.0, 1.0);
}

TEST(ThreadOperations, ResponseRules) {
  // The scenario pairs the success flag with the payload in uneven ways to show which of them an
  // operation goes by. The purge rule with "times": 1 answers the first call, and the one after it
  // takes over from the second.
  GatewayOnFakeAgent f({
      {kUpdateThread, R"([{"response": {"success": true}}])"},
      {threadMethod("PurgeThread"), R"([{"times": 1, "response": {"success": false, "result": {"threadId": "t", "purgedThreadCount": 1}}}, {"response": {"success": true}}])"},
      {threadMethod("ListThreadTree"), R"([{"response": {"success": true}}])"},
      {threadMethod("ListThreadMessages"), R"([{"response": {"success": false, "nextPageToken": "n"}}])"},
  });
  // Caught by hand because the code is checked as well as the type. The response claims success
  // but has no thread, and a rename without its thread counts as a failure.
  try {
    core::async::blockingWait(f.gateway->renameThread("t", 1, "x"));
    FAIL() << "no failure";
  } catch (const core::services::CommonPublicFailure& failure) {
    EXPECT_EQ(failure.code(), 2000);
  }
  // Here the result decides, not the flag: success false with a result is returned to the caller,
  // and success true without one throws on the second call.
  const auto purged = core::async::blockingWait(f.gateway->purgeThread({1, "r", llm_pb::THREAD_PURGE_SCOPE_SUBTREE, "t"}));
  EXPECT_EQ(purged.purged_thread_count(), 1);
  EXPECT_THROW(core::async::blockingWait(f.gateway->purgeThread({1, "r", llm_pb::THREAD_PURGE_SCOPE_SUBTREE, "t"})),
               core::services::CommonPublicFailure);
  // A tree without threads is a valid answer, not a missing payload.
  EXPECT_TRUE(core::async::blockingWait(f.gateway->listThreadTree("p")).isEmpty());
  // The message page is passed on as it came, even with success false, and the caller still gets
  // its token.
  EXPECT_EQ(core::async::blockingWait(f.gateway->listMessages("t")).next_page_token(), "n");
  EXPECT_TRUE(f.hasDeadline(threadMethod("ListThreadMessages")));
  EXPECT_EQ(f.bodies(threadMethod("ListThreadMessages")).front().value("pageSize").toInt(), 100);
}

// The agent answers both methods with the same UNAVAILABLE, so a difference in what the caller
// catches comes from the gateway. Clearing messages logs the code and throws the public failure;
// renaming lets the status error through, with 14, the gRPC number of UNAVAILABLE.
TEST(ThreadOperations, TransportFailuresAreMappedOnlyWhereLogged) {
  GatewayOnFakeAgent f({{threadMethod("ClearThreadMessages"), R"([{"error": {"code": "UNAVAILABLE"}}])"},
                        {kUpdateThread, R"([{"error": {"code": "UNAVAILABLE"}}])"}});
  // Has to exist before the call, since it can hold only lines written while it is there.
  LogCapture log;
  EXPECT_THROW(core::async::blockingWait(f.gateway->clearThreadMessages(1, "r", "t")), core::services::GrpcPublicFailure);
  EXPECT_EQ(log.containing(QStringLiteral("[LLMGrpc] - clearThreadMessages 失败: code=UNAVAILABLE")).size(), 1);
  try {
    core::async::blockingWait(f.gateway->renameThread("t", 1, "x"));
    FAIL() << "no failure";
  } catch (const core::services::GrpcStatusError& error) {
    EXPECT_EQ(error.code(), 14);
  }
  // The caller passes no confirmation; the gateway sets the flag itself.
  EXPECT_TRUE(f.bodies(threadMethod("ClearThreadMessages")).front().value("confirmed").toBool());
}

// The connector points at a directory that doesn't exist and is never initialized. Building the
// gateway on it still works; the state error appears when an operation is awaited.
TEST(LLMGrpcService, WithoutAChannelEveryOperationFailsWithTheStateError) {
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn("/nonexistent"));
  LLMGrpcService gateway(connector);
  EXPECT_EQ(failureOf(gateway.listThreadTree("p")), "NodeAgentConnector 未初始化，请先调用 initialize()");
  EXPECT_FALSE(gateway.isInitialized());
}

// The gateway is built once and must not hold on to the first port: after the agent moves and the
// connector reconnects, the same object has to reach the new one.
TEST(LLMGrpcService, FollowsTheNodeAgentToItsNewPort) {
  const QString tree = QStringLiteral(R"([{"response": {"success": true, "threads": [{"threadId": "t"}]}}])");
  GatewayOnFakeAgent f({{threadMethod("ListThreadTree"), tree}});
  EXPECT_EQ(core::async::blockingWait(f.gateway->listThreadTree("p")).size(), 1);
  const int newPort = core::connection::testing::FakeNodeAgentProcess::closedPort();
  // The port is spliced in by text, ahead of the "methods" key, which gives "port": N, "methods":
  // {...}. This relies on that quoted word appearing once in the scenario, as replace changes each
  // occurrence.
  ASSERT_TRUE(f.agent.reload(testing::scenarioOf({{threadMethod("ListThreadTree"), tree}})
                                 .replace(QStringLiteral("\"methods\""),
                                          QStringLiteral("\"port\": %1, \"methods\"").arg(newPort))));
  // The reconnect must come between the reload and the next call, as it is what makes the
  // connector look for the agent again.
  ASSERT_TRUE(core::async::blockingWait(f.connector->reconnect()));
  EXPECT_EQ(core::async::blockingWait(f.gateway->listThreadTree("p")).size(), 1);
  // The journal outlasts the move, so the count takes in the call before it and the call after it.
  EXPECT_EQ(f.agent.requests(threadMethod("ListThreadTree")).size(), 2U);
}

}  // namespace
}  // namespace features::agent
