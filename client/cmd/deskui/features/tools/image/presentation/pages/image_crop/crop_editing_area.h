#pragma once

// The crop page's editing area: the image fitted into a box on a dark background, everything
// outside the crop window dimmed, the window framed with eight handles and a rule-of-thirds grid,
// and pointer drags turned into changes of the window through the gesture controller.

#include "features/tools/image/presentation/pages/image_crop/crop_gesture_controller.h"

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

namespace features::image_tools {

// The four dimming bands outside the window, in box pixels: above, below, left and right of it.
[[nodiscard]] QList<QRectF> cropDimmingBands(QSizeF box, const QRectF& normalisedCrop);

class CropEditingArea final : public QWidget {
  Q_OBJECT

 public:
  explicit CropEditingArea(QWidget* parent = nullptr);

  // None shows the progress indicator (still decoding).
  void setImage(const QImage& image, int originalWidth, int originalHeight);
  void setCropRect(const QRectF& rect);
  void setAspectRatio(std::optional<double> ratio);
  // Every change a drag makes; the page keeps the rectangle.
  void setOnCropChanged(std::function<void(const QRectF&)> onChanged) { onChanged_ = std::move(onChanged); }

  [[nodiscard]] const QRectF& cropRect() const { return controller_.cropRect(); }
  // The image box inside the widget.
  [[nodiscard]] QRectF displayBox() const;
  [[nodiscard]] int overlayPaints() const { return overlayPaints_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  [[nodiscard]] QPointF inBox(QPointF position) const;
  void updateCursor(QPointF position);

  CropGestureController controller_;
  std::function<void(const QRectF&)> onChanged_;
  QImage image_;
  QWidget* ring_ = nullptr;
  bool dragging_ = false;
  int overlayPaints_ = 0;
};

}  // namespace features::image_tools
