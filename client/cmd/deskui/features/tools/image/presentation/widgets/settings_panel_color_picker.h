#pragma once

// The colour row of the settings panels: the current colour's swatch (which opens the full
// picker), and a row of preset swatches with the current one marked.

#include "core/theme/motion_tween.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace core::widgets {
class ResponsiveDialog;
}

namespace features::image_tools {

// Black, white, red, orange, yellow, green, blue, purple.
[[nodiscard]] const QList<QColor>& defaultPresetColors();
// The 74 colours of the full picker, in order.
[[nodiscard]] const QList<QColor>& fullPickerColors();
// WCAG relative luminance of an sRGB colour, 0..1.
[[nodiscard]] double relativeLuminance(const QColor& color);

// One round-cornered swatch; marked: a primary border 2 wide and a check in black or white.
class ColorSwatch final : public QWidget {
  Q_OBJECT

 public:
  ColorSwatch(const QColor& color, int size, QWidget* parent = nullptr);
  void setMarked(bool marked);
  [[nodiscard]] bool isMarked() const { return marked_; }
  [[nodiscard]] const QColor& color() const { return color_; }
  void setColor(const QColor& color);

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QColor color_;
  bool marked_ = false;
  double mark_ = 0;  // 0..1, eased over 150 ms
  core::theme::MotionTween tween_;
};

class ColorPickerTile final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString label;
    QColor color;
    std::function<void(const QColor&)> onChanged;
    QList<QColor> presetColors = defaultPresetColors();
  };
  explicit ColorPickerTile(Options options, QWidget* parent = nullptr);

  void setColor(const QColor& color);
  [[nodiscard]] ColorSwatch* currentSwatch() const { return current_; }
  [[nodiscard]] QList<ColorSwatch*> presetSwatches() const { return presets_; }
  // Opens the full picker; answers the dialog (shown, modal).
  core::widgets::ResponsiveDialog* openFullPicker();

 private:
  void refresh();
  Options options_;
  ColorSwatch* current_ = nullptr;
  QList<ColorSwatch*> presets_;
};

}  // namespace features::image_tools
