#pragma once

// The import template shown in the import-format help: loaded once per format from the
// application's assets and kept for the run (an empty result too, so a failed load is not retried).

#include <QCoro/QCoroTask>
#include <QString>

#include "core/state/state.h"

namespace features::plugin_manager::analysis {

enum class ImportFormat { txt };
[[nodiscard]] inline size_t qHash(ImportFormat format, size_t seed = 0) { return ::qHash(static_cast<int>(format), seed); }

struct ImportTemplateLoader final {
  // Through the process-wide cache.
  [[nodiscard]] static QString loadTemplate(ImportFormat format);
};

extern const core::state::Family<core::state::FutureProvider<QString>, ImportFormat> importTemplateProvider;

}  // namespace features::plugin_manager::analysis
