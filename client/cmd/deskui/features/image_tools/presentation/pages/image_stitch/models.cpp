#include "features/image_tools/presentation/pages/image_stitch/models.h"

#include <algorithm>
#include <cmath>

namespace features::image_tools {
namespace {

double stitchLinearChannel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

}  // namespace

bool isLightStitchBackground(const std::optional<QColor>& background) {
  if (!background) {
    return false;
  }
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
    value = sizes.at(sizes.size() / 2);
  } else {
    return std::nullopt;
  }
  return std::clamp(value, 50, 600);
}

}  // namespace features::image_tools
