#pragma once

// The second card of the OCR Config tab: concurrency, queue size, task time-out and the memory
// limit, as sliders on fixed grids. It works like the engine card: a working copy taken from the
// loaded configuration, sent whole by Save (without a priority strategy, which the client never
// shows), reset by the worker's defaults.

#include <optional>

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/plugins/domain/image_ocr/ocr_config_models.h"

class QLabel;
class QPushButton;

namespace features::plugin_manager {

class PluginCard;
class PluginPairRow;
class PluginSliderField;
class PluginSwitchRow;

class QueueConfigCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  struct Working final {
    int maxConcurrency = 4;
    int maxQueueSize = 100;
    int taskTimeoutSeconds = 300;
    int memoryLimitMb = 1024;
    bool enableMemoryLimit = true;
  };

  explicit QueueConfigCard(QWidget* parent = nullptr);

  [[nodiscard]] const Working& working() const { return working_; }
  [[nodiscard]] OcrQueueConfig toConfig() const;
  [[nodiscard]] PluginPairRow* capacityRow() const { return capacity_; }
  void save();
  void reset();

 protected:
  void updateView() override;

 private:
  void takeFrom(const OcrQueueConfig& config);
  void showWorking();
  void applyTexts();

  Working working_;
  bool initialised_ = false;
  std::optional<core::i18n::I18nService> table_;
  PluginCard* card_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* description_ = nullptr;
  PluginSliderField* concurrency_ = nullptr;
  PluginSliderField* queueSize_ = nullptr;
  PluginPairRow* capacity_ = nullptr;
  PluginSliderField* timeout_ = nullptr;
  PluginSwitchRow* memoryLimit_ = nullptr;
  PluginSliderField* memory_ = nullptr;
  QPushButton* resetButton_ = nullptr;
  QPushButton* saveButton_ = nullptr;
};

}  // namespace features::plugin_manager
