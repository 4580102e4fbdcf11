#pragma once

// The watermark page's live preview: the picture letterboxed into the area and the text or image
// watermark laid over the whole area by its position and margins (a screen approximation of the
// written file).

#include "features/image_tools/presentation/pages/image_batch_watermark/watermark_settings.h"

#include <QImage>
#include <QWidget>

namespace features::image_tools {

// The alignment of a position key: x and y of −1 (left, top), 0 (centre) or 1 (right, bottom);
// an unknown key aligns bottom right.
[[nodiscard]] QPoint positionToAlignment(const QString& key);

class WatermarkPreview final : public QWidget {
  Q_OBJECT

 public:
  explicit WatermarkPreview(QWidget* parent = nullptr);
  void setPicture(const QImage& picture, bool failed);
  void setWatermarkImage(const QImage& watermark, bool failed);
  void setValues(const WatermarkPanelValues& values);
  // Where the text label or the watermark image is drawn, in widget pixels.
  [[nodiscard]] QRectF markRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] QFont markFont() const;
  QImage picture_;
  bool pictureFailed_ = false;
  QImage watermark_;
  bool watermarkFailed_ = false;
  WatermarkPanelValues values_;
};

}  // namespace features::image_tools
