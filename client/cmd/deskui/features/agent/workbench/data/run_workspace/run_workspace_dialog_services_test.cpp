// The checkpoint and collaboration services read the node agent's answers into the dialogs'
// records: permission labels, failure codes, unknown enum numbers, blockers and pages.

#include "features/agent/data/services/runtime/llm_test_support.h"
#include "features/agent/workbench/presentation/run_workspace/thread_checkpoint_services.h"
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_activity.h"
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_services.h"

#include "core/state/consumer.h"

#include "core/async/fake_clock.h"
#include "core/paging/pager.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::GatewayOnFakeAgent;
using testing::threadMethod;

// The scripted JSON passes through the real gateway and services, so the expectations cover both
// the decoding and the mapping in recordOf and permissionLabelOf.
TEST(ThreadCheckpointServices, ReadTheWireIntoTheDialogsRecords) {
  // The preview rules are told apart by the checkpointId in the request. The last one has no match
  // and answers what the first two leave, here the id "none".
  GatewayOnFakeAgent f({
      {threadMethod("ListThreadCheckpoints"), R"([{"response": {"success": true, "checkpoints": [
        {"checkpointId": "cp-1", "threadId": "t1", "parentCheckpointId": "cp-0", "sourceStartOffset": 3,
         "sourceEndOffset": 9, "sourceHistoryRevision": "12", "inputTokens": "9000000000", "outputTokens": "15",
         "summary": {"taskContext": "Drafting"}, "trigger": "THREAD_CHECKPOINT_TRIGGER_MANUAL",
         "status": "THREAD_CHECKPOINT_STATUS_STALE", "failure": {"code": "ERROR_CODE_TIMEOUT", "message": "slow"}},
        {"checkpointId": "cp-2", "threadId": "t1", "trigger": 7, "status": 9}]}}])"},
      {threadMethod("PreviewThreadCheckpointRestore"), R"([
        {"match": {"request": {"checkpointId": "configured"}}, "response": {"success": true, "preview": {
          "checkpoint": {"checkpointId": "configured", "threadId": "t1", "sourceEndOffset": 9},
          "threadVersion": "8", "historyRevision": "21", "totalMessageCount": 30, "messagesAfterCheckpoint": 21,
          "modelContextWindow": 32768, "preparedHistoryLimit": 24000, "recentHistoryTarget": 12,
          "currentProviderId": "prov", "currentModelName": "model", "modelChangedSinceCheckpoint": true,
          "currentPermissionProfile": {"configuredProfileId": "team-profile"},
          "eligibility": "THREAD_CHECKPOINT_RESTORE_ELIGIBILITY_BLOCKED",
          "blockers": ["THREAD_CHECKPOINT_RESTORE_BLOCKER_ACTIVE_RUN", "THREAD_CHECKPOINT_RESTORE_BLOCKER_ALREADY_ACTIVE"]}}},
        {"match": {"request": {"checkpointId": "built-in"}}, "response": {"success": true, "preview": {
          "checkpoint": {"checkpointId": "built-in"},
          "currentPermissionProfile": {"builtIn": "AGENT_BUILT_IN_PERMISSION_PROFILE_AUTONOMOUS"},
          "eligibility": "THREAD_CHECKPOINT_RESTORE_ELIGIBILITY_ELIGIBLE"}}},
        {"response": {"success": true, "preview": {"checkpoint": {"checkpointId": "none"}}}}])"},
  });
  const ThreadCheckpointServices services = threadCheckpointServicesOn(*f.gateway);
  const auto list = core::async::blockingWait(services.listCheckpoints("t1"));
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].parentCheckpointId, "cp-0");
  EXPECT_EQ(list[0].sourceStartOffset, 3);
  EXPECT_EQ(list[0].sourceHistoryRevision, 12);
  // Nine billion is above the 32-bit limit of about 4.29 billion, so this fails if a token count
  // is narrowed to int anywhere on the way.
  EXPECT_EQ(list[0].inputTokens, 9000000000LL);
  EXPECT_EQ(list[0].taskContext, "Drafting");
  EXPECT_EQ(list[0].trigger, ThreadCheckpointTrigger::manual);
  EXPECT_EQ(list[0].status, ThreadCheckpointStatus::stale);
  // The failure code arrives as an enum name and is kept as its number: ERROR_CODE_TIMEOUT becomes
  // 2004.
  EXPECT_EQ(list[0].failureCode, std::optional<int>(2004));
  // cp-2 sends trigger 7 and status 9, outside the ranges 1 to 3 and 1 to 5 that recordOf accepts.
  // Both must read as unspecified, not as an enum value without a name.
  EXPECT_EQ(list[1].trigger, ThreadCheckpointTrigger::unspecified);
  EXPECT_EQ(list[1].status, ThreadCheckpointStatus::unspecified);
  // Without a failure object the code is empty, which keeps "no failure" apart from a failure
  // whose code is 0.
  EXPECT_FALSE(list[1].failureCode);

  // One case for each way a permission profile can arrive: a configured id is shown as it is, a
  // built-in profile by its enum name, and a missing profile as "unspecified".
  struct Case {
    const char* checkpoint;
    QString label;
    ThreadCheckpointEligibility eligibility;
  } const cases[] = {
      {"configured", "team-profile", ThreadCheckpointEligibility::blocked},
      {"built-in", "AGENT_BUILT_IN_PERMISSION_PROFILE_AUTONOMOUS", ThreadCheckpointEligibility::eligible},
      {"none", "unspecified", ThreadCheckpointEligibility::unspecified},
  };
  for (const auto& c : cases) {
    const auto preview = core::async::blockingWait(services.preview(QString::fromLatin1(c.checkpoint), "t1"));
    EXPECT_EQ(preview.permissionLabel, c.label) << c.checkpoint;
    EXPECT_EQ(preview.eligibility, c.eligibility) << c.checkpoint;
  }
  const auto blocked = core::async::blockingWait(services.preview("configured", "t1"));
  // Blockers stay plain wire numbers in the order sent: ACTIVE_RUN is 2 and ALREADY_ACTIVE is 7.
  EXPECT_EQ(blocked.blockers, (QList<int>{2, 7}));
  EXPECT_EQ(blocked.threadVersion, 8);
  EXPECT_EQ(blocked.historyRevision, 21);
  EXPECT_EQ(blocked.checkpoint.sourceEndOffset, 9);
  EXPECT_TRUE(blocked.modelChangedSinceCheckpoint);
}

