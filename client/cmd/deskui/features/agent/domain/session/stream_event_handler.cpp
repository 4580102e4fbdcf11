/*
 * Folds one stream event at a time into a new copy of a chat message, while a mutable session
 * state gathers what spans several events: answer and reasoning text, tool calls, artifacts,
 * sub-agent traces and steps. handleEvent first settles run starts and recovery from a lost
 * connection, then adds the event's deltas to the session state, and only then lets foldPhase
 * choose by phase which message fields change. That order matters, because the fold reads the
 * state and has to see the current event in it. Events must therefore come in stream order, with
 * the same state and the message returned by the previous call.
 */
#include "features/agent/domain/session/stream_event_handler.h"

#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "features/agent/domain/utils/message_sanitizer.h"

#include <algorithm>

namespace features::agent {
namespace {

// Built on first use and then shared, since it is a function-local static.
const core::log::TaggedLogger& log() {
  static const core::log::TaggedLogger logger(QStringLiteral("LLM-StreamHandler"));
  return logger;
}

// Calls with this name are kept out of the tool call list on each path into it: whole calls,
// deltas and tool phases. The question reaches the message through userQuestion instead.
constexpr char kAskUser[] = "ask_user";
// Sort rank given to a trace whose index is 0. It has to stay above any real agent index, or
// unindexed traces would no longer sort last.
constexpr int kUnindexedAgent = 1073741824;

// Stands in when an error event carries no failure of its own. It is not retryable and points to
// support, so an unexplained failure doesn't offer a new run.
AgentFailureInfo runFailureDefault() {
  return {.code = 2000,
          .origin = AgentFailureOrigin::orchestration,
          .recoveryAction = AgentRecoveryAction::contactSupport,
          .retryable = false};
}

// Retrying is offered only when the interruption is present and says the answer can be
// regenerated. With no interruption, canRegenerate is false, so the result is contactSupport and
// not retryable, the same as for an explicit false.
AgentFailureInfo interruptionFailure(const std::optional<RunInterruption>& interruption) {
  const bool canRegenerate = interruption && interruption->canRegenerate;
  return {.code = 2002,
          .origin = AgentFailureOrigin::orchestration,
          .recoveryAction = canRegenerate ? AgentRecoveryAction::retryRun : AgentRecoveryAction::contactSupport,
          .retryable = canRegenerate};
}

// Used when a connectionInterrupted event has no failure. Unlike runFailureDefault it is
// retryable, since losing the connection doesn't mean the run itself failed.
AgentFailureInfo connectionLossDefault() {
  return {.code = 4001,
          .origin = AgentFailureOrigin::network,
          .recoveryAction = AgentRecoveryAction::retryRun,
          .retryable = true};
}

// The value as given, none included.
template <class T>
Clearable<T> exactly(const std::optional<T>& value) {
  // An explicit nullopt clears the field in copyWith, whereas a field left out of the change set
  // keeps the message's value. Phases that use this directly therefore erase an older value when
  // the event has none.
  return value ? Clearable<T>(*value) : Clearable<T>(std::nullopt);
}

// Keeps what an earlier event delivered when this one is silent. With usage in the message and
// none in the event, the old usage stays; it is cleared only if both are empty.
template <class T>
Clearable<T> eventElseMessage(const std::optional<T>& fromEvent, const std::optional<T>& fromMessage) {
  return exactly(fromEvent ? fromEvent : fromMessage);
}

// The texts and lists that several phases show; computing them sanitises the whole answer, so
// the text-delta phases use the deferred form instead.
class Shown final {
 public:
  // Holds references, so both arguments must outlive it. Values are read at each call and not at
  // construction, which lets a caller update the state after creating this object and still get
  // the new lists.
  Shown(const ChatMessage& message, StreamSessionState& state) : message_(message), state_(state) {}

