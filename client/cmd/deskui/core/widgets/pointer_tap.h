#pragma once

// The pointer half of a widget that taps like a button. It takes the left press that lands on it,
// so that no ancestor claims the click, and a release counts as a tap only over the widget and
// only after a press that began on it, whether or not the pointer hovered first.

class QMouseEvent;
class QWidget;

namespace core::widgets {

class PointerTap final {
 public:
  // From mousePressEvent. True when the press was taken as the start of a tap; otherwise the event
  // is left for the base class (and so for the ancestors).
  bool press(const QWidget& widget, QMouseEvent& event);
  // From mouseReleaseEvent. True when this release ends a tap: the caller taps once.
  bool release(const QWidget& widget, QMouseEvent& event);

 private:
  bool pressed_ = false;
};

}  // namespace core::widgets
