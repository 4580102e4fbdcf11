/*
 * Wraps a child widget in a margin and paints a rounded ring there while the watched widget, or
 * one inside it, has the focus. Focus changes in the application reach refresh(), which keeps the
 * focused flag; theme changes reach applyTheme(), which sets the margin. paintEvent() reads both
 * the theme and the flag, so the ring needs desktop styling as well as focus.
 */
#include "core/widgets/desktop_focus_outline.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPainter>

#include <cmath>

using core::theme::Insets;

namespace core::widgets {

DesktopFocusOutline::DesktopFocusOutline(QWidget* child, QWidget* focusNode, double radius, QWidget* parent)
    : QWidget(parent), child_(child), node_(focusNode), radius_(radius) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  layout->addWidget(child);
  // The outline itself never takes focus and is skipped in tab order.
  setFocusPolicy(Qt::NoFocus);
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this] { refresh(); });
  core::theme::onThemeChange(this, [this] { applyTheme(); });
}

// A focused child that goes with the outline moves the focus while QWidget deletes the children,
// when this object is no outline any more: the watch ends first.
DesktopFocusOutline::~DesktopFocusOutline() { disconnect(focusWatch_); }

void DesktopFocusOutline::setFocusNode(QWidget* node) {
  node_ = node;
  refresh();
}

bool DesktopFocusOutline::isStyled() const { return core::theme::ThemeContextX::desktopInteraction(this) != nullptr; }

void DesktopFocusOutline::applyTheme() {
  const auto* desk = core::theme::ThemeContextX::desktopInteraction(this);
  // Rounded up so that a fractional ring still fits: a gap of 2 and a width of 1.5 make 3.5, so
  // each side gets 4.
  const int m = desk ? static_cast<int>(std::ceil(desk->focusGap + desk->focusWidth)) : 0;
  layout()->setContentsMargins(m, m, m, m);
  update();
}

void DesktopFocusOutline::refresh() {
  QWidget* focus = QApplication::focusWidget();
  bool now = false;
  if (focus != nullptr) {
    // A focus node that has been deleted reads as null, and the outline then watches its own
    // contents.
    QWidget* scope = node_ ? node_.data() : this;
    now = focus == scope || scope->isAncestorOf(focus);
  }
  if (now != focused_) {
    focused_ = now;
    if (isVisible()) {
      update();
    }
  }
}

void DesktopFocusOutline::paintEvent(QPaintEvent*) {
  const auto* desk = core::theme::ThemeContextX::desktopInteraction(this);
  if (desk == nullptr || !focused_) {
    return;
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(core::theme::toQColor(desk->focusColor), desk->focusWidth));
  p.setBrush(Qt::NoBrush);
  // The pen is centred on its path, so the path moves in by half the pen to keep the stroke inside
  // the widget. With radius 8, gap 2 and width 2 the path's corner is 8 + 4 - 1 = 11.
  const double half = desk->focusWidth / 2;
  const double grow = desk->focusGap + desk->focusWidth;
  p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius_ + grow - half, radius_ + grow - half);
}

}  // namespace core::widgets
