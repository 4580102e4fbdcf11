/*
 * Defines the provider whose builder returns processChatToolbarServices(), the point where tests
 * put in their own services.
 */
#include "features/agent/workbench/presentation/toolbar/chat_toolbar_services.h"

namespace features::agent {

const core::state::Provider<ChatToolbarServices> chatToolbarServicesProvider(
    [](core::state::Ref&) { return processChatToolbarServices(); }, {.name = "chatToolbarServicesProvider"});

}  // namespace features::agent
