#pragma once

// The arithmetic of the resize page's size fields: presets, a percentage, a typed width or
// height with or without the aspect lock. Products are real numbers, rounded only by
// clampDimension.

#include <QString>

namespace features::image_tools {

struct ImageResizeDimensions final {
  int width = 1;      // 1..999999
  int height = 1;     // 1..999999
  double percent = 100;  // 10..200 (100 for presets)
  bool operator==(const ImageResizeDimensions&) const = default;
};

enum class ResizeMode { fit, fill, stretch };

struct ImageResizeParameters final {
  // "hd" 1280×720, "fhd" 1920×1080, "2k" 2560×1440, "4k" 3840×2160, "square" 1080×1080,
  // "avatar" 400×400, percent 100. Raises ImageToolArgumentError("id", id, "未知尺寸预设").
  [[nodiscard]] static ImageResizeDimensions fromPreset(const QString& id);
  [[nodiscard]] static ImageResizeDimensions fromPercent(int originalWidth, int originalHeight, double percent);
  [[nodiscard]] static ImageResizeDimensions fromWidth(double typedWidth, int currentHeight, int originalWidth,
                                                       int originalHeight, bool aspectLocked);
  [[nodiscard]] static ImageResizeDimensions fromHeight(double typedHeight, int currentWidth, int originalWidth,
                                                        int originalHeight, bool aspectLocked);
  // Rounded halves away from zero, then clamped to 1..999999.
  [[nodiscard]] static int clampDimension(double value);
  // 100 when the original is below 1; else size / original × 100 clamped to 10..200, unrounded.
  [[nodiscard]] static double percentOf(double size, double original);
};

}  // namespace features::image_tools
