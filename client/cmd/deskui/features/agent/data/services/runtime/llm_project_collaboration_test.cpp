/*
 * Runs the agent gateway and the peer download service against a scripted agent, and the export
 * service against real files, checking both what callers receive and what was sent. A script maps
 * an RPC path to a JSON list of replies, and the recorded request bodies are read back afterwards.
 * Single calls are awaited with blockingWait. Streams report through callbacks into local
 * variables, so those tests spin until the expected end has been seen before they assert anything.
 */
#include "features/agent/data/services/conversation_export_service.h"
#include "core/connection/stream_key_test_support.h"
#include "core/connection/watch_reopener.h"
#include "features/agent/data/services/runtime/llm_test_support.h"
#include "features/agent/data/services/runtime/llm_thread_collaboration_service.h"
#include "features/agent/data/services/runtime/p2p_file_download_service.h"

#include "core/async/fake_clock.h"
#include "core/file/local_failure.h"
#include "core/paging/reopen_policy.h"
#include "core/services/public_failure.h"
#include "protocol/llm/wire_bytes.h"

#include <QTemporaryDir>

#include <tuple>

namespace features::agent {
namespace {

using core::connection::testing::LogCapture;
using core::connection::testing::spinUntil;
using testing::GatewayOnFakeAgent;
using testing::failureOf;
using testing::projectMethod;
using testing::threadMethod;
using namespace std::chrono_literals;

// Covers how project calls clean their input, where they refuse it, and how an unset option
// differs from an empty one on the wire.
TEST(ProjectOperations, InboxIdsUpdatesAndReports) {
  GatewayOnFakeAgent f({{QStringLiteral("/vantrel.facade.llm.ProjectInboxService/MarkProjectInboxItemsRead"),
                         R"([{"response": {"success": true, "unreadCount": 4}}])"},
                        {projectMethod("UpdateProject"), R"([{"response": {"success": false}}])"},
                        {projectMethod("DeleteProject"), R"([{"response": {"success": false, "report": {"projectId": "p"}}}])"},
                        {projectMethod("CreateProject"), R"([{"response": {"success": true}}])"}});
  auto& g = *f.gateway;
  // Ids are trimmed, blanks dropped and repeats merged before sending, so these four entries leave
  // as a and b, and the project id loses its spaces too. The result 4 is the unreadCount of the
  // scripted reply, not a count of the ids.
  EXPECT_EQ(core::async::blockingWait(g.markProjectInboxItemsRead({" a ", "a", "", "b"}, " p ")), 4);
  const auto read = f.bodies(QStringLiteral("/vantrel.facade.llm.ProjectInboxService/MarkProjectInboxItemsRead")).front();
  EXPECT_EQ(read.value("itemIds").toArray(), (QJsonArray{"a", "b"}));
  EXPECT_EQ(read.value("projectId").toString(), "p");
  QStringList distinct;
  // One more than the accepted number of distinct ids, which must fail as a whole and not be cut
  // down to fit.
  for (int i = 0; i < 101; ++i) {
    distinct.append(QString::number(i));
  }
  EXPECT_EQ(failureOf(g.markProjectInboxItemsRead(distinct, "p")), "invalid project inbox read mutation");
  // 150 entries but 100 distinct ids. This passes, which shows that the limit is applied after
  // repeats are merged; checking the raw list length would refuse it.
  QStringList repeated = distinct.mid(0, 100);
  repeated.append(distinct.mid(0, 50));
  EXPECT_EQ(core::async::blockingWait(g.markProjectInboxItemsRead(repeated, "p")), 4);
  // One unspecified kind spoils the query even though a valid kind stands beside it.
  EXPECT_EQ(failureOf(g.listProjectInbox({llm_pb::PROJECT_INBOX_ITEM_KIND_GOAL, llm_pb::PROJECT_INBOX_ITEM_KIND_UNSPECIFIED},
                                         {}, "p", false)),
            "invalid project inbox query");

  // An empty list means "select no tools" and is sent as a clear flag, because an empty repeated
  // field in protobuf looks the same as an absent one. The second update leaves the list unset, so
  // it must send no flag, or changing a title would wipe the selection.
  core::async::blockingWait(g.updateProject("p", {.selectedToolIds = QStringList{}}));
  core::async::blockingWait(g.updateProject("p", {.title = QStringLiteral("T")}));
  const auto updates = f.bodies(projectMethod("UpdateProject"));
  EXPECT_TRUE(updates[0].value("clearSelectedToolIds").toBool());
  EXPECT_FALSE(updates[0].contains("selectedToolIds"));
  EXPECT_FALSE(updates[1].contains("clearSelectedToolIds"));
  EXPECT_FALSE(updates[1].contains("clearSelectedSkillIds"));

  // The reply says success is false but carries a report, and the caller still gets that report.
  // The request is marked confirmed although the caller passes no such argument.
  EXPECT_EQ(core::async::blockingWait(g.deleteProject("p", "r", llm_pb::ProjectWorkspaceDisposition{})).project_id(), "p");
  EXPECT_TRUE(f.bodies(projectMethod("DeleteProject")).front().value("confirmed").toBool());
  // No agent mode is given, so the field is left out instead of being sent with a default. The
  // title keeps its outer spaces, unlike the ids above.
  core::async::blockingWait(g.createProject(std::nullopt, "prov", " Title ", "/w"));
  EXPECT_FALSE(f.bodies(projectMethod("CreateProject")).front().contains("agentMode"));
  EXPECT_EQ(f.bodies(projectMethod("CreateProject")).front().value("title").toString(), " Title ");
  EXPECT_TRUE(f.hasDeadline(projectMethod("CreateProject")));
}

// Both places take the same number, so message(9) has id m9 and sequence "9". The sequence is
// quoted because protobuf's JSON form writes 64-bit integers as strings.
QString message(int activity) {
  return QStringLiteral(R"({"message": {"message": {"messageId": "m%1", "activitySequence": "%1"}}})").arg(activity);
}

// One call, opened with the caller's key: what is at or below its cursor is skipped, and its
// transient failure ends it as it came (the caller's row opens it again).
TEST(ThreadCollaboration, OneCallFollowsItsCursorAndEndsWithItsFailure) {
  // A bare member without braces, since it is spliced into the step object below beside its
  // stream.
  const QString unavailable = QStringLiteral(R"("error": {"code": "UNAVAILABLE"})");
  // The four messages surround the cursor of 10: 9 lies below it, 10 is equal to it, and 11 comes
  // twice. The first 11 moves the cursor on, so the second is then at the cursor and is dropped as
  // well.
  GatewayOnFakeAgent f({{threadMethod("WatchThreadCollaboration"),
                         QStringLiteral(R"([{"times": 1, "stream": [%1, %2, %3, %4], %5}])")
                             .arg(message(9), message(10), message(11), message(11), unavailable)}});
  std::vector<std::int64_t> seen;
  std::vector<int> codes;
  bool done = false;
  auto subscription =
      core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
        return f.gateway->threadCollaborationGateway().watchThreadCollaboration(key, 10, QStringLiteral(" t "));
      }).listen([&](const llm_pb::AgentMessage& m) { seen.push_back(m.activity_sequence()); },
                [&](std::exception_ptr e) {
                  try {
                    std::rethrow_exception(e);
                  } catch (const core::services::GrpcStatusError& error) {
                    codes.push_back(error.code());
                  }
                },
                [&] { done = true; });
  // The failure is scripted after the messages, so once it has arrived the list of seen messages
  // is complete.
  ASSERT_TRUE(spinUntil([&] { return !codes.empty(); }));
  EXPECT_EQ(seen, std::vector<std::int64_t>{11});
  EXPECT_EQ(codes, std::vector<int>{grpc::StatusCode::UNAVAILABLE});
  // A call ends in one way: a failure is not followed by the done callback.
  EXPECT_FALSE(done);
  const auto watches = f.bodies(threadMethod("WatchThreadCollaboration"));
  // One request shows that the call did not retry by itself after UNAVAILABLE.
  ASSERT_EQ(watches.size(), 1U);
  EXPECT_EQ(watches[0].value("threadId").toString(), "t");
  EXPECT_EQ(watches[0].value("direction").toString(), "AGENT_MESSAGE_DIRECTION_ALL");
  // The cursor is sent to the agent and also applied on this side. The local check is what keeps 9
  // and 10 away from the listener when the agent replays them anyway.
  EXPECT_EQ(watches[0].value("afterActivitySequence").toString(), "10");
}

