/*
 * Fills the tab with a single recognition page in a column without margins; nothing is read from
 * the plugin passed in, and Qt deletes the page with the tab as its child.
 */
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/debug_tab_page.h"

#include <QBoxLayout>

#include "core/theme/spacing.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/unified_recognition_page.h"

using core::theme::Insets;

namespace features::plugin_manager {

DebugTab::DebugTab(const InstalledPlugin& /*plugin*/, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ocr_debug_tab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  page_ = new UnifiedRecognitionPage(this);
  column->addWidget(page_);
}

}  // namespace features::plugin_manager
