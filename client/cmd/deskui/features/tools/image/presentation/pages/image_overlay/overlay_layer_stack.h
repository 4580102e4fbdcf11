#pragma once

// The overlay page's layers (index 0 is the base, higher indexes are drawn later) with the
// selected layer. The layer list shows the stack top first, so reorders come as row numbers of
// that reversed list.

#include "features/tools/image/presentation/pages/image_overlay/overlay_models.h"

#include <QList>

#include <optional>

namespace features::image_tools {

class OverlayLayerStack final {
 public:
  [[nodiscard]] const QList<OverlayImage>& images() const { return images_; }
  [[nodiscard]] bool isEmpty() const { return images_.isEmpty(); }
  [[nodiscard]] const std::optional<int>& selected() const { return selected_; }
  [[nodiscard]] bool contains(const QString& path) const;
  // The index shown in a row of the reversed list.
  [[nodiscard]] int indexOfRow(int row) const { return static_cast<int>(images_.size()) - 1 - row; }

  // Appends a loaded image as the new top layer (the base when empty); false for a listed path.
  bool append(const OverlayImage& image);
  // Takes the image out; a selection of it clears, one above it moves down with it.
  void removeAt(int index);
  // Rows as the reorderable list reports them (the new one counted before the removal).
  void reorderRows(int oldRow, int newRow);
  void select(std::optional<int> index);
  // The selected layer's opacity (not the base's: it has no control); value 0..1.
  void setSelectedOpacity(double opacity);
  void setVisible(int index, bool visible);
  // Empties the list and clears the selection.
  void clear();

 private:
  QList<OverlayImage> images_;
  std::optional<int> selected_;
};

}  // namespace features::image_tools
