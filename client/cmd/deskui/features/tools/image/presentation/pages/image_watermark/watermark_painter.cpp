/*
 * Draws the live preview from the panel values, the picture and the mark. The setters only store
 * their input and ask for a repaint; the geometry is worked out anew whenever it is needed. Sizes
 * and offsets are computed in pixels of the original file and multiplied by the display scale
 * last, so the widget's size and a reduced picture do not move the mark. Text is rendered once
 * into a stamp that is kept until a setting that changes its look does, while an image mark is
 * scaled straight into its box.
 */
#include "features/tools/image/presentation/pages/image_watermark/watermark_painter.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "features/tools/image/services/image_watermark_service.h"
#include "features/tools/image/services/watermark_bitmap_font.h"
#include "features/tools/image/services/watermark_layout.h"

#include <QPainter>

#include <cmath>

namespace features::image_tools {

QPoint positionToAlignment(const QString& key) {
  const auto spec = WatermarkLayout::specFor(WatermarkLayout::parseKey(key));
  return {spec.horizontal, spec.vertical};
}

WatermarkTextStamp watermarkTextStamp(const WatermarkPanelValues& values) {
  const int fontSize = static_cast<int>(values.fontSize);
  // The font has its own raster sizes, so the cell can differ from the request: 30 gives 24. Take
  // heights from `cell`, not from the setting.
  const auto& font = WatermarkBitmapFont::forRequestedSize(fontSize);
  font.prepare(values.text);
  WatermarkTextStamp stamp;
  stamp.cell = font.pixelSize();
  stamp.width = font.measure(values.text);
  // One pixel of outline round the cell, two more right and down for the shadow.
  stamp.origin = QPoint(1, 1);
  // Text 50 wide in a 24-pixel cell gets a 54 × 28 image. The shadow starts at column 3 and ends
  // at column 52, so it still fits.
  stamp.image = QImage(std::max(1, stamp.width + 4), stamp.cell + 4, QImage::Format_ARGB32);
  stamp.image.fill(Qt::transparent);
  const quint32 color = watermarkColorArgb(values.textColor, values.opacity);
  const quint32 outline = ImageWatermarkService::outlineColorFor(color);
  const int x = stamp.origin.x();
  const int y = stamp.origin.y();
  if (values.shadow) {
    // Keeps the alpha and blacks out the colour: 0xB3FFFFFF becomes 0xB3000000. Drawn first so
    // that outline and text lie over it.
    font.draw(stamp.image, values.text, x + 2, y + 2, color & 0xff000000u);
  }
  // The outline is the text drawn at its eight neighbouring pixels. The centre is left to the text
  // itself, which comes last.
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx != 0 || dy != 0) font.draw(stamp.image, values.text, x + dx, y + dy, outline);
    }
  }
  font.draw(stamp.image, values.text, x, y, color);
  return stamp;
}

WatermarkPreview::WatermarkPreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("image_watermark_preview"));
  setMinimumSize(240, 200);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  core::widgets::setAccessibleRole(this, QAccessible::Graphic);
}

void WatermarkPreview::setPicture(const QImage& picture, bool failed, QSize original) {
  picture_ = picture;
  original_ = original;
  pictureFailed_ = failed;
  update();
}

void WatermarkPreview::setWatermarkImage(const QImage& watermark, bool failed, QSize original) {
  watermark_ = watermark;
  watermarkOriginal_ = original;
  watermarkFailed_ = failed;
  update();
}

void WatermarkPreview::setValues(const WatermarkPanelValues& values) {
  values_ = values;
  // The text it draws over the picture is heard as its description.
  setAccessibleDescription(values.watermarkType == QLatin1String("text") ? values.text : QString());  // visible-text-ok: a type key
  update();
}

// The size that margins and font sizes refer to. A reduced picture must come with its file's size:
// a 1500-pixel copy of a 6000-pixel file would otherwise show a 20-pixel margin four times too
// wide.
QSize WatermarkPreview::originalSize() const {
  if (original_.isValid() && !original_.isEmpty()) return original_;
  return picture_.size();
}

QRectF WatermarkPreview::pictureRect() const {
  if (picture_.isNull() || pictureFailed_) return {};
  QSizeF shown = QSizeF(originalSize());
  // Small pictures are enlarged too: 100 × 50 in a 400 × 400 widget is shown 400 × 200, starting
  // at y = 100.
  shown.scale(QSizeF(size()), Qt::KeepAspectRatio);
  return {QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown};
}

double WatermarkPreview::scale() const {
  const QSize original = originalSize();
  return original.width() > 0 ? pictureRect().width() / original.width() : 0;
}

