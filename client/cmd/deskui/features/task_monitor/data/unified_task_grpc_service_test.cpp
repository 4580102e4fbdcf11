/*
 * Checks the task service end to end against a scripted node agent, which answers from JSON and
 * records the requests it receives. Tests using the fixture script their methods through
 * startAgent, run operations, then compare both the converted results and the recorded request
 * bodies. Two further tests need no agent: one uses a connector without a channel, the other calls
 * the enum converters directly. Streams deliver through the event loop, so those tests pump it
 * themselves under a time limit.
 */
#include "features/task_monitor/data/unified_task_grpc_service.h"
#include "core/connection/stream_key_test_support.h"
#include "core/connection/watch_reopener.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/task_monitor/data/unified_task_converters.h"
#include "testing/scripted_node_agent.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace features::task_monitor {
namespace {

const QString kService = QStringLiteral("/vantrel.facade.task_monitor.UnifiedTaskService/");

class TaskServiceTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // The base step must succeed first: on a fatal failure the macro returns before connector is
  // dereferenced.
  void startAgent(const QJsonObject& methods) {
    ASSERT_NO_FATAL_FAILURE(ScriptedNodeAgentTest::startAgent(methods));
    service = std::make_unique<UnifiedTaskGrpcService>(*connector);
  }
  // Gives the body of the i-th recorded request for a method, counting from 0, so the call must
  // already have reached the agent.
  [[nodiscard]] QJsonObject body(const QString& method, int i = 0) const {
    return agent.requests(kService + method).at(i).value("body").toObject();
  }

  // Null until startAgent has run.
  std::unique_ptr<UnifiedTaskGrpcService> service;
};

QJsonObject respond(const QJsonObject& response) { return QJsonObject{{"response", response}}; }

