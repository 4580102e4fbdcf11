/*
 * Describes the rerank settings page to PluginSettingsFrame, which does the rest. A spec is
 * assembled first, holding the tabs, the connection indicator and an attach hook, and the page's
 * constructor hands it to the frame.
 */
#include "features/plugin_manager/presentation/pages/settings/rerank/rerank_plugin_settings_page.h"

#include "features/plugin_manager/presentation/model_tabs.h"
#include "features/plugin_manager/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugin_manager/presentation/pages/settings/plugin_settings_pages.h"

namespace features::plugin_manager {

namespace {

PluginPageSpec rerankPageSpec(const PluginNavigation& navigation) {
  PluginPageSpec spec;
  spec.objectName = QStringLiteral("rerank_plugin_settings_page");
  spec.glyph = QStringLiteral("sort");
  spec.tabs.push_back(pluginTab(PluginTabKind::debug, true, {}));
  spec.tabs.push_back(pluginTab(PluginTabKind::config, true, {}));
  // This tab needs the navigation while the spec is being built, so rerankPageSpec takes it as a
  // parameter.
  spec.tabs.push_back(pluginTab(PluginTabKind::instance, true, genericInstanceTab(navigation)));
  spec.tabs.push_back(pluginTab(PluginTabKind::model, true,
                                [](const InstalledPlugin& p) -> QWidget* { return new RerankModelTab(p); }));
  spec.indicator = directConnectionIndicator({QStringLiteral("plugin_manager.rerank.direct_connection_tooltip"),
                                              QStringLiteral("直连模式：直接与 Rerank 插件通信")});
  spec.elideName = true;
  // The hook captures nothing and works on the frame passed to it, so it holds no pointer to the
  // page.
  spec.attach = [](PluginSettingsFrame& frame) { frame.followOperations(rerankOperationProvider); };
  return spec;
}

}  // namespace

// navigation is read by two arguments whose evaluation order is unspecified, so it is not moved
// here.
RerankPluginSettingsPage::RerankPluginSettingsPage(const InstalledPlugin& plugin, PluginNavigation navigation,
                                                   QWidget* parent)
    : PluginSettingsFrame(plugin, rerankPageSpec(navigation), navigation, parent) {}

}  // namespace features::plugin_manager
