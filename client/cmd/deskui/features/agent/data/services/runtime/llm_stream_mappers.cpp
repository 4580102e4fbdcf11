/*
 * Converts protobuf run events from the LLM stream into the client's own Qt-based structs.
 * mapRunEvent is the entry point for a whole event: it settles the phase first, then copies the
 * text, and then fills each payload whose presence check succeeds through a smaller mapper. Wire
 * enums become local enums either through a switch or through a range-checked cast, and numbers
 * outside the known set fall back to a default value. Structured tool arguments and results are
 * flattened into display strings by a pair of mutually recursive append functions. The functions
 * keep no state between calls, so each result depends only on the message passed in.
 */
#include "features/agent/data/services/runtime/llm_stream_mappers.h"

#include "features/agent/data/services/runtime/wire_text.h"

#include "core/utils/number_text.h"
#include "features/agent/data/services/runtime/stream_failure_mapper.h"
#include "protocol/common/wire.h"

namespace features::agent {

namespace {

using protocol::common::fromStd;
using wire::texts;



// A template because the knowledge base and file content route ids are both copied through it; a
// message type fits if it offers these three accessors. The digest goes into a QByteArray instead
// of through the text conversion, so bytes that are not valid text, including zero bytes, survive
// unchanged.
template <class RouteId>
P2PRouteId routeIdCopy(const RouteId& id) {
  return P2PRouteId{id.algorithm_version(), id.key_epoch(), QByteArray::fromStdString(id.digest())};
}

ToolCallDelta mapToolCallDelta(const llm_pb::StreamToolCallDelta& delta) {
  return ToolCallDelta{delta.index(), fromStd(delta.id()), fromStd(delta.name())};
}

// The total is taken as sent, not computed from the other two counts. The initializer is
// positional, so its order must follow the field order of UsageInfo.
UsageInfo mapUsage(const llm_pb::StreamUsage& usage) {
  return UsageInfo{usage.prompt_tokens(), usage.completion_tokens(), usage.total_tokens()};
}

RAGResultInfo mapRagResult(const llm_pb::StreamRAGResult& result) {
  RAGResultInfo out;
  out.references.reserve(result.references_size());
  for (const auto& reference : result.references()) {
    out.references.append(mapReferenceChunk(reference));
  }
  return out;
}

WebSearchResult mapWebSearchResult(const llm_pb::StreamWebSearchResult& result) {
  WebSearchResult out;
  for (const auto& item : result.results()) {
    out.results.append(WebSearchResultItem{fromStd(item.title()), fromStd(item.url()), fromStd(item.snippet())});
  }
  // The provider is stored as the name of its enum constant. For a number the generated enum does
  // not know, protobuf's name lookup returns an empty string, so the provider ends up empty.
  out.provider = fromStd(llm_pb::WebSearchProvider_Name(result.provider()));
  out.tookMs = result.took_ms();
  return out;
}

// Takes a plain int because a proto3 enum field can hold a number this build has no constant for;
// such a number ends in the default branch. The trailing underscore in delete_ is there because
// delete is a C++ keyword.
FileChangeAction mapFileChangeAction(int action) {
  switch (action) {
    case llm_pb::FILE_OVERLAY_CHANGE_ACTION_WRITE: return FileChangeAction::write;
    case llm_pb::FILE_OVERLAY_CHANGE_ACTION_APPEND: return FileChangeAction::append;
    case llm_pb::FILE_OVERLAY_CHANGE_ACTION_DELETE: return FileChangeAction::delete_;
    case llm_pb::FILE_OVERLAY_CHANGE_ACTION_MOVE: return FileChangeAction::move;
    case llm_pb::FILE_OVERLAY_CHANGE_ACTION_COPY: return FileChangeAction::copy;
    case llm_pb::FILE_OVERLAY_CHANGE_ACTION_MKDIR: return FileChangeAction::mkdir;
    default: return FileChangeAction::unspecified;
  }
}

// Diffs exist at two levels: each change has its own, and the changeset has one beside the git
// log. The file total is the sender's figure and is not derived from the number of changes copied,
// so the two need not agree.
FileChangeset mapFileChangeset(const llm_pb::StreamFileChangeset& changeset) {
  FileChangeset out;
  out.projectId = fromStd(changeset.project_id());
  for (const auto& change : changeset.changes()) {
    FileChangeItem item;
    item.path = fromStd(change.path());
    item.action = mapFileChangeAction(change.action());
    item.destination = fromStd(change.destination());
    item.oldContent = fromStd(change.old_content());
    item.newContent = fromStd(change.new_content());
    item.unifiedDiff = fromStd(change.unified_diff());
    item.isBinary = change.is_binary();
    item.oldSize = change.old_size();
    item.newSize = change.new_size();
    out.changes.append(std::move(item));
  }
  out.totalFiles = changeset.total_files();
  out.unifiedDiff = fromStd(changeset.unified_diff());
  out.gitLog = fromStd(changeset.git_log());
  return out;
}

AgentStepInfo mapAgentStep(const llm_pb::AgentStepInfo& step) {
  AgentStepInfo out;
  out.stepNumber = step.step_number();
  out.totalSteps = step.total_steps();
  out.description = fromStd(step.description());
  out.thought = fromStd(step.thought());
  out.resultSummary = fromStd(step.result_summary());
  out.tookMs = step.took_ms();
  return out;
}

AgentPlanStepStatus mapPlanStepStatus(int status) {
  switch (status) {
    case llm_pb::AGENT_PLAN_STEP_STATUS_PENDING: return AgentPlanStepStatus::pending;
    case llm_pb::AGENT_PLAN_STEP_STATUS_RUNNING: return AgentPlanStepStatus::running;
    case llm_pb::AGENT_PLAN_STEP_STATUS_COMPLETED: return AgentPlanStepStatus::completed;
    case llm_pb::AGENT_PLAN_STEP_STATUS_FAILED: return AgentPlanStepStatus::failed;
    case llm_pb::AGENT_PLAN_STEP_STATUS_SKIPPED: return AgentPlanStepStatus::skipped;
    default: return AgentPlanStepStatus::unspecified;
  }
}

// The cast keeps the number as it is, so the local enumerators must carry the same values as the
// wire enum. For example 6 is cast directly, while 0, 7 or a negative number becomes unspecified.
// When a reason is added, the upper bound has to grow with the enum, or the new value will still
// be reported as unspecified. The other range-checked mappers here work the same way with their
// own bounds.
RunCancellationReason mapCancellationReason(int reason) {
  return reason >= 1 && reason <= 6 ? static_cast<RunCancellationReason>(reason) : RunCancellationReason::unspecified;
}

TerminalProcessState mapProcessState(int state) {
  return state >= 1 && state <= 4 ? static_cast<TerminalProcessState>(state) : TerminalProcessState::unspecified;
}

TerminalIsolationMode mapIsolationMode(int mode) {
  return mode >= 1 && mode <= 3 ? static_cast<TerminalIsolationMode>(mode) : TerminalIsolationMode::unspecified;
}

TerminalMode mapTerminalMode(int mode) {
  return mode >= 1 && mode <= 2 ? static_cast<TerminalMode>(mode) : TerminalMode::unspecified;
}

// Declared ahead of its definition because the two functions call each other: an object value
// holds arguments, and each argument holds a value.
void appendArguments(QString& out, const llm_pb::RunToolArguments& arguments);

// Appends to the caller's string so that nested values build up in one buffer. Strings are written
// without quotes or escaping, so the output is for reading and cannot be parsed back: the string
// "null" and a real null value look the same.
void appendValue(QString& out, const llm_pb::RunToolArgumentValue& value) {
  switch (value.kind_case()) {
    case llm_pb::RunToolArgumentValue::kStringValue:
      out += fromStd(value.string_value());
      break;
    case llm_pb::RunToolArgumentValue::kIntegerValue:
      out += QString::number(value.integer_value());
      break;
    case llm_pb::RunToolArgumentValue::kDoubleValue:
      out += core::utils::formatDouble(value.double_value());
      break;
    case llm_pb::RunToolArgumentValue::kBoolValue:
      out += value.bool_value() ? QStringLiteral("true") : QStringLiteral("false");
      break;
    case llm_pb::RunToolArgumentValue::kNullValue:
      out += QStringLiteral("null");
      break;
    case llm_pb::RunToolArgumentValue::kObjectValue:
      out += QLatin1Char('{');
      appendArguments(out, value.object_value());
      out += QLatin1Char('}');
      break;
    case llm_pb::RunToolArgumentValue::kListValue: {
      out += QLatin1Char('[');
      // The separator goes before every item except the first, which leaves none at the end: 1, 2
      // and 3 give [1, 2, 3], and an empty list gives [].
      bool first = true;
      for (const auto& item : value.list_value().values()) {
        if (!first) {
          out += QStringLiteral(", ");
        }
        first = false;
        appendValue(out, item);
      }
      out += QLatin1Char(']');
      break;
    }
    // A value with no kind set adds nothing, but the text around it is still written. An argument
    // called path then shows as "path=", and a list of 1, an unset value and 3 shows as "[1, ,
    // 3]".
    case llm_pb::RunToolArgumentValue::KIND_NOT_SET:
      break;
  }
}

// Writes name=value pairs in wire order, without outer braces; appendValue adds braces only around
// nested objects. For example, a field path holding a.txt and a field opts holding an object with
// n set to 3 give "path=a.txt, opts={n=3}". No fields at all append nothing.
void appendArguments(QString& out, const llm_pb::RunToolArguments& arguments) {
  bool first = true;
  for (const auto& argument : arguments.fields()) {
    if (!first) {
      out += QStringLiteral(", ");
    }
    first = false;
    out += fromStd(argument.name());
    out += QLatin1Char('=');
    appendValue(out, argument.value());
  }
}

}  // namespace

SubAgentInfo mapSubAgentInfo(const llm_pb::StreamSubAgentInfo& info) {
  SubAgentInfo out;
  out.agentId = fromStd(info.agent_id());
  out.agentIndex = info.agent_index();
  out.totalAgents = info.total_agents();
  out.description = fromStd(info.description());
  out.toolUseCount = info.tool_use_count();
  out.tokenCount = info.token_count();
  out.lastActivity = fromStd(info.last_activity());
  out.summary = fromStd(info.summary());
  out.success = info.success();
  return out;
}

// Handles the phase an event states explicitly. mapRunEvent calls this only for a nonzero number,
// so within that path the init fallback is reached by phase numbers that have no case here.
StreamPhase mapWirePhase(int wirePhase) {
  switch (wirePhase) {
    case llm_pb::STREAM_PHASE_INIT: return StreamPhase::init;
    case llm_pb::STREAM_PHASE_RAG_RETRIEVING: return StreamPhase::ragRetrieving;
    case llm_pb::STREAM_PHASE_RAG_DONE: return StreamPhase::ragDone;
    case llm_pb::STREAM_PHASE_TOOL_COLLECTING: return StreamPhase::toolCollecting;
    case llm_pb::STREAM_PHASE_LLM_STREAMING: return StreamPhase::llmStreaming;
    case llm_pb::STREAM_PHASE_LLM_DELTA: return StreamPhase::llmDelta;
    case llm_pb::STREAM_PHASE_TOOL_CALLING: return StreamPhase::toolCalling;
    case llm_pb::STREAM_PHASE_TOOL_RESULT: return StreamPhase::toolResult;
    case llm_pb::STREAM_PHASE_COMPLETED: return StreamPhase::completed;
    case llm_pb::STREAM_PHASE_ERROR: return StreamPhase::error;
    case llm_pb::STREAM_PHASE_INTENT_ROUTING: return StreamPhase::intentRouting;
    case llm_pb::STREAM_PHASE_INTENT_RESULT: return StreamPhase::intentResult;
    case llm_pb::STREAM_PHASE_PLANNING: return StreamPhase::planning;
    case llm_pb::STREAM_PHASE_PLAN_READY: return StreamPhase::planReady;
    case llm_pb::STREAM_PHASE_STEP_START: return StreamPhase::stepStart;
    case llm_pb::STREAM_PHASE_STEP_DONE: return StreamPhase::stepDone;
    case llm_pb::STREAM_PHASE_REFLECTING: return StreamPhase::reflecting;
    case llm_pb::STREAM_PHASE_AWAITING_APPROVAL: return StreamPhase::awaitingApproval;
    case llm_pb::STREAM_PHASE_WEB_SEARCHING: return StreamPhase::webSearching;
    case llm_pb::STREAM_PHASE_WEB_SEARCH_DONE: return StreamPhase::webSearchDone;
    case llm_pb::STREAM_PHASE_FILE_CHANGES_READY: return StreamPhase::fileChangesReady;
    case llm_pb::STREAM_PHASE_RAG_SKIPPED: return StreamPhase::ragSkipped;
    case llm_pb::STREAM_PHASE_HEARTBEAT: return StreamPhase::heartbeat;
    case llm_pb::STREAM_PHASE_SUB_AGENT_DISPATCHING: return StreamPhase::subAgentDispatching;
    case llm_pb::STREAM_PHASE_SUB_AGENT_PROGRESS: return StreamPhase::subAgentProgress;
    case llm_pb::STREAM_PHASE_SUB_AGENT_COMPLETED: return StreamPhase::subAgentCompleted;
    case llm_pb::STREAM_PHASE_SUB_AGENT_SUMMARIZING: return StreamPhase::subAgentSummarizing;
    case llm_pb::STREAM_PHASE_AWAITING_USER_INPUT: return StreamPhase::awaitingUserInput;
    case llm_pb::STREAM_PHASE_CONTEXT_WINDOW_UPDATED: return StreamPhase::contextWindowUpdated;
    case llm_pb::STREAM_PHASE_OPERATIONAL_NOTICE: return StreamPhase::operationalNotice;
    case llm_pb::STREAM_PHASE_TOOL_SOURCE_READINESS: return StreamPhase::toolSourceReadiness;
    default: return StreamPhase::init;
  }
}

// Derives a phase from the event type when the event states none. The mapping is coarser than
// explicit phases: a step update always becomes stepStart, so stepDone can only come from
// mapWirePhase. In the other direction, cancelled and interrupted are produced only here.
StreamPhase phaseOfEventType(int eventType) {
  switch (eventType) {
    case llm_pb::RUN_EVENT_TYPE_REASONING_DELTA: return StreamPhase::llmDelta;
    case llm_pb::RUN_EVENT_TYPE_PLAN_UPDATED: return StreamPhase::planReady;
    case llm_pb::RUN_EVENT_TYPE_STEP_UPDATED: return StreamPhase::stepStart;
    case llm_pb::RUN_EVENT_TYPE_TOOL_CALL_UPDATED: return StreamPhase::toolCalling;
    case llm_pb::RUN_EVENT_TYPE_SUB_AGENT_UPDATED: return StreamPhase::subAgentProgress;
    case llm_pb::RUN_EVENT_TYPE_APPROVAL_REQUESTED: return StreamPhase::awaitingApproval;
    case llm_pb::RUN_EVENT_TYPE_USER_INPUT_REQUESTED: return StreamPhase::awaitingUserInput;
    case llm_pb::RUN_EVENT_TYPE_RUN_COMPLETED: return StreamPhase::completed;
    case llm_pb::RUN_EVENT_TYPE_RUN_FAILED: return StreamPhase::error;
    case llm_pb::RUN_EVENT_TYPE_RUN_CANCELLED: return StreamPhase::cancelled;
    case llm_pb::RUN_EVENT_TYPE_RAG_UPDATED: return StreamPhase::ragDone;
    case llm_pb::RUN_EVENT_TYPE_WEB_SEARCH_UPDATED: return StreamPhase::webSearchDone;
    case llm_pb::RUN_EVENT_TYPE_FILE_CHANGESET_UPDATED: return StreamPhase::fileChangesReady;
    case llm_pb::RUN_EVENT_TYPE_CONTEXT_WINDOW_UPDATED: return StreamPhase::contextWindowUpdated;
    case llm_pb::RUN_EVENT_TYPE_OPERATIONAL_NOTICE: return StreamPhase::operationalNotice;
    case llm_pb::RUN_EVENT_TYPE_TOOL_SOURCE_READINESS: return StreamPhase::toolSourceReadiness;
    case llm_pb::RUN_EVENT_TYPE_RUN_INTERRUPTED: return StreamPhase::interrupted;
    // Event types without a case count as streamed output. RUN_STARTED is one of them, so without
    // an explicit phase it yields llmDelta, and isRunStart in mapRunEvent is what tells it apart.
    default: return StreamPhase::llmDelta;
  }
}

ToolCallSource mapToolCallSource(int wireSource) {
  return wireSource >= 1 && wireSource <= 4 ? static_cast<ToolCallSource>(wireSource) : ToolCallSource::unspecified;
}

ToolCallOutcome mapToolCallOutcome(int wireOutcome) {
  return wireOutcome >= 1 && wireOutcome <= 4 ? static_cast<ToolCallOutcome>(wireOutcome)
                                              : ToolCallOutcome::unspecified;
}

ArtifactStorageKind mapArtifactStorageKind(int wireKind) {
  return wireKind >= 1 && wireKind <= 2 ? static_cast<ArtifactStorageKind>(wireKind) : ArtifactStorageKind::unspecified;
}

// Carries the state of the terminal run and its dimensions. The captured output is not included;
// formatToolResult turns that into text separately.
TerminalToolResult mapTerminalToolResult(const llm_pb::TerminalToolResult& terminal) {
  TerminalToolResult out;
  out.success = terminal.success();
  out.processState = mapProcessState(terminal.process_state());
  out.isolationMode = mapIsolationMode(terminal.isolation_mode());
  out.terminalMode = mapTerminalMode(terminal.terminal_mode());
  out.rows = static_cast<int>(terminal.terminal_rows());
  out.columns = static_cast<int>(terminal.terminal_columns());
  return out;
}

// Arguments and result are optional on the wire, and when one is absent its fields keep their
// defaults. The success flag, source and outcome are copied separately, so none of them is
// inferred from whether a result is present.
ToolCallInfo mapToolCallInfo(const llm_pb::StreamToolCallInfo& info) {
  ToolCallInfo out;
  out.id = fromStd(info.id());
  out.name = fromStd(info.name());
  if (info.has_arguments()) {
    out.arguments = formatToolArguments(info.arguments());
  }
  if (info.has_result()) {
    out.result = formatToolResult(info.result());
    out.resultTruncated = info.result().truncated();
    out.resultOriginalBytes = static_cast<qint64>(info.result().original_bytes());
    // The terminal payload is one of the result's alternative kinds, so when it is set, the result
    // text above was built from that same payload's output. The details are kept in addition to
    // the text.
    if (info.result().has_terminal()) {
      out.terminal = mapTerminalToolResult(info.result().terminal());
    }
  }
  out.success = info.success();
  out.durationMs = info.took_ms();
  // The presence flag is passed along because protobuf returns a default message for an unset
  // field, which on its own cannot be told apart from a failure that was sent empty.
  out.failureCode = mapStreamFailureCode(info.failure(), info.has_failure());
  out.source = mapToolCallSource(info.source());
  out.outcome = mapToolCallOutcome(info.outcome());
  out.handlerExecuted = info.handler_executed();
  out.replayed = info.replayed();
  if (info.has_progress()) {
    out.progress = ToolProgress{};
  }
  return out;
}

// Used for tool calls listed in a final message, as opposed to live tool call updates. Only the
// id, name and arguments are read from the call; success is set to true here and does not come
// from the wire.
ToolCallInfo mapMessageToolCall(const llm_pb::ToolCall& call) {
  ToolCallInfo out;
  out.id = fromStd(call.id());
  out.name = fromStd(call.name());
  out.arguments = formatToolArguments(call.arguments());
  out.success = true;
  return out;
}

ReferenceChunk mapReferenceChunk(const llm_pb::Reference& reference) {
  ReferenceChunk out;
  out.title = fromStd(reference.title());
  out.content = fromStd(reference.content());
  out.score = reference.score();
  out.source = fromStd(reference.source());
  // The file part is built in a local copy and assigned only when the reference has one, so a
  // reference without a file leaves the field at its default. Each route id is likewise copied
  // only if the remote part exists and contains it.
  if (reference.has_file()) {
    const auto& file = reference.file();
    ReferenceFile copy;
    copy.spaceId = fromStd(file.space_id());
    copy.fileName = fromStd(file.file_name());
    copy.providerPeerIds = texts(file.provider_peer_ids());
    if (file.has_remote()) {
      if (file.remote().has_knowledge_base_route_id()) {
        copy.knowledgeBaseRouteId = routeIdCopy(file.remote().knowledge_base_route_id());
      }
      if (file.remote().has_file_content_route_id()) {
        copy.fileContentRouteId = routeIdCopy(file.remote().file_content_route_id());
      }
    }
    out.file = std::move(copy);
  }
  return out;
}

AgentPlan mapAgentPlan(const llm_pb::AgentPlan& plan) {
  AgentPlan out;
  out.objective = fromStd(plan.objective());
  for (const auto& step : plan.steps()) {
    AgentPlanStep s;
    s.stepNumber = step.step_number();
    s.description = fromStd(step.description());
    s.toolName = fromStd(step.tool_name());
    s.status = mapPlanStepStatus(step.status());
    // Copies the repeated field through its iterators, keeping the order and any duplicate step
    // numbers. Nothing here checks that a listed number belongs to a step in the plan.
    s.dependsOn = QList<int>(step.depends_on().begin(), step.depends_on().end());
    s.readOnly = step.read_only();
    s.expectedOutput = fromStd(step.expected_output());
    out.steps.append(std::move(s));
  }
  out.needClarification = plan.need_clarification();
  out.clarificationQuestions = texts(plan.clarification_questions());
  out.assumptions = texts(plan.assumptions());
  out.successCriteria = texts(plan.success_criteria());
  return out;
}

ArtifactInfo mapArtifact(const llm_pb::StreamArtifact& artifact) { return artifactInfoOf(artifact); }

QString formatToolArguments(const llm_pb::RunToolArguments& arguments) {
  QString out;
  appendArguments(out, arguments);
  return out;
}

QString formatToolArgumentValue(const llm_pb::RunToolArgumentValue& value) {
  QString out;
  appendValue(out, value);
  return out;
}

// Produces the readable text of a result according to its kind. A result with no kind set yields
// an empty string, the same as an empty text result, so callers cannot tell the two apart from the
// return value.
QString formatToolResult(const llm_pb::ToolResultPayload& result) {
  switch (result.kind_case()) {
    case llm_pb::ToolResultPayload::kText:
      return fromStd(result.text());
    case llm_pb::ToolResultPayload::kStructuredValue:
      return formatToolArgumentValue(result.structured_value());
    case llm_pb::ToolResultPayload::kTerminal: {
      // Standard output comes first and error output second, whatever order they were produced in.
      // Empty streams are left out before joining, so "ok" with no error output stays "ok" without
      // a trailing newline, while "ok" and "warn" end up on two lines.
      QStringList parts;
      if (!result.terminal().stdout().text().empty()) {
        parts.append(fromStd(result.terminal().stdout().text()));
      }
      if (!result.terminal().stderr().text().empty()) {
        parts.append(fromStd(result.terminal().stderr().text()));
      }
      return parts.join(QLatin1Char('\n'));
    }
    case llm_pb::ToolResultPayload::KIND_NOT_SET:
      break;
  }
  return {};
}

// Builds one StreamEvent from one wire event. The payload checks are independent of each other and
// of the event type, so a single event can fill several fields at once.
StreamEvent mapRunEvent(const llm_pb::RunEvent& event) {
  // A route change returns at once with its dedicated event, so any text, phase or payload on the
  // same wire event is ignored.
  if (event.type() == llm_pb::RUN_EVENT_TYPE_EXECUTION_ROUTES_CHANGED) {
    return StreamEvent::routeInvalidationEvent();
  }
  StreamEvent out;
  // An explicit phase wins over the event type; zero means none was given. A RUN_COMPLETED event
  // with phase 0 becomes completed through its type, but if it carries a nonzero phase, that phase
  // decides.
  out.phase = event.stream_phase() != 0 ? mapWirePhase(event.stream_phase()) : phaseOfEventType(event.type());
  const bool hasFinal = event.has_final_message();
  // For an unset message protobuf returns a default instance, so the reference can be bound before
  // hasFinal is checked. The name is legal because final is a keyword only in certain positions.
  const auto& final = event.final_message();
  // Streamed text takes precedence, and the final content stands in only when there is none. With
  // delta "lo" and final "Hello", contentDelta is "lo"; with an empty delta it is "Hello". In both
  // cases finalContent below receives "Hello", so adding the two fields together could count the
  // text twice.
  if (!event.text_delta().empty()) {
    out.contentDelta = fromStd(event.text_delta());
  } else if (hasFinal) {
    out.contentDelta = fromStd(final.content());
  }
  out.reasoningDelta = fromStd(event.reasoning_delta());
  if (hasFinal) {
    out.finalContent = fromStd(final.content());
    out.finalReasoning = fromStd(final.reasoning_content());
    out.providerId = fromStd(final.provider_id());
    QList<ToolCallInfo> calls;
    calls.reserve(final.tool_calls_size());
    for (const auto& call : final.tool_calls()) {
      calls.append(mapMessageToolCall(call));
    }
    // Assigned whenever there is a final message, even one without tool calls, in which case an
    // empty list is stored. Without a final message the field is left untouched.
    out.messageToolCalls = std::move(calls);
  }
  out.messageId = fromStd(event.message_id());
  out.isRunStart = event.type() == llm_pb::RUN_EVENT_TYPE_RUN_STARTED;
  out.failure = mapStreamFailure(event.failure(), event.has_failure());
  if (event.has_intent_route_result()) {
    out.intentRouteResult = IntentRouteResult{};
  }
  if (event.has_rag_result()) {
    out.ragResult = mapRagResult(event.rag_result());
  }
  if (event.has_tool_call_info()) {
    out.toolCallInfo = mapToolCallInfo(event.tool_call_info());
  }
  if (event.has_tool_call_delta()) {
    out.toolCallDelta = mapToolCallDelta(event.tool_call_delta());
  }
  // The condition groups as "the event has artifacts, or there is no final message". Two on the
  // event and three on the final message give the event's two; none on the event and three on the
  // final message give those three. The lists are never merged. Both branches are references to
  // the same type, so choosing one copies nothing.
  const auto& artifacts = event.artifacts_size() > 0 || !hasFinal ? event.artifacts() : final.artifacts();
  out.artifacts.reserve(artifacts.size());
  for (const auto& artifact : artifacts) {
    out.artifacts.append(mapArtifact(artifact));
  }
  if (event.has_usage()) {
    out.usage = mapUsage(event.usage());
  }
  if (event.has_agent_plan()) {
    out.agentPlan = mapAgentPlan(event.agent_plan());
  }
  if (event.has_agent_step()) {
    out.agentStep = mapAgentStep(event.agent_step());
  }
  if (event.has_web_search_result()) {
    out.webSearchResult = mapWebSearchResult(event.web_search_result());
  }
  if (event.has_file_changeset()) {
    out.fileChangeset = mapFileChangeset(event.file_changeset());
  }
  if (event.has_sub_agent_info()) {
    out.subAgentInfo = mapSubAgentInfo(event.sub_agent_info());
  }
  if (event.has_user_question()) {
    out.userQuestion = UserQuestion{};
  }
  if (event.has_operational_notice()) {
    out.operationalNotice = OperationalNotice{};
  }
  if (event.has_tool_source_readiness()) {
    out.toolSourceReadiness = ToolSourceReadiness{};
  }
  if (event.has_cancellation()) {
    // The reason passes through the range check, so a cancellation with an unknown reason is still
    // recorded as a cancellation, with the reason unspecified.
    out.cancellation = RunCancellation{mapCancellationReason(event.cancellation().reason())};
  }
  if (event.has_interruption()) {
    out.interruption = RunInterruption{event.interruption().can_regenerate()};
  }
  return out;
}

}  // namespace features::agent