// A node agent that hands back the page token it was sent: the listing fails plainly after the
// repeat instead of reading the same page for ever.
TEST(ThreadCheckpointServices, APageTokenThatComesBackFailsTheListing) {
  // The single rule answers each request alike, so the token "again" comes back however often the
  // listing asks for the next page.
  GatewayOnFakeAgent f({
      {threadMethod("ListThreadCheckpoints"), R"([{"response": {"success": true, "nextPageToken": "again",
        "checkpoints": [{"checkpointId": "cp-1", "threadId": "t1"}]}}])"},
  });
  const ThreadCheckpointServices services = threadCheckpointServicesOn(*f.gateway);
  try {
    (void)core::async::blockingWait(services.listCheckpoints("t1"));
    FAIL() << "a repeated token must fail the listing";
  } catch (const core::paging::PagingFailure& e) {
    // The cause is checked as well as the type, so a paging failure for another reason does not
    // pass.
    EXPECT_EQ(e.cause(), core::paging::PagingFailureCause::repeatedToken);
  }
  // The first request goes out without the token and is told "again"; the second sends "again" and
  // gets it back. The repeat must be noticed there, before a third request.
  EXPECT_EQ(f.bodies(threadMethod("ListThreadCheckpoints")).size(), 2U);
}

// Unlike the checkpoint listing, this call hands its caller one page and leaves the following of
// the token to it: two messages come back although totalCount says 7.
TEST(ThreadCollaborationServices, PagesReadIntoRecords) {
  GatewayOnFakeAgent f({
      {threadMethod("ListThreadCollaboration"), R"([{"response": {"success": true, "messages": [
        {"messageId": "m1", "sourceThreadId": "t2", "targetThreadId": "t1", "kind": "AGENT_MESSAGE_KIND_BLOCKED",
         "status": "AGENT_MESSAGE_STATUS_CONSUMED", "content": "Need the logo", "needsAttention": true,
         "executionStatus": "AGENT_MESSAGE_EXECUTION_STATUS_WAITING_USER", "activitySequence": "9007199254740993",
         "readStatus": "AGENT_MESSAGE_READ_STATUS_UNREAD"},
        {"messageId": "m2", "kind": 42, "status": 8, "executionStatus": 11, "readStatus": 5}],
        "nextPageToken": "p2", "totalCount": 7}}])"},
  });
  const ThreadCollaborationServices services = threadCollaborationServicesOn(*f.gateway);
  const auto page = core::async::blockingWait(
      services.list(AgentMessageDirection::incoming, true, QString(), QStringLiteral("t1"), false));
  EXPECT_EQ(page.nextPageToken, "p2");
  EXPECT_EQ(page.totalCount, 7);
  ASSERT_EQ(page.messages.size(), 2);
  const auto& m = page.messages[0];
  EXPECT_EQ(m.kind, AgentMessageKind::blocked);
  EXPECT_EQ(m.status, AgentMessageDeliveryStatus::consumed);
  EXPECT_EQ(m.executionStatus, AgentMessageExecutionStatus::waitingUser);
  EXPECT_EQ(m.readStatus, AgentMessageReadStatus::unread);
  EXPECT_TRUE(m.needsAttention);
  // This number is 2^53 + 1, the first whole number a double cannot hold. It would come out as
  // 9007199254740992 if the sequence passed through a floating-point value on its way.
  EXPECT_EQ(m.activitySequence, 9007199254740993LL);
  const auto& unknown = page.messages[1];
  // The numbers 42, 8, 11 and 5 have no counterpart in the dialogs' enums. Each field must fall
  // back by itself, without the message being dropped from the page.
  EXPECT_EQ(unknown.kind, AgentMessageKind::unspecified);
  EXPECT_EQ(unknown.status, AgentMessageDeliveryStatus::unspecified);
  EXPECT_EQ(unknown.executionStatus, AgentMessageExecutionStatus::unspecified);
  EXPECT_EQ(unknown.readStatus, AgentMessageReadStatus::unspecified);
  const auto request = f.bodies(threadMethod("ListThreadCollaboration")).front();
  // The request is checked too, since a wrong direction or a lost filter would still get the same
  // scripted answer.
  EXPECT_EQ(request.value("direction").toString(), "AGENT_MESSAGE_DIRECTION_INCOMING");
  EXPECT_TRUE(request.value("needsAttentionOnly").toBool());
}

}  // namespace
}  // namespace features::agent

