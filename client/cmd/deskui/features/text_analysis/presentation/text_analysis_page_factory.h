#pragma once

// The text analysis page made with the parts its opener gives it; the route table calls this.

#include "features/text_analysis/presentation/text_analysis_page.h"
#include "features/text_analysis/presentation/text_analysis_parts.h"

namespace features::text_analysis {

[[nodiscard]] QWidget* makeTextAnalysisPage(const TextAnalysisParts& parts,
                                            TextAnalysisInitialTab initialTab = TextAnalysisInitialTab::resources,
                                            std::optional<QString> reviewId = std::nullopt, QWidget* parent = nullptr);

}  // namespace features::text_analysis
