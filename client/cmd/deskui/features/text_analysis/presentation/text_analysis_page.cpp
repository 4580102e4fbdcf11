#include "features/text_analysis/presentation/text_analysis_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::text_analysis {

TextAnalysisPage::TextAnalysisPage(TextAnalysisInitialTab initialTab, QWidget* parent)
    : QWidget(parent), initialTab_(initialTab) {
  setObjectName(QStringLiteral("text_analysis_page"));
  if (initialTab_ == TextAnalysisInitialTab::classifier) {
    core::widgets::setUpFeaturePlaceholder(
        this, {.icon = QStringLiteral("analytics"),
               .titleKey = QStringLiteral("text_analysis.classifier.title"),
               .titleFallback = QStringLiteral("文本分类器"),
               .descriptionKey = QStringLiteral("text_analysis.placeholder.classifier"),
               .descriptionFallback = QStringLiteral("训练并使用文本分类器，为文本自动标注类别。")});
    return;
  }
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("analytics"),
             .titleKey = QStringLiteral("nav.text_analysis"),
             .titleFallback = QStringLiteral("文本分析"),
             .descriptionKey = QStringLiteral("text_analysis.placeholder.resources"),
             .descriptionFallback = QStringLiteral("管理待分析的文本资源，对其分类、抽取要点并统计。")});
}

}  // namespace features::text_analysis
