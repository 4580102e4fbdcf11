/*
 * Runs the gRPC chat session gateways against a fake agent that answers from scripted JSON. Each
 * test builds the fake with a script per method, puts the services on top of its gateway, makes
 * calls, and checks both the mapped domain values and what the fake recorded, such as request
 * bodies and deadlines. The first test goes through the message list provider, the second calls
 * the gateways directly, and the last uses the run service alone. Every script has to be in place
 * before the first call, because it is passed to the fake's constructor.
 */
#include "features/agent/data/services/session/chat_session_grpc_gateways.h"

#include "features/agent/data/services/runtime/llm_goal_service.h"
#include "features/agent/data/services/runtime/llm_rpc_support.h"
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "features/agent/data/services/runtime/llm_test_support.h"
#include "features/agent/domain/session/message_list.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::GatewayOnFakeAgent;
using testing::threadMethod;

// Five stored messages of which three reach the timeline. m2 is dropped for its tool role and m3
// because reasoning alone does not count as something to show. m4 has no content but stays because
// its status is an error, and m5 stays with its tool call markup stripped. The entry with a match
// answers thread "gone"; the other one serves t1.
const char* kHistory = R"([
{"match": {"request": {"threadId": "gone"}}, "response": {"success": false, "error": {"code": "ERROR_CODE_NOT_FOUND"}}},
{"response": {"success": true, "messages": [
  {"messageId": "m1", "role": "MESSAGE_ROLE_USER", "content": "hi", "status": "CHAT_MESSAGE_STATUS_COMPLETED",
   "attachments": [{"name": "a.pdf"}]},
  {"messageId": "m2", "role": "MESSAGE_ROLE_TOOL", "content": "tool output"},
  {"messageId": "m3", "role": "MESSAGE_ROLE_ASSISTANT", "reasoningContent": "thinking only",
   "status": "CHAT_MESSAGE_STATUS_COMPLETED"},
  {"messageId": "m4", "role": "MESSAGE_ROLE_ASSISTANT", "status": "CHAT_MESSAGE_STATUS_ERROR"},
  {"messageId": "m5", "role": "MESSAGE_ROLE_ASSISTANT", "content": "answer <tool_calls>x</tool_calls>",
   "totalTokens": 9, "promptTokens": 4, "completionTokens": 5, "rating": 1}
], "nextPageToken": ""}}])";

// The message list over the real gateway and the fake node agent.
TEST(ChatSessionOnFakeAgent, ThreadHistoryIsLoadedAndMappedForTheTimeline) {
  // Locals are destroyed in reverse order, so the session goes first, then the services, and last
  // the fake whose gateway they all use.
  GatewayOnFakeAgent fake({{threadMethod("ListThreadMessages"), kHistory}});
  LLMRunService runs(*fake.gateway);
  LLMGoalService goals(*fake.gateway);
  testing::ChatSession session({chatSessionGatewaysProvider.overrideWithValue(
      makeGrpcChatSessionGateways(*fake.gateway, runs, goals))});
  session.open("p1", "t1");
  const QList<ChatMessage> shown = core::async::blockingWait(session.container.read(messageListProvider.future()));
  ASSERT_EQ(shown.size(), 3);
  EXPECT_EQ(shown[0].id, "m1");
  EXPECT_EQ(shown[0].attachmentNames, QStringList{"a.pdf"});
  EXPECT_EQ(shown[1].id, "m4");
  EXPECT_EQ(shown[1].status, MessageStatus::error);
  // m4 has no failure in the script, so this one is a fallback filled in on the client.
  ASSERT_TRUE(shown[1].failure);
  EXPECT_EQ(shown[1].failure->code, 2000);
  EXPECT_EQ(shown[2].content, "answer");
  ASSERT_TRUE(shown[2].usage);
  EXPECT_EQ(shown[2].usage->totalTokens, 9);
  EXPECT_EQ(shown[2].rating, 1);
  const auto bodies = fake.bodies(threadMethod("ListThreadMessages"));
  // The empty nextPageToken ends the history, so a single request is expected.
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0].value("threadId").toString(), "t1");

  // An unsuccessful page fails the list.
  session.open("p1", "gone");
  QElapsedTimer waited;
  waited.start();
  // The load needs the event loop to make progress, so each pass handles events for up to 50 ms.
  // The 10 second limit keeps a missing error from hanging the test; the check after the loop then
  // fails instead.
  while (!session.container.read(messageListProvider).hasError() && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  EXPECT_TRUE(session.container.read(messageListProvider).hasError());
}

// The response is unsuccessful but still carries a report. deletedItems is a string because
// protobuf JSON writes 64-bit integers that way.
const char* kPurge = R"([{"response": {"success": false, "report": {"projectId": "p1",
  "status": "PROJECT_PURGE_STATUS_PARTIAL", "retryRequired": true,
  "resources": [{"kind": "PROJECT_PURGE_RESOURCE_KIND_DATABASE_RECORDS", "outcome": "PROJECT_PURGE_RESOURCE_OUTCOME_DELETED",
                 "deletedItems": "14"},
                {"kind": "PROJECT_PURGE_RESOURCE_KIND_MANAGED_ATTACHMENTS",
                 "outcome": "PROJECT_PURGE_RESOURCE_OUTCOME_FAILED_RETRYABLE"}],
  "blockers": [{"kind": "PROJECT_PURGE_BLOCKER_KIND_ACTIVE_RUN", "count": 2}]}}}])";