const WatermarkTextStamp& WatermarkPreview::stamp() const {
  // Holds every setting watermarkTextStamp() reads; one added there must be added here, or an old
  // stamp stays on screen. Position and margins are left out because they only move the stamp. The
  // size is cut to a whole number as in the drawing, so 18.2 to 18.9 keeps the stamp.
  const QString key = values_.text + QLatin1Char('\n') + QString::number(static_cast<int>(values_.fontSize)) +
                      QLatin1Char('/') + QString::number(watermarkColorArgb(values_.textColor, values_.opacity)) +
                      (values_.shadow ? QStringLiteral("/s") : QString());
  if (key != stampKey_ || stamp_.image.isNull()) {
    stamp_ = watermarkTextStamp(values_);
    stampKey_ = key;
  }
  return stamp_;
}

QRectF WatermarkPreview::markRect() const {
  const QRectF shown = pictureRect();
  const QSize original = originalSize();
  if (shown.isEmpty() || original.isEmpty()) return {};
  const double s = scale();
  const WatermarkPosition position = WatermarkLayout::parseKey(values_.position);
  int boxWidth = 0;
  int boxHeight = 0;
  if (values_.watermarkType == QLatin1String("text")) {
    const auto& text = stamp();
    boxWidth = text.width;
    boxHeight = text.cell;
  } else {
    // An image not yet loaded has no box. A failed one goes on and gets a box, for the
    // broken-image icon.
    if (watermark_.isNull() && !watermarkFailed_) return {};
    const QSize mark = watermarkOriginal_.isValid() && !watermarkOriginal_.isEmpty() ? watermarkOriginal_ : watermark_.size();
    // As the service sizes it: round(width × scale) wide, the height by the aspect, at least 1.
    boxWidth = std::max<int>(1, static_cast<int>(std::llround(original.width() * values_.scale)));
    // The minimum matters for flat marks: 1000 × 2 at a width of 60 gives 0.12, which rounds to 0
    // and is raised to 1. Without a known size the box is square.
    boxHeight = mark.width() > 0 ? std::max<int>(1, static_cast<int>(std::llround(
                                                        static_cast<double>(boxWidth) * mark.height() / mark.width())))
                                 : boxWidth;
  }
  // For text the box is the bare cell, so outline and shadow reach past it and do not count
  // towards the margins.
  const WatermarkOffset at = WatermarkLayout::offsetFor(original.width(), original.height(), boxWidth, boxHeight,
                                                        values_.marginX, values_.marginY, position);
  return {shown.left() + at.x * s, shown.top() + at.y * s, boxWidth * s, boxHeight * s};
}

void WatermarkPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.fillRect(rect(), QColor(0x1c, 0x1c, 0x1f));
  if (pictureFailed_) {
    core::theme::MaterialIcons::paint(painter, QRectF(width() / 2.0 - 32, height() / 2.0 - 32, 64, 64),
                                      QStringLiteral("broken_image"), QColor(255, 255, 255, 138));
    return;
  }
  const QRectF shown = pictureRect();
  if (!shown.isEmpty()) {
    painter.drawImage(shown, picture_);
  }
  // Comes after the picture, so the hint lies over it, and it also shows when no picture is
  // loaded.
  if (values_.watermarkType != QLatin1String("text") && !values_.watermarkPath) {
    const QColor faint(255, 255, 255, 128);
    core::theme::MaterialIcons::paint(painter, QRectF(width() / 2.0 - 24, height() / 2.0 - 40, 48, 48),
                                      QStringLiteral("add_photo_alternate"), faint);
    painter.setPen(faint);
    painter.drawText(QRectF(0, height() / 2.0 + 14, width(), 24), Qt::AlignCenter,
                     core::i18n::tr(static_cast<const QWidget*>(this),
                                    QStringLiteral("image_tools.watermark.select_watermark_image"),
                                    QString::fromUtf8("请选择水印图片")));
    return;
  }
  const QRectF box = markRect();
  if (box.isEmpty()) return;
  // A large margin or a long text can push the mark past the picture's edge, where the file has no
  // pixels to hold it.
  painter.setClipRect(shown);
  if (values_.watermarkType == QLatin1String("text")) {
    const auto& text = stamp();
    const double s = scale();
    // The box is the text cell, so the stamp is shifted back by its scaled origin. Opacity is
    // already in the stamp's colours and is not applied again.
    painter.drawImage(QRectF(box.left() - text.origin.x() * s, box.top() - text.origin.y() * s, text.image.width() * s,
                             text.image.height() * s),
                      text.image);
    return;
  }
  if (watermark_.isNull()) {
    if (watermarkFailed_) {
      core::theme::MaterialIcons::paint(painter, box, QStringLiteral("broken_image"), QColor(255, 255, 255, 180));
    }
    return;
  }
  painter.setOpacity(std::clamp(values_.opacity, 0.0, 1.0));
  painter.drawImage(box, watermark_);
}

}  // namespace features::image_tools
