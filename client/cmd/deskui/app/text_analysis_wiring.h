#pragma once

#include "core/state/container.h"
#include "features/text_analysis/presentation/text_analysis_parts.h"

namespace app {

// The text analysis page's parts in the program: the plugin manager's language resources tab, the
// classifier and the LAN set-up pieces.
[[nodiscard]] features::text_analysis::TextAnalysisParts textAnalysisParts();

// For the root scope: an asset sync refreshes the language resources' lists it changed.
[[nodiscard]] core::state::Override textAnalysisVocabularyRefresh();

}  // namespace app
