#pragma once

// The chat session's gateways over the agent runtime gateway of the running client.

#include "features/agent/domain/session/chat_session_gateways.h"

namespace features::agent {

class LLMGrpcService;
class LLMRunService;
class LLMGoalService;

// Gateways bound to the given services (the process-wide ones in the running client).
[[nodiscard]] ChatSessionGateways makeGrpcChatSessionGateways(LLMGrpcService& service, LLMRunService& runs,
                                                              LLMGoalService& goals);

}  // namespace features::agent
