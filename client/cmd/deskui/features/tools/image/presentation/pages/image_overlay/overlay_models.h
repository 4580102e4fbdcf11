#pragma once

#include <QRectF>
#include <QSize>
#include <QString>
#include <Qt>

#include <optional>

namespace features::image_tools {

// One layer of the overlay. Immutable: changes make a new record through copyWith. The path is
// the layer's identity within a list; the first layer is the base.
struct OverlayImage final {
  QString path;
  QString name;  // after the last "/"
  int width = 0;  // found at load time, for information only
  int height = 0;
  double opacity = 1.0;
  bool isVisible = true;

  struct Changes final {
    std::optional<bool> isVisible;
    std::optional<double> opacity;
  };
  [[nodiscard]] OverlayImage copyWith(const Changes& changes) const {
    OverlayImage copy = *this;
    copy.isVisible = changes.isVisible.value_or(isVisible);
    copy.opacity = changes.opacity.value_or(opacity);
    return copy;
  }
  friend bool operator==(const OverlayImage&, const OverlayImage&) = default;
};

// The alignment in a box of a position key ("topLeft", "top", ..., "bottomRight"); any other
// text counts as "center".
[[nodiscard]] Qt::Alignment overlayDirectionToAlignment(const QString& position);

// The height of the layer list above the preview for the height offered (none: unbounded, taken
// as 560): 0.45 of it clamped to 64..320, and at most 224.
[[nodiscard]] int overlayCompactLayerListHeight(std::optional<double> offeredHeight);
// Whether the layer list stands beside the preview at this width (a list of 0.26 of it, 240..320
// wide, beside at least 560 for the preview).
[[nodiscard]] bool overlayListBesidePreview(double width);
// The rectangle the preview shows a layer in: the base at its size, shrunk to fit the pane;
// every other layer at its own pixel size; all at the position's anchor.
[[nodiscard]] QRectF overlayPreviewRect(QSizeF pane, QSize image, bool isBase, const QString& position);

}  // namespace features::image_tools
