/*
 * Makes the text analysis page on the heap from the given parts and hands it back, parented to the
 * given widget.
 */
#include "features/text_analysis/presentation/text_analysis_page_factory.h"

namespace features::text_analysis {

QWidget* makeTextAnalysisPage(const TextAnalysisParts& parts, TextAnalysisInitialTab initialTab,
                              std::optional<QString> reviewId, QWidget* parent) {
  return new TextAnalysisPage(parts, initialTab, std::move(reviewId), parent);
}

}  // namespace features::text_analysis
