#pragma once

// Small views the notification screens share: labels and icons that follow the theme, and a
// rounded box tinted with a status colour.

#include "core/theme/app_style.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>

#include <functional>
#include <optional>

namespace features::notification {

using ThemeColor = std::function<QColor(const QWidget*)>;

[[nodiscard]] ThemeColor primaryColor();
[[nodiscard]] ThemeColor mutedColor();
[[nodiscard]] ThemeColor errorColor();
[[nodiscard]] ThemeColor warningColor();
[[nodiscard]] ThemeColor infoColor();
[[nodiscard]] ThemeColor successColor();
[[nodiscard]] ThemeColor neutralColor();

struct TextLook {
  core::theme::TextRole role = core::theme::TextRole::bodyMedium;
  ThemeColor color;  // none: the style's own
  int weight = -1;   // CSS weight; -1: the role's
  bool monospace = false;
  bool wrap = false;
  bool selectable = false;
  int pointSize = 0;  // 0: the role's
};

[[nodiscard]] QLabel* textLabel(const QString& text, const TextLook& look, QWidget* parent = nullptr);
// A Material icon drawn in a colour of the theme, redrawn when the theme changes.
[[nodiscard]] QLabel* iconLabel(const QString& name, int size, ThemeColor color, QWidget* parent = nullptr);
void recolorIcon(QLabel* label, const QString& name, int size, ThemeColor color);

// A rounded box filled with a colour at an opacity, with an optional outline.
class TintBox final : public QFrame {
 public:
  TintBox(ThemeColor fill, double fillOpacity, ThemeColor border, double radius, QWidget* parent = nullptr);
  void setFill(ThemeColor fill) {
    fill_ = std::move(fill);
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeColor fill_;
  double fillOpacity_;
  ThemeColor border_;
  double radius_;
};

}  // namespace features::notification