  // Prefers the visible part of the buffer and falls back to the message when nothing was streamed
  // into this state. Although const, it changes the session: the text is now written in full, so
  // the deferred length is dropped. The reset must follow materialize, which is handed the state
  // while the length is still set.
  [[nodiscard]] QString content() const {
    QString shown = state_.contentBuffer.isEmpty() ? state_.materialize(message_).content
                                                   : state_.visibleContent();
    state_.deferredContentLength.reset();
    return shown;
  }
  // Same scheme as content(), with its own deferred length, but the buffer is returned as it is,
  // without the visible-content step.
  [[nodiscard]] QString reasoning() const {
    QString shown =
        state_.reasoningBuffer.isEmpty() ? state_.materialize(message_).thinkingContent : state_.reasoningBuffer;
    state_.deferredReasoningLength.reset();
    return shown;
  }
  // An empty session list means that nothing was gathered here, not that the list should be
  // emptied, so the message's own entries survive a fresh state. The two getters below follow the
  // same rule.
  [[nodiscard]] QList<ArtifactInfo> artifacts() const {
    return state_.artifacts.isEmpty() ? message_.artifacts : state_.artifacts;
  }
  [[nodiscard]] QList<SubAgentInfo> subAgentTraces() const {
    return state_.subAgentTraces.isEmpty() ? message_.subAgentTraces : state_.subAgentTraces;
  }
  [[nodiscard]] QList<AgentStepInfo> agentSteps() const {
    return state_.agentSteps.isEmpty() ? message_.agentSteps : state_.agentSteps;
  }

