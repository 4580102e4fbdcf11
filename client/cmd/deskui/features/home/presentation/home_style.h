#pragma once

// Colours and fonts the home page's cards share, all read from the theme in effect.

#include "core/theme/app_style.h"
#include "features/home/domain/home_features.h"

#include <QColor>
#include <QFont>

class QPainter;
class QRectF;
class QWidget;

namespace features::home {

[[nodiscard]] QColor homeAccentColor(const QWidget* context, HomeAccent accent);
// A font of the type scale with its weight replaced (0 keeps it) and its size scaled.
[[nodiscard]] QFont homeFont(const QWidget* context, core::theme::TextRole role, int weight = 0, double sizeFactor = 1);
// A rounded card: fill, then a border of the given width inside the rectangle.
void paintHomeCard(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& border, double borderWidth,
                   double radius);

}  // namespace features::home
