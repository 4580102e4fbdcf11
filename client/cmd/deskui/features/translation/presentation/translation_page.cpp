#include "features/translation/presentation/translation_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::translation {

TranslationPage::TranslationPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("translation_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("translate"),
             .titleKey = QStringLiteral("nav.translation"),
             .titleFallback = QStringLiteral("文本翻译"),
             .descriptionKey = QStringLiteral("translation.placeholder.description"),
             .descriptionFallback = QStringLiteral("在多种语言之间翻译文本与文档。")});
}

}  // namespace features::translation
