#include "features/tools/video/presentation/pages/video_tools_page.h"

#include "features/tools/video/presentation/pages/hub/video_tools_full_page.h"

#include <QVBoxLayout>

namespace features::video_tools {

VideoToolsPage::VideoToolsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("video_tools_page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  hub_ = new VideoToolsFullPage({}, this);
  layout->addWidget(hub_);
}

}  // namespace features::video_tools