// Covers failures that end a watch, whether they come as a call status, inside a message or from a
// bad argument, and then the checks made before a message is sent.
TEST(ThreadCollaboration, EndingFailuresAndSending) {
  // A new gateway, log and counters for each code, so that the counts of one below belong to that
  // code alone.
  for (const char* code : {"PERMISSION_DENIED", "NOT_FOUND"}) {
    GatewayOnFakeAgent f({{threadMethod("WatchThreadCollaboration"), QStringLiteral(R"([{"error": {"code": "%1"}}])").arg(code)}});
    // Has to exist before the watch opens, or the failure line could be logged before anything
    // captures it.
    LogCapture log;
    int errors = 0;
    bool done = false;
    auto s = core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
               return f.gateway->threadCollaborationGateway().watchThreadCollaboration(key, 0, "t");
             }).listen({}, [&](std::exception_ptr) { ++errors; }, [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return errors > 0; }));
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(done);
    EXPECT_EQ(log.containing(QStringLiteral("watchThreadCollaboration failed: code=") + code).size(), 1);
  }
  // Here the refusal travels inside a message while the stream itself is held open. The watch has
  // to end because of what the message says, as no call status arrives to end it. The GetThread
  // reply places t2 in project "other" for the sending checks below.
  GatewayOnFakeAgent f({{threadMethod("WatchThreadCollaboration"),
                         R"([{"stream": [{"message": {"error": {"code": "ERROR_CODE_FORBIDDEN"}}}], "hold": true}])"},
                        {threadMethod("GetThread"),
                         R"([{"response": {"success": true, "thread": {"threadId": "t2", "projectId": "other", "version": "3"}}}])"}});
  auto& collaboration = f.gateway->threadCollaborationGateway();
  std::string failure;
  bool done = false;
  auto s = core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
             return collaboration.watchThreadCollaboration(key, 0, "t");
           })
               .listen(
                   {},
                   [&](std::exception_ptr e) {
                     try {
                       std::rethrow_exception(e);
                     } catch (const core::services::CommonPublicFailure& c) {
                       failure = std::to_string(c.code());
                     }
                   },
                   [&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return !failure.empty(); }));
  EXPECT_FALSE(done);
  // ERROR_CODE_FORBIDDEN from the scripted message reaches the listener as code 1004.
  EXPECT_EQ(failure, "1004");
  EXPECT_EQ(f.agent.requests(threadMethod("WatchThreadCollaboration")).size(), 1U);

  // The target equals the source once its spaces are trimmed, and a thread may not message itself.
  // Changing just the target gets past this check, so the other fields of the draft are valid.
  ThreadMessageDraft draft{.content = "hi", .kind = llm_pb::AGENT_MESSAGE_KIND_PROGRESS, .projectId = "p",
                           .requestId = "r", .sourceThreadId = "t1", .targetThreadId = " t1 "};
  EXPECT_EQ(failureOf(collaboration.sendThreadMessage(draft)), "invalid thread collaboration input");
  draft.targetThreadId = "t2";
  // The target's project is looked up first: the reply says "other" while the draft says "p", so
  // the send is refused.
  EXPECT_EQ(failureOf(collaboration.sendThreadMessage(draft)), "target thread is outside the current project");
  // Both refusals happen on this side, before any message leaves.
  EXPECT_TRUE(f.agent.requests(threadMethod("SendAgentMessage")).empty());
  std::string cursorFailure;
  // A negative cursor is reported through the error callback, so a listener handles it like other
  // failures of the watch. Zero is accepted, as the watches above show.
  auto negative = core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
                    return collaboration.watchThreadCollaboration(key, -1, "t");
                  }).listen({}, [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      cursorFailure = ex.what();
    }
  });
  ASSERT_TRUE(spinUntil([&] { return !cursorFailure.empty(); }));
  EXPECT_EQ(cursorFailure, "invalid collaboration activity cursor");
}

