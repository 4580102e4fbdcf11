#pragma once

// The two bars above the translation tabs: the engine (translation plugin or an LLM provider,
// with the provider picker) and the language pair of the tab shown, with the swap button.

#include "core/state/consumer.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace core::widgets {
class ProgressRing;
class ThemedIcon;
}

namespace features::translation {

class TranslationModeSelector final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit TranslationModeSelector(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  QPushButton* plugin_ = nullptr;
  QPushButton* llm_ = nullptr;
  QComboBox* provider_ = nullptr;
  // One of these stands in for the picker: loading, failed, no provider.
  core::widgets::ProgressRing* providerLoading_ = nullptr;
  core::widgets::ThemedIcon* providerError_ = nullptr;
  QLabel* providerState_ = nullptr;
  QStringList providerIds_;
};

// tabIndex 1: the file tab, 2: the subtitle tab, anything else: the text tab.
class LanguagePairSelector final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit LanguagePairSelector(QWidget* parent = nullptr);
  void setTabIndex(int tabIndex);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void paintSwap();

  int tab_ = 0;
  QBoxLayout* row_ = nullptr;
  QComboBox* source_ = nullptr;
  QComboBox* target_ = nullptr;
  QToolButton* swap_ = nullptr;
  QStringList sourceCodes_;
  QStringList targetCodes_;
};

}  // namespace features::translation