// The four messages cover a full event, unknown numbers with an unsupported detail, an unknown
// event type, and an event with nothing but a type.
TEST_F(TaskServiceTest, StreamsConvertedEventsAndAsksForSnapshotsOfTheSpace) {
  // The empty parentId and knowledgeBaseName are sent on purpose, to show that "" arrives as an
  // absent value.
  const QJsonObject kb{{"eventType", "TASK_EVENT_PROGRESS"},
                       {"task", QJsonObject{{"id", "t1"}, {"parentId", ""}, {"status", "TASK_STATUS_PROCESSING"},
                                            {"category", "TASK_CATEGORY_IMPORT"}, {"progress", 42.5},
                                            {"createdAt", "2026-03-01T09:05:03.123456Z"}, {"childIds", QJsonArray{"c1"}},
                                            {"documentFailureReason", "DOCUMENT_FAILURE_REASON_ENCRYPTED_FILE"}}},
                       {"knowledgeBase", QJsonObject{{"embeddedCount", 3}, {"totalChunkCount", 9}, {"knowledgeBaseName", ""}}}};
  // 10 is one past the highest status in the table and 11 is in a gap of the category table. The
  // importExport detail takes the converter's default branch.
  const QJsonObject other{{"eventType", "TASK_EVENT_SNAPSHOT"},
                          {"task", QJsonObject{{"id", "t2"}, {"parentId", "t1"}, {"status", 10}, {"category", 11}}},
                          {"importExport", QJsonObject{{"format", "zip"}}}};
  // 5000000000 does not fit in 32 bits, so any narrowing on the way would show. It is written as a
  // string, as protobuf's JSON form does for 64-bit integers.
  const QJsonObject lan{{"eventType", 42},
                        {"task", QJsonObject{{"id", "t3"}, {"category", "TASK_CATEGORY_LAN_UPLOAD"}}},
                        {"lanTransfer", QJsonObject{{"speedBytesPerSecond", "5000000000"}, {"peerName", "Mac"}}}};
  const QJsonObject bare{{"eventType", 1}};
  QJsonArray messages;
  for (const auto& m : {kb, other, lan, bare}) messages.append(QJsonObject{{"message", m}});
  QJsonObject methods;
  // One scripted stream holds all four messages; its end is what sets done below.
  methods.insert(kService + "SubscribeTaskEvents", QJsonArray{QJsonObject{{"stream", messages}}});
  startAgent(methods);
  QList<TaskEventInfo> events;
  bool done = false;
  bool failed = false;
  auto sub = core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
               return service->subscribeTaskEvents(key, "space-team");
             })
                 .listen([&](const TaskEventInfo& e) { events.append(e); }, [&](std::exception_ptr) { failed = true; },
                         [&] { done = true; });
  // Callbacks arrive only while the loop is pumped. The 10 second limit makes a stream that never
  // ends fail at the assertion below instead of hanging the run.
  QElapsedTimer wait;
  wait.start();
  while (!done && wait.elapsed() < 10000) core::async::drainEvents();
  ASSERT_TRUE(done);
  EXPECT_FALSE(failed);
  // Has to be an ASSERT, because the lines below index into the list.
  ASSERT_EQ(events.size(), 4);

  const auto& t1 = *events[0].task;
  EXPECT_EQ(events[0].eventType, TaskEventType::progress);
  EXPECT_FALSE(t1.parentId.has_value());
  EXPECT_EQ(t1.category, TaskCategory::other);  // import
  EXPECT_EQ(t1.documentFailureReason, DocumentFailureReason::encryptedFile);
  // The fraction .123456 is 123456 microseconds, which divides down to 123 milliseconds; the
  // remainder by 1000 isolates that part.
  EXPECT_EQ(t1.createdAt->toMSecsSinceEpoch() % 1000, 123);
  EXPECT_EQ(t1.childIds, QStringList{"c1"});
  EXPECT_FALSE(t1.detail.has_value());  // the map attaches the event's detail
  // get_if returns null when the variant holds another alternative, so this checks the kind of
  // detail as well as fetching it.
  const auto* kbDetail = std::get_if<KnowledgeBaseDetail>(&*events[0].detail);
  ASSERT_NE(kbDetail, nullptr);
  EXPECT_EQ(kbDetail->totalChunkCount, 9);
  EXPECT_FALSE(kbDetail->knowledgeBaseName.has_value());

  EXPECT_EQ(events[1].task->status, MonitorTaskStatus::pending);  // 10 is unknown
  EXPECT_EQ(events[1].task->category, TaskCategory::unspecified);  // 11 is unknown
  EXPECT_EQ(events[1].task->parentId, "t1");
  EXPECT_FALSE(events[1].detail.has_value());  // import and export details are ignored

  // 42 lies outside the accepted range of 0 to 9.
  EXPECT_EQ(events[2].eventType, TaskEventType::unspecified);
  const auto* lanDetail = std::get_if<LanTransferDetail>(&*events[2].detail);
  ASSERT_NE(lanDetail, nullptr);
  EXPECT_EQ(lanDetail->speedBytesPerSecond, 5000000000LL);
  // The script sent only a speed and a peer name, so the id must be absent rather than empty.
  EXPECT_FALSE(lanDetail->peerId.has_value());
  EXPECT_FALSE(events[3].task.has_value());

  const auto request = body("SubscribeTaskEvents");
  // Comparing the whole body also catches fields that should not have been sent.
  EXPECT_EQ(request, (QJsonObject{{"includeSnapshots", true}, {"spaceId", "space-team"}}));
  // Only the presence of a deadline is checked, not its length.
  const auto deadline = agent.requests(kService + "SubscribeTaskEvents").at(0).value("deadline");
  EXPECT_FALSE(deadline.isNull());
}

