#pragma once

// The crop window's pointer maths: which handle a press grabs, and how a drag from there moves
// or resizes the rectangle, optionally keeping a locked aspect ratio. The rectangle is in
// normalised image coordinates (fractions of the width and height, within 0..1), so the
// editing area behaves the same at every display size. Every step of a drag works from the
// rectangle at the press, so a long drag never accumulates rounding.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace features::image_tools {

enum class CropDragHandle { topLeft, topRight, bottomLeft, bottomRight, top, bottom, left, right, move };

inline constexpr double kCropHitRadius = 0.03;
inline constexpr double kCropMinimumSide = 0.05;

// The handle a normalised point grabs: corners first, then edge midpoints, then the inside
// (border included); none outside.
[[nodiscard]] std::optional<CropDragHandle> detectHandle(const QRectF& rect, QPointF point);

// The box the image is shown in: 90 % of the available width (or height, whichever binds) at
// the image's aspect (width ÷ height).
[[nodiscard]] QSizeF cropDisplaySize(QSizeF available, double imageAspect);

class CropGestureController final {
 public:
  [[nodiscard]] const QRectF& cropRect() const { return cropRect_; }
  void setCropRect(const QRectF& rect) { cropRect_ = rect; }
  // The locked ratio (width ÷ height in pixels) and the image's pixel size it refers to.
  void setAspectRatio(std::optional<double> ratio) { aspectRatio_ = ratio; }
  void setOriginalSize(int width, int height) {
    originalWidth_ = width;
    originalHeight_ = height;
  }
  [[nodiscard]] std::optional<CropDragHandle> activeHandle() const { return activeHandle_; }

  // Positions in the display box of the given size. Start and end change nothing visible;
  // update answers whether the rectangle changed.
  void onPanStart(QPointF position, QSizeF box);
  bool onPanUpdate(QPointF position, QSizeF box);
  void onPanEnd();

  // The steps behind a drag, each from the rectangle at the press.
  void moveCropRect(double dx, double dy);
  void resizeFromEdge(bool startSide, bool vertical, double delta);
  void resizeFromCorner(bool leftSide, bool topSide, double dx, double dy);

 private:
  QRectF cropRect_{QPointF(0, 0), QPointF(1, 1)};
  std::optional<CropDragHandle> activeHandle_;
  std::optional<QPointF> dragStart_;
  std::optional<QRectF> dragStartRect_;
  std::optional<double> aspectRatio_;
  int originalWidth_ = 1;
  int originalHeight_ = 1;
};

}  // namespace features::image_tools
