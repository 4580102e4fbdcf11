/*
 * Chooses and creates the settings page that fits a plugin's worker type, and supplies the parts
 * from which the pages put together their tab rows and indicators. The page is a widget created at
 * once, while the tab parts are plain values: a tab spec carries a builder, and the tab's widget
 * exists only after that builder is called with a plugin. Nothing here keeps state between calls,
 * so the functions can be used in any order.
 */
#include "features/plugins/presentation/pages/settings/plugin_settings_pages.h"

#include "features/plugins/presentation/pages/settings/analysis/analysis_plugin_settings_page.h"
#include "features/plugins/presentation/pages/settings/asr/asr_plugin_settings_page.h"
#include "features/plugins/presentation/pages/settings/diarization/diarization_plugin_settings_page.h"
#include "features/plugins/presentation/pages/settings/image_embedding/image_embedding_plugin_settings_page.h"
#include "features/plugins/presentation/pages/settings/ocr/image_plugin_settings_page.h"
#include "features/plugins/presentation/pages/settings/rerank/rerank_plugin_settings_page.h"
#include "features/plugins/presentation/pages/settings/text_embedding/text_embedding_plugin_settings_page.h"
#include "features/plugins/presentation/pages/settings/translation/translation_plugin_settings_page.h"
#include "features/plugins/presentation/pages/settings/tts/tts_plugin_settings_page.h"
#include "features/plugins/presentation/plugin_settings_page.h"

namespace features::plugin_manager {

// With a parent, the new page belongs to it; without one, the caller owns the page. The navigation
// is moved into the one page that is created. A new worker type needs a case here, or its plugins
// get no page.
PluginSettingsFrame* pluginSettingsPageFor(const InstalledPlugin& plugin, PluginNavigation navigation,
                                           QWidget* parent) {
  switch (plugin.info.workerType) {
    case WorkerType::WORKER_TYPE_IMAGE_OCR:
      return new ImagePluginSettingsPage(plugin, std::move(navigation), parent);
    case WorkerType::WORKER_TYPE_ASR:
      return new ASRPluginSettingsPage(plugin, std::move(navigation), parent);
    case WorkerType::WORKER_TYPE_TTS:
      return new TTSPluginSettingsPage(plugin, std::move(navigation), parent);
    case WorkerType::WORKER_TYPE_DIARIZATION:
      return new DiarizationPluginSettingsPage(plugin, std::move(navigation), parent);
    case WorkerType::WORKER_TYPE_IMAGE_EMBEDDING:
      return new ImageEmbeddingPluginSettingsPage(plugin, std::move(navigation), parent);
    case WorkerType::WORKER_TYPE_TEXT_EMBEDDING:
      return new TextEmbeddingPluginSettingsPage(plugin, std::move(navigation), parent);
    case WorkerType::WORKER_TYPE_RERANK:
      return new RerankPluginSettingsPage(plugin, std::move(navigation), parent);
    case WorkerType::WORKER_TYPE_TRANSLATION:
      return new TranslationPluginSettingsPage(plugin, std::move(navigation), parent);
    case WorkerType::WORKER_TYPE_ANALYSIS:
      return new analysis::AnalysisPluginSettingsPage(plugin, std::move(navigation), parent);
    // Any other worker type ends here, so callers have to check for null before they use the page.
    default:
      return nullptr;
  }
}

// The glyph depends on the kind alone, and commonLabel picks the key together with its text. For
// debug, true gives common.debug with 调试, and false gives plugin_manager.settings.tab_debug with
// Debug. The builder is stored and not called.
PluginTabSpec pluginTab(PluginTabKind kind, bool commonLabel, PluginTabBuilder build) {
  switch (kind) {
    case PluginTabKind::debug:
      return {QStringLiteral("bug_report"),
              commonLabel ? PluginText{QStringLiteral("common.debug"), QStringLiteral("调试")}
                          : PluginText{QStringLiteral("plugin_manager.settings.tab_debug"), QStringLiteral("Debug")},
              std::move(build)};
    case PluginTabKind::config:
      return {QStringLiteral("settings"),
              commonLabel ? PluginText{QStringLiteral("common.config"), QStringLiteral("配置")}
                          : PluginText{QStringLiteral("plugin_manager.settings.tab_config"), QStringLiteral("Config")},
              std::move(build)};
    case PluginTabKind::instance:
      return {QStringLiteral("memory"),
              commonLabel
                  ? PluginText{QStringLiteral("common.instance"), QStringLiteral("实例")}
                  : PluginText{QStringLiteral("plugin_manager.settings.tab_instance"), QStringLiteral("Instance")},
              std::move(build)};
    case PluginTabKind::model:
      return {QStringLiteral("model_training"),
              commonLabel ? PluginText{QStringLiteral("common.model"), QStringLiteral("模型")}
                          : PluginText{QStringLiteral("plugin_manager.settings.tab_model"), QStringLiteral("Model")},
              std::move(build)};
  }
  // Reached only by a value outside the four kinds, which gets an empty spec. Since the switch has
  // no default, compilers can warn when a new kind is left out.
  return {};
}

// Glyph and label are the same for each page that uses this; the tooltip is the one part a page
// brings itself.
PluginIndicatorSpec directConnectionIndicator(PluginText tooltip) {
  PluginIndicatorSpec spec;
  spec.glyph = QStringLiteral("bolt");
  spec.label = {QStringLiteral("plugin_manager.direct_connection"), QStringLiteral("Direct connection")};
  spec.tooltip = std::move(tooltip);
  return spec;
}

// The navigation is captured by copy, so the builder can outlive this call and run more than once.
// Each run creates a new tab without handing it a parent, which leaves its placing to the caller.
PluginTabBuilder genericInstanceTab(PluginNavigation navigation) {
  return [navigation](const InstalledPlugin& plugin) -> QWidget* { return new PluginInstanceTab(plugin, navigation); };
}

}  // namespace features::plugin_manager
