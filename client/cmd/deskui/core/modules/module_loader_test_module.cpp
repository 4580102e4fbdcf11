// A module for the loader's tests: its table answers a fixed number.

#include "core/modules/module_loader_test_module.h"

extern "C" __attribute__((visibility("default"))) const core::modules::TestModuleTable* corvane_test_module() {
  static const core::modules::TestModuleTable table{.abiVersion = core::modules::kTestModuleAbiVersion, .answer = 42};
  return &table;
}
