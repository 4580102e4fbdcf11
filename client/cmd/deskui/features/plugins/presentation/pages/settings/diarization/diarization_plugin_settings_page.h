#pragma once

// The speaker diarization plugin's settings page on the shared plugin frame.

#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"

namespace features::plugin_manager {

class DiarizationPluginSettingsPage final : public PluginSettingsFrame {
  Q_OBJECT

 public:
  DiarizationPluginSettingsPage(const InstalledPlugin& plugin, PluginNavigation navigation, QWidget* parent = nullptr);
};

}  // namespace features::plugin_manager
