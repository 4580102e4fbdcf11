#pragma once

// The Config tab of the image OCR page: the engine card above the queue card, in a scrolling list.

#include <QWidget>

#include "features/plugins/domain/plugin_models.h"

namespace features::plugin_manager {

class ConfigTab final : public QWidget {
  Q_OBJECT

 public:
  explicit ConfigTab(const InstalledPlugin& plugin, QWidget* parent = nullptr);
};

}  // namespace features::plugin_manager
