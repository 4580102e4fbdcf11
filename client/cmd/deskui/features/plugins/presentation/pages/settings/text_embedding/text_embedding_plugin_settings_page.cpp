#include "features/plugins/presentation/pages/settings/text_embedding/text_embedding_plugin_settings_page.h"

#include "features/plugins/presentation/model_tabs.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_pages.h"
#include "features/plugins/presentation/pages/settings/text_embedding/text_embedding_tabs.h"

namespace features::plugin_manager {

namespace {

PluginPageSpec textembeddingPageSpec(const PluginNavigation& /*navigation*/) {
  PluginPageSpec spec;
  spec.objectName = QStringLiteral("text_embedding_plugin_settings_page");
  spec.glyph = QStringLiteral("text_fields");
  spec.tabs.push_back(pluginTab(PluginTabKind::debug, false,
                                [](const InstalledPlugin&) -> QWidget* { return new TextEmbeddingDebugTab; }));
  spec.tabs.push_back(pluginTab(PluginTabKind::config, false,
                                [](const InstalledPlugin&) -> QWidget* { return new TextEmbeddingConfigTab; }));
  spec.tabs.push_back(pluginTab(PluginTabKind::instance, false,
                                [](const InstalledPlugin&) -> QWidget* { return new TextEmbeddingInstanceTab; }));
  spec.tabs.push_back(pluginTab(PluginTabKind::model, false,
                                [](const InstalledPlugin& p) -> QWidget* { return new TextEmbeddingModelTab(p); }));
  spec.indicator = directConnectionIndicator({QStringLiteral("plugin_manager.text_embedding.direct_connection_tooltip"),
                                              QStringLiteral("直连模式：直接与 Text Embedding 插件通信")});
  spec.elideName = false;
  spec.attach = [](PluginSettingsFrame& frame) { frame.followOperations(textEmbeddingOperationProvider); };
  return spec;
}

}  // namespace

TextEmbeddingPluginSettingsPage::TextEmbeddingPluginSettingsPage(const InstalledPlugin& plugin,
                                                                 PluginNavigation navigation, QWidget* parent)
    : PluginSettingsFrame(plugin, textembeddingPageSpec(navigation), navigation, parent) {}

}  // namespace features::plugin_manager
