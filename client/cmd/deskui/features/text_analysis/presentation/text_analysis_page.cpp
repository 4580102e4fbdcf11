#include "features/text_analysis/presentation/text_analysis_page.h"

#include "features/shell/routes/feature_placeholder.h"

namespace features::text_analysis {

TextAnalysisPage::TextAnalysisPage(TextAnalysisInitialTab initialTab, QWidget* parent)
    : QWidget(parent), initialTab_(initialTab) {
  setObjectName(QStringLiteral("text_analysis_page"));
  const bool classifier = initialTab_ == TextAnalysisInitialTab::classifier;
  features::shell::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("analytics"),
             .titleKey = classifier ? QStringLiteral("text_analysis.classifier.title") : QStringLiteral("nav.text_analysis"),
             .titleFallback = classifier ? QStringLiteral("文本分类器") : QStringLiteral("文本分析"),
             .descriptionKey = classifier ? QStringLiteral("text_analysis.placeholder.classifier")
                                          : QStringLiteral("text_analysis.placeholder.resources"),
             .descriptionFallback = classifier
                                        ? QStringLiteral("训练并使用文本分类器，为文本自动标注类别。")
                                        : QStringLiteral("管理待分析的文本资源，对其分类、抽取要点并统计。")});
}

}  // namespace features::text_analysis
