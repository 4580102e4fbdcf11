#pragma once

// The language detection card: a text (or the tokenize card's, copied over), a confidence threshold
// and a fastText model, one DetectLanguage call and its result.

#include <QPlainTextEdit>
#include <functional>
#include <optional>

#include "core/state/consumer.h"

class QLabel;
class QPushButton;
class QSlider;

namespace features::plugin_manager::analysis {

class DictionarySlot;

class LanguageDetectionCard final : public QWidget {
  Q_OBJECT

 public:
  explicit LanguageDetectionCard(std::function<QString()> getTokenizeText, QWidget* parent = nullptr);
  [[nodiscard]] QPlainTextEdit* input() const { return input_; }
  [[nodiscard]] const std::optional<QString>& resultText() const { return resultText_; }
  [[nodiscard]] double threshold() const { return threshold_; }
  void run();
  void copyFromTokenize();

 private:
  void showResult();
  void updateRunEnabled();

  std::function<QString()> getTokenizeText_;
  QPlainTextEdit* input_ = nullptr;
  QPushButton* runButton_ = nullptr;
  QLabel* thresholdValue_ = nullptr;
  DictionarySlot* result_ = nullptr;
  std::optional<QString> modelId_;
  double threshold_ = 0.8;
  bool running_ = false;
  std::optional<QString> resultText_;
};

}  // namespace features::plugin_manager::analysis
