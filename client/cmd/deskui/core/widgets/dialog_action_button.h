#pragma once

// A dialog's action button whose label fits the width the dialog gives it: cut to one line
// with an ellipsis, or broken onto as many lines as it needs. Its size hint is the whole
// label on one line, so a row of buttons that fits shows every label in full; only a button
// squeezed narrower than that (wrapped into the dialog's column, or wider than the dialog)
// elides or wraps. text() and the accessible name always hold the whole label; an elided
// button shows it as its tooltip.

#include <QPushButton>

namespace core::widgets {

class DialogActionButton final : public QPushButton {
  Q_OBJECT

 public:
  enum class TextFit { elide, wrap };

  DialogActionButton(const QString& text, TextFit fit, QWidget* parent = nullptr);

  [[nodiscard]] TextFit textFit() const { return fit_; }
  // The label as drawn at a width: whole, elided, or its lines joined by "\n".
  [[nodiscard]] QString shownTextFor(int width) const;
  [[nodiscard]] QString shownText() const { return shownTextFor(width()); }

  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return fit_ == TextFit::wrap; }
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The room a label needs beyond its text (padding, border), from the one-line hint.
  [[nodiscard]] QSize chrome() const;
  [[nodiscard]] QStringList wrappedLines(int textWidth) const;
  void fitHeight();

  TextFit fit_;
};

}  // namespace core::widgets
