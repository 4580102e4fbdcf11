#include "core/widgets/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace core::widgets {

namespace {

// The control a wheel over watched would change: a drop-down, a spin box or a slider (the line
// edit inside the first two hands its wheel on to them). Scroll bars are the panel's own.
QWidget* valueControl(QObject* watched) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || qobject_cast<QScrollBar*>(widget) != nullptr) return nullptr;
  if (qobject_cast<QComboBox*>(widget) != nullptr || qobject_cast<QAbstractSpinBox*>(widget) != nullptr ||
      qobject_cast<QAbstractSlider*>(widget) != nullptr) {
    return widget;
  }
  return nullptr;
}

bool insideScrollingPanel(const QWidget* control) {
  for (const QWidget* up = control->parentWidget(); up != nullptr && !up->isWindow(); up = up->parentWidget()) {
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up); area != nullptr && area->viewport()->isAncestorOf(control)) {
      return true;
    }
  }
  return false;
}

class WheelGuard final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      // The toolkit hands the focus to a drop-down or spin box under the wheel before anyone sees
      // the wheel: in a panel they take it by click and Tab only.
      if (QWidget* control = valueControl(watched);
          control != nullptr && control->focusPolicy() == Qt::WheelFocus && insideScrollingPanel(control)) {
        control->setFocusPolicy(Qt::StrongFocus);
      }
      return false;
    }
    if (event->type() != QEvent::Wheel) return false;
    QWidget* control = valueControl(watched);
    if (control == nullptr || control->hasFocus() || !insideScrollingPanel(control)) return false;
    passUp(control, *static_cast<QWheelEvent*>(event));
    return true;
  }

 private:
  // Offers the wheel to the control's ancestors in turn, as the toolkit does with a wheel nobody
  // took, until one takes it (the panel, or an outer one when this one is at its end). Done here so
  // that a wheel sent by the program goes on as well; the event itself ends with the control.
  static void passUp(QWidget* control, QWheelEvent& wheel) {
    for (QWidget* up = control->parentWidget(); up != nullptr; up = up->parentWidget()) {
      QWheelEvent onward(control->mapTo(up, wheel.position()), wheel.globalPosition(), wheel.pixelDelta(),
                         wheel.angleDelta(), wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(),
                         wheel.source(), wheel.pointingDevice());
      onward.setTimestamp(wheel.timestamp());
      QCoreApplication::sendEvent(up, &onward);
      if (onward.isAccepted() || up->isWindow() || up->testAttribute(Qt::WA_NoMousePropagation)) break;
    }
    wheel.accept();
  }
};

}  // namespace

void guardWheelInScrollAreas() {
  static QObject* guard = nullptr;
  if (guard != nullptr || qApp == nullptr) return;
  guard = new WheelGuard(qApp);
  qApp->installEventFilter(guard);
}

}  // namespace core::widgets
