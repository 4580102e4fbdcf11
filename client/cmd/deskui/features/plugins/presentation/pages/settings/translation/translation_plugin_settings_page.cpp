/*
 * Builds a page spec for the translation plugin and hands it to the shared settings frame, which
 * the page class extends without adding behaviour of its own. The spec carries factories rather
 * than widgets, so describing the page creates no tab. What the page shows is changed in the spec
 * function, not in the class.
 */
#include "features/plugins/presentation/pages/settings/translation/translation_plugin_settings_page.h"

#include "features/plugins/presentation/model_tabs.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_pages.h"
#include "features/plugins/presentation/pages/settings/translation/config_tab/translation_config_tab.h"
#include "features/plugins/presentation/pages/settings/translation/debug_tab/translation_debug_tab.h"
#include "features/plugins/presentation/pages/settings/translation/instance_tab/translation_instance_tab.h"

namespace features::plugin_manager {

namespace {

PluginPageSpec translationPageSpec(const PluginNavigation& /*navigation*/) {
  PluginPageSpec spec;
  spec.objectName = QStringLiteral("translation_plugin_settings_page");
  spec.glyph = QStringLiteral("translate");
  // Each factory returns a new widget without a parent, so whoever calls it has to take ownership.
  spec.tabs.push_back(pluginTab(PluginTabKind::debug, false,
                                [](const InstalledPlugin&) -> QWidget* { return new TranslationDebugTab; }));
  spec.tabs.push_back(pluginTab(PluginTabKind::config, false,
                                [](const InstalledPlugin&) -> QWidget* { return new TranslationConfigTab; }));
  spec.tabs.push_back(pluginTab(PluginTabKind::instance, false,
                                [](const InstalledPlugin&) -> QWidget* { return new TranslationInstanceTab; }));
  // The only factory here that uses its argument: the model tab is built for the given plugin,
  // while the other three take nothing.
  spec.tabs.push_back(pluginTab(PluginTabKind::model, false,
                                [](const InstalledPlugin& p) -> QWidget* { return new TranslationModelTab(p); }));
  spec.indicator = directConnectionIndicator({QStringLiteral("plugin_manager.translation.direct_connection_tooltip"),
                                              QStringLiteral("直连模式：直接与 Translation 插件通信")});
  spec.elideName = false;
  spec.attach = [](PluginSettingsFrame& frame) { frame.followOperations(translationOperationProvider); };
  return spec;
}

}  // namespace

// The spec is built while the base class is being initialised, when no member of this object may
// be used yet, hence a free function.
TranslationPluginSettingsPage::TranslationPluginSettingsPage(const InstalledPlugin& plugin, PluginNavigation navigation,
                                                             QWidget* parent)
    : PluginSettingsFrame(plugin, translationPageSpec(navigation), navigation, parent) {}

}  // namespace features::plugin_manager
