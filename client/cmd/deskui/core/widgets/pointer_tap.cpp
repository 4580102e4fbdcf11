/*
 * Turns a left press and its release into one tap, with pressed_ carrying the state between the
 * two calls.
 */
#include "core/widgets/pointer_tap.h"

#include <QMouseEvent>
#include <QWidget>

namespace core::widgets {

bool PointerTap::press(const QWidget& widget, QMouseEvent& event) {
  pressed_ = event.button() == Qt::LeftButton && widget.rect().contains(event.position().toPoint());
  if (pressed_) event.accept();
  return pressed_;
}

bool PointerTap::release(const QWidget& widget, QMouseEvent& event) {
  if (event.button() != Qt::LeftButton) return false;
  const bool began = pressed_;
  // Cleared before the position check, so a release outside spends the press too.
  pressed_ = false;
  if (!began) return false;
  event.accept();
  return widget.rect().contains(event.position().toPoint());
}

}  // namespace core::widgets
