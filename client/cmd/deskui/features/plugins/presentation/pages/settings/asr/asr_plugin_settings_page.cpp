/*
 * Describes the ASR settings page as data and hands it to the shared settings frame, which does
 * the rest. The spec carries the icon, four tab factories, a connection indicator and a hook that
 * runs against the frame. The page class adds no behaviour of its own.
 */
#include "features/plugins/presentation/pages/settings/asr/asr_plugin_settings_page.h"

#include "features/plugins/presentation/model_tabs.h"
#include "features/plugins/presentation/pages/settings/asr/asr_tabs.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_pages.h"

namespace features::plugin_manager {

namespace {

PluginPageSpec asrPageSpec(const PluginNavigation& /*navigation*/) {
  PluginPageSpec spec;
  spec.objectName = QStringLiteral("asr_plugin_settings_page");
  spec.glyph = QStringLiteral("mic");
  // Tabs are listed in the order debug, config, instance, model. Each factory returns a new widget
  // without a parent, so its caller has to take it over; only the model tab is given the plugin.
  spec.tabs.push_back(
      pluginTab(PluginTabKind::debug, false, [](const InstalledPlugin&) -> QWidget* { return new ASRDebugTab; }));
  spec.tabs.push_back(
      pluginTab(PluginTabKind::config, false, [](const InstalledPlugin&) -> QWidget* { return new ASRConfigTab; }));
  spec.tabs.push_back(
      pluginTab(PluginTabKind::instance, false, [](const InstalledPlugin&) -> QWidget* { return new ASRInstanceTab; }));
  spec.tabs.push_back(
      pluginTab(PluginTabKind::model, false, [](const InstalledPlugin& p) -> QWidget* { return new ASRModelTab(p); }));
  spec.indicator = directConnectionIndicator({QStringLiteral("plugin_manager.asr.direct_connection_tooltip"),
                                              QStringLiteral("直连模式：直接与 ASR 插件通信")});
  spec.elideName = false;
  // The hook captures nothing, so it stays valid after this function returns.
  spec.attach = [](PluginSettingsFrame& frame) { frame.followOperations(asrOperationProvider); };
  return spec;
}

}  // namespace

ASRPluginSettingsPage::ASRPluginSettingsPage(const InstalledPlugin& plugin, PluginNavigation navigation,
                                             QWidget* parent)
    : PluginSettingsFrame(plugin, asrPageSpec(navigation), navigation, parent) {}

}  // namespace features::plugin_manager
