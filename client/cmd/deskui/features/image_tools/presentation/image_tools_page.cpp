/*
 * Fills an otherwise empty page widget with the shared feature placeholder: an icon, a title and a
 * description. Both texts are passed as a translation key together with a fallback text.
 */
#include "features/image_tools/presentation/image_tools_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::image_tools {

ImageToolsPage::ImageToolsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("image_tools_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("image"),
             .titleKey = QStringLiteral("nav.image"),
             .titleFallback = QStringLiteral("图片工具"),
             .descriptionKey = QStringLiteral("image_tools.placeholder.description"),
             .descriptionFallback = QStringLiteral("裁剪、压缩、转换和批量处理图片，全部在本机完成。")});
}

}  // namespace features::image_tools
