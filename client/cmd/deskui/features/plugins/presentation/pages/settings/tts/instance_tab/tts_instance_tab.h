#pragma once

// The Instance tab of the speech synthesis page: an overview of the plugin's models and voices,
// refreshed at once and then every chosen interval (2, 5 or 10 seconds) while the tab exists, and
// the hardware monitor of the plugin's worker.

#include <QList>

#include "features/plugins/domain/speech_plugins/tts_models.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/local_plugin_instance_tab.h"

namespace features::plugin_manager {

class TTSInstanceTab final : public LocalPluginInstanceTab {
  Q_OBJECT

 public:
  explicit TTSInstanceTab(QWidget* parent = nullptr);

  [[nodiscard]] const QList<TTSModelInfo>& models() const { return models_; }

 protected:
  [[nodiscard]] bool connected(core::state::ProviderContainer& container) const override;
  QCoro::Task<LocalPluginAnswers> load(core::state::ProviderContainer& container,
                                       core::async::LifetimeToken alive) override;
  [[nodiscard]] bool holdsAnswers() const override { return !models_.isEmpty(); }
  void renderCards() override;

 private:
  QList<TTSModelInfo> models_;
  QList<TTSVoiceInfo> voices_;
  PluginModelCards cards_;
};

}  // namespace features::plugin_manager
