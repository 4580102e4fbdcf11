#pragma once

// The recognition options of the OCR debug page: engine, seven switches, the confidence threshold
// and the time limit. It edits a working copy and hands every change on; it stays editable during
// a run (the running recognition keeps the options it started with).

#include <QWidget>
#include <array>
#include <functional>

#include "core/i18n/i18n_service.h"
#include "features/plugins/domain/image_ocr/ocr_records.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSlider;

namespace features::plugin_manager {

class PluginCard;

class DebugOptionsPanel final : public QWidget {
  Q_OBJECT

 public:
  using Changed = std::function<void(const ocr_debug::OcrOptions&)>;
  DebugOptionsPanel(ocr_debug::OcrOptions options, Changed onChanged, QWidget* parent = nullptr);

  // Takes a new input: the working copy follows it when it differs.
  void setOptions(const ocr_debug::OcrOptions& options);
  void applyTexts(const std::optional<core::i18n::I18nService>& texts);
  [[nodiscard]] const ocr_debug::OcrOptions& options() const { return options_; }
  [[nodiscard]] QLineEdit* timeoutEdit() const { return timeout_; }
  [[nodiscard]] QSlider* confidenceSlider() const { return confidence_; }
  [[nodiscard]] QLabel* confidenceValue() const { return confidenceValue_; }
  [[nodiscard]] QComboBox* engineBox() const { return engine_; }
  [[nodiscard]] QCheckBox* checkBox(int index) const { return checks_.at(static_cast<std::size_t>(index)); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateOptions(const ocr_debug::OcrOptionsPatch& patch);
  void showOptions();
  void arrange();

  ocr_debug::OcrOptions options_;
  Changed onChanged_;
  PluginCard* card_ = nullptr;
  QGridLayout* engineGrid_ = nullptr;
  QLabel* engineLabel_ = nullptr;
  QComboBox* engine_ = nullptr;
  std::array<QCheckBox*, 7> checks_{};
  QLabel* confidenceLabel_ = nullptr;
  QSlider* confidence_ = nullptr;
  QLabel* confidenceValue_ = nullptr;
  QLabel* timeoutLabel_ = nullptr;
  QLineEdit* timeout_ = nullptr;
  QLabel* timeoutUnit_ = nullptr;
  QWidget* confidenceBox_ = nullptr;
  QWidget* timeoutBox_ = nullptr;
  QGridLayout* tuning_ = nullptr;
  int engineLayout_ = -1;
  int tuningLayout_ = -1;
};

}  // namespace features::plugin_manager
