/*
 * Works out the numbers behind the stitching views: whether a background is light, which common
 * size a mode picks, and where each picture's tile goes. Everything here depends on its arguments
 * alone and keeps no state. Both layout functions place one tile per picture in list order and
 * report the extent of the whole, and both treat a direction other than horizontal or vertical as
 * a grid. The full-screen layout takes its common sizes from stitchPreviewTarget.
 */
#include "features/image_tools/presentation/pages/image_stitch/models.h"

#include <algorithm>
#include <cmath>

namespace features::image_tools {
namespace {

// Undoes the sRGB curve for one channel from 0 to 1, since the luminance weights apply to linear
// light.
double stitchLinearChannel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

}  // namespace

// No colour counts as not light, and alpha is ignored. Mid grey (128, 128, 128) has a luminance of
// about 0.22, so it is not light either.
bool isLightStitchBackground(const std::optional<QColor>& background) {
  if (!background) {
    return false;
  }
  const double luminance = 0.2126 * stitchLinearChannel(background->redF()) +
                           0.7152 * stitchLinearChannel(background->greenF()) +
                           0.0722 * stitchLinearChannel(background->blueF());
  return luminance > 0.5;
}

// The list is taken by value, so sorting leaves the caller's order alone. "avg" is the middle
// element, the upper one for an even count: 100, 300, 900, 1000 gives 900, which the clamp lowers
// to 600.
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
    value = sizes.at(sizes.size() / 2);
  } else {
    return std::nullopt;
  }
  return std::clamp(value, 50, 600);
}

// The same choice without the clamp, so 900 in that example stays 900.
std::optional<int> stitchModeValue(QList<int> sizes, const QString& mode) {
  if (sizes.isEmpty()) {
    return std::nullopt;
  }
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
  // Widths and heights are sorted separately, so the figures may come from different pictures.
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
  if (!availableHeight || !std::isfinite(*availableHeight)) {
    return 300;
  }
  // 600 available gives 240, or 204 when compact; 400 when compact would give 136 and is raised to
  // 168.
  return static_cast<int>(std::clamp(*availableHeight * (compact ? 0.34 : 0.4), 168.0, 300.0));
}

namespace {

// Width over height of a picture; 1 for an empty size.
double stitchAspect(const QSize& size) {
  return size.width() > 0 && size.height() > 0 ? static_cast<double>(size.width()) / size.height() : 1.0;
}

}  // namespace

StitchTileLayout stitchStripLayout(const QString& direction, QSizeF viewport, int spacing, int gridColumns,
                                   const QList<QSize>& sizes) {
  StitchTileLayout out;
  const double gap = spacing;
  if (direction == QLatin1String("horizontal")) {
    // Tiles all have a 3:4 shape whatever the picture's own. At height 200 and spacing 10 they are
    // 150 wide and start at 0, 160, 320.
    const double height = viewport.height() > 0 ? viewport.height() : 168;
    const double width = height * 0.75;
    double x = 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
      out.tiles << QRectF(x, 0, width, height);
      x += width + gap;
    }
    // x has already moved past a gap after the last tile, so that gap is taken off.
    out.content = QSizeF(sizes.isEmpty() ? 0 : x - gap, height);
    return out;
  }
  if (direction == QLatin1String("vertical")) {
    const double width = viewport.width() > 0 ? std::clamp(viewport.width(), 0.0, 560.0) : 560;
    double y = 0;
    for (const QSize& size : sizes) {
      // The height follows the picture's shape but not below 80: a 10:1 panorama at width 560
      // would be 56 high and gets 80.
      const double height = std::max(80.0, width / stitchAspect(size));
      out.tiles << QRectF(0, y, width, height);
      y += height + gap;
    }
    out.content = QSizeF(width, sizes.isEmpty() ? 0 : y - gap);
    out.cover = false;
    return out;
  }
  // At least one column, because the count divides the index below.
  const int columns = std::max(1, gridColumns);
  const double half = gap / 2;
  // Cells are 80 wide with half the spacing between them: 3 columns at spacing 10 make 250,
  // centred in a 400 viewport from 75.
  const double block = columns * 80 + half * (columns - 1);
  const double left = std::max(0.0, (viewport.width() - block) / 2);
  int rows = 0;
  for (qsizetype i = 0; i < sizes.size(); ++i) {
    const int column = static_cast<int>(i % columns);
    const int row = static_cast<int>(i / columns);
    out.tiles << QRectF(left + column * (80 + half), row * (80 + half), 80, 80);
    rows = row + 1;
  }
  out.content = QSizeF(std::max(block, viewport.width()), rows == 0 ? 0 : rows * 80 + half * (rows - 1));
  return out;
}

