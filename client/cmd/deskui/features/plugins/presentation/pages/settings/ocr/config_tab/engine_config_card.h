#pragma once

// The first card of the OCR Config tab: the default recognition strategy, the fallback (on or
// off, retry count, time-out) and five feature switches. The card edits a working copy, taken
// from the loaded configuration at its first build that finds one and again after a reset; Save
// sends the whole copy. Save waits until the worker's configuration has been loaded, so built-in
// defaults never replace a configuration that the card has not shown.

#include <QPointer>
#include <array>
#include <optional>

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/plugins/domain/image_ocr/ocr_config_models.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace features::plugin_manager {

class PluginCard;
class PluginNumberField;
class PluginPairRow;
class PluginSwitchRow;

class EngineConfigCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  struct Working final {
    OcrEngineStrategy strategy = OcrEngineStrategy::Auto;
    bool enableFallback = true;
    int retryCount = 3;
    int fallbackTimeoutSeconds = 30;
    bool enableParagraphParsing = true;
    bool enableTableRecognition = true;
    bool enableFormulaRecognition = true;
    bool preloadTableModel = false;
    bool preloadFormulaModel = false;
  };

  explicit EngineConfigCard(QWidget* parent = nullptr);

  [[nodiscard]] const Working& working() const { return working_; }
  [[nodiscard]] bool initialised() const { return initialised_; }
  // The configuration that Save sends: the whole working copy, hidden values included.
  [[nodiscard]] OcrEngineConfig toConfig() const;
  void save();
  void reset();

 protected:
  void updateView() override;

 private:
  void setupStrategy();
  void setupFallback();
  void setupFeatures();
  void setupButtons();
  void takeFrom(const OcrEngineConfig& config);
  void showWorking();
  void applyTexts();

  Working working_;
  bool initialised_ = false;
  std::optional<core::i18n::I18nService> table_;
  PluginCard* card_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* strategyTitle_ = nullptr;
  QButtonGroup* strategies_ = nullptr;
  std::array<QRadioButton*, 3> radios_{};
  std::array<QLabel*, 3> radioHints_{};
  QLabel* fallbackTitle_ = nullptr;
  PluginSwitchRow* fallback_ = nullptr;
  PluginNumberField* retry_ = nullptr;
  PluginNumberField* timeout_ = nullptr;
  PluginPairRow* fallbackFields_ = nullptr;
  QLabel* featureTitle_ = nullptr;
  PluginSwitchRow* paragraph_ = nullptr;
  PluginSwitchRow* tableRecognition_ = nullptr;
  PluginSwitchRow* preloadTable_ = nullptr;
  PluginSwitchRow* formulaRecognition_ = nullptr;
  PluginSwitchRow* preloadFormula_ = nullptr;
  QPushButton* resetButton_ = nullptr;
  QPushButton* saveButton_ = nullptr;
};

}  // namespace features::plugin_manager
