/*
 * Exposes the process-wide set of chat session gateways through one provider that session code
 * watches.
 */
#include "features/llm/domain/session/chat_session_gateways.h"

namespace features::llm {

const core::state::Provider<ChatSessionGateways> chatSessionGatewaysProvider(
    [](core::state::Ref&) { return processChatSessionGateways(); }, {.name = "chatSessionGatewaysProvider"});

}  // namespace features::llm
