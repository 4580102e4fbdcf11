#include "features/plugins/presentation/pages/settings/rerank/rerank_plugin_settings_page.h"

#include "features/plugins/presentation/model_tabs.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_pages.h"
#include "features/plugins/presentation/pages/settings/rerank/config_tab/rerank_config_tab.h"
#include "features/plugins/presentation/pages/settings/rerank/debug_tab/rerank_debug_tab.h"

namespace features::plugin_manager {

namespace {

PluginPageSpec rerankPageSpec(const PluginNavigation& /*navigation*/) {
  PluginPageSpec spec;
  spec.objectName = QStringLiteral("rerank_plugin_settings_page");
  spec.glyph = QStringLiteral("sort");
  spec.tabs.push_back(
      pluginTab(PluginTabKind::debug, true, [](const InstalledPlugin&) -> QWidget* { return new RerankDebugTab; }));
  spec.tabs.push_back(
      pluginTab(PluginTabKind::config, true, [](const InstalledPlugin&) -> QWidget* { return new RerankConfigTab; }));
  spec.tabs.push_back(pluginTab(PluginTabKind::instance, true,
                                [](const InstalledPlugin&) -> QWidget* { return new RerankInstanceTab; }));
  spec.tabs.push_back(pluginTab(PluginTabKind::model, true,
                                [](const InstalledPlugin& p) -> QWidget* { return new RerankModelTab(p); }));
  spec.indicator = directConnectionIndicator({QStringLiteral("plugin_manager.rerank.direct_connection_tooltip"),
                                              QStringLiteral("直连模式：直接与 Rerank 插件通信")});
  spec.elideName = true;
  spec.attach = [](PluginSettingsFrame& frame) { frame.followOperations(rerankOperationProvider); };
  return spec;
}

}  // namespace

RerankPluginSettingsPage::RerankPluginSettingsPage(const InstalledPlugin& plugin, PluginNavigation navigation,
                                                   QWidget* parent)
    : PluginSettingsFrame(plugin, rerankPageSpec(navigation), navigation, parent) {}

}  // namespace features::plugin_manager
