#pragma once

// Parts that many pages remade alike: a Material icon and icon buttons whose colour follows the
// theme, a box drawn from colour functions, a thin track bar, a one-pixel rule, and the tooltip
// with the accessible name of a control that shows no text.

#include "core/widgets/page_parts.h"

#include <QLabel>
#include <QString>

class QAbstractButton;
class QFrame;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace core::widgets {

// The tooltip, shown as plain text, and the same text as the accessible name.
void setTipAndName(QWidget* widget, const QString& tip);

// A label showing a Material icon of size by size at the screen's density, painted again on every theme change; its icon
// and colour change in place.
class ThemedIcon final : public QLabel {
  Q_OBJECT

 public:
  ThemedIcon(QWidget* parent, const QString& name, int size, PageColor color);
  // An empty color keeps the one it has; a size of 0 keeps the size.
  void setIcon(const QString& name, PageColor color = {}, int size = 0);
  // Paints again after the state its colour reads has changed.
  void refresh();
  [[nodiscard]] const QString& iconName() const { return name_; }

 private:
  QString name_;
  int size_;
  PageColor color_;
};

// Shows a Material icon of iconSize pixels on a button in a colour read from the theme, again on
// every theme change. Called again it replaces icon and colour (at once on a button already
// polished); a button keeps one hook however often it is called. The button's icon size is left.
void setThemedIcon(QAbstractButton* button, const QString& icon, PageColor color, int iconSize);

// A flat button of the style sheet's icon variant: pointer, click and Tab focus, the icon at
// iconSize in color.
[[nodiscard]] QToolButton* themedIconButton(QWidget* parent, const QString& objectName, const QString& icon,
                                            int iconSize, PageColor color);

// A push button of a variant (filled, tonal, outlined, text) that no Enter press defaults to; an icon
// of 18 pixels in front, by default in the on-primary colour on a filled button, else the primary.
[[nodiscard]] QPushButton* themedPushButton(QWidget* parent, const QString& objectName, const QString& text,
                                            const QString& icon, const char* variant, PageColor iconColor = {});

// A rounded box drawn by the style sheet: fill, a border of borderWidth pixels (none without a
// border colour) and radius, styled anew on every theme change. A box without an object name
// takes fallbackName, which its style selects on, so the box's children keep their own look.
void styleBox(QWidget* box, const QString& fallbackName, PageColor fill, PageColor border = {},
              double borderWidth = 1, int radius = 12);

// A progress bar as a thin track of height pixels, rounded at half of it: the highest surface with
// a primary fill, no text.
void styleTrackBar(QProgressBar* bar, int height);

// A one-pixel horizontal rule in the outline variant colour.
[[nodiscard]] QFrame* hairline(QWidget* parent, const QString& objectName);

}  // namespace core::widgets
