/*
 * Turns mouse, key and accessibility presses into calls of one callback. A mouse tap takes two
 * steps: pointer_ is offered the press, and the callback runs only when pointer_ also accepts the
 * release. Events that are not used go on to QFrame.
 */
#include "core/widgets/tap_frame.h"

#include "core/widgets/accessible_role.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace core::widgets {

TapFrame::TapFrame(const QString& accessibleName, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The role first: naming makes the accessible object, which keeps the role it had then.
  setAccessiblePress(this, [this] {
    if (onTap_) onTap_();
  });
  setAccessibleName(accessibleName);
}

void TapFrame::mousePressEvent(QMouseEvent* event) {
  if (!pointer_.press(*this, *event)) QFrame::mousePressEvent(event);
}

void TapFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (!pointer_.release(*this, *event)) {
    QFrame::mouseReleaseEvent(event);
    return;
  }
  // The callback is the last step, so no member is read after it.
  if (onTap_) onTap_();
}

void TapFrame::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (onTap_) onTap_();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace core::widgets
