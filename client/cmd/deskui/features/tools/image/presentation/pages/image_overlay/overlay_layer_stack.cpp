/*
 * Keeps an ordered list of layers together with an optional selected index into it, so a change to
 * the list also has to settle the selection. Paths stay unique because append asks contains before
 * it adds. Indexes out of range are ignored by removeAt, select and setVisible.
 */
#include "features/tools/image/presentation/pages/image_overlay/overlay_layer_stack.h"

#include <algorithm>

namespace features::image_tools {

bool OverlayLayerStack::contains(const QString& path) const {
  return std::any_of(images_.begin(), images_.end(), [&](const OverlayImage& i) { return i.path == path; });
}

bool OverlayLayerStack::append(const OverlayImage& image) {
  if (contains(image.path)) {
    return false;
  }
  images_.append(image);
  return true;
}

void OverlayLayerStack::removeAt(int index) {
  if (index < 0 || index >= images_.size()) {
    return;
  }
  images_.removeAt(index);
  if (selected_ == index) {
    selected_.reset();
  } else if (selected_ && *selected_ > index) {
    selected_ = *selected_ - 1;
  }
}

void OverlayLayerStack::reorderRows(int oldRow, int newRow) {
  const int count = static_cast<int>(images_.size());
  const int last = count - 1;
  const int from = last - oldRow;
  if (from < 0 || from >= count) {
    return;
  }
  // Rows run opposite to indexes, and newRow still counts the moved row, so a downward move adds
  // 1. With a, b, c, moving row 0 to 2 gives from 2 and target 2 - 2 + 1 = 1, hence a, c, b.
  int target = last - newRow + (oldRow < newRow ? 1 : 0);
  const OverlayImage moved = images_.takeAt(from);
  // The list is one shorter by now, so its size is the topmost insert position.
  target = std::clamp(target, 0, static_cast<int>(images_.size()));
  images_.insert(target, moved);
  if (selected_ == from) {
    selected_ = std::clamp(target, 0, count - 1);
  }
}

void OverlayLayerStack::select(std::optional<int> index) {
  // An empty index passes this check and clears the selection.
  if (index && (*index < 0 || *index >= images_.size())) {
    return;
  }
  selected_ = index;
}

void OverlayLayerStack::setSelectedOpacity(double opacity) {
  if (!selected_ || *selected_ <= 0 || *selected_ >= images_.size()) {
    return;
  }
  images_[*selected_] = images_[*selected_].copyWith({.opacity = std::clamp(opacity, 0.0, 1.0)});
}

void OverlayLayerStack::setVisible(int index, bool visible) {
  if (index < 0 || index >= images_.size()) {
    return;
  }
  images_[index] = images_[index].copyWith({.isVisible = visible});
}

void OverlayLayerStack::clear() {
  images_.clear();
  selected_.reset();
}

}  // namespace features::image_tools