namespace features::agent {
namespace {

// A node agent that floods the collaboration watch (a message every 10 ms, each newer than the
// last) gets a paced handful of list reads from the open activity section, not one per message,
// and the watch is opened once.
TEST(ThreadCollaborationFlood, MessagesComingFastMakeAPacedHandfulOfListReads) {
  // A hundred messages at 10 ms make a flood of about one second. The sequences run from 1 to 100,
  // so a cursor of 100 means that the last one has arrived.
  QStringList messages;
  for (int i = 1; i <= 100; ++i) {
    // QString::arg replaces both places marked %1, so each message gets the same number in its id
    // and its sequence.
    messages << QStringLiteral(R"({"delayMs": 10, "message": {"message": {"messageId": "m%1", "sourceThreadId": "t2",
                 "targetThreadId": "t1", "activitySequence": "%1"}}})")
                    .arg(i);
  }
  // The hold keeps the stream open after the last message. If it ended, the section would reopen
  // the watch and the count of one at the end would not stand.
  GatewayOnFakeAgent f({
      {threadMethod("ListThreadCollaboration"), R"([{"response": {"success": true}}])"},
      {threadMethod("WatchThreadCollaboration"),
       QStringLiteral(R"([{"stream": [%1], "hold": true}])").arg(messages.join(QStringLiteral(",")))},
  });
  // The override has to be in place before the section is built beneath the host, so that its
  // services talk to the fake agent.
  core::state::ProviderContainer scope(
      {threadCollaborationServicesProvider.overrideWithValue(threadCollaborationServicesOn(*f.gateway))});
  // The host is declared after the scope and the agent, so it is destroyed first and takes the
  // section with it while both still exist.
  QWidget host;
  core::state::attachScope(host, scope);
  auto* activity = new ThreadCollaborationActivity(QStringLiteral("p1"), QStringLiteral("t1"), &host);
  host.show();
  activity->setExpanded(true);
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return activity->cursor() == 100; }, 10'000));
  // Whatever is still waiting is read once more, then nothing.
  core::connection::testing::spinUntil([] { return false; }, 1200);
  const auto reads = f.bodies(threadMethod("ListThreadCollaboration")).size();
  // The lower bound needs at least one read beyond the first, which shows that messages cause a
  // reread. The upper bound of 8 lies far below the 100 reads that one per message would make.
  EXPECT_GE(reads, 2U) << "the messages never made the list read again";
  EXPECT_LE(reads, 8U) << "one read per message, near enough";
  EXPECT_EQ(f.bodies(threadMethod("WatchThreadCollaboration")).size(), 1U);
}