const char* kRenamed = R"([{"response": {"success": true, "project": {"projectId": "p1", "title": "New"}}}])";
const char* kThreads = R"([{"response": {"success": true, "threads": [
  {"threadId": "t1", "projectId": "p1", "kind": "THREAD_KIND_USER", "status": "THREAD_STATUS_WAITING_USER",
   "unreadCollaborationCount": 3, "lifecycleState": "THREAD_LIFECYCLE_STATE_ACTIVE", "version": "2"}]}}])";

// What the sidebar reads of a purge report and a thread, and the deadlines of the project calls
// that would otherwise leave its screens waiting for a hung node agent.
TEST(ChatSessionOnFakeAgent, PurgeReportAndThreadCarryWhatTheSidebarShows) {
  GatewayOnFakeAgent fake({{testing::projectMethod("DeleteProject"), kPurge},
                           {testing::projectMethod("UpdateProject"), kRenamed},
                           {threadMethod("ListThreads"), kThreads}});
  LLMRunService runs(*fake.gateway);
  LLMGoalService goals(*fake.gateway);
  const auto gateways = makeGrpcChatSessionGateways(*fake.gateway, runs, goals);
  // A partial purge comes back as a value, not as an exception, although success is false: the
  // caller needs the report to show what is left and whether to retry.
  const auto report = core::async::blockingWait(
      gateways.projects->deleteProject("p1", "req-1", ProjectWorkspaceDisposition::keep));
  EXPECT_EQ(report.status, ProjectPurgeStatus::partial);
  EXPECT_TRUE(report.retryRequired);
  ASSERT_EQ(report.resources.size(), 2);
  // Kinds and outcomes are kept as plain numbers, here 1 for the database records and 2 for
  // deleted, and the text "14" arrives as the number 14.
  EXPECT_EQ(report.resources[0], (ProjectPurgeResource{.kind = 1, .outcome = 2, .deletedItems = 14}));
  EXPECT_EQ(report.resources[1].outcome, 6);
  ASSERT_EQ(report.blockers.size(), 1);
  EXPECT_EQ(report.blockers[0], (ProjectPurgeBlocker{.kind = 1, .count = 2}));
  EXPECT_TRUE(fake.hasDeadline(testing::projectMethod("DeleteProject")));

  (void)core::async::blockingWait(gateways.projects->updateProjectTitle("p1", "New"));
  // An assertion, not an expectation, so that the deadline is not read when none was sent.
  ASSERT_TRUE(fake.hasDeadline(testing::projectMethod("UpdateProject")));
  EXPECT_LE(fake.deadlineSeconds(testing::projectMethod("UpdateProject")), 15.5);

  const auto threads = core::async::blockingWait(gateways.threads->listUserThreads("p1"));
  ASSERT_EQ(threads.size(), 1);
  EXPECT_EQ(threads[0].status, ThreadRunStatus::waitingUser);
  EXPECT_EQ(threads[0].unreadCollaborationCount, 3);
}

// An answer that arrives after its gateway, or the run service that asked, is gone touches
// neither (a failed ListRuns used to log through the destroyed gateway): the call fails as closed.
TEST(ChatSessionOnFakeAgent, AnAnswerAfterItsOwnerIsGoneTouchesNothing) {
  // One call ends in a transport error and the other in an unsuccessful response, so both failure
  // paths are covered. The 300 ms delay leaves time to destroy the owners before the answers
  // arrive.
  GatewayOnFakeAgent fake({{testing::runMethod("ListRuns"), R"([{"delayMs": 300, "error": {"code": "UNAVAILABLE"}}])"},
                           {testing::runMethod("GetRun"), R"([{"delayMs": 300, "response": {"success": false}}])"}});
  struct Case {
    const char* name;
    bool gatewayGoes;
  };
  for (const Case c : {Case{"gateway and service gone", true}, Case{"service gone", false}}) {
    // Both owners live on the heap so that each can be destroyed at a chosen moment, while the
    // connector stays with the fake for both cases.
    auto service = std::make_unique<LLMGrpcService>(*fake.connector);
    auto runs = std::make_unique<LLMRunService>(*service);
    auto listed = runs->listRuns(20, "t1");
    auto read = runs->getRunInfo("run-1");
    // The run service goes before the gateway it refers to. In the second case the gateway lives
    // on, which shows that losing the service alone is enough to close the calls.
    runs.reset();
    if (c.gatewayGoes) service.reset();
    // The closed error has to win over the scripted UNAVAILABLE.
    EXPECT_THROW(core::async::blockingWait(std::move(listed)), rpc::GatewayClosedError) << c.name;
    EXPECT_THROW(core::async::blockingWait(std::move(read)), rpc::GatewayClosedError) << c.name;
  }
}

}  // namespace
}  // namespace features::agent
