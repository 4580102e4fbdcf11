/*
 * Shows the image with its crop window and turns mouse events into gesture steps. The controller
 * owns the window as fractions of the image, and displayBox() is the one place that maps between
 * those fractions and widget pixels, for painting and for the pointer alike. A left press starts a
 * drag, moves feed it and report each change through the callback, and the release ends it;
 * without a drag, moves only pick the cursor. While there is no image the box is empty, so
 * painting stops at the background and pointer input is ignored.
 */
#include "features/tools/image/presentation/pages/image_crop/crop_editing_area.h"

#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/progress_ring.h"

#include <QMouseEvent>
#include <QPainter>

namespace features::image_tools {

// The upper and lower bands span the full width and the side bands only fill the height between
// them, so no two overlap; an overlap would be darkened twice by the translucent fill. For a 200 ×
// 100 box and a crop from 0.1 to 0.9 they are 200 × 10 above and below, and 20 × 80 at each side.
QList<QRectF> cropDimmingBands(QSizeF box, const QRectF& crop) {
  const double w = box.width();
  const double h = box.height();
  const double left = crop.left() * w;
  const double right = crop.right() * w;
  const double top = crop.top() * h;
  const double bottom = crop.bottom() * h;
  return {QRectF(0, 0, w, top), QRectF(0, bottom, w, h - bottom), QRectF(0, top, left, bottom - top),
          QRectF(right, top, w - right, bottom - top)};
}

CropEditingArea::CropEditingArea(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("image_crop_area"));
  setMinimumSize(240, 200);
  // Without tracking, Qt sends moves only while a button is held, and the cursor would not follow
  // the handles on hover.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  core::widgets::setAccessibleRole(this, QAccessible::Graphic);
  ring_ = new core::widgets::ProgressRing(32, false, this);
  controller_.setCropRect(QRectF(QPointF(0.1, 0.1), QPointF(0.9, 0.9)));
}

void CropEditingArea::setImage(const QImage& image, int originalWidth, int originalHeight) {
  image_ = image;
  // The locked ratio is worked out from these dimensions and not from the size of image_. At least
  // 1 keeps the division in the controller away from zero.
  controller_.setOriginalSize(std::max(1, originalWidth), std::max(1, originalHeight));
  ring_->setVisible(image.isNull());
  update();
}

// Does not call the change callback, so a page that hands back the rectangle it was just told
// about causes no loop.
void CropEditingArea::setCropRect(const QRectF& rect) {
  if (rect != controller_.cropRect()) {
    controller_.setCropRect(rect);
    update();
  }
}

// Needs no repaint: the current window stays as it is and the ratio takes effect from the next
// resize step.
void CropEditingArea::setAspectRatio(std::optional<double> ratio) { controller_.setAspectRatio(ratio); }

// Empty without an image, which callers test before dividing by its size. In a 1000 × 500 widget
// an image of aspect 2 gets a 900 × 450 box at (50, 25).
QRectF CropEditingArea::displayBox() const {
  if (image_.isNull() || image_.height() == 0) {
    return {};
  }
  const QSizeF size = cropDisplaySize(QSizeF(this->size()), static_cast<double>(image_.width()) / image_.height());
  return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

// The result may be negative or lie beyond the box.
QPointF CropEditingArea::inBox(QPointF position) const { return position - displayBox().topLeft(); }

void CropEditingArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0x12, 0x12, 0x14));
  // No layout holds the ring, so each paint centres it for the current widget size.
  ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
  const QRectF box = displayBox();
  if (box.isEmpty()) {
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(box, image_);
  // From here on the origin is the box's corner, so bands, grid and handles need no offset. The
  // image above was drawn in widget coordinates and has to come first.
  painter.translate(box.topLeft());
  const QRectF crop = controller_.cropRect();
  // Counts only paints that got as far as the overlay, not those that ended without an image.
  ++overlayPaints_;
  for (const QRectF& band : cropDimmingBands(box.size(), crop)) {
    painter.fillRect(band, QColor(0, 0, 0, 138));  // black at 54 %
  }
  const QRectF window(crop.left() * box.width(), crop.top() * box.height(), crop.width() * box.width(),
                      crop.height() * box.height());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(255, 255, 255, 128), 1));
  for (int i = 1; i <= 2; ++i) {
    const double x = window.left() + window.width() * i / 3.0;
    const double y = window.top() + window.height() * i / 3.0;
    painter.drawLine(QPointF(x, window.top()), QPointF(x, window.bottom()));
    painter.drawLine(QPointF(window.left(), y), QPointF(window.right(), y));
  }
  painter.setPen(QPen(Qt::white, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(window);
  // Looked up at each paint, so a changed theme shows with the next repaint.
  const QColor primary = core::theme::toQColor(core::theme::ThemeContextX::scheme(this).primary);
  const QPointF centres[] = {window.topLeft(),
                             window.topRight(),
                             window.bottomLeft(),
                             window.bottomRight(),
                             QPointF(window.center().x(), window.top()),
                             QPointF(window.center().x(), window.bottom()),
                             QPointF(window.left(), window.center().y()),
                             QPointF(window.right(), window.center().y())};
  painter.setPen(QPen(primary, 2));
  painter.setBrush(Qt::white);
  for (const QPointF& c : centres) {
    painter.drawRoundedRect(QRectF(c.x() - 6, c.y() - 6, 12, 12), 2, 2);
  }
}

void CropEditingArea::mousePressEvent(QMouseEvent* event) {
  const QRectF box = displayBox();
  if (event->button() != Qt::LeftButton || box.isEmpty()) {
    return;
  }
  // Set even when the press grabs no handle; the controller then reports no change until the
  // release, and the cursor stays as it was.
  dragging_ = true;
  controller_.onPanStart(inBox(event->position()), box.size());
}

void CropEditingArea::mouseMoveEvent(QMouseEvent* event) {
  const QRectF box = displayBox();
  if (box.isEmpty()) {
    return;
  }
  if (!dragging_) {
    updateCursor(event->position());
    return;
  }
  // A move that leaves the rectangle as it was, such as one pushing further against the border,
  // causes neither a repaint nor a callback.
  if (controller_.onPanUpdate(inBox(event->position()), box.size())) {
    update();
    if (onChanged_) {
      onChanged_(controller_.cropRect());
    }
  }
}

void CropEditingArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    controller_.onPanEnd();
  }
}

// Divides by the box size, so the caller must have made sure that the box is not empty.
void CropEditingArea::updateCursor(QPointF position) {
  const QRectF box = displayBox();
  const QPointF p = inBox(position);
  const auto handle = detectHandle(controller_.cropRect(), QPointF(p.x() / box.width(), p.y() / box.height()));
  Qt::CursorShape shape = Qt::ArrowCursor;
  if (handle) {
    switch (*handle) {
      case CropDragHandle::topLeft:
      // Opposite corners resize along the same diagonal and share a cursor.
      case CropDragHandle::bottomRight:
        shape = Qt::SizeFDiagCursor;
        break;
      case CropDragHandle::topRight:
      case CropDragHandle::bottomLeft:
        shape = Qt::SizeBDiagCursor;
        break;
      case CropDragHandle::top:
      case CropDragHandle::bottom:
        shape = Qt::SizeVerCursor;
        break;
      case CropDragHandle::left:
      case CropDragHandle::right:
        shape = Qt::SizeHorCursor;
        break;
      case CropDragHandle::move:
        shape = Qt::SizeAllCursor;
        break;
    }
  }
  setCursor(shape);
}

}  // namespace features::image_tools
