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

void TapFrame::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void TapFrame::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (onTap_) onTap_();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace core::widgets