 private:
  const ChatMessage& message_;
  StreamSessionState& state_;
};

// Orders by index with 0 counted as unindexed: indexes 0, 2, 1 come out as 1, 2, 0. Two unindexed
// traces compare equal, so the stable sort leaves them in order of arrival.
bool agentIndexLess(const SubAgentInfo& a, const SubAgentInfo& b) {
  const int left = a.agentIndex == 0 ? kUnindexedAgent : a.agentIndex;
  const int right = b.agentIndex == 0 ? kUnindexedAgent : b.agentIndex;
  return left < right;
}

// Clears the session state together with the message. If only the message were emptied, the next
// event would bring the previous run's buffers and lists back through Shown. Fields not named
// here, such as providerId, keep their value.
ChatMessage resetForRunStart(const ChatMessage& message, StreamSessionState& state) {
  state.dispose();
  return message.copyWith({.agentPlan = std::nullopt,
                           .agentSteps = QList<AgentStepInfo>{},
                           .artifacts = QList<ArtifactInfo>{},
                           .cancellation = std::nullopt,
                           .content = QString(),
                           .currentPhase = StreamPhase::init,
                           .currentStep = std::nullopt,
                           .errorMessage = std::nullopt,
                           .failure = std::nullopt,
                           .fileChangeset = std::nullopt,
                           .intentRouteResult = std::nullopt,
                           .isStreaming = true,
                           .operationalNotice = std::nullopt,
                           .ragResult = std::nullopt,
                           .status = MessageStatus::streaming,
                           .subAgentInfo = std::nullopt,
                           .subAgentTraces = QList<SubAgentInfo>{},
                           .thinkingContent = QString(),
                           .toolCalls = QList<ToolCallInfo>{},
                           .toolSourceReadiness = std::nullopt,
                           .usage = std::nullopt,
                           .userQuestion = std::nullopt,
                           .webSearchResult = std::nullopt});
}

// Builds the final message. Text is taken from finalContent, then from the gathered buffer, then
// from the event's delta. With finalContent empty and "Hello" in the buffer, "Hello" is shown; the
// delta counts only when the buffer is empty too.
ChatMessage foldCompleted(const StreamEvent& event, const ChatMessage& message, StreamSessionState& state) {
  QString finalText = event.finalContent;
  if (finalText.isEmpty()) finalText = state.contentBuffer.isEmpty() ? event.contentDelta : state.contentBuffer;
  const QString shown = MessageSanitizer::visibleContent(finalText);
  QString reasoning = event.finalReasoning;
  if (reasoning.isEmpty()) reasoning = state.reasoningBuffer;
  // Last resort when neither the event nor the buffer has reasoning. It has to run before the
  // deferred lengths are reset below, because materialize gets the state as the delta phases left
  // it.
  if (reasoning.isEmpty()) reasoning = state.materialize(message).thinkingContent;
  // Tested after sanitising, so it also fires when finalText had characters but none of them are
  // visible. It only logs sizes; the message still completes, with empty content.
  if (shown.isEmpty()) {
    log().w(QStringLiteral("completed 阶段 finalContent 为空（bufContent=%1 delta=%2）")
                .arg(state.contentBuffer.size())
                .arg(event.contentDelta.size()));
  }
  const Shown current(message, state);
  // Both texts are written in full below. A length left over from the last delta would mark them
  // as still to be filled in.
  state.deferredContentLength.reset();
  state.deferredReasoningLength.reset();
  // For the plan the message comes first, the reverse of the other fields, because its copy
  // carries the step statuses set by updatePlanStepStatus. The event's plan is used only when the
  // message has none. Tool calls, the current step and an open question belong to a running answer
  // and are cleared.
  ChatMessage::Changes changes{.agentPlan = exactly(message.agentPlan ? message.agentPlan : event.agentPlan),
                               .agentSteps = current.agentSteps(),
                               .artifacts = current.artifacts(),
                               .content = shown,
                               .currentPhase = StreamPhase::completed,
                               .currentStep = std::nullopt,
                               .errorMessage = std::nullopt,
                               .failure = std::nullopt,
                               .fileChangeset = eventElseMessage(event.fileChangeset, message.fileChangeset),
                               .intentRouteResult = eventElseMessage(event.intentRouteResult, message.intentRouteResult),
                               .isStreaming = false,
                               .providerId = event.providerId.isEmpty() ? message.providerId : event.providerId,
                               .ragResult = eventElseMessage(event.ragResult, message.ragResult),
                               .status = MessageStatus::completed,
                               .subAgentInfo = std::nullopt,
                               .subAgentTraces = current.subAgentTraces(),
                               .thinkingContent = reasoning,
                               .toolCalls = QList<ToolCallInfo>{},
                               .usage = eventElseMessage(event.usage, message.usage),
                               .userQuestion = std::nullopt,
                               .webSearchResult = eventElseMessage(event.webSearchResult, message.webSearchResult)};
  // The token counts are copied only from usage in this very event; otherwise the counts already
  // in the message stay, in line with the usage fallback above.
  if (event.usage) {
    changes.promptTokens = event.usage->promptTokens;
    changes.completionTokens = event.usage->completionTokens;
  }
  return message.copyWith(changes);
}

// Handles toolCalling and toolResult alike; upsertToolCall merges the two events into one entry,
// so a result lands on the call that started it.
ChatMessage foldToolPhase(const StreamEvent& event, const ChatMessage& message, StreamSessionState& state) {
  const Shown shown(message, state);
  // Shows no tool calls while the user is being asked. Only the message's list is emptied:
  // state.toolCalls is untouched, so the next ordinary tool event shows the earlier calls again.
  if (event.toolCallInfo && event.toolCallInfo->name == QLatin1String(kAskUser)) {
    return message.copyWith({.artifacts = state.artifacts,
                             .content = shown.content(),
                             .currentPhase = event.phase,
                             .status = MessageStatus::streaming,
                             .subAgentTraces = shown.subAgentTraces(),
                             .thinkingContent = shown.reasoning(),
                             .toolCalls = QList<ToolCallInfo>{}});
  }
  // Without call details there is nothing to merge, but calls gathered from messageToolCalls or
  // deltas are still published.
  if (!event.toolCallInfo) {
    return message.copyWith({.content = shown.content(),
                             .currentPhase = event.phase,
                             .subAgentTraces = shown.subAgentTraces(),
                             .thinkingContent = shown.reasoning(),
                             .toolCalls = state.toolCalls});
  }
  // Must come before the copy below, which takes state.toolCalls as it stands after the merge.
  StreamEventHandler::upsertToolCall(state.toolCalls, *event.toolCallInfo);
  return message.copyWith({.artifacts = state.artifacts,
                           .content = shown.content(),
                           .currentPhase = event.phase,
                           .subAgentTraces = shown.subAgentTraces(),
                           .thinkingContent = shown.reasoning(),
                           .toolCalls = state.toolCalls});
}

// Maps the phase to the fields it may change. Three patterns recur: a field left out stays as it
// was, exactly() takes the event's value even when there is none, and eventElseMessage() keeps the
// old value if the event is silent. Adding a field to a case with the wrong one either loses data
// or leaves stale data on screen.
ChatMessage foldPhase(const StreamEvent& event, const ChatMessage& message, StreamSessionState& state) {
  const Shown shown(message, state);
  // There is no default label, so a compiler that warns about unhandled enumerators can point out
  // a new phase. Such a phase would reach the return at the end and leave the message unchanged.
  switch (event.phase) {
    case StreamPhase::init:
    case StreamPhase::intentRouting:
    case StreamPhase::ragRetrieving:
    case StreamPhase::toolCollecting:
    case StreamPhase::planning:
    case StreamPhase::reflecting:
    case StreamPhase::subAgentDispatching:
    case StreamPhase::subAgentProgress:
    case StreamPhase::subAgentSummarizing:
    case StreamPhase::contextWindowUpdated:
      return message.copyWith({.content = shown.content(),
                               .currentPhase = event.phase,
                               .subAgentInfo = eventElseMessage(event.subAgentInfo, message.subAgentInfo),
                               .subAgentTraces = shown.subAgentTraces(),
                               .thinkingContent = shown.reasoning(),
                               .usage = eventElseMessage(event.usage, message.usage)});
    // Sets only the result and the phase. Texts are not rewritten, so any deferred lengths remain
    // pending; an event without a result clears the previous one.
    case StreamPhase::intentResult:
      return message.copyWith({.currentPhase = event.phase,
                               .intentRouteResult = exactly(event.intentRouteResult)});
    case StreamPhase::ragDone:
      return message.copyWith(
          {.currentPhase = event.phase,
           .ragResult = exactly(event.ragResult)});
    case StreamPhase::llmStreaming:
    case StreamPhase::llmDelta:
      // Changes only the session list; the message's toolCalls are not part of this copy and pick
      // up the change when a tool phase publishes the list.
      StreamEventHandler::applyToolCallDelta(state.toolCalls, event.toolCallDelta);
      // The texts are filled in when the message is published (see materialize).
      state.deferredContentLength = state.contentBuffer.size();
      // Only lengths are recorded here, so a delta costs no pass over the whole answer. Calling
      // shown.content() or shown.reasoning() in this case would bring that cost back for each
      // delta and also cancel the deferral.
      state.deferredReasoningLength = state.reasoningBuffer.size();
      return message.copyWith(
          {.artifacts = state.artifacts, .currentPhase = event.phase, .subAgentTraces = shown.subAgentTraces()});
    case StreamPhase::toolCalling:
    case StreamPhase::toolResult:
      return foldToolPhase(event, message, state);
    case StreamPhase::completed:
      return foldCompleted(event, message, state);
    // Keeps the partial answer, artifacts and traces, and drops the current step and any open
    // question, which can no longer go on. Earlier errors are cleared so that a cancelled run is
    // not shown as failed.
    case StreamPhase::cancelled:
      return message.copyWith({.artifacts = shown.artifacts(),
                               .cancellation = eventElseMessage(event.cancellation, message.cancellation),
                               .content = shown.content(),
                               .currentPhase = StreamPhase::cancelled,
                               .currentStep = std::nullopt,
                               .errorMessage = std::nullopt,
                               .failure = std::nullopt,
                               .isStreaming = false,
                               .status = MessageStatus::cancelled,
                               .subAgentInfo = std::nullopt,
                               .subAgentTraces = shown.subAgentTraces(),
                               .thinkingContent = shown.reasoning(),
                               .userQuestion = std::nullopt});
    // Ends with status error, yet still writes out the partial answer. The failure is derived from
    // the interruption alone; event.failure is not read.
    case StreamPhase::interrupted:
      return message.copyWith({.artifacts = shown.artifacts(),
                               .content = shown.content(),
                               .currentPhase = StreamPhase::interrupted,
                               .currentStep = std::nullopt,
                               .errorMessage = std::nullopt,
                               .failure = interruptionFailure(event.interruption),
                               .isStreaming = false,
                               .status = MessageStatus::error,
                               .subAgentInfo = std::nullopt,
                               .subAgentTraces = shown.subAgentTraces(),
                               .thinkingContent = shown.reasoning(),
                               .userQuestion = std::nullopt});
    // The texts are left out of the change, so the message keeps its content and pending deferred
    // lengths are not reset. The log gets the code's name and a diagnostic id, not the answer
    // text.
    case StreamPhase::error: {
      const AgentFailureInfo failure = event.failure.value_or(runFailureDefault());
      log().e(QStringLiteral("流式对话失败: code=%1 diagnostic=%2")
                  .arg(core::services::errorCodeName(failure.code), core::services::stableDiagnosticId(failure.code)));
      return message.copyWith({.currentPhase = StreamPhase::error,
                               .currentStep = std::nullopt,
                               .errorMessage = std::nullopt,
                               .failure = failure,
                               .isStreaming = false,
                               .status = MessageStatus::error,
                               .subAgentInfo = std::nullopt,
                               .userQuestion = std::nullopt});
    }
    // Not an end state: the message stays streaming while it shows the failure. handleEvent
    // removes that failure as soon as an event of another phase arrives, apart from
    // routeInvalidation.
    case StreamPhase::connectionInterrupted:
      return message.copyWith({.currentPhase = StreamPhase::connectionInterrupted,
                               .errorMessage = std::nullopt,
                               .failure = event.failure.value_or(connectionLossDefault()),
                               .isStreaming = true,
                               .status = MessageStatus::streaming});
    case StreamPhase::planReady:
      return message.copyWith(
          {.agentPlan = exactly(event.agentPlan),
           .currentPhase = event.phase});
    case StreamPhase::stepStart:
    case StreamPhase::stepDone: {
      // The step goes into the session list first, so that shown.agentSteps() below already
      // includes it. The plan's copy of the step is updated separately, since the plan and the
      // list of executed steps are distinct.
      StreamEventHandler::upsertAgentStep(state.agentSteps, event.agentStep);
      const auto plan = StreamEventHandler::updatePlanStepStatus(message.agentPlan, event.agentStep, event.phase);
      return message.copyWith(
          {.agentPlan = exactly(plan),
           .agentSteps = shown.agentSteps(),
           .artifacts = shown.artifacts(),
           .currentPhase = event.phase,
           .currentStep = exactly(event.agentStep),
           .subAgentTraces = shown.subAgentTraces(),
           .usage = eventElseMessage(event.usage, message.usage)});
    }
    case StreamPhase::awaitingApproval: {
      // Waiting for approval marks the plan step as running. Here the step is not added to
      // state.agentSteps; it appears only as the current step.
      const auto plan = StreamEventHandler::updatePlanStepStatus(message.agentPlan, event.agentStep, event.phase);
      // An approval event may come without a step; the one already in progress then stays current
      // instead of vanishing.
      const auto step = event.agentStep ? event.agentStep : message.currentStep;
      return message.copyWith({.agentPlan = exactly(plan),
                               .agentSteps = shown.agentSteps(),
                               .artifacts = shown.artifacts(),
                               .content = shown.content(),
                               .currentPhase = event.phase,
                               .currentStep = exactly(step),
                               .isStreaming = true,
                               .status = MessageStatus::awaitingApproval,
                               .subAgentTraces = shown.subAgentTraces(),
                               .thinkingContent = shown.reasoning(),
                               .toolCalls = QList<ToolCallInfo>{}});
    }
    // Takes the event's result even if there is none, so a new search that starts without results
    // removes those of the previous search.
    case StreamPhase::webSearching:
    case StreamPhase::webSearchDone:
      return message.copyWith({.currentPhase = event.phase,
                               .webSearchResult = exactly(event.webSearchResult)});
    case StreamPhase::fileChangesReady:
      return message.copyWith(
          {.artifacts = shown.artifacts(),
           .currentPhase = event.phase,
           .fileChangeset = exactly(event.fileChangeset),
           .subAgentTraces = shown.subAgentTraces()});
    // Status and isStreaming are not touched: the notice appears as errorMessage while the run
    // carries on. The event's delta supplies the wording, with a fixed text when it is empty.
    case StreamPhase::ragSkipped:
      return message.copyWith(
          {.currentPhase = event.phase,
           .errorMessage = event.contentDelta.isEmpty() ? QStringLiteral("RAG 不可用：请配置 Embedding 模型")
                                                        : event.contentDelta});
    // These events carry no progress to show. Returning the message unchanged also keeps its
    // currentPhase, so a heartbeat does not hide the phase in progress.
    case StreamPhase::heartbeat:
    case StreamPhase::routeInvalidation:
      return message;
    case StreamPhase::subAgentCompleted:
      return message.copyWith({.artifacts = shown.artifacts(),
                               .content = shown.content(),
                               .currentPhase = event.phase,
                               .subAgentInfo = eventElseMessage(event.subAgentInfo, message.subAgentInfo),
                               .subAgentTraces = shown.subAgentTraces(),
                               .thinkingContent = shown.reasoning()});
    // The message still counts as streaming, since the run goes on after the answer. If the event
    // repeats the phase without a question, the one already shown is kept.
    case StreamPhase::awaitingUserInput:
      return message.copyWith({.content = shown.content(),
                               .currentPhase = event.phase,
                               .isStreaming = true,
                               .status = MessageStatus::awaitingUserInput,
                               .subAgentTraces = shown.subAgentTraces(),
                               .thinkingContent = shown.reasoning(),
                               .userQuestion = eventElseMessage(event.userQuestion, message.userQuestion)});
    case StreamPhase::operationalNotice:
      return message.copyWith(
          {.content = shown.content(),
           .currentPhase = event.phase,
           .operationalNotice = eventElseMessage(event.operationalNotice, message.operationalNotice),
           .thinkingContent = shown.reasoning()});
    case StreamPhase::toolSourceReadiness:
      return message.copyWith(
          {.content = shown.content(),
           .currentPhase = event.phase,
           .thinkingContent = shown.reasoning(),
           .toolSourceReadiness = eventElseMessage(event.toolSourceReadiness, message.toolSourceReadiness)});
  }
  return message;
}

}  // namespace

// Entry point for each event. The message is passed by const reference and a changed copy is
// returned, while the state is modified in place; using one state for two messages would mix their
// texts and lists.
ChatMessage StreamEventHandler::handleEvent(const StreamEvent& event, const ChatMessage& message,
                                            StreamSessionState& state) {
  // Tested before anything else, so such an event neither resets the run nor adds to the buffers,
  // and does not count as a sign that the connection is back.
  if (event.phase == StreamPhase::routeInvalidation) return message;
  // Returns at once: the first event of a run only resets, and its deltas, artifacts and tool
  // calls are not folded in.
  if (event.isRunStart) return resetForRunStart(message, state);

  ChatMessage current = message;
  // Any other phase shows that events are flowing again, so the failure from the lost connection
  // is removed. Even a heartbeat is enough, because foldPhase is given the cleaned copy.
  if (event.phase != StreamPhase::connectionInterrupted &&
      message.currentPhase == StreamPhase::connectionInterrupted) {
    current = current.copyWith({.errorMessage = std::nullopt, .failure = std::nullopt});
  }
  // A completed event's delta is held back because foldCompleted uses it as a substitute for the
  // whole text. Appending it first would make the buffer non-empty and change which source is
  // chosen.
  if (!event.contentDelta.isEmpty() && event.phase != StreamPhase::completed) {
    state.contentBuffer.append(event.contentDelta);
  }
  if (!event.reasoningDelta.isEmpty()) state.reasoningBuffer.append(event.reasoningDelta);

  if (event.messageToolCalls) {
    for (const ToolCallInfo& call : *event.messageToolCalls) {
      if (call.name != QLatin1String(kAskUser)) upsertToolCall(state.toolCalls, call);
    }
  }
  for (const ArtifactInfo& artifact : event.artifacts) upsertArtifact(state.artifacts, artifact);
  if (event.subAgentInfo) upsertSubAgentTrace(state.subAgentTraces, *event.subAgentInfo);

  return foldPhase(event, current, state);
}

// Merges a call into its entry or appends it. The id decides first; failing that, a named call
// adopts an entry that has the same name and no id yet. Given an entry "search" without id,
// incoming c1/"search" fills it in. If the entry already has id c1, an incoming "search" without
// id is appended as a separate call.
void StreamEventHandler::upsertToolCall(QList<ToolCallInfo>& calls, const ToolCallInfo& incoming) {
  auto found = calls.end();
  if (!incoming.id.isEmpty()) {
    found = std::find_if(calls.begin(), calls.end(), [&](const ToolCallInfo& c) { return c.id == incoming.id; });
  }
  if (found == calls.end() && !incoming.name.isEmpty()) {
    found = std::find_if(calls.begin(), calls.end(),
                         [&](const ToolCallInfo& c) { return c.id.isEmpty() && c.name == incoming.name; });
  }
  if (found == calls.end()) {
    calls.append(incoming);
    return;
  }
  // A copy, because the merged value is assigned back over the same element at the end.
  const ToolCallInfo entry = *found;
  // Empty means "not reported", so a result event without arguments keeps those of the calling
  // event.
  auto text = [](const QString& in, const QString& old) { return in.isEmpty() ? old : in; };
  ToolCallInfo merged;
  merged.id = text(incoming.id, entry.id);
  merged.name = text(incoming.name, entry.name);
  merged.arguments = text(incoming.arguments, entry.arguments);
  merged.result = text(incoming.result, entry.result);
  // The flags are joined with "or": once true, they stay true whatever later events say.
  merged.resultTruncated = incoming.resultTruncated || entry.resultTruncated;
  merged.success = incoming.success || entry.success;
  merged.handlerExecuted = incoming.handlerExecuted || entry.handlerExecuted;
  merged.replayed = incoming.replayed || entry.replayed;
  // Zero or less counts as not reported. An old size of 512 survives an incoming 0 but is replaced
  // by an incoming 40.
  merged.resultOriginalBytes = incoming.resultOriginalBytes >= 1 ? incoming.resultOriginalBytes : entry.resultOriginalBytes;
  merged.durationMs = incoming.durationMs >= 1 ? incoming.durationMs : entry.durationMs;
  merged.failureCode = incoming.failureCode ? incoming.failureCode : entry.failureCode;
  merged.progress = incoming.progress ? incoming.progress : entry.progress;
  merged.terminal = incoming.terminal ? incoming.terminal : entry.terminal;
  merged.source = incoming.source != ToolCallSource::unspecified ? incoming.source : entry.source;
  merged.outcome = incoming.outcome != ToolCallOutcome::unspecified ? incoming.outcome : entry.outcome;
  *found = merged;
}

// Addresses entries by position instead of id. A delta with a name opens the call at its index;
// one without a name refers to a call already opened there and is ignored if the index is past the
// end.
void StreamEventHandler::applyToolCallDelta(QList<ToolCallInfo>& calls, const std::optional<ToolCallDelta>& delta) {
  if (!delta || delta->name == QLatin1String(kAskUser)) return;
  // The node agent counts from zero; a negative index names no entry.
  if (delta->index < 0) return;
  // Gaps are filled with blank entries so that the index is valid: with an empty list and index 2,
  // entries 0 and 1 stay blank and 2 gets the call. Whatever stood at that index before is
  // replaced, not merged.
  if (!delta->name.isEmpty()) {
    while (delta->index >= calls.size()) calls.append(ToolCallInfo{});
    ToolCallInfo fresh;
    fresh.id = delta->id;
    fresh.name = delta->name;
    calls[delta->index] = fresh;
    return;
  }
  if (delta->index < calls.size()) {
    // The first id wins; the delta's id is used only while the entry has none. Besides id, name
    // and arguments, the fields go back to their defaults.
    const ToolCallInfo own = calls[delta->index];
    ToolCallInfo kept;
    kept.id = own.id.isEmpty() ? delta->id : own.id;
    kept.name = own.name;
    kept.arguments = own.arguments;
    calls[delta->index] = kept;
  }
}

// The latest version replaces the old one whole, in the same position, so a field the new version
// leaves empty is not carried over. Without an id there is nothing to match by, and the artifact
// is dropped.
void StreamEventHandler::upsertArtifact(QList<ArtifactInfo>& artifacts, const ArtifactInfo& incoming) {
  if (incoming.artifactId.isEmpty()) return;
  const auto found = std::find_if(artifacts.begin(), artifacts.end(),
                                  [&](const ArtifactInfo& a) { return a.artifactId == incoming.artifactId; });
  if (found == artifacts.end()) {
    artifacts.append(incoming);
  } else {
    *found = incoming;
  }
}

// Only an agentId can match an existing trace. Info without one is appended each time, provided it
// has at least a description or summary to show.
void StreamEventHandler::upsertSubAgentTrace(QList<SubAgentInfo>& traces, const SubAgentInfo& info) {
  if (info.agentId.isEmpty() && info.description.isEmpty() && info.summary.isEmpty()) return;
  if (!info.agentId.isEmpty()) {
    const auto found =
        std::find_if(traces.begin(), traces.end(), [&](const SubAgentInfo& t) { return t.agentId == info.agentId; });
    if (found != traces.end()) {
      const SubAgentInfo trace = *found;
      auto text = [](const QString& in, const QString& old) { return in.isEmpty() ? old : in; };
      auto count = [](int in, int old) { return in >= 1 ? in : old; };
      // Starts from the old trace, so any field not merged below keeps its old value. A count
      // below 1 means "not reported": 7 tool uses followed by 0 stay 7.
      SubAgentInfo merged = trace;
      merged.agentId = text(info.agentId, trace.agentId);
      merged.description = text(info.description, trace.description);
      merged.lastActivity = text(info.lastActivity, trace.lastActivity);
      merged.summary = text(info.summary, trace.summary);
      merged.agentIndex = count(info.agentIndex, trace.agentIndex);
      merged.totalAgents = count(info.totalAgents, trace.totalAgents);
      merged.toolUseCount = count(info.toolUseCount, trace.toolUseCount);
      merged.tokenCount = count(info.tokenCount, trace.tokenCount);
      // Success sticks: a later update that doesn't report it can't take it back.
      merged.success = trace.success ? true : info.success;
      *found = merged;
      return;
    }
  }
  traces.append(info);
  // Runs on the append path only. Being stable, it leaves traces with equal rank in the order they
  // came.
  std::stable_sort(traces.begin(), traces.end(), agentIndexLess);
}

// Keeps one entry per step number, in ascending order. Numbers of 0 or below are ignored. When
// steps 1 and 3 are present and 2 arrives, it is appended and then sorted in between.
void StreamEventHandler::upsertAgentStep(QList<AgentStepInfo>& steps, const std::optional<AgentStepInfo>& incoming) {
  if (!incoming || incoming->stepNumber <= 0) return;
  const auto found = std::find_if(steps.begin(), steps.end(),
                                  [&](const AgentStepInfo& s) { return s.stepNumber == incoming->stepNumber; });
  if (found == steps.end()) {
    steps.append(*incoming);
    std::stable_sort(steps.begin(), steps.end(),
                     [](const AgentStepInfo& a, const AgentStepInfo& b) { return a.stepNumber < b.stepNumber; });
    return;
  }
  const AgentStepInfo entry = *found;
  auto text = [](const QString& in, const QString& old) { return in.isEmpty() ? old : in; };
  // Built from an empty value, unlike the sub-agent merge: a field added to AgentStepInfo has to
  // be merged here as well, or it is lost at the second event of the step.
  AgentStepInfo merged;
  merged.stepNumber = incoming->stepNumber;
  merged.totalSteps = incoming->totalSteps >= 1 ? incoming->totalSteps : entry.totalSteps;
  merged.tookMs = incoming->tookMs >= 1 ? incoming->tookMs : entry.tookMs;
  merged.description = text(incoming->description, entry.description);
  merged.thought = text(incoming->thought, entry.thought);
  merged.resultSummary = text(incoming->resultSummary, entry.resultSummary);
  *found = merged;
}

// Returns the plan with the matching step's status set, leaving the argument untouched. A missing
// plan or step, a number of 0 or below, or another phase gives the plan back as it was. For step
// 2, stepStart gives running and stepDone gives completed.
std::optional<AgentPlan> StreamEventHandler::updatePlanStepStatus(const std::optional<AgentPlan>& plan,
                                                                  const std::optional<AgentStepInfo>& step,
                                                                  StreamPhase phase) {
  if (!plan || !step || step->stepNumber <= 0) return plan;
  AgentPlanStepStatus status;
  if (phase == StreamPhase::stepStart || phase == StreamPhase::awaitingApproval) {
    status = AgentPlanStepStatus::running;
  } else if (phase == StreamPhase::stepDone) {
    status = AgentPlanStepStatus::completed;
  } else {
    return plan;
  }
  bool changed = false;
  AgentPlan next = *plan;
  for (AgentPlanStep& planStep : next.steps) {
    // Each plan step with this number is updated, not just the first. One that already has the
    // target status isn't counted as a change, so a repeated stepDone returns the original plan.
    if (planStep.stepNumber == step->stepNumber && planStep.status != status) {
      planStep.status = status;
      changed = true;
    }
  }
  return changed ? std::optional<AgentPlan>(next) : plan;
}

}  // namespace features::agent
