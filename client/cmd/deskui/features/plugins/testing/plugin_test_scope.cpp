/*
 * Defines two providers that a test can set by hand: testConnected starts as true, and testSession
 * starts with the session scope numbered 1.
 */
#include "features/plugins/testing/plugin_test_scope.h"

namespace features::plugin_manager::testing {

const core::state::StateProvider<bool> testConnected([](core::state::Ref&) { return true; }, {.name = "testConnected"});
const core::state::StateProvider<std::optional<core::state::SessionScope>> testSession(
    [](core::state::Ref&) { return std::optional<core::state::SessionScope>(core::state::SessionScope{1}); },
    {.name = "testSession"});

}  // namespace features::plugin_manager::testing
