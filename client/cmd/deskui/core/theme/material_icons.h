#pragma once

// Material icons drawn from the system's Material Icons font by their ligature names.
// Names may carry the style suffixes used across the client ("_outlined", "_rounded");
// an icon the font lacks falls back to its nearest older form.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;
class QLabel;

namespace core::theme {

struct MaterialIcons final {
  [[nodiscard]] static QString fontFamily();
  // True when the font has a glyph for the name (after suffix and fallback handling).
  [[nodiscard]] static bool has(const QString& name);
  // The ligature actually drawn for a name; empty when none fits.
  [[nodiscard]] static QString resolve(const QString& name);
  static void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);
  [[nodiscard]] static QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);
  [[nodiscard]] static QIcon icon(const QString& name, const QColor& color, int size = 24);
  // Shows the icon in a label of size by size (no text, so no accessible text either).
  static void setOn(QLabel* label, const QString& name, int size, const QColor& color);
};

}  // namespace core::theme
