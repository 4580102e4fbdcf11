/*
 * Feeds run events one at a time through StreamEventHandler::handleEvent and checks the message a
 * reader would see afterwards. Small helpers build the events, and Fold carries the folded message
 * and the per-run state from one event to the next, so a test reads as the sequence of events of a
 * run. Expectations on the message go through shown(), which fills in the deferred texts first.
 * The state itself is checked where it may differ from the message, as with hidden tool calls or
 * an emptied buffer. The last test needs no state: it checks the message left by a failed stream.
 */
#include "features/agent/domain/session/stream_event_handler.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

StreamEvent delta(const QString& text, StreamPhase phase = StreamPhase::llmDelta) {
  StreamEvent e;
  e.phase = phase;
  e.contentDelta = text;
  return e;
}

StreamEvent ofPhase(StreamPhase phase) {
  StreamEvent e;
  e.phase = phase;
  return e;
}

// Message and state belong together for one run: after a text delta the message may hold only a
// deferred length, and the text itself is in the state's buffers. A new run needs a new Fold.
class Fold {
 public:
  Fold() : message_(ChatMessage::assistantPlaceholder(QStringLiteral("a1"), QDateTime())) {}
  Fold& operator<<(const StreamEvent& e) {
    // message_ keeps the form that handleEvent returned; shown() fills in a copy and leaves this
    // one as it is.
    message_ = StreamEventHandler::handleEvent(e, message_, state_);
    return *this;
  }
  // What the screen would show.
  [[nodiscard]] ChatMessage shown() const { return state_.materialize(message_); }
  StreamSessionState& state() { return state_; }

 private:
  ChatMessage message_;
  StreamSessionState state_;
};

TEST(StreamEventHandler, DeltasThenCompletedWithoutFinalContentKeepTheBufferedText) {
  Fold fold;
  fold << delta("Hel") << delta("lo");
  EXPECT_EQ(fold.shown().content, "Hello");
  EXPECT_EQ(fold.shown().status, MessageStatus::streaming);
  // The completed event brings no finalContent, so the answer has to come from the two buffered
  // deltas.
  fold << ofPhase(StreamPhase::completed);
  EXPECT_EQ(fold.shown().content, "Hello");
  EXPECT_EQ(fold.shown().status, MessageStatus::completed);
  EXPECT_FALSE(fold.shown().isStreaming);
}

TEST(StreamEventHandler, FinalContentReplacesTheBufferAfterSanitising) {
  Fold fold;
  fold << delta("draft");
  StreamEvent done = ofPhase(StreamPhase::completed);
  // The tool call block and the space before it are both expected to go, which leaves "Answer".
  done.finalContent = "Answer <tool_calls>{\"x\":1}</tool_calls>";
  // The same text also arrives as the delta of the final event. It must not be appended to "draft"
  // or appear twice.
  done.contentDelta = done.finalContent;
  done.providerId = "p1";
  done.usage = UsageInfo{.promptTokens = 3, .completionTokens = 4, .totalTokens = 7};
  fold << done;
  EXPECT_EQ(fold.shown().content, "Answer");
  EXPECT_EQ(fold.shown().providerId, "p1");
  EXPECT_EQ(fold.shown().promptTokens, 3);
  EXPECT_EQ(fold.shown().completionTokens, 4);
}

TEST(StreamEventHandler, EmptyCompletedGivesAnEmptyCompletedAnswer) {
  Fold fold;
  fold << ofPhase(StreamPhase::completed);
  EXPECT_TRUE(fold.shown().content.isEmpty());
  EXPECT_EQ(fold.shown().status, MessageStatus::completed);
}

TEST(StreamEventHandler, ResetMidRunRebuildsWithoutDoubledText) {
  Fold fold;
  StreamEvent tool = ofPhase(StreamPhase::toolCalling);
  tool.toolCallInfo = ToolCallInfo{.id = "t1", .name = "search"};
  // The run is cut in the middle of a word. The replay after the reset sends "Hello " again and
  // then "world" whole, so a buffer that survived would end as "Hello worHello world".
  fold << delta("Hello ") << delta("wor") << tool;
  ASSERT_EQ(fold.shown().toolCalls.size(), 1);
  fold << StreamEvent::snapshotResetEvent();
  EXPECT_TRUE(fold.shown().content.isEmpty());
  EXPECT_TRUE(fold.shown().toolCalls.isEmpty());
  EXPECT_EQ(fold.shown().currentPhase, StreamPhase::init);
  EXPECT_TRUE(fold.state().contentBuffer.isEmpty());
  fold << delta("Hello ") << delta("world") << ofPhase(StreamPhase::completed);
  EXPECT_EQ(fold.shown().content, "Hello world");
}