// Covers both ways a unary call can fail: a reply that refuses with an error, and a transport
// error. The two surface as different exception types.
TEST_F(TaskServiceTest, UnaryCallsBuildTheirRequestsAndMapRefusals) {
  // The first CancelTask entry is limited to one use, so the second cancel gets the refusal that
  // carries an error.
  startAgent({
      {kService + "CancelTask", QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{{"success", false}}}},
                                           respond({{"success", false},
                                                    {"error", QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"},
                                                                          {"message", "raw node text"}}}})}},
      {kService + "PurgeTerminalTasks", QJsonArray{respond({{"success", true}, {"deletedCount", "7"}})}},
      {kService + "GetTaskGraph",
       QJsonArray{respond({{"success", true},
                           {"graph", QJsonObject{{"nodes", QJsonArray{QJsonObject{{"layer", 2}, {"isRoot", true}}}},
                                                 {"edges", QJsonArray{QJsonObject{{"fromTaskId", "a"}, {"toTaskId", "b"},
                                                                                  {"type", 7}}}}}}})}},
      {kService + "RetryTask", QJsonArray{QJsonObject{{"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "down"}}}}}},
  });
  // A refusal without an error counts as done.
  EXPECT_EQ(core::async::blockingWait(service->cancelTask("t1", "")), 0);
  // The empty space id must leave no spaceId key, while cascade is sent although the caller never
  // asked for it.
  EXPECT_EQ(body("CancelTask"), (QJsonObject{{"taskId", "t1"}, {"cascade", true}}));
  // A try block rather than EXPECT_THROW, because the caught failure's contents are checked too.
  try {
    (void)core::async::blockingWait(service->cancelTask("t1", "s1"));
    ADD_FAILURE() << "a refusal with an error must fail";
  } catch (const core::services::CommonPublicFailure& failure) {
    EXPECT_EQ(failure.code(), 1005);
    // The node's own wording must not leak into the text meant for display.
    EXPECT_FALSE(failure.safeFallbackMessage().contains("raw node text"));
  }
  EXPECT_EQ(core::async::blockingWait(service->purgeTerminalTasks("s1")), 7);
  EXPECT_EQ(body("PurgeTerminalTasks"), (QJsonObject{{"spaceId", "s1"}}));

  const auto graph = core::async::blockingWait(service->getTaskGraph("root", ""));
  // 200 is kTaskGraphMaxNodes written out, so changing the constant means changing this line. The
  // order of keys does not matter in the comparison.
  EXPECT_EQ(body("GetTaskGraph"), (QJsonObject{{"rootTaskId", "root"},
                                               {"includeDescendants", true},
                                               {"includeDependencies", true},
                                               {"maxNodes", 200},
                                               {"includeDependents", true}}));
  ASSERT_EQ(graph.nodes.size(), 1);
  EXPECT_EQ(graph.nodes[0].layer, 2);
  EXPECT_TRUE(graph.nodes[0].task.id.isEmpty());  // an absent task converts as an empty one
  // Edge type 7 is unknown, yet the edge itself is kept.
  EXPECT_EQ(graph.edges[0].type, TaskGraphEdgeType::unspecified);

  // UNAVAILABLE is a transport status, so call() throws before it looks at any response body.
  EXPECT_THROW(core::async::blockingWait(service->retryTask("t1", "")), core::services::GrpcPublicFailure);
}

// Runs the demo script through the real service, so the demo data and the converters have to stay
// in step.
TEST_F(TaskServiceTest, TheDemoTasksArriveInEveryStateWithTheirGraph) {
  QFile file(QStringLiteral(TASK_MONITOR_DEMO_FILE));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  startAgent(QJsonDocument::fromJson(file.readAll()).object().value("methods").toObject());
  // Keyed by task id with later events replacing earlier ones, so its size counts distinct tasks,
  // not events.
  QHash<QString, TaskEventInfo> latest;
  auto sub = core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
               return service->subscribeTaskEvents(key, QString());
             }).listen([&](const TaskEventInfo& e) {
    if (e.task) latest.insert(e.task->id, e);
  });
  // Waiting ends at 14 distinct tasks or after 10 seconds, not at the end of the stream, which is
  // why the subscription is cancelled explicitly afterwards.
  QElapsedTimer wait;
  wait.start();
  while (latest.size() < 14 && wait.elapsed() < 10000) core::async::drainEvents();
  sub.cancel();
  QSet<MonitorTaskStatus> statuses;
  QSet<TaskCategory> categories;
  for (const auto& e : latest) {
    statuses.insert(e.task->status);
    categories.insert(e.task->category);
  }
  // These nine are all the values statusFromWire can return, so a new status there belongs in this
  // list and in the demo file.
  for (const auto s : {MonitorTaskStatus::processing, MonitorTaskStatus::queued, MonitorTaskStatus::pending,
                       MonitorTaskStatus::failed, MonitorTaskStatus::completed, MonitorTaskStatus::retrying,
                       MonitorTaskStatus::retryExhausted, MonitorTaskStatus::cancelled, MonitorTaskStatus::paused}) {
    EXPECT_TRUE(statuses.contains(s)) << monitorTaskStatusName(s).toStdString();
  }
  // A lower bound, so the demo may gain categories without breaking the test.
  EXPECT_GE(categories.size(), 7);
  // contains() must come first: operator[] on a non-const QHash would insert an empty entry for a
  // missing key.
  ASSERT_TRUE(latest.contains("dl-1") && latest["dl-1"].detail.has_value());
  const auto graph = core::async::blockingWait(service->getTaskGraph("kb-import", ""));
  // Both counts are exact and tied to the demo file's kb-import graph, so editing that graph means
  // editing them.
  EXPECT_EQ(graph.nodes.size(), 5);
  EXPECT_EQ(graph.edges.size(), 5);
}

