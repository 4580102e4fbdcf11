#pragma once

// A wire run event in the client's form, its payload records, and the text forms of tool
// arguments and results. Pure functions; none fails on a well-formed message.

#include "features/agent/domain/models/stream_event.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/llm/chat.pb.h"
#include "vantrel/facade/llm/runs.pb.h"

#include <QString>

namespace features::agent {

namespace llm_pb = ::vantrel::facade::llm;

[[nodiscard]] StreamEvent mapRunEvent(const llm_pb::RunEvent& event);

// The wire phase in the client's enum; a value outside the table is init.
[[nodiscard]] StreamPhase mapWirePhase(int wirePhase);
// The phase of an event that carries no wire phase; a type outside the table is llmDelta.
[[nodiscard]] StreamPhase phaseOfEventType(int eventType);

[[nodiscard]] ToolCallInfo mapToolCallInfo(const llm_pb::StreamToolCallInfo& info);
[[nodiscard]] ToolCallInfo mapMessageToolCall(const llm_pb::ToolCall& call);
[[nodiscard]] TerminalToolResult mapTerminalToolResult(const llm_pb::TerminalToolResult& terminal);
[[nodiscard]] ReferenceChunk mapReferenceChunk(const llm_pb::Reference& reference);
[[nodiscard]] AgentPlan mapAgentPlan(const llm_pb::AgentPlan& plan);
[[nodiscard]] ArtifactInfo mapArtifact(const llm_pb::StreamArtifact& artifact);
[[nodiscard]] SubAgentInfo mapSubAgentInfo(const llm_pb::StreamSubAgentInfo& info);
// A stream or workspace artifact: both carry the same fields under the same names.
template <class Artifact>
[[nodiscard]] ArtifactInfo artifactInfoOf(const Artifact& a);
[[nodiscard]] ToolCallSource mapToolCallSource(int wireSource);
[[nodiscard]] ToolCallOutcome mapToolCallOutcome(int wireOutcome);
[[nodiscard]] ArtifactStorageKind mapArtifactStorageKind(int wireKind);

// "name=value" per argument, joined by ", ", in wire order; empty for no arguments.
[[nodiscard]] QString formatToolArguments(const llm_pb::RunToolArguments& arguments);
// Strings unchanged, numbers as the shortest round-trip decimal ("3.0"), objects in braces,
// lists in brackets; empty when no member is set.
[[nodiscard]] QString formatToolArgumentValue(const llm_pb::RunToolArgumentValue& value);
// The text, the structured value, or the terminal's non-empty stdout and stderr joined by a
// line feed.
[[nodiscard]] QString formatToolResult(const llm_pb::ToolResultPayload& result);

template <class Artifact>
ArtifactInfo artifactInfoOf(const Artifact& a) {
  using protocol::common::fromStd;
  ArtifactInfo out;
  out.artifactId = fromStd(a.artifact_id());
  out.kind = fromStd(a.kind());
  out.title = fromStd(a.title());
  out.mimeType = fromStd(a.mime_type());
  out.format = fromStd(a.format());
  out.documentId = fromStd(a.document_id());
  out.path = fromStd(a.path());
  out.absPath = fromStd(a.abs_path());
  out.dirAbsPath = fromStd(a.dir_abs_path());
  out.draftPath = fromStd(a.draft_path());
  out.draftAbsPath = fromStd(a.draft_abs_path());
  out.sizeBytes = a.size_bytes();
  out.exists = a.exists();
  out.previewable = a.previewable();
  out.textPreview = fromStd(a.text_preview());
  out.storageKind = mapArtifactStorageKind(a.storage_kind());
  out.contentAvailable = a.content_available();
  out.readPageMaxBytes = a.read_page_max_bytes();
  out.sourceToolCallId = fromStd(a.source_tool_call_id());
  out.sourceToolName = fromStd(a.source_tool_name());
  return out;
}

}  // namespace features::agent
