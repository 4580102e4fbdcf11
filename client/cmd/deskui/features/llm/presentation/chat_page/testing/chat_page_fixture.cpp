/*
 * Defines a provider that reports a connected node agent at once, so tests need no real
 * connection.
 */
#include "features/llm/presentation/chat_page/testing/chat_page_fixture.h"

namespace features::llm::testing {

const core::state::StateProvider<core::connection::NodeAgentConnectionStatus> testConnectionStatusProvider(
    [](core::state::Ref&) { return core::connection::NodeAgentConnectionStatus::connected; },
    {.name = "testConnectionStatusProvider"});

}  // namespace features::llm::testing
