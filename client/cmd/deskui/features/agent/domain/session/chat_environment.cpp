/*
 * Ties each provider to the watch function the header declares, so reading a provider runs that
 * function unless an override takes its place.
 */
#include "features/agent/domain/session/chat_environment.h"

namespace features::agent {

const core::state::Provider<ChatActiveSpace> chatActiveSpaceProvider(watchChatActiveSpace,
                                                                     {.name = "chatActiveSpaceProvider"});

const core::state::Provider<bool> chatNodeAgentConnectedProvider(watchNodeAgentConnected,
                                                                 {.name = "chatNodeAgentConnectedProvider"});

}  // namespace features::agent
