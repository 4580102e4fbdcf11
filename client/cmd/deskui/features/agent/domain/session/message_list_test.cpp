/*
 * Drives the message list through a chat session whose threads, runs and projects are fakes, and
 * checks what the list publishes and how each send ends. A test puts stored pages into the fakes,
 * opens a thread, starts a send without waiting for it, then pushes events into the fake run and
 * compares the shown messages, the generating flag and the outcome. Gates hold a fake call open so
 * that a switch, a reload or an event can fall in the middle of it. Time moves only where a test
 * advances it, and settle() lets queued work finish before the next step relies on it.
 */
#include "features/agent/domain/session/message_list.h"

#include "features/agent/domain/session/message_snapshot.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace features::agent {
namespace {

using testing::ChatSession;
using testing::eventOf;
using testing::FakeFailure;

// Holds one session per test. Pages and gates have to be set on the fakes before the thread is
// opened, because opening is what makes the list load.
class MessageListTest : public ::testing::Test {
 protected:
  // The whole history goes into a single page without a next page token, so loading ends after one
  // page. With no argument the thread exists but is empty.
  void openThread(QList<ChatMessage> history = {}) {
    StoredMessagePage page;
    for (const auto& m : history) page.messages.append(testing::stored(m));
    s.fakes.threads->pages.insert("t1", {page});
    s.open("p1", "t1");
  }
  ChatSession s;
};

TEST_F(MessageListTest, SendIsRefusedUntilTheListBelongsToTheCurrentThread) {
  // No project yet.
  EXPECT_EQ(core::async::blockingWait(s.list().sendMessage("hi")), MessageSendOutcome::notStarted);
  // Still loading the thread.
  s.fakes.threads->listGate.hold();
  s.open("p1", "t1");
  // The list gate is still closed here, so this wait can return only if the refusal does not wait
  // for the load.
  EXPECT_EQ(core::async::blockingWait(s.list().sendMessage("hi")), MessageSendOutcome::notStarted);
  s.fakes.threads->listGate.release();
  s.settle();
  // Neither refused send may be queued for later: once the load ends, no run has started and no
  // turn has been added.
  EXPECT_TRUE(s.fakes.runs->starts.isEmpty());
  EXPECT_TRUE(s.messages().isEmpty());
}

TEST_F(MessageListTest, SendShowsTheTurnAtOnceAndCoalescesDeltasIntoOneUpdate) {
  openThread();
  // With the start held, whatever the list shows next comes from the send itself and not from an
  // answer of the run.
  s.fakes.runs->startGate.hold();
  const QList<ChatAttachment> files{{"a.pdf", {}}, {"b.png", {}}};
  auto send = s.list().sendMessage("hi", SendOptions{.attachments = files});
  // The turn and the placeholder are shown before the run starts.
  ASSERT_EQ(s.messages().size(), 2);
  // The shown question gets a second line with the file names joined by a comma, while the run
  // below receives the bare text "hi". The names are also kept as a list of their own.
  EXPECT_EQ(s.messages()[0].content, QStringLiteral("hi\n📎 a.pdf, b.png"));
  EXPECT_EQ(s.messages()[0].attachmentNames, (QStringList{"a.pdf", "b.png"}));
  EXPECT_TRUE(s.messages()[1].isStreaming);
  EXPECT_TRUE(s.container.read(isGeneratingProvider));
  s.fakes.runs->startGate.release();
  s.settle();
  ASSERT_EQ(s.fakes.runs->starts.size(), 1);
  EXPECT_EQ(s.fakes.runs->starts[0].userMessage, "hi");
  EXPECT_EQ(s.container.read(activeExecutionRunIdProvider), std::optional<QString>("run-1"));

  const auto& run = s.fakes.runs->nextRun;
  const int before = s.publications;
  // The first delta comes at 0 ms, the second at 5 ms and the heartbeat at 10 ms, and none of them
  // publishes by itself. Advancing 23 ms more reaches 33 ms, by which time exactly one update has
  // appeared, holding "Hel" and "lo" together.
  run.push(eventOf(StreamPhase::llmDelta, "Hel"));
  s.advance(5ms);
  run.push(eventOf(StreamPhase::llmDelta, "lo"));
  s.advance(5ms);
  run.push(eventOf(StreamPhase::heartbeat));
  EXPECT_EQ(s.publications, before);
  s.advance(23ms);
  EXPECT_EQ(s.publications, before + 1);
  EXPECT_EQ(s.messages()[1].content, "Hello");

  // The "!" is still waiting for its window when the run completes. The completed event carries no
  // text, so "Hello!" proves that the end of the run takes in the pending delta before it
  // publishes, without any time passing.
  run.push(eventOf(StreamPhase::llmDelta, "!"));
  run.push(eventOf(StreamPhase::completed));
  EXPECT_EQ(core::async::blockingWait(send), MessageSendOutcome::completed);
  EXPECT_EQ(s.messages()[1].content, "Hello!");
  EXPECT_EQ(s.messages()[1].status, MessageStatus::completed);
  EXPECT_FALSE(s.container.read(isGeneratingProvider));
  EXPECT_EQ(s.container.read(activeExecutionRunIdProvider), std::nullopt);
  // The pending delta was replaced by the completed answer: the window publishes nothing more.
  const int settled = s.publications;
  s.advance(100ms);
  EXPECT_EQ(s.publications, settled);
}

// Before the event the list holds u0, the old node-a, the new question and the placeholder. Naming
// the placeholder node-a would leave two messages with one id, so the history copy goes and three
// remain. That the last one is still streaming shows that the placeholder survived and not the old
// answer.
TEST_F(MessageListTest, NodeMessageIdRenamesThePlaceholderAndDropsAHistoryCopy) {
  openThread({testing::question("u0", "q"), testing::answer("node-a", "old copy")});
  auto send = s.list().sendMessage("again");
  s.settle();
  StreamEvent named = eventOf(StreamPhase::init);
  named.messageId = "node-a";
  s.fakes.runs->nextRun.push(named);
  const auto shown = s.messages();
  ASSERT_EQ(shown.size(), 3);
  EXPECT_EQ(shown[0].id, "u0");
  EXPECT_EQ(shown[2].id, "node-a");
  EXPECT_TRUE(shown[2].isStreaming);
  s.fakes.runs->nextRun.push(eventOf(StreamPhase::completed));
  EXPECT_EQ(core::async::blockingWait(send), MessageSendOutcome::completed);
}

TEST_F(MessageListTest, StartFailures) {
  // The refreshed project list still holds the thread.
  ChatProject listed;
  listed.id = "p1";
  s.fakes.projects->pages = {ProjectPage{.projects = {ProjectSnapshot{listed, "p1"}}}};
  s.fakes.threads->userThreads.insert(
      "p1", {ChatThread{.threadId = "t1", .projectId = "p1", .isUserThread = true, .lifecycle = ThreadLifecycle::active}});
  openThread({testing::question("u0", "q")});
  // A start that fails as not found becomes the outcome notStarted and has the project list read
  // again, since the project or thread may be gone.
  s.fakes.runs->startFailure = [] { throw FakeFailure("gone", /*notFound=*/true); };
  // Counted after the thread is open, so that any listing done by opening it does not satisfy the
  // check below.
  const int listCalls = s.fakes.projects->listCalls;
  EXPECT_EQ(core::async::blockingWait(s.list().sendMessage("hi")), MessageSendOutcome::notStarted);
  // Only u0 is left: the question and the placeholder shown ahead of the start are both taken
  // back.
  EXPECT_EQ(s.messages().size(), 1);
  EXPECT_GT(s.fakes.projects->listCalls, listCalls);
  EXPECT_FALSE(s.container.read(isGeneratingProvider));

  // Any other start failure reaches the caller as an exception, after the same rollback of the
  // turn and the generating flag.
  s.fakes.runs->startFailure = [] { throw FakeFailure("refused"); };
  EXPECT_THROW(core::async::blockingWait(s.list().sendMessage("hi")), FakeFailure);
  EXPECT_EQ(s.messages().size(), 1);
  EXPECT_FALSE(s.container.read(isGeneratingProvider));
}

TEST_F(MessageListTest, StreamFailureDropsThePendingDeltaAndShowsThePublicMessage) {
  openThread();
  auto send = s.list().sendMessage("hi");
  s.settle();
  s.fakes.runs->nextRun.push(eventOf(StreamPhase::llmDelta, "partial"));
  // The delta has not been published yet when the stream fails. Its text still belongs to the
  // failed answer, but the transport's own wording must not reach the user, who sees "public
  // failure" instead.
  s.fakes.runs->nextRun.fail(std::make_exception_ptr(FakeFailure("raw transport text")));
  EXPECT_EQ(core::async::blockingWait(send), MessageSendOutcome::failed);
  const auto failed = s.messages().last();
  EXPECT_EQ(failed.status, MessageStatus::error);
  EXPECT_EQ(failed.errorMessage, "public failure");
  EXPECT_EQ(failed.content, "partial");
  // Moves past the update window: a delayed update left over from the delta would overwrite the
  // error with a message that still streams.
  s.advance(100ms);
  EXPECT_EQ(s.messages().last().status, MessageStatus::error);
}

TEST_F(MessageListTest, EndWithoutTerminalEventIsInterrupted) {
  openThread();
  auto send = s.list().sendMessage("hi");
  s.settle();
  s.fakes.runs->nextRun.push(eventOf(StreamPhase::llmDelta, "x"));
  // No completed or error event follows, so the send has to settle as interrupted instead of
  // waiting for an outcome that never arrives.
  s.fakes.runs->nextRun.push(eventOf(StreamPhase::interrupted));
  s.fakes.runs->nextRun.end();
  EXPECT_EQ(core::async::blockingWait(send), MessageSendOutcome::interrupted);
}

// A watch that ends without the run's outcome, after an outage say, leaves no answer that looks as
// if it still streamed: it says its run was interrupted, keeps its text and offers to run again.
TEST_F(MessageListTest, AnAnswerWhoseWatchEndsWithoutAnOutcomeSaysItsRunWasInterrupted) {
  openThread();
  auto send = s.list().sendMessage("hi");
  s.settle();
  s.fakes.runs->nextRun.push(eventOf(StreamPhase::llmDelta, "partial"));
  s.fakes.runs->nextRun.push(eventOf(StreamPhase::connectionInterrupted));
  s.fakes.runs->nextRun.end();
  EXPECT_EQ(core::async::blockingWait(send), MessageSendOutcome::interrupted);
  const auto shown = s.messages().last();
  EXPECT_FALSE(shown.isStreaming);
  EXPECT_EQ(shown.status, MessageStatus::error);
  // The last event pushed was connectionInterrupted, so this phase is set when the stream ends and
  // is not merely carried over from that event.
  EXPECT_EQ(shown.currentPhase, StreamPhase::interrupted);
  EXPECT_EQ(shown.content, "partial");
  ASSERT_TRUE(shown.failure.has_value());
  EXPECT_TRUE(shown.failure->retryable);
}

TEST_F(MessageListTest, ThreadSwitchSupersedesTheRunningSend) {
  openThread();
  s.fakes.threads->pages.insert("t2", {StoredMessagePage{{testing::stored(testing::question("other", "other"))}, {}}});
  auto send = s.list().sendMessage("hi");
  s.settle();
  s.fakes.runs->nextRun.push(eventOf(StreamPhase::llmDelta, "x"));
  // Opening t2 makes the list let the run go. The run itself gets no terminal event, so the
  // waiting send must be settled by the switch, or its caller would hang.
  s.open("p1", "t2");
  EXPECT_EQ(core::async::blockingWait(send), MessageSendOutcome::superseded);
  // The abandoned run keeps talking. Neither this delta nor the "x" that was pending at the switch
  // may show up in t2, even after the update window has passed.
  s.fakes.runs->nextRun.push(eventOf(StreamPhase::llmDelta, "late"));
  s.advance(100ms);
  ASSERT_EQ(s.messages().size(), 1);
  EXPECT_EQ(s.messages()[0].id, "other");
}

// A send the list lets go (the user opened another thread) ends outside the list's own build: its
// end reads the conversation snapshot, which would then be a provider depending on itself.
TEST_F(MessageListTest, ASendLetGoByAThreadSwitchEndsSupersededAndLeavesTheSnapshotReadable) {
  openThread();
  s.fakes.threads->pages.insert("t2", {StoredMessagePage{{testing::stored(testing::question("other", "other"))}, {}}});
  auto sender = s.container.read(firstVisibleAiAnswerSenderProvider);
  auto send = sender->send("hi", "p1");
  s.settle();
  s.fakes.runs->nextRun.push(eventOf(StreamPhase::llmDelta, "x"));
  s.open("p1", "t2");
  EXPECT_EQ(core::async::blockingWait(send), MessageSendOutcome::superseded);
  s.settle();
  std::optional<CurrentMessageSnapshot> snapshot;
  EXPECT_NO_THROW(snapshot = s.container.read(currentMessageSnapshotProvider));
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->threadId, "t2");
  // The flag has to fall with the switch, because no event of the abandoned run will lower it
  // later.
  EXPECT_FALSE(s.container.read(isGeneratingProvider));
}

