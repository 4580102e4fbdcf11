#pragma once

// One image on the stitch page and the rules its previews share.

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace features::image_tools {

struct StitchImageItem final {
  QString path;
  QString name;  // after the last "/"
  int width = 0;  // read when added
  int height = 0;
  bool selected = true;  // takes part in the stitch and the previews
  friend bool operator==(const StitchImageItem&, const StitchImageItem&) = default;
};

// A background counts as light when its relative luminance (sRGB, WCAG) is above 0.5; no
// background counts as 0.5, so not light.
[[nodiscard]] bool isLightStitchBackground(const std::optional<QColor>& background);

// The fullscreen preview's common size of a dimension: the smallest for "min", the largest for
// "max", the element at n / 2 of the sorted values for "avg" (none for other modes or no
// values), clamped to 50..600 logical pixels.
[[nodiscard]] std::optional<int> stitchPreviewTarget(QList<int> sizes, const QString& mode);

}  // namespace features::image_tools