TEST(StreamEventHandler, ConnectionLossIsClearedByTheNextEventOfAnyOtherPhase) {
  Fold fold;
  // A lost connection does not end the run: the message stays streaming and keeps its text, and
  // only gains a retryable failure.
  fold << delta("a") << StreamEvent::connectionInterruptedEvent(4001);
  EXPECT_EQ(fold.shown().status, MessageStatus::streaming);
  ASSERT_TRUE(fold.shown().failure);
  EXPECT_TRUE(fold.shown().failure->retryable);
  EXPECT_EQ(fold.shown().content, "a");
  // A heartbeat brings no text or result of its own, which shows that the change of phase alone is
  // enough to clear the failure.
  fold << ofPhase(StreamPhase::heartbeat);
  EXPECT_FALSE(fold.shown().failure);
  EXPECT_FALSE(fold.shown().errorMessage);
}

TEST(StreamEventHandler, FailurePhases) {
  {
    Fold fold;
    // The event carries no failure detail, yet the message must get a failure with code 2000 and
    // keep the partial text.
    fold << delta("partial") << ofPhase(StreamPhase::error);
    EXPECT_EQ(fold.shown().status, MessageStatus::error);
    ASSERT_TRUE(fold.shown().failure);
    EXPECT_EQ(fold.shown().failure->code, 2000);
    EXPECT_EQ(fold.shown().content, "partial");
  }
  {
    Fold fold;
    StreamEvent interrupted = ofPhase(StreamPhase::interrupted);
    // canRegenerate is what the expected retryRun action and the retryable flag go back to.
    interrupted.interruption = RunInterruption{.canRegenerate = true};
    fold << delta("x") << interrupted;
    ASSERT_TRUE(fold.shown().failure);
    EXPECT_EQ(fold.shown().failure->code, 2002);
    EXPECT_EQ(fold.shown().failure->recoveryAction, AgentRecoveryAction::retryRun);
    EXPECT_TRUE(fold.shown().failure->retryable);
    EXPECT_EQ(fold.shown().status, MessageStatus::error);
  }
  {
    Fold fold;
    // A skipped phase sets a message for the reader but is no failure of the run, so the status
    // stays streaming.
    fold << ofPhase(StreamPhase::ragSkipped);
    EXPECT_EQ(fold.shown().errorMessage, QStringLiteral("RAG 不可用：请配置 Embedding 模型"));
    EXPECT_EQ(fold.shown().status, MessageStatus::streaming);
  }
}

TEST(StreamEventHandler, DeltaAnnouncedToolCallsFillInInsteadOfAddingEntries) {
  Fold fold;
  StreamEvent d1 = delta("");
  d1.toolCallDelta = ToolCallDelta{.index = 1, .name = "read"};
  StreamEvent d0 = delta("");
  d0.toolCallDelta = ToolCallDelta{.index = 0, .name = "write"};
  // Index 1 arrives before index 0. The list is expected in index order, write then read, and not
  // in order of arrival.
  fold << d1 << d0;
  ASSERT_EQ(fold.state().toolCalls.size(), 2);
  EXPECT_EQ(fold.state().toolCalls[0].name, "write");
  EXPECT_EQ(fold.state().toolCalls[1].name, "read");

  StreamEvent calling = ofPhase(StreamPhase::toolCalling);
  // This is the first event with an id for "read". It must fill in the entry that the delta
  // announced, so the list stays at two.
  calling.toolCallInfo = ToolCallInfo{.id = "id-r", .name = "read", .success = true};
  StreamEvent failedResult = ofPhase(StreamPhase::toolResult);
  // The result has no name and reports no success. Matched by its id, it adds "r", while the
  // success already recorded stays true.
  failedResult.toolCallInfo = ToolCallInfo{.id = "id-r", .result = "r", .success = false};
  fold << calling << failedResult;
  ASSERT_EQ(fold.shown().toolCalls.size(), 2);
  EXPECT_EQ(fold.shown().toolCalls[1].id, "id-r");
  EXPECT_TRUE(fold.shown().toolCalls[1].success);
  EXPECT_EQ(fold.shown().toolCalls[1].result, "r");

  StreamEvent ask = ofPhase(StreamPhase::toolCalling);
  ask.toolCallInfo = ToolCallInfo{.id = "q", .name = "ask_user"};
  // An ask_user call empties the list on the message, but the state keeps its two entries and gets
  // no third. The approval and completed events that follow must not bring the hidden list back.
  fold << ask;
  EXPECT_TRUE(fold.shown().toolCalls.isEmpty());
  EXPECT_EQ(fold.state().toolCalls.size(), 2);

  fold << ofPhase(StreamPhase::awaitingApproval);
  EXPECT_TRUE(fold.shown().toolCalls.isEmpty());
  EXPECT_EQ(fold.shown().status, MessageStatus::awaitingApproval);
  fold << ofPhase(StreamPhase::completed);
  EXPECT_TRUE(fold.shown().toolCalls.isEmpty());
}

