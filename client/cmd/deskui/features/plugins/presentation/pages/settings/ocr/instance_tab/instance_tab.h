#pragma once

// The Instance tab of the image OCR page: the instance header (whether the metrics stream is
// live, its refresh interval, a refresh of everything), and the engine, queue and performance
// cards. The stream starts after the tab's first frame and keeps running after the tab is left.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/plugins/domain/plugin_models.h"

class QComboBox;

namespace features::plugin_manager {

class PluginInstanceHeader;
class PluginTintChip;

class InstanceTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit InstanceTab(const InstalledPlugin& plugin, QWidget* parent = nullptr);

  [[nodiscard]] int refreshIntervalMs() const { return refreshIntervalMs_; }
  [[nodiscard]] QComboBox* intervalBox() const;
  [[nodiscard]] QWidget* connectionBadge() const;
  [[nodiscard]] QString connectionLabel() const;
  void chooseInterval(int intervalMs);
  void refresh();

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  int refreshIntervalMs_ = 2000;
  std::optional<core::i18n::I18nService> table_;
  PluginInstanceHeader* header_ = nullptr;
  PluginTintChip* badge_ = nullptr;
};

}  // namespace features::plugin_manager
