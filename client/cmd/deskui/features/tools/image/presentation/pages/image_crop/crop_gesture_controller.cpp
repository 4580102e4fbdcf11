/*
 * Turns pointer positions into changes of a crop rectangle held in fractions of the image. A press
 * picks a handle and stores the point and the rectangle; each update scales the pointer to
 * fractions, takes its distance from the press and hands it to the move, edge or corner step for
 * that handle. With a locked ratio the edge steps go through the corner step, so the ratio is
 * applied in one place. Ending the drag clears the stored state, and updates do nothing until the
 * next press.
 */
#include "features/tools/image/presentation/pages/image_crop/crop_gesture_controller.h"

#include <algorithm>
#include <cmath>

namespace features::image_tools {
namespace {

// The radius is a fraction of each axis, so the grab zone follows the box's shape: 0.03 in a 1000
// × 500 box reaches 30 pixels sideways but 15 up and down.
bool cropNear(double value, double target) { return std::abs(value - target) < kCropHitRadius; }

// A rectangle narrower than the minimum side near the border can turn a clamp's bounds around;
// then the bound at the image border (0 or 1) wins, so the drag stays inside the image.
double cropClamp(double value, double low, double high) {
  // std::clamp is undefined when low exceeds high. With a right edge at 0.03, the left edge's
  // bounds are 0 and -0.02, and 0 is returned; with a left edge at 0.98, the right edge's bounds
  // are 1.03 and 1, and 1 is returned.
  if (low > high) {
    return low >= 0 && low <= 1 ? low : high;
  }
  return std::clamp(value, low, high);
}

QRectF cropEdges(double left, double top, double right, double bottom) {
  return {QPointF(left, top), QPointF(right, bottom)};
}

}  // namespace

// The order decides where zones overlap, as on a very small rectangle. For a window from 0.1 to
// 0.9, the point (0.08, 0.5) grabs the left handle although it lies outside, while (0.3, 0.1) on
// the top border is too far from the midpoint and moves the window.
std::optional<CropDragHandle> detectHandle(const QRectF& rect, QPointF point) {
  const double x = point.x();
  const double y = point.y();
  const double l = rect.left();
  const double t = rect.top();
  const double r = rect.right();
  const double b = rect.bottom();
  const double cx = (l + r) / 2;
  const double cy = (t + b) / 2;
  if (cropNear(x, l) && cropNear(y, t)) return CropDragHandle::topLeft;
  if (cropNear(x, r) && cropNear(y, t)) return CropDragHandle::topRight;
  if (cropNear(x, l) && cropNear(y, b)) return CropDragHandle::bottomLeft;
  if (cropNear(x, r) && cropNear(y, b)) return CropDragHandle::bottomRight;
  if (cropNear(x, cx) && cropNear(y, t)) return CropDragHandle::top;
  if (cropNear(x, cx) && cropNear(y, b)) return CropDragHandle::bottom;
  if (cropNear(x, l) && cropNear(y, cy)) return CropDragHandle::left;
  if (cropNear(x, r) && cropNear(y, cy)) return CropDragHandle::right;
  if (x >= l && x <= r && y >= t && y <= b) return CropDragHandle::move;
  return std::nullopt;
}

QSizeF cropDisplaySize(QSizeF available, double imageAspect) {
  // Written as a negation so that a NaN aspect is refused along with zero and negative ones.
  if (available.isEmpty() || !(imageAspect > 0)) {
    return {};
  }
  // In a 1000 × 500 area an aspect of 4 is wider than the area's 2, so the width binds and gives
  // 900 × 225; an aspect of 1 is bound by the height and gives 450 × 450.
  if (imageAspect > available.width() / available.height()) {
    const double width = 0.9 * available.width();
    return {width, width / imageAspect};
  }
  const double height = 0.9 * available.height();
  return {imageAspect * height, height};
}

void CropGestureController::onPanStart(QPointF position, QSizeF box) {
  if (box.isEmpty()) {
    return;
  }
  const QPointF point(position.x() / box.width(), position.y() / box.height());
  // May find no handle; the start is stored all the same, and onPanUpdate() then answers false.
  activeHandle_ = detectHandle(cropRect_, point);
  dragStart_ = point;
  dragStartRect_ = cropRect_;
}

bool CropGestureController::onPanUpdate(QPointF position, QSizeF box) {
  if (!dragStart_ || !dragStartRect_ || !activeHandle_ || box.isEmpty()) {
    return false;
  }
  // A pointer dragged out of the box counts as being on its border, so the drag goes on there
  // instead of stopping.
  const QPointF point(std::clamp(position.x() / box.width(), 0.0, 1.0),
                      std::clamp(position.y() / box.height(), 0.0, 1.0));
  const double dx = point.x() - dragStart_->x();
  const double dy = point.y() - dragStart_->y();
  const QRectF before = cropRect_;
  switch (*activeHandle_) {
    case CropDragHandle::move: moveCropRect(dx, dy); break;
    case CropDragHandle::topLeft: resizeFromCorner(true, true, dx, dy); break;
    case CropDragHandle::topRight: resizeFromCorner(false, true, dx, dy); break;
    case CropDragHandle::bottomLeft: resizeFromCorner(true, false, dx, dy); break;
    case CropDragHandle::bottomRight: resizeFromCorner(false, false, dx, dy); break;
    case CropDragHandle::top: resizeFromEdge(true, true, dy); break;
    case CropDragHandle::bottom: resizeFromEdge(false, true, dy); break;
    case CropDragHandle::left: resizeFromEdge(true, false, dx); break;
    case CropDragHandle::right: resizeFromEdge(false, false, dx); break;
  }
  return cropRect_ != before;
}

// Forgets the press completely, so a late update cannot change the rectangle.
void CropGestureController::onPanEnd() {
  activeHandle_.reset();
  dragStart_.reset();
  dragStartRect_.reset();
}

// Keeps the size and limits only the position. A window 0.8 wide starting at 0.1 and dragged by
// 0.3 would land at 0.4, but stops at 0.2, where its right edge meets the border.
void CropGestureController::moveCropRect(double dx, double dy) {
  // Falls back to the current rectangle when called outside a drag.
  const QRectF start = dragStartRect_.value_or(cropRect_);
  const double width = cropRect_.width();
  const double height = cropRect_.height();
  const double left = cropClamp(start.left() + dx, 0, 1 - width);
  const double top = cropClamp(start.top() + dy, 0, 1 - height);
  cropRect_ = cropEdges(left, top, left + width, top + height);
}

void CropGestureController::resizeFromEdge(bool startSide, bool vertical, double delta) {
  // With a locked ratio one side cannot change alone, so a corner step is used with no movement
  // along the other axis.
  if (aspectRatio_) {
    if (vertical) {
      resizeFromCorner(false, startSide, 0, delta);  // top → top-right, bottom → bottom-right
    } else {
      resizeFromCorner(startSide, false, delta, 0);  // left → bottom-left, right → bottom-right
    }
    return;
  }
  const QRectF s = dragStartRect_.value_or(cropRect_);
  double left = s.left();
  double top = s.top();
  double right = s.right();
  double bottom = s.bottom();
  // Only the dragged edge moves. It stops at the image border on one side and at the minimum side
  // from its opposite edge on the other: with the bottom at 0.9, the top can come down to 0.85.
  if (vertical && startSide) {
    top = cropClamp(s.top() + delta, 0, s.bottom() - kCropMinimumSide);
  } else if (vertical) {
    bottom = cropClamp(s.bottom() + delta, s.top() + kCropMinimumSide, 1);
  } else if (startSide) {
    left = cropClamp(s.left() + delta, 0, s.right() - kCropMinimumSide);
  } else {
    right = cropClamp(s.right() + delta, s.left() + kCropMinimumSide, 1);
  }
  cropRect_ = cropEdges(left, top, right, bottom);
}

// Works in two stages: both dragged edges first move freely within their limits, then a locked
// ratio trims one of them. The corner opposite the dragged one stays in place.
void CropGestureController::resizeFromCorner(bool leftSide, bool topSide, double dx, double dy) {
  const QRectF s = dragStartRect_.value_or(cropRect_);
  double left = s.left();
  double right = s.right();
  double top = s.top();
  double bottom = s.bottom();
  if (leftSide) {
    left = cropClamp(s.left() + dx, 0, s.right() - kCropMinimumSide);
  } else {
    right = cropClamp(s.right() + dx, s.left() + kCropMinimumSide, 1);
  }
  if (topSide) {
    top = cropClamp(s.top() + dy, 0, s.bottom() - kCropMinimumSide);
  } else {
    bottom = cropClamp(s.bottom() + dy, s.top() + kCropMinimumSide, 1);
  }
  if (aspectRatio_ && originalWidth_ > 0 && originalHeight_ > 0 && bottom > top) {
    // Converts the pixel ratio to fractions of the image. A square on a 2000 × 1000 image has a
    // target of 0.5, so a window of 0.4 × 0.4, shape 1, is narrowed to 0.2 × 0.4, which is 400 ×
    // 400 pixels.
    const double target = *aspectRatio_ / (static_cast<double>(originalWidth_) / originalHeight_);
    const double shape = (right - left) / (bottom - top);
    // The side that is too long is cut and the other is never stretched, so fitting the ratio
    // cannot push the window past the border.
    if (shape > target) {
      const double width = (bottom - top) * target;
      if (leftSide) {
        left = right - width;
      } else {
        right = left + width;
      }
    } else {
      const double height = (right - left) / target;
      if (topSide) {
        top = bottom - height;
      } else {
        bottom = top + height;
      }
    }
  }
  // The dragged edges are already within limits; this covers the opposite edges, which come
  // unchanged from a rectangle that setCropRect() accepts without a check.
  cropRect_ = cropEdges(std::clamp(left, 0.0, 1.0), std::clamp(top, 0.0, 1.0), std::clamp(right, 0.0, 1.0),
                        std::clamp(bottom, 0.0, 1.0));
}

}  // namespace features::image_tools
