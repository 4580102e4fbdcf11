#pragma once

// Where a watermark goes: the ten positions with their stable keys, and the arithmetic that puts
// a watermark box inside the picture.

#include <QString>

#include <array>

namespace features::image_tools {

enum class WatermarkPosition {
  center,
  topLeft,
  topCenter,
  topRight,
  middleLeft,
  middleRight,
  bottomLeft,
  bottomCenter,
  bottomRight,
  tile,
};

struct WatermarkPositionSpec final {
  const char* key;
  int horizontal;  // -1 left, 0 centred, 1 right
  int vertical;    // -1 top, 0 centred, 1 bottom
};

struct WatermarkOffset final {
  int x = 0;
  int y = 0;
  bool operator==(const WatermarkOffset&) const = default;
};

struct WatermarkLayout final {
  // The positions in table order ("center", "top_left", ... "bottom_right", "tile").
  [[nodiscard]] static const std::array<WatermarkPosition, 10>& positions();
  [[nodiscard]] static WatermarkPositionSpec specFor(WatermarkPosition position);
  [[nodiscard]] static QString keyOf(WatermarkPosition position);
  // The first position whose key equals the text exactly; bottomRight for anything else.
  [[nodiscard]] static WatermarkPosition parseKey(const QString& key);
  // The top-left corner of a w × h box anchored at the position inside W × H with the margins,
  // kept inside the picture (0 on an axis where the box is larger).
  [[nodiscard]] static WatermarkOffset offsetFor(int imageWidth, int imageHeight, int watermarkWidth,
                                                 int watermarkHeight, int marginX, int marginY,
                                                 WatermarkPosition position);
};

// "WatermarkPosition.bottomRight".
[[nodiscard]] QString watermarkPositionText(WatermarkPosition position);

}  // namespace features::image_tools
