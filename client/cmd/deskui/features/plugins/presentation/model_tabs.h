#pragma once

// The Model tab of eight plugins' settings pages: the shared model lifecycle card for the page's
// plugin, named and coloured per plugin.

#include "features/plugins/domain/model_lifecycle_contract.h"
#include "features/plugins/domain/plugin_models.h"

#include <QWidget>

namespace features::plugin_manager {

class ModelLifecycleCard;

class PluginModelTab : public QWidget {
  Q_OBJECT

 public:
  [[nodiscard]] ModelLifecycleCard* card() const { return card_; }

 protected:
  enum class Accent { info, tertiary, secondary, success, warning };
  PluginModelTab(const InstalledPlugin& plugin, const ModelText& label, const QString& icon, Accent accent,
                 QWidget* parent);

 private:
  ModelLifecycleCard* card_ = nullptr;
};

#define DESKUI_PLUGIN_MODEL_TAB(Name)                                                     \
  class Name final : public PluginModelTab {                                            \
   public:                                                                              \
    explicit Name(const InstalledPlugin& plugin, QWidget* parent = nullptr);            \
  };
DESKUI_PLUGIN_MODEL_TAB(ASRModelTab)
DESKUI_PLUGIN_MODEL_TAB(DiarizationModelTab)
DESKUI_PLUGIN_MODEL_TAB(ModelTab)
DESKUI_PLUGIN_MODEL_TAB(ImageEmbeddingModelTab)
DESKUI_PLUGIN_MODEL_TAB(RerankModelTab)
DESKUI_PLUGIN_MODEL_TAB(TextEmbeddingModelTab)
DESKUI_PLUGIN_MODEL_TAB(TranslationModelTab)
DESKUI_PLUGIN_MODEL_TAB(TTSModelTab)
#undef DESKUI_PLUGIN_MODEL_TAB

// The model tab of a plugin's worker type, or null for the analysis plugin and plugins without one.
[[nodiscard]] QWidget* pluginModelTabFor(const InstalledPlugin& plugin, QWidget* parent = nullptr);

}  // namespace features::plugin_manager
