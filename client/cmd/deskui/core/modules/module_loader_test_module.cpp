// A module for the loader's tests: its table answers a fixed number.

#include "core/modules/module_loader_test_module.h"

// Typed as the loader calls it: a call through another function type is undefined.
extern "C" __attribute__((visibility("default"))) const void* corvane_test_module() {
  static const core::modules::TestModuleTable table{.abiVersion = core::modules::kTestModuleAbiVersion, .answer = 42};
  return &table;
}
