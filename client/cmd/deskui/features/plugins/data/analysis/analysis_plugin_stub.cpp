/*
 * Builds default call options and overrides the timeout, leaving the other settings at their
 * defaults.
 */
#include "features/plugins/data/analysis/analysis_plugin_stub.h"

namespace features::plugin_manager::analysis {

core::connection::CallOptions analysisDeadline(std::chrono::milliseconds limit) {
  core::connection::CallOptions options;
  options.timeout = limit;
  return options;
}

}  // namespace features::plugin_manager::analysis