// A failed transfer whose event names no error is still told whole: "文件下载失败：" with nothing
// after it says nothing of what happened to the file.
TEST(P2PFileDownload, AFailedEventWithoutAnErrorStillCarriesAPublicFailureText) {
  GatewayOnFakeAgent f({{QStringLiteral("/vantrel.facade.lan_share.P2PFileService/DownloadFile"),
                         R"([{"stream": [{"message": {"phase": "P2P_FILE_DOWNLOAD_PHASE_TRANSFERRING"}},
                                         {"message": {"phase": "P2P_FILE_DOWNLOAD_PHASE_FAILED"}}]}])"}});
  P2PFileDownloadService service(*f.connector);
  P2PFileDownload download;
  download.spaceId = QStringLiteral("s");
  std::vector<P2PFileDownloadProgress> progress;
  bool done = false;
  // No error callback is given, because a failed transfer is reported as a progress event and the
  // stream then ends normally. Code that waits for an error to learn of a failed download would
  // miss it.
  auto s = service.download(download).listen([&](const P2PFileDownloadProgress& p) { progress.push_back(p); }, {},
                                             [&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  ASSERT_EQ(progress.size(), 2U);
  EXPECT_TRUE(progress[0].errorMessage.isEmpty());
  // The text must name a failure code and, after the label for the state of the data, say what
  // became of the file.
  EXPECT_TRUE(progress[1].errorMessage.contains(QStringLiteral("VT-2000"))) << progress[1].errorMessage.toStdString();
  EXPECT_TRUE(progress[1].errorMessage.contains(QStringLiteral("数据状态："))) << progress[1].errorMessage.toStdString();
}

// Follows a download through its events, then checks the replies of the audit, history and policy
// calls.
TEST(P2PFileDownload, ProgressStreamAndReceipts) {
  // Steps for a path are tried in order. One with "times": 1 answers once and then gives way to
  // the next, and one with "match" answers just the requests that hold those fields, so the first
  // page request, which has no token, falls through to the second step.
  GatewayOnFakeAgent f({
      {QStringLiteral("/vantrel.facade.lan_share.P2PFileService/DownloadFile"),
       R"([{"stream": [{"message": {"phase": "P2P_FILE_DOWNLOAD_PHASE_STARTING"}},
                      {"message": {"phase": "P2P_FILE_DOWNLOAD_PHASE_TRANSFERRING", "downloadedBytes": "150", "totalBytes": "100",
                                   "billing": {"kind": "P2P_FILE_DOWNLOAD_BILLING_NOTICE_KIND_RESERVED"},
                                   "error": {"code": "ERROR_CODE_CONNECTION_FAILED"}}},
                      {"message": {"phase": "P2P_FILE_DOWNLOAD_PHASE_COMPLETED"}}]}])"},
      {QStringLiteral("/vantrel.facade.lan_share.P2PFileService/ExportTransferAudits"),
       R"([{"times": 1, "response": {"exportedPath": "/out.pb", "exportedCount": 2, "exportSha256": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}},
           {"response": {"exportedPath": "/out.pb", "exportedCount": 2, "exportSha256": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="}}])"},
      {QStringLiteral("/vantrel.facade.lan_share.P2PFileService/ListCompletedDownloads"),
       R"([{"match": {"request": {"pageToken": "t"}}, "response": {"downloads": [{"transferId": "2"}], "nextPageToken": "t"}},
           {"response": {"downloads": [{"transferId": "1"}], "nextPageToken": " t "}}])"},
      {QStringLiteral("/vantrel.facade.lan_share.P2PFileService/GetDownloadApprovalPolicy"), R"([{"response": {}}])"},
  });
  P2PFileDownloadService service(*f.connector);
  P2PFileDownload download;
  // A space id with an outer space is refused, not trimmed, and the exception comes from
  // download() itself before there is a stream to listen to.
  download.spaceId = QStringLiteral(" s");
  EXPECT_THROW((void)service.download(download), protocol::llm::ArgumentError);
  download.spaceId = QStringLiteral("s");
  std::vector<P2PFileDownloadProgress> progress;
  bool done = false;
  auto s = service.download(download).listen([&](const P2PFileDownloadProgress& p) { progress.push_back(p); }, {},
                                             [&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  ASSERT_EQ(progress.size(), 3U);
  // The starting event has no total, so there is no fraction; zero would claim a known progress.
  EXPECT_FALSE(progress[0].fraction().has_value());
  // 150 of 100 bytes is capped at 1.0, so a progress bar cannot run past its end.
  EXPECT_EQ(progress[1].fraction(), 1.0);
  // The size a completion is checked against: the total once known, else what was received.
  EXPECT_EQ(progress[1].sizeBytes(), 100);
  // The completed event has no byte counts and gives 0, although the event before it had a total
  // of 100. Events are converted one by one, and nothing is carried over.
  EXPECT_EQ(progress[2].sizeBytes(), 0);
  // The columns are downloaded, total and expected size. A total of 0 or -1 counts as unknown and
  // the 7 received bytes are used, while a negative received count becomes 0.
  for (const auto& [downloaded, total, size] : {std::tuple{7LL, 0LL, 7LL}, std::tuple{7LL, -1LL, 7LL}, std::tuple{-3LL, 0LL, 0LL}}) {
    P2PFileDownloadProgress p;
    p.downloadedBytes = downloaded;
    p.totalBytes = total;
    EXPECT_EQ(p.sizeBytes(), size) << downloaded << "/" << total;
  }
  // An error on a transferring event gives a text but does not stop the stream, as the completed
  // event still follows.
  EXPECT_FALSE(progress[1].errorMessage.isEmpty());
  // The notice says that something is reserved but gives no amount, which must stay unset and not
  // turn into a reservation of zero.
  EXPECT_EQ(billingNoticeOf(*progress[1].billingNotice).reservedAmount, std::nullopt);
  // A transfer takes as long as the file needs, so a deadline would cut off large or slow ones.
  EXPECT_FALSE(f.hasDeadline(QStringLiteral("/vantrel.facade.lan_share.P2PFileService/DownloadFile")));
  const auto body = f.bodies(QStringLiteral("/vantrel.facade.lan_share.P2PFileService/DownloadFile")).front();
  // Only the space id was set, so resuming and overwriting are what a download asks for by
  // default.
  EXPECT_TRUE(body.value("resume").toBool());
  EXPECT_TRUE(body.value("overwriteExisting").toBool());

  // Three ids with one repeat stand for two audits, which agrees with the exportedCount of 2.
  // Comparing with the raw list length would refuse a correct receipt.
  EXPECT_EQ(core::async::blockingWait(service.exportTransferAudits({"a", "b", "a"}, "/out.pb", "s")),
            QStringLiteral("/out.pb"));
  // The path and count are as before and just exportSha256 differs, so the digest alone makes the
  // receipt count as incomplete.
  EXPECT_EQ(failureOf(service.exportTransferAudits({"a", "b"}, "/out.pb", "s")), "传输审计导出回执不完整");
  // The trimmed token comes back: a page read twice is refused, not taken for the end of the list.
  EXPECT_EQ(failureOf(service.listCompletedDownloads()), "listCompletedDownloads returned a repeated page token");
  // The first page returns " t ", the next request sends "t", and its reply names "t" again, which
  // is the repeat that is refused.
  EXPECT_EQ(f.bodies(QStringLiteral("/vantrel.facade.lan_share.P2PFileService/ListCompletedDownloads")).back().value("pageToken"),
            "t");
  // A reply without a policy is a failure, so that no default policy is assumed in its place.
  EXPECT_EQ(failureOf(service.getApprovalPolicy("s")), "下载审批策略未返回");

  // A token of nothing but white space is an error. Trimming it to empty and stopping there would
  // pass off a partial list as complete.
  GatewayOnFakeAgent blank({{QStringLiteral("/vantrel.facade.lan_share.P2PFileService/ListCompletedDownloads"),
                             R"([{"response": {"downloads": [{"transferId": "1"}], "nextPageToken": "\t "}}])"}});
  P2PFileDownloadService blankService(*blank.connector);
  EXPECT_EQ(failureOf(blankService.listCompletedDownloads()), "listCompletedDownloads returned a blank page token");

  // The connector is never initialized. The service can still be built on it, and the failure
  // appears when a call is awaited.
  core::connection::NodeAgentConnector unconnected(core::connection::nodeAgentFilesIn("/nonexistent"));
  P2PFileDownloadService offline(unconnected);
  EXPECT_EQ(failureOf(offline.getApprovalPolicy("s")), "NodeAgentConnector 未初始化，请先调用 initialize()");
}

// The function given to the service stands in for the save dialog and returns the chosen path, or
// nothing when the user cancels.
TEST(ConversationExport, CancelWritesNothingAndSaveWritesUtf8) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("chat.md"));
  FileConversationExportService cancelled([](const QString&, const QString&) { return std::nullopt; });
  EXPECT_EQ(core::async::blockingWait(cancelled.saveMarkdown("# x", "Export", "chat.md")),
            ConversationSaveOutcome::cancelled);
  // A path of spaces counts as cancelled, so no file with a blank name is attempted.
  FileConversationExportService blank([](const QString&, const QString&) { return QStringLiteral("  "); });
  EXPECT_EQ(core::async::blockingWait(blank.saveMarkdown("# x", "Export", "chat.md")), ConversationSaveOutcome::cancelled);
  FileConversationExportService chosen([path](const QString&, const QString&) { return path; });
  EXPECT_EQ(core::async::blockingWait(chosen.saveMarkdown(QStringLiteral("# 对话"), "Export", "chat.md")),
            ConversationSaveOutcome::saved);
  // The file is read back as raw bytes and decoded here, so a save in another encoding would show
  // up in the Chinese text.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("# 对话"));
  // Nothing can be created under /proc, even by root, so this write fails under any account. It
  // must throw, since returning cancelled would hide from the user that the text was not saved.
  FileConversationExportService unwritable([](const QString&, const QString&) { return QStringLiteral("/proc/none/x.md"); });
  EXPECT_THROW(core::async::blockingWait(unwritable.saveMarkdown("x", "Export", "x.md")), core::file::LocalFileError);
}

}  // namespace
}  // namespace features::agent

