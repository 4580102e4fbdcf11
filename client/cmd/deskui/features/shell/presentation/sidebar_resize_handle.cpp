#include "features/shell/presentation/sidebar_resize_handle.h"

#include "features/shell/domain/shell_layout_rules.h"
#include "features/shell/domain/shell_text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace features::shell {

SidebarResizeHandle::SidebarResizeHandle(QWidget* parent) : QWidget(parent), width_(kSidebarInitialWidth) {
  setObjectName(QStringLiteral("sidebar_resize_handle"));
  setFixedWidth(static_cast<int>(kResizeHandleWidth));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::SplitHCursor);
  setAttribute(Qt::WA_Hover);
  updateTexts();
}

void SidebarResizeHandle::setSidebarWidth(double width) {
  width_ = clampSidebarWidth(width);
  updateTexts();
  update();
}

void SidebarResizeHandle::request(double width) {
  const double next = clampSidebarWidth(width);
  if (next != width_) {
    emit widthChangeRequested(next);
  }
}

void SidebarResizeHandle::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  std::optional<SidebarResizeKey> key;
  switch (event->key()) {
    case Qt::Key_Left:
      key = shift ? SidebarResizeKey::shiftLeft : SidebarResizeKey::left;
      break;
    case Qt::Key_Right:
      key = shift ? SidebarResizeKey::shiftRight : SidebarResizeKey::right;
      break;
    case Qt::Key_Home:
      key = SidebarResizeKey::home;
      break;
    case Qt::Key_End:
      key = SidebarResizeKey::end;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
  request(sidebarWidthAfterKey(width_, *key));
}

void SidebarResizeHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  dragging_ = true;
  dragLastX_ = event->globalPosition().x();
  update();
}

void SidebarResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    return;
  }
  const double x = event->globalPosition().x();
  const double delta = x - dragLastX_;
  dragLastX_ = x;
  // The width follows the pointer; moves beyond either end are dropped at the clamp.
  request(sidebarWidthAfterDrag(width_, delta));
}

void SidebarResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    update();
  }
}

void SidebarResizeHandle::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void SidebarResizeHandle::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void SidebarResizeHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool active = isActive();
  const QColor colour = active ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid);
  const qreal lineWidth = active ? 3 : 1;
  painter.fillRect(QRectF(2, 0, lineWidth, height()), colour);
}

void SidebarResizeHandle::updateTexts() {
  const auto semantics = sidebarResizeSemantics(width_);
  const QString value = shellText(QStringLiteral("sidebar.resize.value"), QString::fromUtf8("侧边栏宽度 {width} 像素"),
                                  {{QStringLiteral("width"), QString::number(semantics.value)}});
  const QString hint = shellText(QStringLiteral("sidebar.resize.hint"),
                                 QString::fromUtf8("使用左右方向键调整；按住 Shift 可大幅调整"));
  setAccessibleName(shellText(QStringLiteral("sidebar.resize"), QString::fromUtf8("调整侧边栏宽度")));
  setAccessibleDescription(value + QLatin1Char('\n') + hint);
  setToolTip(value + QLatin1Char('\n') + hint);
}

}  // namespace features::shell