// The outer "message" is the step of the fake's stream, the inner one the field of the response it
// sends. The given number becomes both the id and the sequence.
QString collaborationMessage(int activity) {
  return QStringLiteral(R"({"message": {"message": {"messageId": "m%1", "sourceThreadId": "t2", "targetThreadId": "t1",
                           "activitySequence": "%1"}}})")
      .arg(activity);
}

// A node agent that sends one new message and then fails after every reopen: the open section's
// row reopens the watch from its cursor at 200, 400, 600, 800 and 1000 ms (a message between
// failures resets nothing), and past its row it goes on every second while the section shows,
// until the watch holds; folded, the section opens nothing.
TEST(ThreadCollaborationWatch, TheSectionsRowReopensFromItsCursorAndGoesOnPastItsEnd) {
  using namespace std::chrono_literals;
  QStringList rules;
  // Each of these rules serves a single opening: opening k delivers message k and then fails with
  // UNAVAILABLE.
  for (int k = 1; k <= 8; ++k) {
    rules.append(QStringLiteral(R"({"times": 1, "stream": [%1], "error": {"code": "UNAVAILABLE"}})")
                     .arg(collaborationMessage(k)));
  }
  // The ninth opening gets message 9 and stays open, which ends the chain of failures.
  rules.append(QStringLiteral(R"({"stream": [%1], "hold": true})").arg(collaborationMessage(9)));
  GatewayOnFakeAgent f({
      {threadMethod("ListThreadCollaboration"), R"([{"response": {"success": true}}])"},
      {threadMethod("WatchThreadCollaboration"), QStringLiteral("[%1]").arg(rules.join(QStringLiteral(", ")))},
  });
  // With the fake clock in force before the section exists, its reopening waits pass only when the
  // test advances the clock, and their lengths can be read exactly.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  core::state::ProviderContainer scope(
      {threadCollaborationServicesProvider.overrideWithValue(threadCollaborationServicesOn(*f.gateway))});
  QWidget host;
  core::state::attachScope(host, scope);
  auto* activity = new ThreadCollaborationActivity(QStringLiteral("p1"), QStringLiteral("t1"), &host);
  host.show();
  activity->setExpanded(true);
  const auto watches = [&] { return f.bodies(threadMethod("WatchThreadCollaboration")).size(); };
  std::vector<std::chrono::milliseconds> waits;
  for (std::size_t opened = 1; opened <= 8; ++opened) {
    // Both conditions are needed: the cursor moves when the message arrives, while the stream is
    // still open. Only after the failure has closed the watch is the next wait scheduled.
    ASSERT_TRUE(core::connection::testing::spinUntil(
        [&] { return activity->cursor() == static_cast<qint64>(opened) && !activity->watching(); }))
        << opened;
    // nextDue gives the time still to go, not a point in time. In the first round it is 200 ms;
    // advancing by just that much fires the reopening and nothing later.
    ASSERT_TRUE(clock.nextDue().has_value());
    waits.push_back(*clock.nextDue());
    clock.advance(*clock.nextDue());
    // The request reaches the agent asynchronously, so the loop waits until it is counted before
    // it looks for the next failure.
    ASSERT_TRUE(core::connection::testing::spinUntil([&] { return watches() == opened + 1; })) << opened;
  }
  // The first five failures use up the row, and the last three repeat its final step of 1000 ms. A
  // row that restarted after a message would show 200 ms again.
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{200ms, 400ms, 600ms, 800ms, 1000ms, 1000ms, 1000ms,
                                                           1000ms}));
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return activity->cursor() == 9; }));
  const auto bodies = f.bodies(threadMethod("WatchThreadCollaboration"));
  // Opening i must ask for what follows sequence i: the first sends 0, the ninth 8. A zero left
  // out of the JSON passes as well, since an empty string converts to 0.
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    EXPECT_EQ(bodies[i].value("afterActivitySequence").toString().toInt(), static_cast<int>(i)) << i;
  }
  // A minute would be room for sixty reopenings at one second each, so a timer left running by the
  // folded section would raise the count above nine.
  activity->setExpanded(false);
  clock.advance(std::chrono::minutes(1));
  EXPECT_EQ(watches(), 9U);
}

}  // namespace
}  // namespace features::agent