namespace features::agent {
namespace {

// A hung node agent must end each of these calls, so that no page waits for ever.
TEST(ProjectOperations, ThreadAndProjectCallsCarryADeadline) {
  using testing::GatewayOnFakeAgent;
  // A bare success is enough for most of these calls to finish, as the test looks at the deadline
  // of the request and not at the reply.
  const char* ok = R"([{"response": {"success": true}}])";
  GatewayOnFakeAgent f({{testing::threadMethod("ListThreadMessages"), ok},
                        {testing::threadMethod("RateThreadMessage"), ok},
                        {testing::threadMethod("ClearThreadMessages"), R"([{"response": {"success": true, "result": {}}}])"},
                        {testing::projectMethod("ListProjects"), ok},
                        {testing::projectMethod("GetProject"), ok},
                        {testing::projectMethod("CreateProject"), ok},
                        {testing::projectMethod("ResolveVoiceInteractionProject"), ok}});
  auto& g = *f.gateway;
  (void)core::async::blockingWait(g.listMessages("t1"));
  core::async::blockingWait(g.rateMessage("m1", 1, "t1"));
  (void)core::async::blockingWait(g.clearThreadMessages(1, "r1", "t1"));
  (void)core::async::blockingWait(g.listProjects(20, {}));
  (void)core::async::blockingWait(g.getProject("p1"));
  (void)core::async::blockingWait(g.createProject(std::nullopt, {}, "T", {}));
  (void)core::async::blockingWait(g.resolveVoiceInteractionProject("public", "prov", "r2"));
  // Keep this list in step with the calls above: a deadline can be found only for a method that
  // was really called.
  for (const QString& method :
       {testing::threadMethod("ListThreadMessages"), testing::threadMethod("RateThreadMessage"),
        testing::threadMethod("ClearThreadMessages"), testing::projectMethod("ListProjects"),
        testing::projectMethod("GetProject"), testing::projectMethod("CreateProject"),
        testing::projectMethod("ResolveVoiceInteractionProject")}) {
    // This one stops the test, because the number of seconds below means nothing without a
    // deadline.
    ASSERT_TRUE(f.hasDeadline(method)) << method.toStdString();
    // The upper bound matters too, as a deadline of many minutes would leave a page waiting almost
    // as badly as none.
    EXPECT_LE(f.deadlineSeconds(method), 31.0) << method.toStdString();
  }
}

}  // namespace
}  // namespace features::agent
