/*
 * Runs the service against a fake node agent whose answers are written as JSON, and checks both
 * directions: what the caller gets back and what request the agent recorded. Unary calls are
 * awaited with blockingWait(), while streamed events arrive through the event loop and are awaited
 * with spinUntil(). The cases cover field mapping, failures, the rules for details, sharing and
 * switching of watches, and a watch that has no channel. Two tests load the demo's answers, so
 * they depend on that data as well as on the service.
 */
#include "features/notification/data/notification_grpc_service.h"

#include "features/notification/domain/approval_rules.h"

#include "core/async/wait.h"
#include "core/connection/connected_fake_node_agent.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QJsonObject>
#include <QTemporaryDir>

namespace features::notification {
namespace {

using core::connection::testing::ConnectedFakeNodeAgent;
using core::connection::testing::LogCapture;
using core::connection::testing::spinUntil;

// Prefix of the method paths in the recorded requests; it has to match the prefix the service
// builds its paths from.
const QString kService = QStringLiteral("/vantrel.facade.notification.NotificationService/");

// Returns the body of the latest recorded request for a method. Without any request it returns an
// empty object, so a test that expects a value fails on the comparison instead of reading the back
// of an empty list.
QJsonObject lastBody(const ConnectedFakeNodeAgent& c, const char* method) {
  const auto r = c.agent.requests(kService + QString::fromLatin1(method));
  return r.empty() ? QJsonObject() : r.back().value("body").toObject();
}

TEST(NotificationGrpcService, UnaryCallsSendTheirFieldsAndReadTheAnswers) {
  ConnectedFakeNodeAgent c(QStringLiteral(R"(
    "/vantrel.facade.notification.NotificationService/ListNotifications": [{"response": {
        "notifications": [{"notificationId": "n1", "title": "Hello", "metadata": {"review_id": ""}}],
        "totalCount": 41, "hasMore": true}}],
    "/vantrel.facade.notification.NotificationService/MarkAsRead": [{"response": {"success": false}}],
    "/vantrel.facade.notification.NotificationService/DeleteNotifications": [{"response": {"success": true, "affectedCount": 3}}],
    "/vantrel.facade.notification.NotificationService/RespondToApproval": [{"response": {"success": true}}])"));
  // The connector belongs to the fake and the service keeps using it, so the fake is declared
  // first and destroyed last.
  NotificationGrpcService service(*c.connector);

  // The arguments all differ from the proto defaults. A field that was not set would read back as
  // 0 or false and be noticed.
  const auto list = core::async::blockingWait(
      service.listNotifications(3, 20, NotificationType::violation, true));
  ASSERT_EQ(list.notifications.size(), 1);
  EXPECT_EQ(list.notifications[0].title, "Hello");
  EXPECT_TRUE(list.notifications[0].metadata.contains("review_id"));
  // The total is the server's figure and is not derived from the list: one notice is returned
  // while 41 are counted.
  EXPECT_EQ(list.totalCount, 41);
  const auto listBody = lastBody(c, "ListNotifications");
  EXPECT_EQ(listBody.value("page").toInt(), 3);
  EXPECT_EQ(listBody.value("pageSize").toInt(), 20);
  EXPECT_TRUE(listBody.value("unreadOnly").toBool());
  // The fake records an enum by its name, so this also proves that the domain value and the proto
  // value share the same number.
  EXPECT_EQ(listBody.value("typeFilter").toString(), "NOTIFICATION_TYPE_VIOLATION");

  // success false is an answer, not a failure; how many changed is read with it.
  const auto marked = core::async::blockingWait(service.markAsRead({QStringLiteral("n1")}));
  EXPECT_FALSE(marked.success);
  // The scripted answer leaves out affectedCount, and a missing proto3 number reads as 0.
  EXPECT_EQ(marked.affectedCount, 0);
  EXPECT_EQ(lastBody(c, "MarkAsRead").value("notificationIds").toArray(), QJsonArray{"n1"});
  const auto deleted = core::async::blockingWait(service.deleteNotifications({QStringLiteral("n2")}));
  EXPECT_TRUE(deleted.success);
  EXPECT_EQ(deleted.affectedCount, 3);

  // nullopt stands for an approval with no node agent recorded; it is sent and not refused as
  // gone.
  EXPECT_TRUE(core::async::blockingWait(
      service.respondToApproval(QStringLiteral("ap-1"), true, true, QStringLiteral("space-a"), std::nullopt)));
  const auto answer = lastBody(c, "RespondToApproval");
  EXPECT_EQ(answer.value("approvalId").toString(), "ap-1");
  EXPECT_TRUE(answer.value("approved").toBool());
  EXPECT_TRUE(answer.value("remember").toBool());
  EXPECT_EQ(answer.value("spaceId").toString(), "space-a");
  // The deadline is read from the request as the agent saw it. Some of the 30000 ms has passed by
  // then, so anything from 28000 to 32000 is accepted.
  const auto deadline = c.agent.requests(kService + QStringLiteral("RespondToApproval")).back().value("deadlineMs");
  EXPECT_NEAR(deadline.toDouble(), 30000, 2000);
}

TEST(NotificationGrpcService, ATransportFailureIsLoggedAndThrownAsItsPublicForm) {
  ConnectedFakeNodeAgent c(QStringLiteral(R"(
    "/vantrel.facade.notification.NotificationService/DeleteNotifications": [{"error": {"code": "UNAVAILABLE", "message": "down"}}])"));
  NotificationGrpcService service(*c.connector);
  // Capturing has to start before the call, since the log line is written while the call fails.
  LogCapture log;
  // The caller sees the public failure type, while the code name goes to the log checked below.
  EXPECT_THROW(core::async::blockingWait(service.deleteNotifications({QStringLiteral("n1")})),
               core::services::GrpcPublicFailure);
  EXPECT_FALSE(log.containing(QStringLiteral("deleteNotifications 失败: code=UNAVAILABLE")).isEmpty());
}

// A detail answer with an error, or a notice found without its content, is a failure: read as
// "not found" the dialog would pass off the listed text as the detail.
TEST(NotificationGrpcService, ADetailThatAnswersNothingUsableIsAFailure) {
  // Four answers for four reads, used in this order: an error with a failing code, a notice
  // without content, a plain "not found", and a full notice. The reads below depend on that order.
  ConnectedFakeNodeAgent c(QStringLiteral(R"(
    "/vantrel.facade.notification.NotificationService/GetNotificationDetail": [
      {"times": 1, "response": {"found": false, "error": {"code": "ERROR_CODE_NOT_FOUND"}}},
      {"times": 1, "response": {"found": true}},
      {"times": 1, "response": {"found": false}},
      {"response": {"found": true, "notification": {"notificationId": "n1", "content": "full"}}}])"));
  NotificationGrpcService service(*c.connector);
  EXPECT_THROW(core::async::blockingWait(service.getNotificationDetail(QStringLiteral("n1"))),
               core::services::CommonPublicFailure);
  // Here found is true but the notification is missing. Without its check the service would return
  // a notice with every field empty.
  EXPECT_THROW(core::async::blockingWait(service.getNotificationDetail(QStringLiteral("n1"))),
               core::services::CommonPublicFailure);
  // A plain "not found" without an error is a valid answer and gives an empty optional, not an
  // exception.
  EXPECT_FALSE(core::async::blockingWait(service.getNotificationDetail(QStringLiteral("n1"))));
  const auto found = core::async::blockingWait(service.getNotificationDetail(QStringLiteral("n1")));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->content, "full");
}

// A detail's error refuses only with a code other than unspecified and success: an error the node
// agent marks as a success shows the notice, one with a failing code never does.
TEST(NotificationGrpcService, ADetailErrorRefusesOnlyWithAFailingCode) {
  // One row for each form of the error field, with whether the read must throw.
  struct Case {
    QJsonValue error;
    bool refused;
  };
  // A null value means that the response has no error field at all, while an empty object means an
  // error that is present but has no code. Both must let the notice through, as must a message
  // without a code.
  const Case cases[] = {
      {QJsonValue(), false},
      {QJsonObject{{"code", "ERROR_CODE_UNSPECIFIED"}, {"message", "ok"}}, false},
      {QJsonObject{{"code", "ERROR_CODE_SUCCESS"}}, false},
      {QJsonObject{{"message", "only a message"}}, false},
      {QJsonObject{}, false},
      {QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"}, {"message", "gone"}}, true},
  };
  QJsonArray rules;
  for (const auto& c : cases) {
    QJsonObject response{{"found", true}, {"notification", QJsonObject{{"notificationId", "n1"}, {"content", "full"}}}};
    // A null row leaves the key out instead of writing a JSON null.
    if (!c.error.isNull()) response.insert("error", c.error);
    // Each answer serves one call, so the loop below must read once per row and in the same order,
    // the refused row included.
    rules.append(QJsonObject{{"times", 1}, {"response", response}});
  }
  // Passing both texts to one arg() call replaces them in a single step, so a percent sign inside
  // the JSON is not taken for a placeholder.
  ConnectedFakeNodeAgent agent(QStringLiteral("\"%1GetNotificationDetail\": %2")
                                   .arg(kService, QString::fromUtf8(QJsonDocument(rules).toJson(QJsonDocument::Compact))));
  NotificationGrpcService service(*agent.connector);
  int row = 0;
  for (const auto& c : cases) {
    // Adds the zero-based row to a failure message; the refused case is row 5.
    SCOPED_TRACE(row++);
    if (c.refused) {
      EXPECT_THROW((void)core::async::blockingWait(service.getNotificationDetail(QStringLiteral("n1"))),
                   core::services::CommonPublicFailure);
      continue;
    }
    const auto detail = core::async::blockingWait(service.getNotificationDetail(QStringLiteral("n1")));
    ASSERT_TRUE(detail.has_value());
    EXPECT_EQ(detail->content, "full");
  }
}

TEST(NotificationGrpcService, TheApprovalsWatchAsksForTheSpaceOrPublic) {
  // Each answer is bound to the space in the request, so the approval id received tells which
  // space was asked for. The streams are held open: one that ended could be opened again and spoil
  // the count of calls below.
  ConnectedFakeNodeAgent c(QStringLiteral(R"(
    "/vantrel.facade.notification.NotificationService/WatchApprovals": [
      {"match": {"request": {"spaceId": "public"}}, "stream": [{"message": {"approvalId": "ap-public"}}], "hold": true},
      {"match": {"request": {"spaceId": "space-b"}}, "stream": [{"message": {"approvalId": "ap-b"}}], "hold": true}])"));
  NotificationGrpcService service(*c.connector);
  QStringList seen;
  // The blank text has to be trimmed and replaced by "public", or no scripted answer matches. The
  // subscription is kept in a variable because the later steps need this listener alive.
  auto sub = service.watchApprovals(QStringLiteral("  \t")).listen(
      [&](const ApprovalEvent& e) { seen << e.approvalId; });
  ASSERT_TRUE(spinUntil([&] { return seen.size() == 1; }));
  EXPECT_EQ(seen, QStringList{"ap-public"});
  // Another space replaces the call; the same space again restarts nothing.
  auto again = service.watchApprovals(QStringLiteral(" space-b ")).listen([](const ApprovalEvent&) {});
  // seen belongs to the first listener, which asked for the public space. It receives the approval
  // of space-b because both listeners share one watch.
  ASSERT_TRUE(spinUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen.last(), "ap-b");
  (void)service.watchApprovals(QStringLiteral("space-b"));
  // Three calls were made but two requests went out: " space-b " and "space-b" give the same key.
  EXPECT_EQ(c.agent.requests(kService + QStringLiteral("WatchApprovals")).size(), 2u);
  for (const auto& r : c.agent.requests(kService + QStringLiteral("WatchApprovals"))) {
    // A watch is sent without a deadline, which is recorded as null.
    EXPECT_TRUE(r.value("deadlineMs").isNull());
  }
}

TEST(NotificationGrpcService, AWatchWithoutAChannelKeepsTryingInsteadOfStopping) {
  // Clears the endpoint held outside this connector, so that one left by an earlier test cannot
  // provide a channel.
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  QTemporaryDir empty;
  // The directory is empty, so the connector finds no node agent to connect to.
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(empty.path()));
  NotificationGrpcService service(connector);
  int errors = 0;
  auto sub = service.watchUnreadCount().listen([](const int&) {},
                                               [&](std::exception_ptr) { ++errors; });
  // The error is counted right after listen(), with no event loop run in between: opening fails
  // during the call itself and the listener is told once.
  EXPECT_EQ(errors, 1);
  ASSERT_NE(service.unreadWatch(), nullptr);
  // The error does not end the watch; a further attempt is already scheduled.
  EXPECT_TRUE(service.unreadWatch()->reconnectPending());
}

// The demo run's answers decode and match as the centre asks: the first page, the second, the
// unread filter, and the approvals that open with their countdown.
TEST(NotificationGrpcService, TheDemoAnswersServeEveryStateOfTheCentre) {
  QFile file(QStringLiteral(NOTIFICATION_DEMO_FRAGMENT));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto methods = QJsonDocument::fromJson(file.readAll()).object().value("methods").toObject();
  QString inner = QString::fromUtf8(QJsonDocument(methods).toJson(QJsonDocument::Compact));
  // The fake expects the members of an object without the outer braces. For {"a":1}, 7 characters
  // long, mid(1, 5) leaves "a":1.
  inner = inner.mid(1, inner.size() - 2);
  // The demo brings its approvals once a run started: this node agent starts after one.
  qputenv("FAKE_NODE_AGENT_FLAGS", "demoRun=started");
  ConnectedFakeNodeAgent c(inner);
  // Removed as soon as the fake has started, so that agents started by later tests do not inherit
  // the flag.
  qunsetenv("FAKE_NODE_AGENT_FLAGS");
  NotificationGrpcService service(*c.connector);

  const auto first = core::async::blockingWait(service.listNotifications(1, 20, NotificationType::unspecified, false));
  EXPECT_TRUE(first.hasMore);
  // The sets count distinct values, so the page has to show several levels and actions and not
  // merely many notices.
  QSet<int> levels;
  QSet<int> actions;
  int unread = 0;
  for (const auto& n : first.notifications) {
    levels.insert(static_cast<int>(n.level));
    actions.insert(static_cast<int>(n.action));
    unread += n.isRead ? 0 : 1;
  }
  EXPECT_EQ(levels.size(), 3);
  EXPECT_GE(actions.size(), 5);
  EXPECT_GT(unread, 0);
  // Together with the line before, the first page must mix read and unread notices.
  EXPECT_LT(unread, first.notifications.size());
  const auto second = core::async::blockingWait(service.listNotifications(2, 20, NotificationType::unspecified, false));
  EXPECT_FALSE(second.hasMore);
  EXPECT_GT(second.notifications.size(), 0);
  const auto unreadOnly = core::async::blockingWait(service.listNotifications(1, 20, NotificationType::unspecified, true));
  for (const auto& n : unreadOnly.notifications) {
    EXPECT_FALSE(n.isRead);
  }

  QList<ApprovalEvent> events;
  // An empty space asks for the public one.
  auto sub = service.watchApprovals(QString()).listen([&](const ApprovalEvent& e) { events.append(e); });
  ASSERT_TRUE(spinUntil([&] { return events.size() == 2; }, 20000));
  EXPECT_EQ(events[0].kind, ApprovalKind::toolCall);
  EXPECT_EQ(events[1].kind, ApprovalKind::terminalCommand);
  // The metadata is checked after mapping, so a field lost on the way from the wire message shows
  // up here.
  for (const auto& e : events) {
    EXPECT_TRUE(hasValidHostMetadata(e)) << e.approvalId.toStdString();
  }
}

// A server notification's cursor is shown, never followed: one detail read asks once, whatever
// the cursor says.
TEST(NotificationGrpcService, ADetailWithACursorIsReadOnce) {
  // The cursor is not carried into the domain payload, which keeps just the server's notification
  // id.
  ConnectedFakeNodeAgent c(QStringLiteral(R"(
    "/vantrel.facade.notification.NotificationService/GetNotificationDetail": [{"response": {"found": true,
        "notification": {"notificationId": "n1", "title": "Server",
                         "payload": {"server": {"serverNotificationId": "s1", "cursor": "next-page"}}}}}])"));
  NotificationGrpcService service(*c.connector);
  const auto detail = core::async::blockingWait(service.getNotificationDetail(QStringLiteral("n1")));
  ASSERT_TRUE(detail.has_value());
  EXPECT_EQ(detail->notificationId, "n1");
  // One request in the log proves that the cursor led to no second read; the next line rules out a
  // list call as well.
  EXPECT_EQ(c.agent.requests(kService + "GetNotificationDetail").size(), 1U);
  EXPECT_TRUE(c.agent.requests(kService + "ListNotifications").empty());
}

// The demo keeps what was read and deleted, and answers how many notices each change took: one
// notice, then all shown unread, then a delete and the same delete again (it takes nothing). The
// live count follows each change.
TEST(NotificationGrpcService, TheDemoKeepsTheReadStateAndItsCount) {
  QFile file(QStringLiteral(NOTIFICATION_DEMO_FRAGMENT));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto methods = QJsonDocument::fromJson(file.readAll()).object().value("methods").toObject();
  QString inner = QString::fromUtf8(QJsonDocument(methods).toJson(QJsonDocument::Compact));
  inner = inner.mid(1, inner.size() - 2);
  ConnectedFakeNodeAgent c(inner);
  NotificationGrpcService service(*c.connector);
  // Collects every count in order of arrival; the last one is the current state.
  QList<int> counts;
  auto sub = service.watchUnreadCount().listen([&](const int& count) { counts.append(count); });
  ASSERT_TRUE(spinUntil([&] { return !counts.isEmpty(); }));
  const int before = counts.last();
  // At least two unread notices are needed: one is marked first, and something must remain for the
  // second change.
  ASSERT_GT(before, 1);
  // Asks the agent afresh on each call, so it shows the state that was kept and not a local copy.
  const auto unreadIds = [&service] {
    QStringList ids;
    const auto page = core::async::blockingWait(service.listNotifications(1, 20, NotificationType::unspecified, true));
    for (const auto& n : page.notifications) ids << n.notificationId;
    return ids;
  };
  const auto ids = unreadIds();
  // Holds as long as the demo has no more than 20 unread notices, since one page of 20 is read.
  ASSERT_EQ(ids.size(), before);

  const auto one = core::async::blockingWait(service.markAsRead({ids.first()}));
  EXPECT_TRUE(one.success);
  EXPECT_EQ(one.affectedCount, 1);
  EXPECT_FALSE(unreadIds().contains(ids.first()));
  // The count comes through the stream, separate from the answer to markAsRead(), so it may arrive
  // later and has to be waited for.
  ASSERT_TRUE(spinUntil([&] { return counts.last() == before - 1; }));
  const auto detail = core::async::blockingWait(service.getNotificationDetail(ids.first()));
  ASSERT_TRUE(detail.has_value());
  EXPECT_TRUE(detail->isRead);

  // The others, and the one already read again: it changes nothing.
  const auto rest = core::async::blockingWait(service.markAsRead(ids));
  EXPECT_TRUE(rest.success);
  // The whole first list is sent again, with one notice already read. With 5 ids the answer would
  // be 4.
  EXPECT_EQ(rest.affectedCount, ids.size() - 1);
  EXPECT_TRUE(unreadIds().isEmpty());
  ASSERT_TRUE(spinUntil([&] { return counts.last() == 0; }));
  // Marking as read must not remove anything: the notices are still listed, now without the unread
  // filter.
  const auto all = core::async::blockingWait(service.listNotifications(1, 20, NotificationType::unspecified, false));
  for (const auto& n : all.notifications) EXPECT_TRUE(n.isRead) << n.notificationId.toStdString();

  const QString gone = all.notifications.first().notificationId;
  const auto removed = core::async::blockingWait(service.deleteNotifications({gone}));
  EXPECT_TRUE(removed.success);
  EXPECT_EQ(removed.affectedCount, 1);
  const auto again = core::async::blockingWait(service.deleteNotifications({gone}));
  EXPECT_TRUE(again.success);
  // Deleting a notice that is gone succeeds and reports 0, so success alone does not tell that
  // something changed.
  EXPECT_EQ(again.affectedCount, 0);
}

}  // namespace
}  // namespace features::notification
