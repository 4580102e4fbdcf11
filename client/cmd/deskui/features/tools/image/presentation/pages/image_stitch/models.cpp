/*
 * Works out the numbers and rectangles the stitch previews draw from: whether a background is
 * light, common and median sizes, the strip and dialog boxes, and the scaled picture of the
 * finished stitch. The functions keep no state and do not call each other, so their order does not
 * matter. Mode and direction arrive as text keys. stitchOutputLayout takes both its unified sizes
 * and its positions from ImageStitchService, and adds only the scaling into the viewport.
 */
#include "features/tools/image/presentation/pages/image_stitch/models.h"

#include "features/tools/image/services/image_stitch_service.h"

#include <algorithm>
#include <cmath>

namespace features::image_tools {
namespace {

// Undoes the sRGB gamma of a channel in 0..1; the darkest values lie on a straight line, the rest
// on a power curve. For example 0.5 becomes about 0.214.
double stitchLinearChannel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

}  // namespace

bool isLightStitchBackground(const std::optional<QColor>& background) {
  if (!background) {
    return false;
  }
  // Green weighs most: pure yellow gives 0.2126 + 0.7152 = 0.9278 and is light, pure blue gives
  // 0.0722 and is not. Alpha has no part in it.
  const double luminance = 0.2126 * stitchLinearChannel(background->redF()) +
                           0.7152 * stitchLinearChannel(background->greenF()) +
                           0.0722 * stitchLinearChannel(background->blueF());
  return luminance > 0.5;
}

std::optional<int> stitchPreviewTarget(QList<int> sizes, const QString& mode) {
  if (sizes.isEmpty()) {
    return std::nullopt;
  }
  std::sort(sizes.begin(), sizes.end());
  int value = 0;
  if (mode == QLatin1String("min")) {
    value = sizes.first();
  } else if (mode == QLatin1String("max")) {
    value = sizes.last();
  } else if (mode == QLatin1String("avg")) {
    // With an even count this is the upper of the two middle values, not their mean. The list is
    // not empty here, so the index stays in range: one value gives index 0.
    value = sizes.at(sizes.size() / 2);
  } else {
    return std::nullopt;
  }
  return std::clamp(value, 50, 600);
}

std::optional<int> stitchModeValue(QList<int> sizes, const QString& mode) {
  if (sizes.isEmpty()) {
    return std::nullopt;
  }
  // The list came by value, so sorting leaves the caller's order alone.
  std::sort(sizes.begin(), sizes.end());
  if (mode == QLatin1String("min")) {
    return sizes.first();
  }
  if (mode == QLatin1String("max")) {
    return sizes.last();
  }
  if (mode == QLatin1String("avg")) {
    return sizes.at(sizes.size() / 2);
  }
  return std::nullopt;
}

std::optional<StitchSizeStats> stitchSizeStats(const QList<StitchImageItem>& items) {
  if (items.isEmpty()) {
    return std::nullopt;
  }
  QList<int> widths;
  QList<int> heights;
  for (const auto& item : items) {
    widths << item.width;
    heights << item.height;
  }
  // Widths and heights are sorted apart, so a pair of results need not belong to one picture:
  // 400×30 and 100×50 give the medians 400 and 50.
  std::sort(widths.begin(), widths.end());
  std::sort(heights.begin(), heights.end());
  return StitchSizeStats{.minWidth = widths.first(),
                         .maxWidth = widths.last(),
                         .medianWidth = widths.at(widths.size() / 2),
                         .minHeight = heights.first(),
                         .maxHeight = heights.last(),
                         .medianHeight = heights.at(heights.size() / 2)};
}

int stitchStripHeight(std::optional<double> availableHeight, bool compact) {
  // NaN is caught here as well as infinity: std::clamp would let it through, and casting it to int
  // is undefined.
  if (!availableHeight || !std::isfinite(*availableHeight)) {
    return 300;
  }
  return static_cast<int>(std::clamp(*availableHeight * (compact ? 0.34 : 0.4), 168.0, 300.0));
}

QSize stitchFullscreenBox(QSize window) {
  // The lower bound keeps a tiny window from giving a negative side: 30 - 48 = -18 becomes 0.
  return {std::clamp(window.width() - 48, 0, 800), std::clamp(window.height() - 48, 0, 800)};
}

StitchTileLayout stitchOutputLayout(const QString& direction, QSizeF viewport, int spacing, int gridColumns,
                                    const QList<QSize>& sizes, const QString& widthMode, const QString& heightMode,
                                    double maxWidth) {
  StitchTileLayout out;
  out.cover = false;
  out.stretch = true;
  if (sizes.isEmpty()) {
    return out;
  }
  QList<int> widths;
  QList<int> heights;
  for (const QSize& size : sizes) {
    widths << size.width();
    heights << size.height();
  }
  // Each dimension is unified on its own, and one without a target keeps every picture's own
  // value. Widths of 100 and 101 under "avg" both become 101 while the heights stay, so the
  // proportions may change.
  const auto targetWidth = ImageStitchService::unifiedSize(widths, widthMode);
  const auto targetHeight = ImageStitchService::unifiedSize(heights, heightMode);
  QList<QSize> unified;
  for (const QSize& size : sizes) {
    unified << QSize(targetWidth.value_or(size.width()), targetHeight.value_or(size.height()));
  }
  const StitchDirection kind = direction == QLatin1String("horizontal") ? StitchDirection::horizontal
                               : direction == QLatin1String("vertical") ? StitchDirection::vertical
                                                                         : StitchDirection::grid;
  const StitchLayout placed = ImageStitchService::layout(unified, kind, std::max(0, spacing), std::max(1, gridColumns));
  // Also guards the divisions below, as an empty canvas has a side of zero or less. The result
  // then has no tiles and no canvas.
  if (placed.canvas.isEmpty()) {
    return out;
  }
  double scale = 1;
  if (kind == StitchDirection::horizontal) {
    // A viewport without a height yet counts as 168, the least height stitchStripHeight gives.
    scale = (viewport.height() > 0 ? viewport.height() : 168) / placed.canvas.height();
  } else {
    const double room = viewport.width() > 0 ? std::min(viewport.width(), maxWidth) : maxWidth;
    scale = room / placed.canvas.width();
  }
  for (qsizetype i = 0; i < unified.size() && i < placed.positions.size(); ++i) {
    // One scale serves position and size, so gaps shrink with the pictures. Heights of 50 and 60
    // at scale 3 without spacing give tiles at 0 and 150, 150 and 180 high.
    out.tiles << QRectF(placed.positions[i].x() * scale, placed.positions[i].y() * scale, unified[i].width() * scale,
                        unified[i].height() * scale);
  }
  out.content = QSizeF(placed.canvas) * scale;
  out.canvas = QRectF(QPointF(0, 0), out.content);
  return out;
}

}  // namespace features::image_tools