// A 1000 x 600 window gives 800 x 552; a window smaller than 48 gives 0, not a negative size.
QSize stitchFullscreenBox(QSize window) {
  return {std::clamp(window.width() - 48, 0, 800), std::clamp(window.height() - 48, 0, 800)};
}

StitchTileLayout stitchFullscreenLayout(const QString& direction, QSizeF content, int spacing, int gridColumns,
                                        const QList<QSize>& sizes, const QString& widthMode, const QString& heightMode) {
  StitchTileLayout out;
  const double gap = spacing;
  if (direction != QLatin1String("horizontal") && direction != QLatin1String("vertical")) {
    const int columns = std::max(1, gridColumns);
    const double width = content.width() > 0 ? std::min(content.width(), 760.0) : 760;
    double side = (width - gap * (columns - 1)) / columns;
    // Many columns or a wide gap can push the side below 24 or even below zero. At this floor the
    // block may be wider than the content; left is then 0 and the reported width grows to the
    // block.
    if (side <= 24) {
      side = 24;
    }
    const double block = side * columns + gap * (columns - 1);
    const double left = std::max(0.0, (content.width() - block) / 2);
    int rows = 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
      const int column = static_cast<int>(i % columns);
      const int row = static_cast<int>(i / columns);
      out.tiles << QRectF(left + column * (side + gap), row * (side + gap), side, side);
      rows = row + 1;
    }
    out.content = QSizeF(std::max(block, content.width()), rows == 0 ? 0 : rows * side + gap * (rows - 1));
    return out;
  }
  const bool unified = widthMode != QLatin1String("none") || heightMode != QLatin1String("none");
  QList<int> widths;
  QList<int> heights;
  for (const QSize& size : sizes) {
    widths << size.width();
    heights << size.height();
  }
  // A mode of "none" yields no target, so one side can be unified while the other follows the
  // picture's shape.
  const auto targetWidth = unified ? stitchPreviewTarget(widths, widthMode) : std::nullopt;
  const auto targetHeight = unified ? stitchPreviewTarget(heights, heightMode) : std::nullopt;
  out.cover = unified;
  const bool horizontal = direction == QLatin1String("horizontal");
  double along = 0;
  double across = 0;
  for (const QSize& size : sizes) {
    const double aspect = stitchAspect(size);
    double w = size.width();
    double h = size.height();
    if (targetWidth && targetHeight) {
      // With both targets set, the tile no longer follows the picture's own shape.
      w = *targetWidth;
      h = *targetHeight;
    } else if (targetWidth) {
      w = *targetWidth;
      h = w / aspect;
    } else if (targetHeight) {
      h = *targetHeight;
      w = h * aspect;
    } else if (horizontal && content.height() > 0 && h > content.height()) {
      // Without targets pictures only shrink: 2000 x 1000 in a content height of 500 becomes 1000
      // x 500, and smaller ones keep their size.
      h = content.height();
      w = h * aspect;
    } else if (!horizontal && w > std::min(content.width() > 0 ? content.width() : 760.0, 760.0)) {
      w = std::min(content.width() > 0 ? content.width() : 760.0, 760.0);
      h = w / aspect;
    }
    if (horizontal) {
      out.tiles << QRectF(along, 0, w, h);
      along += w + gap;
      across = std::max(across, h);
    } else {
      out.tiles << QRectF(0, along, w, h);
      along += h + gap;
      across = std::max(across, w);
    }
  }
  // Takes off the gap added after the last tile; an empty list has no such gap, so its length is
  // 0.
  const double length = sizes.isEmpty() ? 0 : along - gap;
  out.content = horizontal ? QSizeF(length, across) : QSizeF(across, length);
  return out;
}

}  // namespace features::image_tools
