#pragma once

// The image OCR plugin's settings page: Config, Instance, Model and Debug tabs on the shared
// plugin frame, with the live state of the OCR worker's channel in the app bar.

#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"

namespace features::plugin_manager {

class ImagePluginSettingsPage final : public PluginSettingsFrame {
  Q_OBJECT

 public:
  ImagePluginSettingsPage(const InstalledPlugin& plugin, PluginNavigation navigation, QWidget* parent = nullptr);
};

}  // namespace features::plugin_manager
