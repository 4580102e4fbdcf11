/*
 * Describes the diarization settings page as data and hands it to the shared plugin frame, which
 * does the rest. A local function fills a PluginPageSpec with the glyph, the tab factories, the
 * connection indicator and an attach hook, and the constructor passes that spec to its base.
 */
#include "features/plugins/presentation/pages/settings/diarization/diarization_plugin_settings_page.h"

#include "features/plugins/presentation/model_tabs.h"
#include "features/plugins/presentation/pages/settings/diarization/debug_tab/diarization_debug_tab.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_pages.h"

namespace features::plugin_manager {

namespace {

PluginPageSpec diarizationPageSpec([[maybe_unused]] const PluginNavigation& navigation) {
  PluginPageSpec spec;
  spec.objectName = QStringLiteral("diarization_plugin_settings_page");
  spec.glyph = QStringLiteral("fingerprint");
  // Each tab is given as a factory that returns a new widget. The debug tab takes nothing from the
  // plugin, while the model tab is built from it.
  spec.tabs.push_back(pluginTab(PluginTabKind::debug, false,
                                [](const InstalledPlugin&) -> QWidget* { return new DiarizationDebugTab; }));
  spec.tabs.push_back(pluginTab(PluginTabKind::model, false,
                                [](const InstalledPlugin& p) -> QWidget* { return new DiarizationModelTab(p); }));
  spec.indicator = directConnectionIndicator({QStringLiteral("plugin_manager.diarization.direct_connection_tooltip"),
                                              QStringLiteral("直连模式：直接与 Diarization 插件通信")});
  spec.elideName = false;
  spec.attach = [](PluginSettingsFrame& frame) { frame.followOperations(diarizationOperationProvider); };
  return spec;
}

}  // namespace

// The navigation is copied into the base rather than moved, because the same argument list also
// reads it to build the spec and the evaluation order is unspecified.
DiarizationPluginSettingsPage::DiarizationPluginSettingsPage(const InstalledPlugin& plugin, PluginNavigation navigation,
                                                             QWidget* parent)
    : PluginSettingsFrame(plugin, diarizationPageSpec(navigation), navigation, parent) {}

}  // namespace features::plugin_manager
