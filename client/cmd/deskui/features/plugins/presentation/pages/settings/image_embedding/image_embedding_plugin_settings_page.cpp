#include "features/plugins/presentation/pages/settings/image_embedding/image_embedding_plugin_settings_page.h"

#include "features/plugins/presentation/model_tabs.h"
#include "features/plugins/presentation/pages/settings/image_embedding/image_embedding_tabs.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_pages.h"

namespace features::plugin_manager {

namespace {

PluginPageSpec imageembeddingPageSpec(const PluginNavigation& /*navigation*/) {
  PluginPageSpec spec;
  spec.objectName = QStringLiteral("image_embedding_plugin_settings_page");
  spec.glyph = QStringLiteral("image");
  spec.tabs.push_back(pluginTab(PluginTabKind::debug, false,
                                [](const InstalledPlugin&) -> QWidget* { return new ImageEmbeddingDebugTab; }));
  spec.tabs.push_back(pluginTab(PluginTabKind::config, false,
                                [](const InstalledPlugin&) -> QWidget* { return new ImageEmbeddingConfigTab; }));
  spec.tabs.push_back(pluginTab(PluginTabKind::instance, false,
                                [](const InstalledPlugin&) -> QWidget* { return new ImageEmbeddingInstanceTab; }));
  spec.tabs.push_back(pluginTab(PluginTabKind::model, false,
                                [](const InstalledPlugin& p) -> QWidget* { return new ImageEmbeddingModelTab(p); }));
  spec.indicator =
      directConnectionIndicator({QStringLiteral("plugin_manager.image_embedding.direct_connection_tooltip"),
                                 QStringLiteral("直连模式：直接与 Image Embedding 插件通信")});
  spec.elideName = false;
  spec.attach = [](PluginSettingsFrame& frame) { frame.followOperations(imageEmbeddingOperationProvider); };
  return spec;
}

}  // namespace

ImageEmbeddingPluginSettingsPage::ImageEmbeddingPluginSettingsPage(const InstalledPlugin& plugin,
                                                                   PluginNavigation navigation, QWidget* parent)
    : PluginSettingsFrame(plugin, imageembeddingPageSpec(navigation), navigation, parent) {}

}  // namespace features::plugin_manager
