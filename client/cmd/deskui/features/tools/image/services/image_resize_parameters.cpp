/*
 * Turns a preset, a percentage or a typed side into a width, a height and the percentage to show.
 * Sizes come from the preset table or through clampDimension, and nothing is kept between calls. A
 * typed side is clamped first; the other side and the percentage are then worked out from the
 * clamped value.
 */
#include "features/tools/image/services/image_resize_parameters.h"

#include "features/tools/image/services/image_tool_errors.h"

#include <algorithm>
#include <cmath>

namespace features::image_tools {

ImageResizeDimensions ImageResizeParameters::fromPreset(const QString& id) {
  struct Preset {
    const char* id;
    int width;
    int height;
  };
  static constexpr Preset presets[] = {{"hd", 1280, 720},       {"fhd", 1920, 1080},   {"2k", 2560, 1440},
                                       {"4k", 3840, 2160},      {"square", 1080, 1080}, {"avatar", 400, 400}};
  for (const auto& preset : presets) {
    if (id == QLatin1String(preset.id)) {
      return {preset.width, preset.height, 100};
    }
  }
  throw ImageToolArgumentError(QStringLiteral("id"), id, QStringLiteral("未知尺寸预设"));
}

int ImageResizeParameters::clampDimension(double value) {
  // NaN would pass through std::clamp unchanged, since comparisons with it are false, and casting
  // it to int is undefined.
  if (std::isnan(value)) {
    return 1;
  }
  // An infinite value becomes ±1e12 before rounding. The second clamp works on the rounded number,
  // so 0.4 rounds to 0 and ends as 1.
  const double rounded = std::round(std::clamp(value, -1e12, 1e12));
  return static_cast<int>(std::clamp(rounded, 1.0, 999999.0));
}

double ImageResizeParameters::percentOf(double size, double original) {
  if (original < 1) {
    return 100;
  }
  // Only the reported percentage is limited: a width of 10 from 4000 is 0.25 percent, shown as 10,
  // and the width stays 10.
  return std::clamp(size / original * 100, 10.0, 200.0);
}

ImageResizeDimensions ImageResizeParameters::fromPercent(int originalWidth, int originalHeight, double percent) {
  const double p = std::clamp(percent, 10.0, 200.0);
  return {clampDimension(originalWidth * p / 100), clampDimension(originalHeight * p / 100), p};
}

ImageResizeDimensions ImageResizeParameters::fromWidth(double typedWidth, int currentHeight, int originalWidth,
                                                       int originalHeight, bool aspectLocked) {
  const int width = clampDimension(typedWidth);
  // The cast keeps the product out of int, which 3000 × 999999 would overflow. Locked, 800 typed
  // for 4000×3000 gives 3000 × 800 / 4000 = 600.
  const int height = aspectLocked && originalWidth > 0
                         ? clampDimension(static_cast<double>(originalHeight) * width / originalWidth)
                         : clampDimension(currentHeight);
  return {width, height, percentOf(width, originalWidth)};
}

ImageResizeDimensions ImageResizeParameters::fromHeight(double typedHeight, int currentWidth, int originalWidth,
                                                        int originalHeight, bool aspectLocked) {
  const int height = clampDimension(typedHeight);
  const int width = aspectLocked && originalHeight > 0
                        ? clampDimension(static_cast<double>(originalWidth) * height / originalHeight)
                        : clampDimension(currentWidth);
  return {width, height, percentOf(height, originalHeight)};
}

}  // namespace features::image_tools
