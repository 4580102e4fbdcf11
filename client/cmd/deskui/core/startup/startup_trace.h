#pragma once

// Marks of the start, for the start-up benchmark: with CORVANE_STARTUP_TRACE set in the
// environment each mark goes to the standard error at once as "startup-trace: <step>", so that
// the reader times the steps as they arrive. Without it a mark costs one test of a flag.

#include <cstdio>
#include <cstdlib>

namespace core::startup {

inline void markStartup(const char* step) {
  static const bool tracing = std::getenv("CORVANE_STARTUP_TRACE") != nullptr;
  if (!tracing) {
    return;
  }
  std::fprintf(stderr, "startup-trace: %s\n", step);
  std::fflush(stderr);
}

}  // namespace core::startup
