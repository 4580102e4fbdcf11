/*
 * Builds the OCR settings tab as one scrolling column of two cards, each of which is given nothing
 * but its parent widget.
 */
#include "features/plugins/presentation/pages/settings/ocr/config_tab/config_tab.h"

#include <QBoxLayout>
#include <QScrollArea>

#include "core/theme/spacing.h"
#include "features/plugins/presentation/pages/settings/ocr/config_tab/engine_config_card.h"
#include "features/plugins/presentation/pages/settings/ocr/config_tab/queue_config_card.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;

namespace features::plugin_manager {

ConfigTab::ConfigTab(const InstalledPlugin& /*plugin*/, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ocr_config_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  column->addWidget(new EngineConfigCard(holder));
  column->addWidget(new QueueConfigCard(holder));
  // The stretch takes the spare height, so the cards keep to the top when the tab is taller than
  // both together.
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll);
}

}  // namespace features::plugin_manager
