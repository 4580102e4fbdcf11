/*
 * Gives stream phases their text names and builds the three events that the client makes itself.
 * Each factory starts from a default StreamEvent and sets only what its case needs, so the
 * remaining payloads stay empty and the receiver must decide by phase, isRunStart and failure. The
 * events are returned by value and share no state.
 */
#include "features/agent/domain/models/stream_event.h"

namespace features::agent {

// The names appear in exported reports, so renaming an enumerator does not change the text unless
// the literal here is changed too.
QString streamPhaseName(StreamPhase phase) {
  switch (phase) {
    case StreamPhase::init: return QStringLiteral("init");
    case StreamPhase::intentRouting: return QStringLiteral("intentRouting");
    case StreamPhase::intentResult: return QStringLiteral("intentResult");
    case StreamPhase::ragRetrieving: return QStringLiteral("ragRetrieving");
    case StreamPhase::ragDone: return QStringLiteral("ragDone");
    case StreamPhase::ragSkipped: return QStringLiteral("ragSkipped");
    case StreamPhase::toolCollecting: return QStringLiteral("toolCollecting");
    case StreamPhase::llmStreaming: return QStringLiteral("llmStreaming");
    case StreamPhase::llmDelta: return QStringLiteral("llmDelta");
    case StreamPhase::toolCalling: return QStringLiteral("toolCalling");
    case StreamPhase::toolResult: return QStringLiteral("toolResult");
    case StreamPhase::completed: return QStringLiteral("completed");
    case StreamPhase::error: return QStringLiteral("error");
    case StreamPhase::cancelled: return QStringLiteral("cancelled");
    case StreamPhase::interrupted: return QStringLiteral("interrupted");
    case StreamPhase::connectionInterrupted: return QStringLiteral("connectionInterrupted");
    case StreamPhase::planning: return QStringLiteral("planning");
    case StreamPhase::planReady: return QStringLiteral("planReady");
    case StreamPhase::stepStart: return QStringLiteral("stepStart");
    case StreamPhase::stepDone: return QStringLiteral("stepDone");
    case StreamPhase::reflecting: return QStringLiteral("reflecting");
    case StreamPhase::awaitingApproval: return QStringLiteral("awaitingApproval");
    case StreamPhase::awaitingUserInput: return QStringLiteral("awaitingUserInput");
    case StreamPhase::webSearching: return QStringLiteral("webSearching");
    case StreamPhase::webSearchDone: return QStringLiteral("webSearchDone");
    case StreamPhase::fileChangesReady: return QStringLiteral("fileChangesReady");
    case StreamPhase::heartbeat: return QStringLiteral("heartbeat");
    case StreamPhase::subAgentDispatching: return QStringLiteral("subAgentDispatching");
    case StreamPhase::subAgentProgress: return QStringLiteral("subAgentProgress");
    case StreamPhase::subAgentCompleted: return QStringLiteral("subAgentCompleted");
    case StreamPhase::subAgentSummarizing: return QStringLiteral("subAgentSummarizing");
    case StreamPhase::contextWindowUpdated: return QStringLiteral("contextWindowUpdated");
    case StreamPhase::operationalNotice: return QStringLiteral("operationalNotice");
    case StreamPhase::toolSourceReadiness: return QStringLiteral("toolSourceReadiness");
    case StreamPhase::routeInvalidation: return QStringLiteral("routeInvalidation");
  }
  // A number outside the enum becomes "init", which a reader cannot tell from a real init phase. A
  // new phase therefore needs its own case above.
  return QStringLiteral("init");
}

// The phase is the whole message: StreamEvent has no field for the operation id or the receipt
// revision, which travel in RunWatchSignal as RunRouteInvalidation.
StreamEvent StreamEvent::routeInvalidationEvent() {
  StreamEvent event;
  event.phase = StreamPhase::routeInvalidation;
  return event;
}

StreamEvent StreamEvent::snapshotResetEvent() {
  StreamEvent event;
  event.phase = StreamPhase::init;
  // This flag carries the meaning. The phase is init by default as well, so without the flag the
  // event would equal an empty StreamEvent and the old message would not be cleared before the
  // replay.
  event.isRunStart = true;
  return event;
}

// Has a phase of its own, apart from error and interrupted, because losing the watch does not tell
// how the run ended. The code is stored unchecked, so the caller must pass a real failure code and
// not 0 or 1.
StreamEvent StreamEvent::connectionInterruptedEvent(PublicErrorCode code) {
  StreamEvent event;
  event.phase = StreamPhase::connectionInterrupted;
  // Positional initialisation: the values follow the member order code, origin, recoveryAction,
  // retryable. Reordering AgentFailureInfo means changing this line as well.
  event.failure = AgentFailureInfo{code, AgentFailureOrigin::network, AgentRecoveryAction::retryRun, true};
  return event;
}

}  // namespace features::agent
