/*
 * Fills the page with the image tools hub by placing one ImageToolsFullPage in a layout without
 * margins; hub_ merely points to it, since Qt's parent ownership frees it.
 */
#include "features/tools/image/presentation/pages/image_tools_page.h"

#include "core/theme/spacing.h"
#include "features/tools/image/presentation/pages/hub/image_tools_full_page.h"

#include <QVBoxLayout>

using core::theme::Insets;

namespace features::image_tools {

ImageToolsPage::ImageToolsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("image_tools_page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  hub_ = new ImageToolsFullPage({}, this);
  layout->addWidget(hub_);
}

}  // namespace features::image_tools