TEST(StreamEventHandler, SubAgentTracesAreOrderedByIndexWithUnindexedLast) {
  Fold fold;
  // Arrival order is b, z, a with the indexes 2, 0 and 1. Index 0 counts as no index, so the
  // expected order is a, b, z.
  for (auto [id, index] : {std::pair{"b", 2}, std::pair{"z", 0}, std::pair{"a", 1}}) {
    StreamEvent e = ofPhase(StreamPhase::subAgentProgress);
    e.subAgentInfo = SubAgentInfo{.agentId = id, .agentIndex = index};
    fold << e;
  }
  StreamEvent update = ofPhase(StreamPhase::subAgentCompleted);
  // The update names no index; the trace has to keep its 1, or it would lose the first place.
  update.subAgentInfo = SubAgentInfo{.agentId = "a", .summary = "done", .success = true};
  fold << update;
  const auto traces = fold.shown().subAgentTraces;
  ASSERT_EQ(traces.size(), 3);
  EXPECT_EQ(traces[0].agentId, "a");
  EXPECT_EQ(traces[0].agentIndex, 1);
  EXPECT_EQ(traces[0].summary, "done");
  EXPECT_EQ(traces[1].agentId, "b");
  EXPECT_EQ(traces[2].agentId, "z");
}

TEST(StreamEventHandler, StepsMergeAndMoveThePlan) {
  Fold fold;
  StreamEvent plan = ofPhase(StreamPhase::planReady);
  plan.agentPlan = AgentPlan{.objective = "o",
                             .steps = {AgentPlanStep{.stepNumber = 1, .status = AgentPlanStepStatus::pending},
                                       AgentPlanStep{.stepNumber = 2, .status = AgentPlanStepStatus::pending}}};
  StreamEvent start2 = ofPhase(StreamPhase::stepStart);
  start2.agentStep = AgentStepInfo{.stepNumber = 2, .totalSteps = 2, .description = "second"};
  StreamEvent done2 = ofPhase(StreamPhase::stepDone);
  // The finished step repeats neither totalSteps nor the description. Both must survive from the
  // start event when the two are merged.
  done2.agentStep = AgentStepInfo{.stepNumber = 2, .resultSummary = "ok"};
  StreamEvent start1 = ofPhase(StreamPhase::stepStart);
  start1.agentStep = AgentStepInfo{.stepNumber = 1};
  // Step 2 starts and ends before step 1 starts, so the steps must be sorted by number, and the
  // plan ends with step 1 running and step 2 completed.
  fold << plan << start2 << done2 << start1;
  const auto shown = fold.shown();
  ASSERT_EQ(shown.agentSteps.size(), 2);
  EXPECT_EQ(shown.agentSteps[0].stepNumber, 1);
  EXPECT_EQ(shown.agentSteps[1].description, "second");
  EXPECT_EQ(shown.agentSteps[1].resultSummary, "ok");
  EXPECT_EQ(shown.agentSteps[1].totalSteps, 2);
  EXPECT_EQ(shown.agentPlan->steps[0].status, AgentPlanStepStatus::running);
  EXPECT_EQ(shown.agentPlan->steps[1].status, AgentPlanStepStatus::completed);
}

TEST(StreamEventHandler, ArtifactsAreKeyedByIdAndRouteInvalidationChangesNothing) {
  Fold fold;
  StreamEvent e = ofPhase(StreamPhase::toolResult);
  // Of these three, the one without an id is dropped and the second "x" replaces the first, which
  // leaves a single artifact titled "v2".
  e.artifacts = {ArtifactInfo{.artifactId = "x", .title = "v1"}, ArtifactInfo{.title = "no id"},
                 ArtifactInfo{.artifactId = "x", .title = "v2"}};
  fold << e;
  ASSERT_EQ(fold.state().artifacts.size(), 1);
  EXPECT_EQ(fold.state().artifacts[0].title, "v2");
  const auto before = fold.shown();
  // The event carries text on purpose: it must reach neither the message nor the buffer, where it
  // would turn up with the next delta.
  fold << delta("ignored", StreamPhase::routeInvalidation);
  EXPECT_EQ(fold.shown(), before);
  EXPECT_TRUE(fold.state().contentBuffer.isEmpty());
}

TEST(StreamEventHandler, CancelledKeepsTheTextAndStopsStreaming) {
  Fold fold;
  StreamEvent cancelled = ofPhase(StreamPhase::cancelled);
  cancelled.cancellation = RunCancellation{.reason = RunCancellationReason::userRequested};
  // The text stays from the buffer, while the cancelled event supplies the final status and the
  // reason.
  fold << delta("part") << cancelled;
  EXPECT_EQ(fold.shown().content, "part");
  EXPECT_EQ(fold.shown().status, MessageStatus::cancelled);
  EXPECT_EQ(fold.shown().cancellation->reason, RunCancellationReason::userRequested);
}

TEST(StreamEventHandler, StreamErrorMessage) {
  auto message = ChatMessage::assistantPlaceholder("a", QDateTime());
  const auto failed = buildStreamErrorMessage(message, "public text");
  EXPECT_EQ(failed.status, MessageStatus::error);
  EXPECT_EQ(failed.errorMessage, "public text");
  EXPECT_EQ(failed.currentPhase, StreamPhase::error);
  EXPECT_FALSE(failed.isStreaming);
}

}  // namespace
}  // namespace features::agent
