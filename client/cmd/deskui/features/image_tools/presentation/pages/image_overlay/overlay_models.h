#pragma once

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

}  // namespace features::image_tools
