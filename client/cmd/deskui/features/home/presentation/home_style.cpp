/*
 * Turns theme values into the colours, fonts and card shape drawn by the home page's widgets.
 * Nothing is cached, so callers must ask again after a theme change.
 */
#include "features/home/presentation/home_style.h"

#include "core/theme/theme_context.h"

#include <QPainter>
#include <QPainterPath>

namespace features::home {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QColor homeAccentColor(const QWidget* context, HomeAccent accent) {
  const auto& s = ThemeContextX::scheme(context);
  const auto& status = ThemeContextX::statusVisual(context);
  switch (accent) {
    case HomeAccent::primary: return toQColor(s.primary);
    case HomeAccent::secondary: return toQColor(s.secondary);
    // Themes without a tertiary role leave it transparent; the secondary stands in.
    case HomeAccent::tertiary: return toQColor(qAlpha(s.tertiary) == 0 ? s.secondary : s.tertiary);
    case HomeAccent::info: return toQColor(status.info);
    case HomeAccent::success: return toQColor(status.success);
    case HomeAccent::warning: return toQColor(status.warning);
    case HomeAccent::error: return toQColor(status.error);
    case HomeAccent::neutral: return toQColor(s.onSurfaceVariant);
  }
  // Reached just for a value outside the enum, as each case above returns.
  return toQColor(s.primary);
}

QFont homeFont(const QWidget* context, core::theme::TextRole role, int weight, double sizeFactor) {
  const auto& theme = ThemeContextX::theme(context);
  // A copy, so the theme's own type scale stays unchanged.
  auto style = core::theme::textStyleOf(theme.typography, role);
  if (weight > 0) {
    style.weight = weight;
  }
  // The factor applies to the scale's size before the user's text scale is handed to fontFor: 20
  // with 0.9 becomes 18.
  style.size *= sizeFactor;
  return core::theme::fontFor(theme, style, ThemeContextX::textScale(context));
}

void paintHomeCard(QPainter& p, const QRectF& rect, const QColor& fill, const QColor& border, double borderWidth,
                   double radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // A stroke is centred on its path, so half its width is taken off each side: a border of 2 moves
  // the path in by 1 and fills the outer 2 pixels.
  const double inset = borderWidth / 2;
  const QRectF shape = rect.adjusted(inset, inset, -inset, -inset);
  QPainterPath path;
  path.addRoundedRect(shape, radius, radius);
  p.fillPath(path, fill);
  // Qt draws a pen of width 0 as a one-pixel line, so no border means skipping the stroke.
  if (borderWidth > 0) {
    p.setPen(QPen(border, borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  }
  p.restore();
}

}  // namespace features::home
