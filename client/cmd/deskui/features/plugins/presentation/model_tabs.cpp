/*
 * Builds the model tab for a plugin, chosen by its worker type. pluginModelTabFor maps the type to
 * a small subclass, which passes a label, an icon and an accent to the PluginModelTab constructor.
 * That constructor fills the tab with one ModelLifecycleCard, identified by the plugin's id and
 * worker type. The subclasses add no behaviour here, so a change to the shared constructor reaches
 * every tab.
 */
#include "features/plugins/presentation/model_tabs.h"

#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "features/plugins/presentation/model_lifecycle_card.h"

#include <QBoxLayout>

using core::theme::Insets;

namespace features::plugin_manager {

using core::theme::ThemeContextX;
using core::theme::toQColor;

PluginModelTab::PluginModelTab(const InstalledPlugin& plugin, const ModelText& label, const QString& icon,
                               Accent accent, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  // A new layout takes its margins from the style, so they are set explicitly to keep the card
  // flush with the tab's edges.
  layout->setContentsMargins(Insets::none);
  card_ = new ModelLifecycleCard(
      plugin.info.pluginId, plugin.info.workerType, label, icon,
      [accent](const QWidget* w) {
        // The colour is looked up from the widget passed in at each call, not computed once here,
        // so a later call can pick up a changed theme. The lambda holds its own copy of accent and
        // so does not depend on the constructor's parameter.
        const auto& s = ThemeContextX::scheme(w);
        const auto& v = ThemeContextX::statusVisual(w);
        // Info, success and warning come from the status visuals, tertiary and secondary from the
        // colour scheme. For example, the TTS tab passes Accent::tertiary and gets s.tertiary.
        switch (accent) {
          case Accent::info:
            return toQColor(v.info);
          case Accent::tertiary:
            return toQColor(s.tertiary);
          case Accent::secondary:
            return toQColor(s.secondary);
          case Accent::success:
            return toQColor(v.success);
          case Accent::warning:
            return toQColor(v.warning);
        }
        // Reached by an accent that has no case above.
        return toQColor(s.primary);
      },
      this);
  layout->addWidget(card_);
}

ASRModelTab::ASRModelTab(const InstalledPlugin& p, QWidget* parent)
    : PluginModelTab(p, {QStringLiteral("plugin_manager.model_tab.asr"), QStringLiteral("ASR"), {}},
                     QStringLiteral("mic"), Accent::info, parent) {}
DiarizationModelTab::DiarizationModelTab(const InstalledPlugin& p, QWidget* parent)
    : PluginModelTab(p, {QStringLiteral("plugin_manager.model_tab.diarization"), QStringLiteral("声纹识别"), {}},
                     QStringLiteral("fingerprint"), Accent::tertiary, parent) {}
// Despite its general name, this is the image OCR tab. It shares Accent::info with the ASR tab, so
// the accent alone does not tell tabs apart.
ModelTab::ModelTab(const InstalledPlugin& p, QWidget* parent)
    : PluginModelTab(p, {QStringLiteral("plugin_manager.model_tab.image_ocr"), QStringLiteral("OCR"), {}},
                     QStringLiteral("document_scanner"), Accent::info, parent) {}
ImageEmbeddingModelTab::ImageEmbeddingModelTab(const InstalledPlugin& p, QWidget* parent)
    : PluginModelTab(
          p, {QStringLiteral("plugin_manager.model_tab.image_embedding"), QStringLiteral("Image Embedding"), {}},
          QStringLiteral("image"), Accent::secondary, parent) {}
RerankModelTab::RerankModelTab(const InstalledPlugin& p, QWidget* parent)
    : PluginModelTab(p, {QStringLiteral("plugin_manager.model_tab.rerank"), QStringLiteral("Rerank"), {}},
                     QStringLiteral("sort"), Accent::tertiary, parent) {}
TextEmbeddingModelTab::TextEmbeddingModelTab(const InstalledPlugin& p, QWidget* parent)
    : PluginModelTab(p,
                     {QStringLiteral("plugin_manager.model_tab.text_embedding"), QStringLiteral("Text Embedding"), {}},
                     QStringLiteral("text_fields"), Accent::success, parent) {}
TranslationModelTab::TranslationModelTab(const InstalledPlugin& p, QWidget* parent)
    : PluginModelTab(p, {QStringLiteral("plugin_manager.model_tab.translation"), QStringLiteral("Translation"), {}},
                     QStringLiteral("translate"), Accent::warning, parent) {}
TTSModelTab::TTSModelTab(const InstalledPlugin& p, QWidget* parent)
    : PluginModelTab(p, {QStringLiteral("plugin_manager.model_tab.tts"), QStringLiteral("TTS"), {}},
                     QStringLiteral("record_voice_over"), Accent::tertiary, parent) {}

// Each call creates a new tab owned by parent; with a null parent the caller must delete it.
QWidget* pluginModelTabFor(const InstalledPlugin& plugin, QWidget* parent) {
  switch (plugin.info.workerType) {
    case WorkerType::WORKER_TYPE_ASR:
      return new ASRModelTab(plugin, parent);
    case WorkerType::WORKER_TYPE_DIARIZATION:
      return new DiarizationModelTab(plugin, parent);
    case WorkerType::WORKER_TYPE_IMAGE_OCR:
      return new ModelTab(plugin, parent);
    case WorkerType::WORKER_TYPE_IMAGE_EMBEDDING:
      return new ImageEmbeddingModelTab(plugin, parent);
    case WorkerType::WORKER_TYPE_RERANK:
      return new RerankModelTab(plugin, parent);
    case WorkerType::WORKER_TYPE_TEXT_EMBEDDING:
      return new TextEmbeddingModelTab(plugin, parent);
    case WorkerType::WORKER_TYPE_TRANSLATION:
      return new TranslationModelTab(plugin, parent);
    case WorkerType::WORKER_TYPE_TTS:
      return new TTSModelTab(plugin, parent);
    // Other worker types have no model tab, so callers must check for null before using the
    // result. A new type needs its own case here.
    default:
      return nullptr;
  }
}

}  // namespace features::plugin_manager
