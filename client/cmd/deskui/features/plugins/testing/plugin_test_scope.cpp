#include "features/plugins/testing/plugin_test_scope.h"

namespace features::plugin_manager::testing {

const core::state::StateProvider<bool> testConnected([](core::state::Ref&) { return true; }, {.name = "testConnected"});

}  // namespace features::plugin_manager::testing
