/*
 * Describes the speech synthesis settings page as a specification and hands it to the common
 * plugin settings frame, which does the rest. The specification names the tabs, the connection
 * indicator and the operation provider to follow.
 */
#include "features/plugins/presentation/pages/settings/tts/tts_plugin_settings_page.h"

#include "features/plugins/presentation/model_tabs.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_pages.h"
#include "features/plugins/presentation/pages/settings/tts/config_tab/tts_config_tab.h"
#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_debug_tab.h"
#include "features/plugins/presentation/pages/settings/tts/instance_tab/tts_instance_tab.h"

namespace features::plugin_manager {

namespace {

PluginPageSpec ttsPageSpec(const PluginNavigation& /*navigation*/) {
  PluginPageSpec spec;
  spec.objectName = QStringLiteral("tts_plugin_settings_page");
  spec.glyph = QStringLiteral("record_voice_over");
  // The tabs are listed in the order debug, config, instance, model. Each entry holds a function
  // that creates its widget without a parent, and only the model tab makes use of the plugin it is
  // given.
  spec.tabs.push_back(
      pluginTab(PluginTabKind::debug, false, [](const InstalledPlugin&) -> QWidget* { return new TTSDebugTab; }));
  spec.tabs.push_back(
      pluginTab(PluginTabKind::config, false, [](const InstalledPlugin&) -> QWidget* { return new TTSConfigTab; }));
  spec.tabs.push_back(
      pluginTab(PluginTabKind::instance, false, [](const InstalledPlugin&) -> QWidget* { return new TTSInstanceTab; }));
  spec.tabs.push_back(
      pluginTab(PluginTabKind::model, false, [](const InstalledPlugin& p) -> QWidget* { return new TTSModelTab(p); }));
  spec.indicator = directConnectionIndicator({QStringLiteral("plugin_manager.tts.direct_connection_tooltip"),
                                              QStringLiteral("直连模式：直接与 TTS 插件通信")});
  spec.elideName = false;
  // Connects the frame to the provider where the debug tab puts its messages and the errors found
  // before a run.
  spec.attach = [](PluginSettingsFrame& frame) { frame.followOperations(ttsOperationProvider); };
  return spec;
}

}  // namespace

// The specification is made before the base class exists, so ttsPageSpec is a free function that
// cannot touch the page.
TTSPluginSettingsPage::TTSPluginSettingsPage(const InstalledPlugin& plugin, PluginNavigation navigation,
                                             QWidget* parent)
    : PluginSettingsFrame(plugin, ttsPageSpec(navigation), navigation, parent) {}

}  // namespace features::plugin_manager
