#pragma once

// The translation workbench: text, file, subtitle and language detection tabs under one engine
// choice (the translation plugin or an LLM provider) and a language pair bar per tab. The tabs'
// work lives in the translation state holders, so it survives tab switches and page visits.

#include "core/state/consumer.h"

#include <QWidget>

namespace core::widgets {
class LazyTabView;
}

class QLabel;
class QToolButton;

namespace features::translation {

class TranslationModeSelector;
class LanguagePairSelector;

class TranslationPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit TranslationPage(QWidget* parent = nullptr);
  [[nodiscard]] core::widgets::LazyTabView* tabs() const { return tabs_; }
  void showTab(int index);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void followTab(int index);
  void setupTabIcons();
  void arrangeChip();

  QLabel* title_ = nullptr;
  QLabel* chip_ = nullptr;
  QLabel* chipIcon_ = nullptr;
  // The chip in a compact window: its icon alone, its text as the tooltip.
  QToolButton* chipButton_ = nullptr;
  QWidget* modeBar_ = nullptr;
  QWidget* langBar_ = nullptr;
  TranslationModeSelector* mode_ = nullptr;
  LanguagePairSelector* languages_ = nullptr;
  core::widgets::LazyTabView* tabs_ = nullptr;
};

}  // namespace features::translation
