/*
 * Defines two derived values for the chat, its active space and whether the node agent is
 * connected, each computed by a watch function that serves as the provider's builder.
 */
#include "features/llm/domain/session/chat_environment.h"

namespace features::llm {

const core::state::Provider<ChatActiveSpace> chatActiveSpaceProvider(watchChatActiveSpace,
                                                                     {.name = "chatActiveSpaceProvider"});

const core::state::Provider<bool> chatNodeAgentConnectedProvider(watchNodeAgentConnected,
                                                                 {.name = "chatNodeAgentConnectedProvider"});

}  // namespace features::llm
