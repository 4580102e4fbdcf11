#pragma once

// The image embedding plugin's settings page on the shared plugin frame.

#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"

namespace features::plugin_manager {

class ImageEmbeddingPluginSettingsPage final : public PluginSettingsFrame {
  Q_OBJECT

 public:
  ImageEmbeddingPluginSettingsPage(const InstalledPlugin& plugin, PluginNavigation navigation,
                                   QWidget* parent = nullptr);
};

}  // namespace features::plugin_manager
