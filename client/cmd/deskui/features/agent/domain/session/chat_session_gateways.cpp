/*
 * Calls processChatSessionGateways when the provider is built and watches nothing, so no other
 * provider's change rebuilds it.
 */
#include "features/agent/domain/session/chat_session_gateways.h"

namespace features::agent {

const core::state::Provider<ChatSessionGateways> chatSessionGatewaysProvider(
    [](core::state::Ref&) { return processChatSessionGateways(); }, {.name = "chatSessionGatewaysProvider"});

}  // namespace features::agent
