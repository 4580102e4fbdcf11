/*
 * Fills a declarative page spec for the OCR plugin and hands it to the shared settings frame,
 * which does the rest. The spec holds the tab factories, the looks of the connection indicator in
 * its two states, and callbacks that work on the frame. Filling it creates no widget and watches
 * no channel: that happens when the stored lambdas are called.
 */
#include "features/plugins/presentation/pages/settings/ocr/image_plugin_settings_page.h"

#include "core/connection/plugin_channel_manager.h"
#include "features/plugins/presentation/model_tabs.h"
#include "features/plugins/presentation/pages/settings/ocr/config_tab/config_tab.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/debug_tab_page.h"
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/instance_tab.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_pages.h"

namespace features::plugin_manager {

namespace {

// Tabs are pushed in the order config, instance, model, debug. Each factory returns a widget
// without a parent, so its caller has to take ownership.
PluginPageSpec imagePageSpec() {
  PluginPageSpec spec;
  spec.objectName = QStringLiteral("image_plugin_settings_page");
  spec.glyph = QStringLiteral("image_search");
  spec.tabs.push_back(
      pluginTab(PluginTabKind::config, true, [](const InstalledPlugin& p) -> QWidget* { return new ConfigTab(p); }));
  spec.tabs.push_back(pluginTab(PluginTabKind::instance, true,
                                [](const InstalledPlugin& p) -> QWidget* { return new InstanceTab(p); }));
  spec.tabs.push_back(
      pluginTab(PluginTabKind::model, true, [](const InstalledPlugin& p) -> QWidget* { return new ModelTab(p); }));
  spec.tabs.push_back(
      pluginTab(PluginTabKind::debug, true, [](const InstalledPlugin& p) -> QWidget* { return new DebugTab(p); }));
  // The frame comes in as a parameter because the spec is complete before the frame exists:
  // imagePageSpec() runs as an argument of the base constructor.
  spec.indicator.watchChannel = [](PluginSettingsFrame& frame) {
    return frame.watchChannel(core::connection::imageChannelProvider);
  };
  spec.indicator.glyph = QStringLiteral("link");
  spec.indicator.label = {QStringLiteral("plugin_manager.connected"), QStringLiteral("已连接")};
  spec.indicator.tooltip = {QStringLiteral("plugin_manager.image.connected_tooltip"),
                            QStringLiteral("OCR 插件正在运行，可以配置和调试")};
  spec.indicator.offGlyph = QStringLiteral("link_off");
  spec.indicator.offLabel = {QStringLiteral("plugin_manager.disconnected"), QStringLiteral("断开")};
  spec.indicator.offTooltip = {QStringLiteral("plugin_manager.image.disconnected_tooltip"),
                               QStringLiteral("OCR 插件未运行，请先在插件列表中启动它")};
  // Handed over as a callback for the same reason as the channel watch: there is no frame to call
  // yet.
  spec.attach = [](PluginSettingsFrame& frame) { frame.followOperations(imageOperationProvider); };
  return spec;
}

}  // namespace

// Adds no state or behaviour of its own; what sets this page apart is in the spec.
ImagePluginSettingsPage::ImagePluginSettingsPage(const InstalledPlugin& plugin, PluginNavigation navigation,
                                                 QWidget* parent)
    : PluginSettingsFrame(plugin, imagePageSpec(), std::move(navigation), parent) {}

}  // namespace features::plugin_manager
