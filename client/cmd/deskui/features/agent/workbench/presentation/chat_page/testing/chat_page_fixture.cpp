#include "features/agent/workbench/presentation/chat_page/testing/chat_page_fixture.h"

namespace features::agent::testing {

const core::state::StateProvider<core::connection::NodeAgentConnectionStatus> testConnectionStatusProvider(
    [](core::state::Ref&) { return core::connection::NodeAgentConnectionStatus::connected; },
    {.name = "testConnectionStatusProvider"});

}  // namespace features::agent::testing
