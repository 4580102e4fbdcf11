#pragma once

// Folds one run event into the assistant message of that run. Pure apart from the per-run state
// it merges into and two log lines: no network, no providers.

#include "features/agent/domain/models/chat_message.h"
#include "features/agent/domain/models/stream_event.h"
#include "features/agent/domain/session/stream_session_state.h"

namespace features::agent {

class StreamEventHandler final {
 public:
  StreamEventHandler() = delete;

  // The folded message; state is merged into. Text deltas leave the message's texts to be filled
  // in by StreamSessionState::materialize before it is shown.
  [[nodiscard]] static ChatMessage handleEvent(const StreamEvent& event, const ChatMessage& message,
                                               StreamSessionState& state);

  // The merge rules, exposed for the tests of their edge cases.
  static void upsertToolCall(QList<ToolCallInfo>& calls, const ToolCallInfo& incoming);
  static void applyToolCallDelta(QList<ToolCallInfo>& calls, const std::optional<ToolCallDelta>& delta);
  static void upsertArtifact(QList<ArtifactInfo>& artifacts, const ArtifactInfo& incoming);
  static void upsertSubAgentTrace(QList<SubAgentInfo>& traces, const SubAgentInfo& incoming);
  static void upsertAgentStep(QList<AgentStepInfo>& steps, const std::optional<AgentStepInfo>& incoming);
  [[nodiscard]] static std::optional<AgentPlan> updatePlanStepStatus(const std::optional<AgentPlan>& plan,
                                                                     const std::optional<AgentStepInfo>& step,
                                                                     StreamPhase phase);
};

}  // namespace features::agent
