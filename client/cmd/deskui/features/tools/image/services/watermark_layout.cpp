/*
 * Maps watermark positions to keys, anchors and names through one table, and computes where a
 * watermark box starts. offsetFor() takes the anchors of a position, places the box on each axis
 * on its own and then clamps the result into the picture. Tiling is not done here: tile has the
 * same anchors as center and so gets the same offset.
 */
#include "features/tools/image/services/watermark_layout.h"

#include <algorithm>

namespace features::image_tools {

namespace {

struct WatermarkPositionRow {
  WatermarkPosition position;
  WatermarkPositionSpec spec;
  const char* name;
};

// The order matters: positions() copies the first ten rows by index, and watermarkRowOf() falls
// back to index 8, which must stay bottomRight.
constexpr WatermarkPositionRow kWatermarkPositionRows[] = {
    {WatermarkPosition::center, {"center", 0, 0}, "center"},
    {WatermarkPosition::topLeft, {"top_left", -1, -1}, "topLeft"},
    {WatermarkPosition::topCenter, {"top_center", 0, -1}, "topCenter"},
    {WatermarkPosition::topRight, {"top_right", 1, -1}, "topRight"},
    {WatermarkPosition::middleLeft, {"middle_left", -1, 0}, "middleLeft"},
    {WatermarkPosition::middleRight, {"middle_right", 1, 0}, "middleRight"},
    {WatermarkPosition::bottomLeft, {"bottom_left", -1, 1}, "bottomLeft"},
    {WatermarkPosition::bottomCenter, {"bottom_center", 0, 1}, "bottomCenter"},
    {WatermarkPosition::bottomRight, {"bottom_right", 1, 1}, "bottomRight"},
    {WatermarkPosition::tile, {"tile", 0, 0}, "tile"},
};

const WatermarkPositionRow& watermarkRowOf(WatermarkPosition position) {
  for (const auto& row : kWatermarkPositionRows) {
    if (row.position == position) {
      return row;
    }
  }
  return kWatermarkPositionRows[8];
}

// For an image of 100, a box of 30 and a margin of 10, anchor 0 gives 35 and ignores the margin, 1
// gives 60, and -1 gives 10.
int watermarkAxisStart(int imageSize, int boxSize, int margin, int anchor) {
  if (anchor == 0) {
    return (imageSize - boxSize) / 2;
  }
  if (anchor == 1) {
    return imageSize - boxSize - margin;
  }
  return margin;
}

}  // namespace

const std::array<WatermarkPosition, 10>& WatermarkLayout::positions() {
  static const std::array<WatermarkPosition, 10> all = [] {
    std::array<WatermarkPosition, 10> out{};
    for (size_t i = 0; i < out.size(); ++i) {
      out[i] = kWatermarkPositionRows[i].position;
    }
    return out;
  }();
  return all;
}

WatermarkPositionSpec WatermarkLayout::specFor(WatermarkPosition position) { return watermarkRowOf(position).spec; }

QString WatermarkLayout::keyOf(WatermarkPosition position) { return QLatin1String(watermarkRowOf(position).spec.key); }

// Compares with the key, not the name: "top_left" is found, while "topLeft" ends at the fallback.
WatermarkPosition WatermarkLayout::parseKey(const QString& key) {
  for (const auto& row : kWatermarkPositionRows) {
    if (key == QLatin1String(row.spec.key)) {
      return row.position;
    }
  }
  return WatermarkPosition::bottomRight;
}

WatermarkOffset WatermarkLayout::offsetFor(int imageWidth, int imageHeight, int watermarkWidth, int watermarkHeight,
                                           int marginX, int marginY, WatermarkPosition position) {
  const WatermarkPositionSpec spec = specFor(position);
  // The upper limit is never below 0, which std::clamp needs here and again for the result. The
  // margin gives way when space is short: image 100, box 95 and left margin 10 give a limit of 5,
  // so x is 5.
  const int maxX = std::clamp(imageWidth - watermarkWidth, 0, std::max(0, imageWidth));
  const int maxY = std::clamp(imageHeight - watermarkHeight, 0, std::max(0, imageHeight));
  const int x = watermarkAxisStart(imageWidth, watermarkWidth, marginX, spec.horizontal);
  const int y = watermarkAxisStart(imageHeight, watermarkHeight, marginY, spec.vertical);
  return {std::clamp(x, 0, maxX), std::clamp(y, 0, maxY)};
}

QString watermarkPositionText(WatermarkPosition position) {
  return QStringLiteral("WatermarkPosition.") + QLatin1String(watermarkRowOf(position).name);
}

}  // namespace features::image_tools
