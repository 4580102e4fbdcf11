/*
 * Fills an otherwise empty widget with the shared feature placeholder: an icon, a title and a
 * description, where each text is given as a lookup key together with a Chinese fallback text.
 */
#include "features/video_tools/presentation/pages/video_tools_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::video_tools {

VideoToolsPage::VideoToolsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("video_tools_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("video_library"),
             .titleKey = QStringLiteral("nav.video"),
             .titleFallback = QStringLiteral("视频工具"),
             .descriptionKey = QStringLiteral("video_tools.placeholder.description"),
             .descriptionFallback = QStringLiteral("剪辑、压缩、截帧和转码视频文件。")});
}

}  // namespace features::video_tools
