#pragma once

// The translation plugin's settings page on the shared plugin frame.

#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"

namespace features::plugin_manager {

class TranslationPluginSettingsPage final : public PluginSettingsFrame {
  Q_OBJECT

 public:
  TranslationPluginSettingsPage(const InstalledPlugin& plugin, PluginNavigation navigation, QWidget* parent = nullptr);
};

}  // namespace features::plugin_manager
