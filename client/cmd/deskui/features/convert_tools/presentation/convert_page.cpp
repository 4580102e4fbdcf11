/*
 * Builds the format conversion page as a placeholder: the constructor gives the widget its object
 * name and passes an icon, plus translation keys with Chinese fallback texts for title and
 * description, to the shared setup function.
 */
#include "features/convert_tools/presentation/convert_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::convert_tools {

ConvertPage::ConvertPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("convert_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("swap_horiz"),
             .titleKey = QStringLiteral("nav.convert"),
             .titleFallback = QStringLiteral("格式转换"),
             .descriptionKey = QStringLiteral("convert_tools.placeholder.description"),
             .descriptionFallback = QStringLiteral("在常见的文档、图片和音视频格式之间相互转换。")});
}

}  // namespace features::convert_tools
