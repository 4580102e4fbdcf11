/*
 * Stands in for a node agent connection that is up; a test can report another state by overriding
 * this provider.
 */
#include "features/agent/workbench/presentation/chat_page/testing/chat_page_fixture.h"

namespace features::agent::testing {

const core::state::StateProvider<bool> testNodeAgentConnectedProvider([](core::state::Ref&) { return true; },
                                                                      {.name = "testNodeAgentConnectedProvider"});

}  // namespace features::agent::testing
