/*
 * Provides what processChatToolbarServices() returns; the builder ignores its Ref, so it depends
 * on no other provider.
 */
#include "features/llm/presentation/toolbar/chat_toolbar_services.h"

namespace features::llm {

const core::state::Provider<ChatToolbarServices> chatToolbarServicesProvider(
    [](core::state::Ref&) { return processChatToolbarServices(); }, {.name = "chatToolbarServicesProvider"});

}  // namespace features::llm
