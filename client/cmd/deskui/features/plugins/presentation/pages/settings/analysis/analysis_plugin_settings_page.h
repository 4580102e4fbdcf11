#pragma once

// The text analysis plugin's settings page: Model, Instance, Debug and Config tabs on the shared
// plugin frame (opening on Model), a fixed "Direct connection" pill and the run-status badge.

#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"

namespace features::plugin_manager::analysis {

// The automation keys of the four tabs, in order; each tab carries its key as tab data.
inline constexpr const char* kAnalysisSettingsTabKeys[] = {"analysis_settings_model_tab", "analysis_settings_instance_tab",
                                                           "analysis_settings_debug_tab", "analysis_settings_config_tab"};

class AnalysisPluginSettingsPage final : public PluginSettingsFrame {
  Q_OBJECT

 public:
  AnalysisPluginSettingsPage(const InstalledPlugin& plugin, PluginNavigation navigation, QWidget* parent = nullptr);
};

}  // namespace features::plugin_manager::analysis
