/*
 * Renders an instance's memory byte count as display text through the shared file size formatter.
 */
#include "features/plugins/domain/analysis/analysis_instance_models.h"

#include "core/file/format_utils.h"

namespace features::plugin_manager::analysis {

QString SpaCyInstance::formattedMemory() const { return core::file::formatBytes(memoryBytes); }

}  // namespace features::plugin_manager::analysis
