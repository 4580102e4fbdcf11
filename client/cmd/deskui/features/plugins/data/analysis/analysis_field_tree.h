#pragma once

// The debug console's view of any worker answer: its set fields as a plain tree.

#include "features/plugins/domain/analysis/analysis_field_tree.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace features::plugin_manager::analysis {

// A message node of the set fields; floats by their own shortest digits, not those of their
// double widening; bytes decoded as UTF-8.
[[nodiscard]] AnalysisFieldNode analysisFieldTree(const google::protobuf::Message& message);

}  // namespace features::plugin_manager::analysis
