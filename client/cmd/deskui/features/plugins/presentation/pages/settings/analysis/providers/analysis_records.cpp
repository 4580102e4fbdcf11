/*
 * Turns the protobuf form of a supported language into the client's record, converting its UTF-8
 * strings to QString and copying the loaded flag.
 */
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_records.h"

#include "vantrel/client/plugins/analysis/analysis_common.pb.h"

namespace features::plugin_manager::analysis {

SupportedLanguage SupportedLanguage::fromPb(const vantrel::client::plugins::analysis::SupportedLanguage& pb) {
  return {QString::fromStdString(pb.code()), QString::fromStdString(pb.name()),
          QString::fromStdString(pb.model_name()), pb.is_loaded()};
}

}  // namespace features::plugin_manager::analysis