// The same conversation read again while its answer streams (the recovery after a reconnect): the
// answer goes on through its own watch, events that come while the list loads are kept, and what
// this session sent stays shown whether or not the node agent lists it.
TEST_F(MessageListTest, ReadingTheConversationAgainKeepsTheAnswerItFollowsAndTheTurnSent) {
  // The first page lacks the sent turn, so the list must add it back. The second page holds it,
  // but with the answer as it stood at "Hel", which is older than what the stream has delivered by
  // the end of the load.
  const struct {
    const char* name;
    QList<ChatMessage> reloaded;
  } cases[] = {
      {"the node agent lists none of the turn", {testing::question("u0", "earlier")}},
      {"the node agent lists the turn as it was",
       {testing::question("u0", "earlier"), testing::question("q1", "hi"),
        ChatMessage::assistantPlaceholder("a1", QDateTime()).copyWith({.content = "Hel"})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ChatSession t;
    t.fakes.threads->pages.insert("t1", {StoredMessagePage{{testing::stored(testing::question("u0", "earlier"))}, {}}});
    t.open("p1", "t1");
    // Gives the turn the ids q1 and a1. The list shows local ids at first and must adopt these,
    // otherwise the second case would show the question and answer twice after the reload.
    t.fakes.runs->runInfo = RunInfo{.runId = "run-1", .threadId = "t1", .userMessageId = "q1", .assistantMessageId = "a1"};
    auto sender = t.container.read(firstVisibleAiAnswerSenderProvider);
    auto send = sender->send("hi", "p1");
    t.settle();
    StreamEvent named = eventOf(StreamPhase::llmDelta, "Hel");
    named.messageId = "a1";
    t.fakes.runs->nextRun.push(named);
    t.settle();

    StoredMessagePage page;
    for (const auto& m : c.reloaded) page.messages.append(testing::stored(m));
    t.fakes.threads->pages.insert("t1", {page});
    // The held gate stalls the reload that invalidate starts, so "lo" arrives while there is no
    // freshly loaded list to write it into.
    t.fakes.threads->listGate.hold();
    t.container.invalidate(messageListProvider);
    t.settle();
    t.fakes.runs->nextRun.push(eventOf(StreamPhase::llmDelta, "lo"));
    t.fakes.threads->listGate.release();
    t.settle();
    EXPECT_TRUE(t.container.read(isGeneratingProvider));
    EXPECT_TRUE(t.fakes.runs->nextRun.events->hasListeners()) << "the reload let the answer go";
    t.fakes.runs->nextRun.push(eventOf(StreamPhase::llmDelta, "!"));
    t.fakes.runs->nextRun.push(eventOf(StreamPhase::completed));
    EXPECT_EQ(core::async::blockingWait(send), MessageSendOutcome::completed);
    const auto shown = t.messages();
    // Three messages in both cases: one loaded plus two kept from the session, or three loaded of
    // which two match the session's turn by id. The text is "Hel", "lo" and "!" joined once, so
    // the stale "Hel" neither replaces nor doubles it.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].id, "u0");
    EXPECT_EQ(shown[1].id, "q1");
    EXPECT_EQ(shown[2].id, "a1");
    EXPECT_EQ(shown[2].content, "Hello!");
    EXPECT_EQ(shown[2].status, MessageStatus::completed);
    EXPECT_FALSE(t.container.read(isGeneratingProvider));
  }
}

TEST_F(MessageListTest, SwitchWhileStartingLeavesTheRunUnwatched) {
  openThread();
  s.fakes.threads->pages.insert("t2", {StoredMessagePage{}});
  s.fakes.runs->startGate.hold();
  auto send = s.list().sendMessage("hi");
  // The switch comes while the start is still pending. When the run then starts, its owner is no
  // longer current, so the send ends superseded and never listens to the run's events.
  s.open("p1", "t2");
  s.fakes.runs->startGate.release();
  EXPECT_EQ(core::async::blockingWait(send), MessageSendOutcome::superseded);
  EXPECT_FALSE(s.fakes.runs->nextRun.events->hasListeners());
}

TEST_F(MessageListTest, CancelGeneration) {
  openThread();
  auto send = s.list().sendMessage("hi");
  s.settle();
  s.fakes.runs->nextRun.push(eventOf(StreamPhase::llmDelta, "x"));
  // A refused cancel must change nothing on screen: the exception reaches the caller and the
  // answer goes on generating, so that a second attempt is possible.
  s.fakes.runs->cancelFailure = [] { throw FakeFailure("refused"); };
  EXPECT_THROW(core::async::blockingWait(s.list().cancelGeneration()), FakeFailure);
  EXPECT_TRUE(s.container.read(isGeneratingProvider));
  s.fakes.runs->cancelFailure = nullptr;
  core::async::blockingWait(s.list().cancelGeneration());
  // The run pushes no terminal event here; the accepted cancel settles the send and closes the
  // answer by itself.
  EXPECT_EQ(core::async::blockingWait(send), MessageSendOutcome::cancelled);
  EXPECT_EQ(s.fakes.runs->cancelled, (QStringList{"run-1", "run-1"}));
  EXPECT_EQ(s.messages().last().status, MessageStatus::cancelled);
  EXPECT_FALSE(s.messages().last().isStreaming);
  EXPECT_FALSE(s.container.read(isGeneratingProvider));
}

// A node agent that no longer knows the run (a restarted one) has nothing to cancel: 停止 still
// ends the answer; any other refusal leaves it followed.
TEST_F(MessageListTest, StopEndsTheAnswerOfARunTheNodeAgentNoLongerKnows) {
  openThread();
  auto send = s.list().sendMessage("hi");
  s.settle();
  s.fakes.runs->nextRun.push(eventOf(StreamPhase::llmDelta, "x"));
  // The second argument marks the failure as not found, which is what separates this case from the
  // refusal that keeps the answer running.
  s.fakes.runs->cancelFailure = [] { throw FakeFailure("no such run", true); };
  core::async::blockingWait(s.list().cancelGeneration());
  EXPECT_EQ(core::async::blockingWait(send), MessageSendOutcome::cancelled);
  EXPECT_FALSE(s.container.read(isGeneratingProvider));
  EXPECT_EQ(s.messages().last().status, MessageStatus::cancelled);
  EXPECT_FALSE(s.fakes.runs->nextRun.events->hasListeners());
}

TEST_F(MessageListTest, FirstArtifactOpensTheFilesPanelOnce) {
  openThread();
  auto send = s.list().sendMessage("hi");
  s.settle();
  StreamEvent first = eventOf(StreamPhase::toolResult);
  first.toolCallInfo = ToolCallInfo{.id = "t1", .name = "write"};
  first.artifacts = {ArtifactInfo{.artifactId = "a1"}};
  s.fakes.runs->nextRun.push(first);
  EXPECT_TRUE(s.container.read(chatProjectFilesVisibleProvider));
  // Closes the panel as a user would. The second artifact has a new id and comes from a new tool
  // call, yet within the same run it must not reopen the panel.
  s.container.read(chatProjectFilesVisibleProvider.notifier()).setState(false);
  StreamEvent second = eventOf(StreamPhase::toolResult);
  second.toolCallInfo = ToolCallInfo{.id = "t2", .name = "write"};
  second.artifacts = {ArtifactInfo{.artifactId = "a2"}};
  s.fakes.runs->nextRun.push(second);
  EXPECT_FALSE(s.container.read(chatProjectFilesVisibleProvider));
  s.fakes.runs->nextRun.push(eventOf(StreamPhase::completed));
  EXPECT_EQ(core::async::blockingWait(send), MessageSendOutcome::completed);
}

TEST_F(MessageListTest, CompletedSendNamesTheThreadExceptInVoiceProjects) {
  s.fakes.threads->userThreads.insert(
      "p1", {ChatThread{.threadId = "t1", .projectId = "p1", .isUserThread = true, .title = "New Task ",
                        .version = 4, .lifecycle = ThreadLifecycle::active}});
  openThread();
  // The title is made from the question: the heading marks, the list number and the corner
  // brackets are stripped, which leaves "Plan the trip".
  auto send = s.list().sendMessage("## 1. 「Plan the trip」");
  s.settle();
  s.fakes.runs->nextRun.push(eventOf(StreamPhase::completed, "ok"));
  EXPECT_EQ(core::async::blockingWait(send), MessageSendOutcome::completed);
  // Naming is scheduled apart from the send, so the outcome alone does not promise that the rename
  // has been made.
  s.settle();
  ASSERT_EQ(s.fakes.threads->renames.size(), 1);
  EXPECT_EQ(s.fakes.threads->renames[0], (std::pair<QString, QString>{"t1", "Plan the trip"}));

  testing::ChatSession voice;
  voice.fakes.threads->pages.insert("t1", {StoredMessagePage{}});
  // The same thread data as above, with its replaceable title, so the missing rename can be put
  // down to the voice project.
  voice.fakes.threads->userThreads = s.fakes.threads->userThreads;
  voice.open("p1", "t1", ProjectKind::voiceInteraction);
  auto spoken = voice.list().sendMessage("Plan the trip");
  voice.settle();
  voice.fakes.runs->nextRun.push(eventOf(StreamPhase::completed, "ok"));
  EXPECT_EQ(core::async::blockingWait(spoken), MessageSendOutcome::completed);
  voice.settle();
  EXPECT_TRUE(voice.fakes.threads->renames.isEmpty());
}

TEST_F(MessageListTest, LoadPagesStrictly) {
  const auto q = testing::question("m1", "q");
  // The message m1 comes in both pages with equal content and is kept once. Spaces around a page
  // token neither end the load nor fail it.
  s.fakes.threads->pages.insert("t1", {StoredMessagePage{{testing::stored(q)}, " p1 "},
                                       StoredMessagePage{{testing::stored(q)}, {}}});
  s.open("p1", "t1");
  EXPECT_EQ(s.messages().size(), 1);

  // White space promises a page that nothing can ask for: the conversation is not cut short unsaid.
  testing::ChatSession blank;
  blank.fakes.threads->pages.insert("t1", {StoredMessagePage{{testing::stored(q)}, "p1"}, StoredMessagePage{{}, "  "}});
  blank.open("p1", "t1");
  ASSERT_TRUE(blank.container.read(messageListProvider).hasError());
  EXPECT_EQ(blank.container.read(messageListProvider).error()->message(), "listMessages returned a blank page token");

  // Here m1 comes back changed on the second page. The load cannot tell which copy is right, so it
  // fails and shows neither.
  testing::ChatSession conflict;
  conflict.fakes.threads->pages.insert(
      "t1", {StoredMessagePage{{testing::stored(q)}, "p1"}, StoredMessagePage{{testing::stored(q, "changed")}, {}}});
  conflict.open("p1", "t1");
  const auto failed = conflict.container.read(messageListProvider);
  ASSERT_TRUE(failed.hasError());
  EXPECT_EQ(failed.error()->message(), "listMessages returned conflicting snapshots for one message");

  // A token seen before would fetch the same page again without end, so the second "p1" fails the
  // load.
  testing::ChatSession repeated;
  repeated.fakes.threads->pages.insert(
      "t1", {StoredMessagePage{{}, "p1"}, StoredMessagePage{{}, "p1"}});
  repeated.open("p1", "t1");
  ASSERT_TRUE(repeated.container.read(messageListProvider).hasError());
  EXPECT_EQ(repeated.container.read(messageListProvider).error()->message(),
            "listMessages returned a repeated page token");
}

TEST_F(MessageListTest, ResumePollsForTheAnswerIdAndGivesUpAfterFiveAttempts) {
  // The run is going and belongs to this thread, but it names no answer message, so there is
  // nothing to attach its stream to. The list asks again, five times in all, and never raises the
  // generating flag.
  s.fakes.runs->runListAnswers = {{RunInfo{.runId = "r1", .threadId = "t1", .status = "running"}}};
  openThread();
  s.advance(1000ms);
  EXPECT_EQ(s.fakes.runs->listRunsCalls, 5);
  EXPECT_FALSE(s.container.read(isGeneratingProvider));
}

TEST_F(MessageListTest, ResumedRunIsRebuiltFromTheSnapshotWithoutDoubledText) {
  testing::FakeRun resumed{.runId = "r1"};
  // The stored copy shares its event stream with the local one, so events pushed through the local
  // variable reach the list.
  s.fakes.runs->resumable.insert("r1", resumed);
  s.fakes.runs->runListAnswers = {
      {RunInfo{.runId = "r1", .threadId = "t1", .assistantMessageId = "a1", .status = "running"}}};
  auto partial = ChatMessage::assistantPlaceholder("a1", QDateTime()).copyWith({.content = "Hello"});
  openThread({testing::question("u1", "q"), partial});
  s.settle();
  EXPECT_TRUE(s.container.read(isGeneratingProvider));
  const int before = s.publications;
  // History already shows "Hello" for a1, and the resumed stream replays the answer from its
  // beginning. The reset empties the text first; without it, "Hel" and "lo" would make
  // "HelloHello".
  resumed.push(StreamEvent::snapshotResetEvent());
  resumed.push(eventOf(StreamPhase::llmDelta, "Hel"));
  resumed.push(eventOf(StreamPhase::llmDelta, "lo"));
  // A resumed run publishes every event at once.
  EXPECT_EQ(s.publications, before + 3);
  EXPECT_EQ(s.messages().last().content, "Hello");
  resumed.push(eventOf(StreamPhase::llmDelta, " world"));
  resumed.push(eventOf(StreamPhase::completed));
  resumed.end();
  s.settle();
  // The resumed run writes into the stored a1 and adds no question or placeholder of its own.
  EXPECT_EQ(s.messages().size(), 2);
  EXPECT_EQ(s.messages().last().content, "Hello world");
  EXPECT_FALSE(s.container.read(isGeneratingProvider));
}

TEST_F(MessageListTest, AResumedRunWhoseWatchEndsWithoutAnOutcomeSaysItWasInterrupted) {
  testing::FakeRun resumed{.runId = "r1"};
  s.fakes.runs->resumable.insert("r1", resumed);
  s.fakes.runs->runListAnswers = {
      {RunInfo{.runId = "r1", .threadId = "t1", .assistantMessageId = "a1", .status = "running"}}};
  openThread({testing::question("u1", "q"), ChatMessage::assistantPlaceholder("a1", QDateTime())});
  s.settle();
  resumed.push(StreamEvent::snapshotResetEvent());
  resumed.push(eventOf(StreamPhase::llmDelta, "partial"));
  // No send is waiting for a resumed run, so the end of its stream must close the answer and lower
  // the flag without a caller to report to.
  resumed.end();
  s.settle();
  const auto shown = s.messages().last();
  EXPECT_FALSE(shown.isStreaming);
  EXPECT_EQ(shown.currentPhase, StreamPhase::interrupted);
  EXPECT_EQ(shown.content, "partial");
  EXPECT_FALSE(s.container.read(isGeneratingProvider));
}

TEST_F(MessageListTest, ARunListedForAThreadTheUserLeftIsNotAttached) {
  testing::FakeRun resumed{.runId = "r1"};
  s.fakes.runs->resumable.insert("r1", resumed);
  s.fakes.runs->runListAnswers = {
      {RunInfo{.runId = "r1", .threadId = "t1", .assistantMessageId = "a1", .status = "running"}}};
  s.fakes.threads->pages.insert("t1", {StoredMessagePage{}});
  s.fakes.threads->pages.insert("t2", {StoredMessagePage{}});
  // Thread t1's run list answers only after the user moved on to t2 of the same project.
  s.fakes.runs->listRunsGate.hold();
  s.open("p1", "t1");
  // Both threads belong to p1, so comparing projects would not reveal that the run list is late;
  // the thread has to be compared too.
  s.open("p1", "t2");
  s.fakes.runs->listRunsGate.release();
  s.advance(1000ms);
  EXPECT_FALSE(resumed.events->hasListeners());
  EXPECT_FALSE(s.container.read(isGeneratingProvider));
  EXPECT_EQ(s.list().loadedScope(), (MessageListScope{"p1", "t2"}));
  EXPECT_TRUE(s.messages().isEmpty());
}

TEST_F(MessageListTest, RegenerateNeedsATerminalSourceRun) {
  openThread({testing::question("u1", "q"), testing::answer("a1", "first")});
  // The answer's source run is still going, so the request returns without regenerating. The
  // secret request is an empty function in both calls, which holds as long as the run needs no
  // secrets.
  s.fakes.runs->runListAnswers = {{RunInfo{.runId = "r1", .assistantMessageId = "a1", .status = "running"}}};
  core::async::blockingWait(s.list().regenerateMessage("a1", nullptr));
  EXPECT_TRUE(s.fakes.runs->regenerations.isEmpty());

  s.fakes.runs->runListAnswers = {{RunInfo{.runId = "r1", .assistantMessageId = "a1", .status = "completed"}}};
  s.fakes.runs->listRunsCalls = 0;
  auto regenerate = s.list().regenerateMessage("a1", nullptr);
  s.settle();
  EXPECT_EQ(s.fakes.runs->regenerations, QStringList{"r1"});
  s.fakes.runs->nextRun.push(eventOf(StreamPhase::completed, "second"));
  core::async::blockingWait(regenerate);
  const auto shown = s.messages();
  // Regenerating appends and replaces nothing: u1 and a1 stay, followed by the question again and
  // its new answer.
  ASSERT_EQ(shown.size(), 4);
  EXPECT_EQ(shown[1].content, "first");
  EXPECT_EQ(shown[2].content, "q");
  EXPECT_EQ(shown[3].content, "second");
}

TEST_F(MessageListTest, RateAndClear) {
  openThread({testing::question("u1", "q"), testing::answer("a1", "first")});
  core::async::blockingWait(s.list().rateMessage("a1", 1));
  EXPECT_EQ(s.messages()[1].rating, 1);
  // Clearing takes effect at once, so no settling is needed before the list is read.
  s.list().clearMessages();
  EXPECT_TRUE(s.messages().isEmpty());
}

TEST_F(MessageListTest, OnlyANewCompletedVisibleAnswerRecordsTheFirstAnswerMilestone) {
  // A finished, visible answer is already in the list, so a mark based on the shown history
  // instead of the new run would fail the zero cases.
  openThread({testing::question("q0", "earlier"), testing::answer("a0", "earlier answer")});
  auto sender = s.container.read(firstVisibleAiAnswerSenderProvider);
  struct Case {
    const char* name;
    QString projectId;
    QList<StreamEvent> events;
    int marks;
  };
  // The cases isolate the conditions: the open project, some visible text and a completed run.
  // Only the last meets all three, with "Hello" followed by completed, and counts one mark.
  const QList<Case> cases{
      {"answer of another project", "p2", {}, 0},
      {"an empty completed answer", "p1", {eventOf(StreamPhase::completed)}, 0},
      {"a failed run", "p1", {eventOf(StreamPhase::llmDelta, "x"), eventOf(StreamPhase::error)}, 0},
      {"a new visible answer", "p1", {eventOf(StreamPhase::llmDelta, "Hello"), eventOf(StreamPhase::completed)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *s.fakes.aiAnswerMarks = 0;
    // The cases share one session, so each gets a new run; the previous one has already ended.
    s.fakes.runs->nextRun = testing::FakeRun{.runId = "run-x"};
    auto send = sender->send("hi", c.projectId);
    s.settle();
    for (const auto& event : c.events) s.fakes.runs->nextRun.push(event);
    s.fakes.runs->nextRun.end();
    core::async::blockingWait(send);
    EXPECT_EQ(*s.fakes.aiAnswerMarks, c.marks);
  }
}

TEST(MessageIdentity, AdoptionRules) {
  const QList<ChatMessage> list{testing::question("a", "1"), testing::answer("b", "2"), testing::answer("c", "3")};
  // Three inputs leave the list as it is: an empty new id, a new id equal to the old one, and an
  // old id that no message has.
  EXPECT_EQ(adoptStableMessageIdentity(list, "", "a"), list);
  EXPECT_EQ(adoptStableMessageIdentity(list, "a", "a"), list);
  EXPECT_EQ(adoptStableMessageIdentity(list, "x", "missing"), list);
  const auto renamed = adoptStableMessageIdentity(list, "x", "b");
  EXPECT_EQ(renamed[1].id, "x");
  // Renaming b to c in a, b, c leaves a and c. The text "2" shows that the renamed message stays
  // in its place and the earlier holder of c is dropped.
  const auto merged = adoptStableMessageIdentity(list, "c", "b");
  ASSERT_EQ(merged.size(), 2);
  EXPECT_EQ(merged[1].id, "c");
  EXPECT_EQ(merged[1].content, "2");
}

}  // namespace
}  // namespace features::agent
