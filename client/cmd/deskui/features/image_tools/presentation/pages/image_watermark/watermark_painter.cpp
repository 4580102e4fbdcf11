/*
 * Paints a dark area with the picture centred in it and a text or image mark on top. The setters
 * only store their state and call update(), so the next paintEvent reads picture, mark and values
 * together. markRect turns the stored values into the mark's box and paintEvent draws into that
 * same box, so the geometry given to callers is the one on screen. markFont serves both measuring
 * and drawing, which keeps the text inside its box.
 */
#include "features/image_tools/presentation/pages/image_watermark/watermark_painter.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "features/image_tools/services/watermark_layout.h"

#include <QPainter>
#include <QPainterPath>

namespace features::image_tools {

QPoint positionToAlignment(const QString& key) {
  const auto spec = WatermarkLayout::specFor(WatermarkLayout::parseKey(key));
  return {spec.horizontal, spec.vertical};
}

WatermarkPreview::WatermarkPreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("image_watermark_preview"));
  setMinimumSize(240, 200);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  core::widgets::setAccessibleRole(this, QAccessible::Graphic);
}

// The flag is kept apart from the image because a null picture alone only means there is nothing
// to show yet: that paints the bare background, while a failure paints an icon.
void WatermarkPreview::setPicture(const QImage& picture, bool failed) {
  picture_ = picture;
  pictureFailed_ = failed;
  update();
}

void WatermarkPreview::setWatermarkImage(const QImage& watermark, bool failed) {
  watermark_ = watermark;
  watermarkFailed_ = failed;
  update();
}

void WatermarkPreview::setValues(const WatermarkPanelValues& values) {
  values_ = values;
  // The text it draws over the picture is heard as its description.
  setAccessibleDescription(values.watermarkType == QLatin1String("text") ? values.text : QString());  // visible-text-ok: a type key
  update();
}

QFont WatermarkPreview::markFont() const {
  QFont font = this->font();
  font.setBold(true);
  // Qt needs a pixel size above zero. The cast truncates, so 12.9 gives 12, and 0.4 gives 0, which
  // is raised to 1.
  font.setPixelSize(std::max(1, static_cast<int>(values_.fontSize)));
  return font;
}

// Margins are taken off the widget, not off the picture. In a 400 × 300 widget with margins 20 and
// 10, a 100 × 40 box aligned bottom right lands at (280, 250).
QRectF WatermarkPreview::markRect() const {
  const QRectF inset = QRectF(rect()).adjusted(values_.marginX, values_.marginY, -values_.marginX, -values_.marginY);
  QSizeF box;
  if (values_.watermarkType == QLatin1String("text")) {
    const QFontMetricsF metrics(markFont());
    // The padding is a total: centred text gets 12 pixels left and right and 6 above and below.
    box = QSizeF(metrics.horizontalAdvance(values_.text) + 24, metrics.height() + 12);
  } else {
    if (watermark_.isNull() && !watermarkFailed_) {
      return {};
    }
    // The scale is a share of the width inside the margins and bounds a square: 0.25 of 360 gives
    // 90, so a 400 × 200 mark becomes 90 × 45. The floor of 1 keeps the size positive when the
    // margins use up the width.
    const double side = std::max(1.0, values_.scale * inset.width());
    box = watermark_.isNull() ? QSizeF(24, 24) : QSizeF(watermark_.size()).scaled(side, side, Qt::KeepAspectRatio);
  }
  const QPoint align = positionToAlignment(values_.position);
  const double x = align.x() < 0 ? inset.left() : align.x() > 0 ? inset.right() - box.width() : inset.center().x() - box.width() / 2;
  const double y = align.y() < 0 ? inset.top() : align.y() > 0 ? inset.bottom() - box.height() : inset.center().y() - box.height() / 2;
  return {QPointF(x, y), box};
}

void WatermarkPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.fillRect(rect(), QColor(0x1c, 0x1c, 0x1f));
  if (pictureFailed_) {
    core::theme::MaterialIcons::paint(painter, QRectF(width() / 2.0 - 32, height() / 2.0 - 32, 64, 64),
                                      QStringLiteral("broken_image"), QColor(255, 255, 255, 138));
  } else if (!picture_.isNull()) {
    QSizeF shown = QSizeF(picture_.size());
    // Small pictures are enlarged too. An 800 × 600 picture in a 400 × 400 widget shows as 400 ×
    // 300, starting at y = 50.
    shown.scale(QSizeF(size()), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), picture_);
  }
  if (values_.watermarkType == QLatin1String("text")) {
    const QRectF box = markRect();
    QColor color = values_.textColor;
    // The opacity replaces the text colour's own alpha; it is not multiplied with it.
    color.setAlphaF(std::clamp(values_.opacity, 0.0, 1.0));
    painter.setFont(markFont());
    // The shadow goes first so that the text covers it. Its two alphas are fixed and do not follow
    // the opacity.
    if (values_.shadow) {
      QPainterPath shade;
      shade.addRoundedRect(box.translated(2, 2), 4, 4);
      painter.fillPath(shade, QColor(0, 0, 0, 40));
      painter.setPen(QColor(0, 0, 0, 128));
      painter.drawText(box.translated(1, 1), Qt::AlignCenter, values_.text);
    }
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, values_.text);
    return;
  }
  if (!values_.watermarkPath) {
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
  if (watermark_.isNull()) {
    if (watermarkFailed_) {
      core::theme::MaterialIcons::paint(painter, box, QStringLiteral("broken_image"), QColor(255, 255, 255, 180));
    }
    return;
  }
  // Set only now because painter opacity applies to what is drawn afterwards; earlier it would
  // fade the picture as well.
  painter.setOpacity(std::clamp(values_.opacity, 0.0, 1.0));
  painter.drawImage(box, watermark_);
}

}  // namespace features::image_tools