TEST(TaskServiceWithoutChannel, EveryOperationSaysTheServiceIsUnavailable) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  // The directory is meant not to exist, leaving the connector without a channel for the service
  // to use.
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(QStringLiteral("/nonexistent")));
  UnifiedTaskGrpcService service(connector);
  // Returns the StateError's text. If nothing is thrown the result is an empty string, which fails
  // the comparison; any other exception type escapes and fails the test.
  const auto message = [](auto&& f) {
    try {
      f();
    } catch (const core::services::StateError& e) {
      return e.message();
    }
    return QString();
  };
  // The subscription throws straight from the call, before a stream exists, whereas the two
  // coroutines below report the same error once awaited.
  EXPECT_EQ(message([&] {
              core::connection::testing::openedForATest(
                  [&](const core::connection::StreamKey& key) { return (void)service.subscribeTaskEvents(key, "s"); });
            }),
            "gRPC service unavailable");
  EXPECT_EQ(message([&] { (void)core::async::blockingWait(service.purgeTerminalTasks("")); }), "gRPC service unavailable");
  EXPECT_EQ(message([&] { (void)core::async::blockingWait(service.deleteTask("t", "")); }), "gRPC service unavailable");
}

// Each row feeds one number to four converters. The rows sit at the edges of the ranges: 6 is the
// first number past the document failure reasons, 8 the last valid error type and 9 the first
// invalid one, and -3 covers negatives.
TEST(TaskConverters, EnumNumbersMapByTheirTables) {
  struct Case {
    int number;
    MonitorTaskStatus status;
    TaskCategory category;
    TaskErrorType error;
    DocumentFailureReason reason;
  } const cases[] = {
      {0, MonitorTaskStatus::pending, TaskCategory::unspecified, TaskErrorType::none, DocumentFailureReason::unspecified},
      {1, MonitorTaskStatus::pending, TaskCategory::knowledgeBase, TaskErrorType::transientNetwork,
       DocumentFailureReason::emptyFile},
      {6, MonitorTaskStatus::cancelled, TaskCategory::other, TaskErrorType::permanentInvalid,
       DocumentFailureReason::unspecified},
      {7, MonitorTaskStatus::paused, TaskCategory::other, TaskErrorType::permanentDependency,
       DocumentFailureReason::unspecified},
      {8, MonitorTaskStatus::retryExhausted, TaskCategory::lanDownload, TaskErrorType::userCancelled,
       DocumentFailureReason::unspecified},
      {9, MonitorTaskStatus::retrying, TaskCategory::lanUpload, TaskErrorType::none, DocumentFailureReason::unspecified},
      {10, MonitorTaskStatus::pending, TaskCategory::meetingTranscription, TaskErrorType::none,
       DocumentFailureReason::unspecified},
      {99, MonitorTaskStatus::pending, TaskCategory::other, TaskErrorType::none, DocumentFailureReason::unspecified},
      {-3, MonitorTaskStatus::pending, TaskCategory::unspecified, TaskErrorType::none, DocumentFailureReason::unspecified},
  };
  // The streamed number names the failing row.
  for (const auto& c : cases) {
    EXPECT_EQ(statusFromWire(c.number), c.status) << c.number;
    EXPECT_EQ(categoryFromWire(c.number), c.category) << c.number;
    EXPECT_EQ(errorTypeFromWire(c.number), c.error) << c.number;
    EXPECT_EQ(documentFailureReasonFromWire(c.number), c.reason) << c.number;
  }
  // 9 is the top of the accepted event range, so a range one too short would fail here.
  EXPECT_EQ(eventTypeFromWire(9), TaskEventType::resyncRequired);
}

}  // namespace
}  // namespace features::task_monitor
