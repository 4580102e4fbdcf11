/*
 * Wraps the hub widget in a column without margins, so the hub fills the route's page edge to edge
 * and Qt's parent ownership frees it along with the page.
 */
#include "features/tools/video/presentation/pages/video_tools_page.h"

#include "core/theme/spacing.h"
#include "features/tools/video/presentation/pages/hub/video_tools_full_page.h"

#include <QVBoxLayout>

using core::theme::Insets;

namespace features::video_tools {

VideoToolsPage::VideoToolsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("video_tools_page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  hub_ = new VideoToolsFullPage({}, this);
  layout->addWidget(hub_);
}

}  // namespace features::video_tools
