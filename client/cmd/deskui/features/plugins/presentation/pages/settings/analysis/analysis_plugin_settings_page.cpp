/*
 * Describes a settings page as data and lets the shared frame build it: analysisPageSpec() fills
 * in the object name, glyph, tab factories and connection pill, and the constructor passes that
 * spec to PluginSettingsFrame. Once the frame exists, the constructor writes automation keys onto
 * the tabs of its tab bar. Tabs and keys are matched by position alone, so the order in the spec
 * and the order in kAnalysisSettingsTabKeys must change together.
 */
#include "features/plugins/presentation/pages/settings/analysis/analysis_plugin_settings_page.h"

#include <QTabBar>

#include "core/widgets/lazy_tab_view.h"
#include "features/plugins/presentation/model_management_tab.h"
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_tab.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/debug_tab_page.h"
#include "features/plugins/presentation/pages/settings/analysis/instance_tab/instance_management_tab.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_pages.h"

namespace features::plugin_manager::analysis {

namespace {

PluginPageSpec analysisPageSpec() {
  PluginPageSpec spec;
  spec.objectName = QStringLiteral("analysis_plugin_settings_page");
  spec.glyph = QStringLiteral("analytics");
  spec.tabs.push_back(pluginTab(PluginTabKind::model, false,
                                [](const InstalledPlugin& p) -> QWidget* { return new ModelManagementTab(p); }));
  spec.tabs.push_back(
      pluginTab(PluginTabKind::instance, false, [](const InstalledPlugin&) -> QWidget* { return new InstanceManagementTab; }));
  spec.tabs.push_back(pluginTab(PluginTabKind::debug, false, [](const InstalledPlugin&) -> QWidget* { return new DebugTab; }));
  spec.tabs.push_back(pluginTab(PluginTabKind::config, false, [](const InstalledPlugin&) -> QWidget* { return new ConfigTab; }));
  spec.indicator = directConnectionIndicator({QStringLiteral("plugin_manager.analysis.direct_connection_tooltip"),
                                              QStringLiteral("直连模式：直接与插件微服务通信，性能更高")});
  return spec;
}

}  // namespace

AnalysisPluginSettingsPage::AnalysisPluginSettingsPage(const InstalledPlugin& plugin, PluginNavigation navigation,
                                                       QWidget* parent)
    : PluginSettingsFrame(plugin, analysisPageSpec(), std::move(navigation), parent) {
  // Without a tab view the keys are skipped. The bound of 4 is the length of
  // kAnalysisSettingsTabKeys, so a fifth tab would stay without a key instead of reading past the
  // array.
  if (auto* bar = tabs() != nullptr ? tabs()->tabBar() : nullptr) {
    for (int i = 0; i < bar->count() && i < 4; ++i) {
      bar->setTabData(i, QString::fromLatin1(kAnalysisSettingsTabKeys[i]));
    }
  }
}

}  // namespace features::plugin_manager::analysis
