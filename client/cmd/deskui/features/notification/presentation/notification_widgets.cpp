/*
 * Builds the labels, icons and tinted boxes of the notification screens so that they follow the
 * theme. Colours are passed around as functions of a widget and asked for only when something is
 * drawn or styled. The labels apply font, colour or pixmap in a callback registered with
 * onThemeChange, while TintBox merely repaints and asks again in paintEvent.
 */
#include "features/notification/presentation/notification_widgets.h"

#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPointer>

namespace features::notification {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Returns a lookup, not a colour: a stored QColor would keep the old theme's value after a change.
// The functions below work the same way, those from errorColor() on with the status colours.
ThemeColor primaryColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); };
}
ThemeColor mutedColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); };
}
ThemeColor errorColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); };
}
ThemeColor warningColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warning); };
}
ThemeColor infoColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).info); };
}
ThemeColor successColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).success); };
}
ThemeColor neutralColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).neutral); };
}

QLabel* textLabel(const QString& text, const TextLook& look, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(look.wrap);
  label->setTextFormat(Qt::PlainText);
  if (look.selectable) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  // The callback holds its own copy of the look and a guarded pointer, so it depends on neither
  // the caller's object nor a label that still exists.
  QPointer<QLabel> guard(label);
  core::theme::onThemeChange(label, [guard, look] {
    if (!guard) {
      return;
    }
    // Starts from the role's font on each run, so overrides don't pile up from one theme change to
    // the next.
    QFont font = core::theme::fontFor(ThemeContextX::theme(guard), look.role, ThemeContextX::textScale(guard));
    if (look.monospace) {
      const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      // Swaps only the families; the size stays that of the role unless pointSize sets it below.
      font.setFamilies(fixed.families());
      font.setStyleHint(QFont::Monospace);
    }
    if (look.weight > 0) {
      font.setWeight(static_cast<QFont::Weight>(look.weight));
    }
    if (look.pointSize > 0) {
      font.setPointSize(look.pointSize);
    }
    guard->setFont(font);
    // The application's style sheet colours labels; only a rule of the label's own wins over it.
    if (look.color) {
      // HexArgb keeps the alpha: opaque black is written #ff000000, and a translucent colour stays
      // translucent.
      guard->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(look.color(guard).name(QColor::HexArgb)));
    }
  });
  return label;
}

// Draws once with the present theme and pixel ratio; an empty colour function falls back to
// onSurface.
void recolorIcon(QLabel* label, const QString& name, int size, ThemeColor color) {
  const QColor c = color ? color(label) : toQColor(ThemeContextX::scheme(label).onSurface);
  label->setPixmap(core::theme::MaterialIcons::pixmap(name, size, c, label->devicePixelRatioF()));
}

QLabel* iconLabel(const QString& name, int size, ThemeColor color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  label->setAlignment(Qt::AlignCenter);
  QPointer<QLabel> guard(label);
  core::theme::onThemeChange(label, [guard, name, size, color] {
    if (guard) {
      recolorIcon(guard, name, size, color);
    }
  });
  return label;
}

// Keeps the colour functions themselves, so a theme change needs no more than a repaint.
TintBox::TintBox(ThemeColor fill, double fillOpacity, ThemeColor border, double radius, QWidget* parent)
    : QFrame(parent), fill_(std::move(fill)), fillOpacity_(fillOpacity), border_(std::move(border)), radius_(radius) {
  core::theme::onThemeChange(this, [this] { update(); });
}

void TintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = fill_ ? fill_(this) : QColor(Qt::transparent);
  // Multiplies instead of replacing: a fill with alpha 0.5 at opacity 0.12 is painted at 0.06, and
  // a box without a fill stays transparent.
  fill.setAlphaF(fill.alphaF() * fillOpacity_);
  painter.setBrush(fill);
  if (border_) {
    painter.setPen(QPen(border_(this), 1));
  } else {
    painter.setPen(Qt::NoPen);
  }
  // Moved in by half a pixel on each side, so that an outline 1 wide, drawn centred on the edge,
  // lies within the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

}  // namespace features::notification
