/*
 * Translates the input binding and options of a run from domain types into protobuf messages. The
 * functions share no state. buildChatRequest uses the two enum mappings, while mapRunInputContext
 * stands apart: its result is not placed in the chat request here, so the caller has to pass it
 * on.
 */
#include "features/agent/data/services/runtime/run_input_mapper.h"

#include "protocol/llm/wire_bytes.h"

namespace features::agent {

namespace {

// Text for the error below. The ids are substituted in a single arg() call, so a "%1" inside an id
// is not replaced again.
QString describe(const RunInputBinding& binding) {
  return QStringLiteral("RunInputBinding(origin: %1, mediaSessionId: %2, mediaSessionGeneration: %3, inputTurnId: %4)")
      .arg(binding.origin == RunInputOrigin::voice ? QStringLiteral("voice") : QStringLiteral("text"),
           binding.mediaSessionId, binding.mediaSessionGeneration, binding.inputTurnId);
}

}  // namespace

llm_pb::RunInputContext mapRunInputContext(const RunInputBinding& binding) {
  // Checked before anything is built, so an invalid binding yields an exception and no partly
  // filled context.
  if (!binding.isValid()) {
    throw protocol::llm::ArgumentError(QStringLiteral("Run 输入绑定不符合冻结协议"), QStringLiteral("value"),
                                       describe(binding));
  }
  llm_pb::RunInputContext context;
  // A text run returns with the voice message unset, and ids in the binding are not passed on.
  if (binding.origin == RunInputOrigin::text) {
    context.set_origin(llm_pb::RUN_INPUT_ORIGIN_TEXT);
    context.set_output_policy(llm_pb::RUN_OUTPUT_POLICY_TEXT_ONLY);
    return context;
  }
  context.set_origin(llm_pb::RUN_INPUT_ORIGIN_VOICE);
  context.set_output_policy(llm_pb::RUN_OUTPUT_POLICY_AUTO_TTS);
  auto* voice = context.mutable_voice();
  voice->set_media_session_id(binding.mediaSessionId.toStdString());
  voice->set_media_session_generation(binding.mediaSessionGeneration.toStdString());
  voice->set_input_turn_id(binding.inputTurnId.toStdString());
  return context;
}

// Automatic has no wire value of its own and is sent as unspecified, as is a value outside the
// enum. Without a default label, compilers can warn about an enumerator that is not handled.
llm_pb::ReasoningEffort wireReasoningEffort(RunReasoningEffort effort) {
  switch (effort) {
    case RunReasoningEffort::disabled: return llm_pb::REASONING_EFFORT_DISABLED;
    case RunReasoningEffort::low: return llm_pb::REASONING_EFFORT_LOW;
    case RunReasoningEffort::medium: return llm_pb::REASONING_EFFORT_MEDIUM;
    case RunReasoningEffort::high: return llm_pb::REASONING_EFFORT_HIGH;
    case RunReasoningEffort::automatic: break;
  }
  return llm_pb::REASONING_EFFORT_UNSPECIFIED;
}

// Execute is sent as the default mode.
llm_pb::CollaborationMode wireCollaborationMode(RunCollaborationMode mode) {
  switch (mode) {
    case RunCollaborationMode::plan: return llm_pb::COLLABORATION_MODE_PLAN;
    case RunCollaborationMode::review: return llm_pb::COLLABORATION_MODE_REVIEW;
    case RunCollaborationMode::execute: break;
  }
  return llm_pb::COLLABORATION_MODE_DEFAULT;
}

// Skill ids come before tool ids and the thread id before the message. These neighbours share a
// type, so swapped arguments would compile.
llm_pb::ChatRequest buildChatRequest(const std::optional<QList<llm_pb::Attachment>>& attachments,
                                     RunCollaborationMode collaborationMode, RunReasoningEffort reasoningEffort,
                                     const QStringList& selectedSkillIds, const QStringList& selectedToolIds,
                                     const QString& threadId, const QString& userMessage, bool webSearchEnabled) {
  llm_pb::ChatRequest request;
  request.set_thread_id(threadId.toStdString());
  request.set_user_message(userMessage.toStdString());
  // No list and an empty list give the same request.
  if (attachments) {
    for (const auto& attachment : *attachments) {
      *request.add_attachments() = attachment;
    }
  }
  for (const auto& id : selectedToolIds) {
    request.add_selected_tool_ids(id.toStdString());
  }
  for (const auto& id : selectedSkillIds) {
    request.add_selected_skill_ids(id.toStdString());
  }
  request.set_reasoning_effort(wireReasoningEffort(reasoningEffort));
  request.set_collaboration_mode(wireCollaborationMode(collaborationMode));
  // When search is off the sub-message stays absent; it is not sent with enabled set to false.
  if (webSearchEnabled) {
    request.mutable_web_search_mode()->set_enabled(true);
  }
  return request;
}

}  // namespace features::agent
