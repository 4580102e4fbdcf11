#pragma once

// What the loader's tests and their module share.

namespace core::modules {

inline constexpr unsigned kTestModuleAbiVersion = 7;

struct TestModuleTable {
  unsigned abiVersion = 0;
  int answer = 0;
  [[nodiscard]] bool complete() const { return answer != 0; }
};

}  // namespace core::modules
