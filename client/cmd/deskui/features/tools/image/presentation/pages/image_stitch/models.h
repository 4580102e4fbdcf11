#pragma once

// One image on the stitch page and the rules its previews share.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

namespace features::image_tools {

struct StitchImageItem final {
  QString path;
  QString name;  // after the last "/"
  int width = 0;  // read when added
  int height = 0;
  bool selected = true;  // takes part in the stitch and the previews
  // Its data ends before its picture does (checked when added): marked, and not chosen at first.
  bool incomplete = false;
  friend bool operator==(const StitchImageItem&, const StitchImageItem&) = default;
};

// A background counts as light when its relative luminance (sRGB, WCAG) is above 0.5; no
// background counts as 0.5, so not light.
[[nodiscard]] bool isLightStitchBackground(const std::optional<QColor>& background);

// The fullscreen preview's common size of a dimension: the smallest for "min", the largest for
// "max", the element at n / 2 of the sorted values for "avg" (none for other modes or no
// values), clamped to 50..600 logical pixels.
[[nodiscard]] std::optional<int> stitchPreviewTarget(QList<int> sizes, const QString& mode);

// The common size the settings panel names for a mode: the smallest, the largest or the element
// at n / 2 of the sorted values ("avg" shows the median, as its label says); none for "none".
[[nodiscard]] std::optional<int> stitchModeValue(QList<int> sizes, const QString& mode);

// Smallest, largest and median (n / 2 of the sorted values) width and height of the items.
struct StitchSizeStats final {
  int minWidth = 0;
  int maxWidth = 0;
  int medianWidth = 0;
  int minHeight = 0;
  int maxHeight = 0;
  int medianHeight = 0;
};
[[nodiscard]] std::optional<StitchSizeStats> stitchSizeStats(const QList<StitchImageItem>& items);

// Where the previews place their tiles, in logical pixels of the scrolled content.
struct StitchTileLayout final {
  QList<QRectF> tiles;  // one per image, in order
  QSizeF content;       // the scrolled area
  bool cover = true;    // tiles filled by their picture (cropped), else the picture fitted whole
  bool stretch = false;  // each picture drawn into its whole tile, as the stitch resizes it
  std::optional<QRectF> canvas;  // the written picture's area, which shows the background
};

// The strip's height for the main content's height (none: unbounded): 0.34 of it when compact,
// else 0.4, clamped to 168..300; 300 when unbounded.
[[nodiscard]] int stitchStripHeight(std::optional<double> availableHeight, bool compact);
// What the stitch writes, scaled into a viewport: the canvas and every picture at its unified
// size and place (stretched as the stitch stretches it, "avg" the rounded mean), the spacing
// scaled alike. A row fits the viewport's height; a column and a grid fit its width, at most
// maxWidth; the rest scrolls. Nothing is cropped.
[[nodiscard]] StitchTileLayout stitchOutputLayout(const QString& direction, QSizeF viewport, int spacing, int gridColumns,
                                                  const QList<QSize>& sizes, const QString& widthMode,
                                                  const QString& heightMode, double maxWidth);
// The fullscreen dialog's box in a window: each side the window's less 48, at most 800.
[[nodiscard]] QSize stitchFullscreenBox(QSize window);

}  // namespace features::image_tools
