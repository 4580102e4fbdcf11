#pragma once

// The watermark page's live preview: the picture letterboxed into the area and the watermark
// drawn on it where and as large as the written file will have it: placed in image pixels by the
// same layout, the text in the file's raster font with its outline and shadow, then scaled with
// the picture.

#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_settings.h"

#include <QImage>
#include <QSize>
#include <QWidget>

namespace features::image_tools {

// The alignment of a position key: x and y of −1 (left, top), 0 (centre) or 1 (right, bottom);
// an unknown key aligns bottom right.
[[nodiscard]] QPoint positionToAlignment(const QString& key);

// The text watermark as the file gets it, on a transparent image: outline, optional shadow and
// the text, with the text cell's top-left at `origin` inside it.
struct WatermarkTextStamp final {
  QImage image;
  QPoint origin;  // where the cell's top-left sits inside the image
  int width = 0;  // the measured text width
  int cell = 0;   // F
};
[[nodiscard]] WatermarkTextStamp watermarkTextStamp(const WatermarkPanelValues& values);

class WatermarkPreview final : public QWidget {
  Q_OBJECT

 public:
  explicit WatermarkPreview(QWidget* parent = nullptr);
  // The shown picture (possibly smaller) and the size of the file itself.
  void setPicture(const QImage& picture, bool failed, QSize original = {});
  void setWatermarkImage(const QImage& watermark, bool failed, QSize original = {});
  void setValues(const WatermarkPanelValues& values);
  // Where the picture is drawn, in widget pixels (empty without one).
  [[nodiscard]] QRectF pictureRect() const;
  // Where the watermark's box lands, in widget pixels.
  [[nodiscard]] QRectF markRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] QSize originalSize() const;
  [[nodiscard]] double scale() const;
  [[nodiscard]] const WatermarkTextStamp& stamp() const;

  QImage picture_;
  QSize original_;
  bool pictureFailed_ = false;
  QImage watermark_;
  QSize watermarkOriginal_;
  bool watermarkFailed_ = false;
  WatermarkPanelValues values_;
  mutable WatermarkTextStamp stamp_;
  mutable QString stampKey_;
};

}  // namespace features::image_tools
